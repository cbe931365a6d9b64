#!/bin/bash
# The main job: runs the launcher on the sample installation set and shows
# what happened; then the one-file way: the set packed by pndpack and started
# as one program, which unpacks it and runs the launcher.
#
#   bash scripts/demo.sh                       the host build with the machine's Java
#   bash scripts/demo.sh --windows [SHOT.png]  the Windows build under Wine, with the
#                                              stand-in JVM, and a screenshot of the
#                                              status window
#
# On a fresh Debian machine it first installs what it needs with apt-get.
# Everything it makes lies below build/ (build/demo-host, build/demo, ...).
# Exits non-zero when the sample payload was not installed.
set -u
cd "$(dirname "$0")/.." || exit 1
ROOT=$PWD

say() { printf '\n=== %s\n' "$*"; }
fail() { printf '\n*** %s\n' "$*" >&2; exit 1; }

MODE=host
SCREENSHOT=""
case "${1:-}" in
    "") ;;
    --windows) MODE=windows; SCREENSHOT="${2:-$ROOT/build/demo-windows/status-window.png}" ;;
    -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
    *) fail "unknown argument: $1 (use --windows [SCREENSHOT.png])" ;;
esac
case $SCREENSHOT in
    ""|/*) ;;
    *) SCREENSHOT="$ROOT/$SCREENSHOT" ;;
esac

# ------------------------------------------------------------ packages
PACKAGES="cmake g++ default-jdk-headless pkg-config lzma-dev"
[ "$MODE" = windows ] && PACKAGES="$PACKAGES mingw-w64 g++-mingw-w64-x86-64-posix wine wine64
  xvfb xauth x11-utils imagemagick"

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

missing=""
for package in $PACKAGES; do
    case $package in
        # Any JDK will do: the demo needs javac, jar and java.
        default-jdk-headless)
            command -v javac >/dev/null 2>&1 && command -v jar >/dev/null 2>&1 && continue ;;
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

# ------------------------------------------------------------ Java pieces
# TestJvm.class proves the runtime to the launcher; install.jar is the sample
# Java installer with its payload packed in as /payload/. Both come from the
# build (sample/java), into its fixtures/ directory.
JAVA_TARGETS="pnd_testjvm pnd_sample_installer"

# Lays the sample set, and TestJvm.class and install.jar of the build
# directory $2, into a fresh directory.
lay_set() {
    rm -rf "$1"
    mkdir -p "$1"
    cp -R sample/set/. "$1/"
    cp "$2/fixtures/TestJvm.class" "$2/fixtures/install.jar" "$1/"
}

# Prints what happened: the payload, the logs that stayed, what of the set
# was cleaned up; fails when the payload is missing.
report() {
    local set_directory=$1 destination=$2
    say "installed payload ($destination)"
    ls -lR "$destination" 2>/dev/null || echo "(nothing)"
    say "what is left in the working directory ($set_directory)"
    ls -la "$set_directory"
    say "logs that stayed"
    local any=""
    for log in "$set_directory"/*.log; do
        [ -f "$log" ] || continue
        any=yes
        echo "--- $(basename "$log")"
        cat "$log"
    done
    [ -n "$any" ] || echo "(none: the run kept no log; create an empty jinstall.log in the set to trace it)"
    say "files of the set cleaned up"
    for name in pnd.control TestJvm.class install.jar readme.txt META-INF; do
        if [ -e "$set_directory/$name" ]; then
            echo "  kept     $name"
        else
            echo "  removed  $name"
        fi
    done
    local payload
    for payload in readme.txt bin/hello.sh lib/greeting.properties; do
        [ -f "$destination/$payload" ] || fail "the sample payload is missing: $destination/$payload"
    done
    say "done: the payload is in $destination, the run's leftovers in $set_directory"
}

# ------------------------------------------------------------ host mode
if [ "$MODE" = host ]; then
    say "building the host launcher (build/demo-host)"
    cmake -S . -B build/demo-host -DCMAKE_BUILD_TYPE=Release -DPND_SANITIZE=OFF \
        -DBUILD_TESTING=OFF >/dev/null || fail "cmake failed"
    cmake --build build/demo-host -j2 --target pnd_program $JAVA_TARGETS >/dev/null ||
        fail "build failed"
    LAUNCHER="$ROOT/build/demo-host/programs/pndlaunch"

    DEMO="$ROOT/build/demo"
    SET="$DEMO/set"
    DESTINATION="$DEMO/installed"
    JVM_HOME="$DEMO/jvm"
    rm -rf "$DEMO"
    mkdir -p "$DEMO"
    lay_set "$SET" "$ROOT/build/demo-host"
    # An empty jinstall.log switches the run's trace on.
    : >"$SET/jinstall.log"

    # The machine's runtime, registered as a current Java installer registers
    # it: the program under its Windows names in a home's bin directory, the
    # home's release file, and a key JavaSoft\JDK\<version> naming that home.
    # There is no key of the old kind (Java Runtime Environment with
    # CurrentVersion and MicroVersion), so the launcher's lookup of old
    # runtimes finds nothing and its search of today's runtimes takes this one.
    JAVA=$(readlink -f "$(command -v java)") || fail "no java on this machine"
    JAVA_VERSION=$("$JAVA" -XshowSettings:properties -version 2>&1 |
        sed -n 's/^ *java\.version = //p')
    [ -n "$JAVA_VERSION" ] || fail "cannot read the version of $JAVA"
    JAVA_ROOT=$(dirname "$(dirname "$JAVA")")
    mkdir -p "$JVM_HOME/bin"
    for name in java java.exe javaw.exe; do ln -s "$JAVA" "$JVM_HOME/bin/$name"; done
    if [ -f "$JAVA_ROOT/release" ]; then
        cp "$JAVA_ROOT/release" "$JVM_HOME/release"
    else
        printf 'JAVA_VERSION="%s"\n' "$JAVA_VERSION" >"$JVM_HOME/release"
    fi

    # The Windows directory of the run's pretended Windows.
    WINDOWS="$DEMO/windows"
    mkdir -p "$WINDOWS"
    REGISTRY="$DEMO/registry.reg"
    printf '%s\r\n' \
        'REGEDIT4' \
        '' \
        '[HKEY_LOCAL_MACHINE\SOFTWARE\JavaSoft\JDK]' \
        "\"CurrentVersion\"=\"$JAVA_VERSION\"" \
        '' \
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\JDK\\$JAVA_VERSION]" \
        "\"JavaHome\"=\"$JVM_HOME\"" \
        '' \
        '[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows NT\CurrentVersion]' \
        "\"SystemRoot\"=\"$WINDOWS\"" \
        '' >"$REGISTRY"
    cp "$REGISTRY" "$DEMO/registry-before.reg"

    say "the machine's Java $JAVA_VERSION ($JAVA) registered as a current JDK"
    cat "$REGISTRY"

    say "running the launcher in $SET with -q $DESTINATION"
    # The launcher's exit code is that of its wait loop, not the run's
    # outcome: the payload and the logs tell how it went.
    (cd "$SET" && PND_HOST_REGISTRY="$REGISTRY" PND_HOST_BOXES="$DEMO/boxes.txt" \
        "$LAUNCHER" -q "$DESTINATION")
    echo "launcher exit code: $?"
    if [ -s "$DEMO/boxes.txt" ]; then
        say "message boxes shown"
        cat "$DEMO/boxes.txt"
    fi
    say "registry after the run"
    if cmp -s "$REGISTRY" "$DEMO/registry-before.reg"; then
        echo "(unchanged: a runtime of today is used as its installer registered it)"
    else
        cat "$REGISTRY"
    fi
    report "$SET" "$DESTINATION" || exit 1
    grep -q "Found current Java runtime: " "$SET/jinstall.log" ||
        fail "the run did not go through the search of today's runtimes"

    # The one-file way: the set packed by pndpack behind the host's stub and
    # started as one program from a start directory. The host has no
    # clean-up program: its stand-in only says where the launcher handed the
    # unpacked set, and the demo removes that directory itself.
    say "the one-file way: the set packed with pndpack and started as one program"
    cmake --build build/demo-host -j2 --target pnd_pack_program pnd_stub_program >/dev/null ||
        fail "build of pndpack and the stub failed"
    PROGRAMS="$DEMO/programs"
    PACKED="$DEMO/setup"
    START="$DEMO/start"
    TEMPORARY="$DEMO/temp"
    mkdir -p "$PROGRAMS" "$START" "$TEMPORARY"
    cp build/demo-host/programs/pndstub "$PROGRAMS/pndstub.exe"
    cp "$LAUNCHER" "$PROGRAMS/pndlaunch.exe"
    printf '#!/bin/sh\n# the host stand-in of cleanup.exe: it only says what it was handed\necho "cleanup.exe handed: $*"\n' \
        >"$PROGRAMS/cleanup.exe"
    lay_set "$DEMO/one-file-set" "$ROOT/build/demo-host"
    build/demo-host/programs/pndpack --programs "$PROGRAMS" "$DEMO/one-file-set" "$PACKED" ||
        fail "pndpack failed"
    chmod +x "$PACKED"
    ls -l "$PACKED"
    (cd "$START" && TMPDIR="$TEMPORARY" PND_HOST_REGISTRY="$REGISTRY" \
        PND_HOST_BOXES="$DEMO/one-file-boxes.txt" "$PACKED" -q "$DEMO/installed-from-one-file")
    echo "exit code of the packed set: $?"
    echo "unpacked into: $(ls "$TEMPORARY")"
    ls -lR "$DEMO/installed-from-one-file" 2>/dev/null || fail "the packed set installed nothing"
    rm -rf "${TEMPORARY:?}"/pnd*
    exit 0
fi

# ------------------------------------------------------------ Windows mode
# The Windows build under Wine, on the stand-in JVM (a Windows JVM cannot run
# here): a Java 17.0.2 whose programs are tests/standins/fakejvm, which proves
# itself like a real runtime and records each installer start in
# fakejvm.record. It is registered as a current installer of the other
# bitness registers it: JavaSoft\JDK\17.0.2 in the registry's 32-bit view
# (Wow6432Node), which the 64-bit launcher reads only through its search of
# today's runtimes. It pauses a few seconds at the installer start, so that
# the status window can be photographed while the launcher waits.
say "building the Windows launcher and stand-ins (build/demo-windows)"
BUILD="$ROOT/build/demo-windows"
cmake -S . -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release >/dev/null || fail "cmake failed"
cmake --build "$BUILD" -j2 --target pnd_program standin_fakejvm standin_fakecleanup $JAVA_TARGETS \
    >/dev/null || fail "build failed"

DEMO="$BUILD/run"
SET="$DEMO/set"
JVM_HOME="$DEMO/jdk-17.0.2"
rm -rf "$DEMO"
mkdir -p "$DEMO" "$JVM_HOME/bin" "$(dirname "$SCREENSHOT")"
lay_set "$SET" "$BUILD"
: >"$SET/jinstall.log"
cp "$BUILD/standins/fakecleanup.exe" "$SET/cleanup.exe"
for name in java.exe javaw.exe jre.exe jrew.exe; do
    cp "$BUILD/standins/fakejvm.exe" "$JVM_HOME/bin/$name"
done
echo "17.0.2" >"$JVM_HOME/bin/fakejvm.version"
printf 'JAVA_VERSION="17.0.2"\r\n' >"$JVM_HOME/release"
echo "6000" >"$JVM_HOME/bin/fakejvm.pause"

export WINEPREFIX="$BUILD/wineprefix"
export WINEDEBUG=-all
export WINEARCH=win64
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
export SET JVM_HOME SCREENSHOT DEMO
LAUNCHER="$BUILD/programs/pndlaunch.exe"
export LAUNCHER

say "running the launcher under Wine in $SET"
xvfb-run -a -s '-screen 0 800x600x24' bash -c '
    wineserver -p >/dev/null 2>&1 </dev/null
    WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1 </dev/null
    KEY="HKLM\\Software\\Wow6432Node\\JavaSoft\\JDK"
    HOME_W=$(winepath -w "$JVM_HOME" 2>/dev/null)
    wine reg add "$KEY" /v CurrentVersion /t REG_SZ /d 17 /f >/dev/null 2>&1
    wine reg add "$KEY\\17.0.2" /v JavaHome /t REG_SZ /d "$HOME_W" /f >/dev/null 2>&1
    # The start directory: the logs are copied there and cleanup.exe is handed
    # the working directory.
    winepath -w "$DEMO" >"$SET/startdir.txt" 2>/dev/null
    (cd "$SET" && wine "$LAUNCHER" </dev/null >"$DEMO/wine-output.txt" 2>&1) &
    launcher=$!
    # The status window shows while the stand-in installer pauses.
    for _ in $(seq 1 40); do
        [ -s "$JVM_HOME/bin/fakejvm.record" ] && break
        sleep 0.5
    done
    sleep 1
    import -window root "$SCREENSHOT" && echo "screenshot: $SCREENSHOT"
    wait $launcher
    echo "launcher exit code: $?"
    sleep 2
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
' </dev/null

say "what the stand-in JVM recorded (the installer start)"
cat "$JVM_HOME/bin/fakejvm.record" 2>/dev/null || echo "(nothing: the installer was not started)"
if [ -f "$SET/cleanup-record.txt" ]; then
    say "cleanup.exe was handed"
    cat "$SET/cleanup-record.txt"
fi
say "what is left in the working directory ($SET)"
ls -la "$SET"
say "logs that stayed"
for log in "$SET"/*.log "$DEMO"/*.log; do
    [ -f "$log" ] || continue
    echo "--- $log"
    cat "$log"
done
[ -s "$JVM_HOME/bin/fakejvm.record" ] || fail "the installer was not started"
cat "$SET/jinstall.log" "$DEMO/jinstall.log" 2>/dev/null | grep -q "Found current Java runtime: " ||
    fail "the run did not go through the search of today's runtimes"
[ -f "$SCREENSHOT" ] || fail "no screenshot was taken"

# The one-file way under Wine: the set packed by pndpack.exe with the build's
# stub, launcher and cleanup.exe, started from a start directory; the real
# cleanup.exe removes the unpacked set from the temporary directory after
# the run.
say "the one-file way: the set packed with pndpack.exe and started as one program"
cmake --build "$BUILD" -j2 --target pnd_pack_program pnd_stub_program pnd_cleanup_program \
    >/dev/null || fail "build of pndpack, the stub and cleanup.exe failed"
lay_set "$DEMO/one-file-set" "$BUILD"
mkdir -p "$DEMO/start"
rm -f "$JVM_HOME/bin/fakejvm.pause" "$JVM_HOME/bin/fakejvm.record"
export BUILD
xvfb-run -a -s '-screen 0 800x600x24' bash -c '
    wineserver -p >/dev/null 2>&1 </dev/null
    wine "$BUILD/programs/pndpack.exe" "$(winepath -w "$DEMO/one-file-set")" \
        "$(winepath -w "$DEMO/setup.exe")" </dev/null 2>&1 | tr -d "\r"
    TEMPORARY=$(winepath -u "$(wine cmd /c echo %TEMP% </dev/null 2>/dev/null | tr -d "\r")")
    ls "$TEMPORARY" | grep "^pnd" >"$DEMO/temporary-before.txt"
    (cd "$DEMO/start" && wine "$DEMO/setup.exe" -q "C:\\Program Files\\Pindora Demo" </dev/null \
        >/dev/null 2>&1)
    echo "exit code of the packed set: $?"
    sleep 5
    ls "$TEMPORARY" | grep "^pnd" >"$DEMO/temporary-after.txt"
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
' </dev/null
ls -l "$DEMO/setup.exe"
say "what the stand-in JVM recorded (the installer start through the packed set)"
cat "$JVM_HOME/bin/fakejvm.record" 2>/dev/null || fail "the packed set did not start the installer"
if cmp -s "$DEMO/temporary-before.txt" "$DEMO/temporary-after.txt"; then
    echo "the temporary directory holds no unpacked set afterwards"
else
    echo "left in the temporary directory:"
    diff "$DEMO/temporary-before.txt" "$DEMO/temporary-after.txt"
fi
say "done: the screenshot of the status window is $SCREENSHOT"
