#!/bin/sh
# Run once inside the emulated PC when its disk image is made: both Wine
# prefixes booted, so that each later run starts its table at once.
#   /root/win64: a 64-bit Windows (WINEARCH=win64)
#   /root/win32: a 32-bit Windows (WINEARCH=win32)
# Neither links out of itself: the user's shell folders, which Wine links
# to the home, become real folders, and drive Z: (the file system's root)
# goes, so that a fault of a program that removes trees stays inside.
set -u
export HOME=/root USER=root LC_ALL=C.UTF-8 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
Xvfb :9 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
export DISPLAY=:9
for arch in win64 win32; do
    started=$(date +%s)
    export WINEPREFIX=/root/$arch WINEARCH=$arch
    wineboot -i && wineserver -w || { echo "wineboot of $arch failed"; exit 1; }
    cp /share/prefix.reg "$WINEPREFIX/drive_c/prefix.reg" &&
        wine regedit /s 'C:\prefix.reg' && wineserver -w || { echo "regedit in $arch failed"; exit 1; }
    rm -f "$WINEPREFIX/drive_c/prefix.reg"
    for folder in "$WINEPREFIX/drive_c/users/root"/*; do
        if [ -L "$folder" ]; then rm -f "$folder" && mkdir "$folder" || exit 1; fi
    done
    rm -f "$WINEPREFIX/dosdevices/z:"
    ls -l "$WINEPREFIX/dosdevices" "$WINEPREFIX/drive_c/users/root"
    echo "$(( $(date +%s) - started ))" >"/share/booted-$arch"
done
