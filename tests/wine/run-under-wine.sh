#!/bin/sh
# CMAKE_CROSSCOMPILING_EMULATOR of the Windows build: runs one test program
# under Wine in the prefix and wineserver that the test command prepared.
export WINEDEBUG="${WINEDEBUG:--all}"
exec wine "$@"
