#!/bin/bash
# The test command: installs what the builds and tests need (Debian packages),
# builds the four presets, runs the host suites, the main job and the fuzz
# corpora, checks the shipped 32-bit launcher's imports, tests the release
# command, runs the Windows suites under Wine, and runs the shipped 32-bit
# programs on an emulated PC (tests/x86/stage.sh).
#
#   bash scripts/test.sh
#
# Exits non-zero when a build or any suite fails.
set -u
cd "$(dirname "$0")/.." || exit 1

say() { printf '\n=== %s\n' "$*"; }

# ------------------------------------------------------------ packages
# Never wine32 on the machine itself: it cannot run 32-bit code natively, and
# with it present `wine` tries it first. The 32-bit Wine lives in the guest of
# the emulated PC of tests/x86/stage.sh (qemu-system-x86, debootstrap).
PACKAGES="cmake g++ googletest libgtest-dev mingw-w64 g++-mingw-w64-x86-64-posix g++-mingw-w64-i686
  wine wine64 xvfb xauth x11-utils imagemagick default-jdk-headless clang-14 libclang-rt-14-dev
  osslsigncode openssl python3 qemu-system-x86 qemu-utils debootstrap e2fsprogs pkg-config
  lzma-dev dpkg-dev locales"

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
for preset in host windows-x64 windows-x86 fuzz; do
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
# installer on the machine's Java, found by the search of today's runtimes,
# the set's files removed from the working directory.
say "main job (scripts/demo.sh)"
if bash scripts/demo.sh >build/demo-output.txt 2>&1; then
    demo_ok=yes
    for payload in readme.txt bin/hello.sh lib/greeting.properties; do
        [ -f "build/demo/installed/$payload" ] || { echo "payload missing: $payload"; demo_ok=""; }
    done
    for name in pnd.control TestJvm.class install.jar readme.txt META-INF; do
        [ ! -e "build/demo/set/$name" ] || { echo "not cleaned up: $name"; demo_ok=""; }
    done
    # The demo registers the machine's Java only as a current installer would.
    grep -q "Found current Java runtime: " build/demo/set/jinstall.log ||
        { echo "the runtime was not found by the search of today's runtimes"; demo_ok=""; }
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
# The committed fuzz corpora run once through their harnesses (the fuzz
# preset: clang, apart from the g++ host preset), so that a regression fails
# here.
say "fuzz corpora replay"
ctest --preset fuzz -j2 || failed="$failed fuzz-replay"

# ------------------------------------------------------------ shipped imports
# The shipped launcher must run on a bare Windows: static runtimes, no DLL
# beyond Windows' own, and none of the functions it looks up at run time.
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
        # Looked up at run time, never imported: older Windows lacks the first
        # three, so their import would keep the program from starting there
        # at all; shell32's would cost every start the DLLs it brings.
        for function in GetLongPathNameA SetDefaultDllDirectories IsWow64Process FindExecutableA; do
            if i686-w64-mingw32-objdump -p "$artefact" | grep -qw "$function"; then
                echo "$artefact imports $function, which it must look up at run time"
                failed="$failed imports"
            fi
        done
        echo "$artefact: only Windows DLLs"
    done
fi

# ------------------------------------------------------------ release
# scripts/release.sh with a throw-away test certificate and a vendor-like one:
# the signature verifies, the version resource reads back, the checksums
# hold, the set template is whole, and a second build from a copy of the
# sources elsewhere gives the same bytes. The template's run under Wine is an
# end-to-end case of the Windows suites (LauncherTemplateSet).
say "release (tests/release/release-test.sh)"
bash tests/release/release-test.sh || failed="$failed release"

# ------------------------------------------------------------ Windows suites under Wine
# The tests make their prefix, wineserver and X display themselves
# (tests/wine/run-under-wine.sh) and stop them at the end. Every case counts
# at its first run: a case that depends on the machine's speed is a fault of
# the case.
say "windows-x64 tests under Wine"
ctest --preset windows-x64 -j2 </dev/null || failed="$failed windows-x64"

# ------------------------------------------------------------ the shipped 32-bit programs
# The release's programs on an emulated PC, in a 64-bit and a 32-bit Windows.
# The guest is made on a machine's first run and kept (README); the stage
# prints its times (the PC built or kept, its run, each Windows).
say "the shipped 32-bit programs on an emulated PC (tests/x86/stage.sh)"
stage_started=$(date +%s)
bash tests/x86/stage.sh </dev/null || failed="$failed windows-x86"
echo "the stage took $(($(date +%s) - stage_started)) s"

if [ -n "$failed" ]; then
    say "FAILED:$failed"
    exit 1
fi
say "all suites passed"
