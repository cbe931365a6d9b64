#!/bin/bash
# The test command: installs what the builds and tests need (Debian packages),
# builds the three presets, runs the host suites, checks the shipped 32-bit
# launcher's imports, and runs the Windows suites under Wine.
#
#   bash scripts/test.sh
#
# Exits non-zero when a build or any suite fails.
set -u
cd "$(dirname "$0")/.."
ROOT=$PWD

say() { printf '\n=== %s\n' "$*"; }

# ------------------------------------------------------------ packages
# Never wine32: these machines cannot run 32-bit code, and with it present
# `wine` tries it first.
PACKAGES="cmake g++ googletest libgtest-dev mingw-w64 g++-mingw-w64-x86-64-posix g++-mingw-w64-i686
  wine wine64 xvfb xauth x11-utils imagemagick default-jdk-headless clang-14 libclang-rt-14-dev"

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

missing=""
for package in $PACKAGES; do
    case $package in
        # Any JDK will do for compiling the Java fixtures.
        default-jdk-headless) command -v javac >/dev/null 2>&1 && continue ;;
    esac
    installed "$package" || missing="$missing $package"
done
if [ -n "$missing" ]; then
    say "installing:$missing"
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -q || exit 1
    # shellcheck disable=SC2086
    $SUDO apt-get install -y -q --no-install-recommends $missing || exit 1
fi

# ------------------------------------------------------------ builds
for preset in host windows-x64 windows-x86; do
    say "build $preset"
    cmake --preset "$preset" >/dev/null || exit 1
    cmake --build --preset "$preset" -j 2 || exit 1
done

failed=""

# ------------------------------------------------------------ host suites
say "host tests"
ctest --preset host -j2 || failed="$failed host"

# ------------------------------------------------------------ main job
# The README's main job, once: the sample payload installed by the real Java
# installer, the set's files removed from the working directory.
say "main job (scripts/demo.sh)"
if bash scripts/demo.sh >build/demo-output.txt 2>&1; then
    demo_ok=yes
    for payload in readme.txt bin/hello.sh lib/greeting.properties; do
        [ -f "build/demo/installed/$payload" ] || { echo "payload missing: $payload"; demo_ok=""; }
    done
    for name in pnd.control TestJvm.class install.jar readme.txt META-INF; do
        [ ! -e "build/demo/set/$name" ] || { echo "not cleaned up: $name"; demo_ok=""; }
    done
else
    demo_ok=""
fi
if [ -n "$demo_ok" ]; then
    echo "the sample payload is installed and the set cleaned up"
else
    tail -n 40 build/demo-output.txt
    failed="$failed demo"
fi

# ------------------------------------------------------------ fuzz corpora replay
# The committed fuzz corpora run once through their harnesses (clang build,
# separate from the g++ host preset), so that a regression fails here.
say "fuzz corpora replay"
if CC=clang-14 CXX=clang++-14 cmake -S fuzz -B build/fuzz -DPND_FUZZ=ON >/dev/null &&
    cmake --build build/fuzz -j 2; then
    ctest --test-dir build/fuzz -j2 --output-on-failure || failed="$failed fuzz-replay"
else
    failed="$failed fuzz-build"
fi

# ------------------------------------------------------------ shipped imports
# The shipped launcher must run on a bare Windows: static runtimes, no DLL
# beyond Windows' own.
say "windows-x86 imports"
WINDOWS_DLLS="kernel32.dll user32.dll gdi32.dll advapi32.dll shell32.dll msvcrt.dll comctl32.dll
  comdlg32.dll ole32.dll oleaut32.dll shlwapi.dll version.dll"
artefacts=$(find build/windows-x86 -path '*/CMakeFiles' -prune -o \( -name '*.exe' -o -name '*.dll' \) -print 2>/dev/null)
if [ -z "$artefacts" ]; then
    echo "no executable in build/windows-x86 yet: nothing to check"
else
    for artefact in $artefacts; do
        if ! i686-w64-mingw32-objdump -f "$artefact" | grep -q 'file format pei-i386'; then
            echo "$artefact: not a 32-bit Windows executable"
            failed="$failed imports"
            continue
        fi
        for dll in $(i686-w64-mingw32-objdump -p "$artefact" | awk '/DLL Name:/ { print tolower($3) }'); do
            case " $(echo $WINDOWS_DLLS) " in
                *" $dll "*) ;;
                *) echo "$artefact imports $dll, which is not part of Windows"; failed="$failed imports" ;;
            esac
        done
        echo "$artefact: only Windows DLLs"
    done
fi

# ------------------------------------------------------------ Windows suites under Wine
# One private prefix per run, one persistent wineserver, all inside one X
# display that ends with the run. The server is made persistent before the
# first Wine program, so that the services wineboot starts keep /dev/null as
# their output; wineserver -k stops every Wine process at the end, so that
# nothing keeps this command's output open.
say "windows-x64 tests under Wine"
export WINEPREFIX="$ROOT/build/wineprefix"
export WINEDEBUG=-all
export WINEARCH=win64
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
xvfb-run -a -s '-screen 0 1024x768x24' bash -c '
    wineserver -p >/dev/null 2>&1 </dev/null
    # Without Mono and Gecko wineboot asks no questions and takes seconds.
    WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1 </dev/null
    # A crashing program ends at once instead of waiting in the debugger or
    # for a click on the crash dialog.
    wine reg add "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug" \
        /v Debugger /t REG_SZ /d false /f >/dev/null 2>&1 </dev/null
    wine reg add "HKCU\\Software\\Wine\\WineDbg" /v ShowCrashDialog /t REG_DWORD /d 0 /f \
        >/dev/null 2>&1 </dev/null
    # A test that fails is run once more before it counts: under Wine on a
    # loaded machine a program start now and then fails for Wine reasons
    # (EINVAL from _spawnv). A fault of the launcher fails both times.
    ctest --preset windows-x64 -j2 --repeat until-pass:2
    status=$?
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
    exit $status
' </dev/null || failed="$failed windows-x64"

if [ -n "$failed" ]; then
    say "FAILED:$failed"
    exit 1
fi
say "all suites passed"
