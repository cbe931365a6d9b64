#!/bin/bash
# The main job: runs the launcher on the sample installation set and shows
# what happened.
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
cd "$(dirname "$0")/.."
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
PACKAGES="cmake g++ default-jdk-headless"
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

    # The machine's runtime, as the launcher looks for it: the program under
    # its Windows names in a home's bin directory, and a JavaSoft runtime entry
    # in the registry naming that home. A family is major.minor (1.8 for
    # 1.8.0_402, 17.0 for 17.0.15), its micro number the one after it, as the
    # runtime's own installer would have registered it.
    JAVA=$(readlink -f "$(command -v java)") || fail "no java on this machine"
    JAVA_VERSION=$("$JAVA" -XshowSettings:properties -version 2>&1 |
        sed -n 's/^ *java\.version = //p')
    [ -n "$JAVA_VERSION" ] || fail "cannot read the version of $JAVA"
    NUMBERS=$(echo "$JAVA_VERSION" | sed 's/[^0-9.].*//')
    MAJOR=$(echo "$NUMBERS" | cut -d. -f1)
    MINOR=$(echo "$NUMBERS" | cut -s -d. -f2)
    MICRO=$(echo "$NUMBERS" | cut -s -d. -f3)
    FAMILY="$MAJOR.${MINOR:-0}"
    MICRO=${MICRO:-0}
    mkdir -p "$JVM_HOME/bin/classic"
    for name in java java.exe javaw.exe; do ln -s "$JAVA" "$JVM_HOME/bin/$name"; done
    LIBJVM=$(find "$(dirname "$(dirname "$JAVA")")" -name libjvm.so 2>/dev/null | head -1)
    [ -n "$LIBJVM" ] && ln -s "$LIBJVM" "$JVM_HOME/bin/classic/jvm.dll"

    # The Windows directory of the run's pretended Windows.
    WINDOWS="$DEMO/windows"
    mkdir -p "$WINDOWS"
    REGISTRY="$DEMO/registry.reg"
    printf '%s\r\n' \
        'REGEDIT4' \
        '' \
        '[HKEY_LOCAL_MACHINE\SOFTWARE\JavaSoft\Java Runtime Environment]' \
        "\"CurrentVersion\"=\"$FAMILY\"" \
        '' \
        '[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows NT\CurrentVersion]' \
        "\"SystemRoot\"=\"$WINDOWS\"" \
        '' \
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\Java Runtime Environment\\$FAMILY]" \
        "\"MicroVersion\"=\"$MICRO\"" \
        "\"JavaHome\"=\"$JVM_HOME\"" \
        '' >"$REGISTRY"

    say "the machine's Java $JAVA_VERSION ($JAVA) registered as family $FAMILY, micro $MICRO"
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
    cat "$REGISTRY"
    report "$SET" "$DESTINATION"
    exit $?
fi

# ------------------------------------------------------------ Windows mode
# The Windows build under Wine, on the stand-in JVM (a Windows JVM cannot run
# here): a registered JRE 1.1.8 whose programs are tests/standins/fakejvm,
# which proves itself like a real runtime and records each installer start in
# fakejvm.record. It pauses a few seconds at the installer start, so that the
# status window can be photographed while the launcher waits.
say "building the Windows launcher and stand-ins (build/demo-windows)"
BUILD="$ROOT/build/demo-windows"
cmake -S . -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release >/dev/null || fail "cmake failed"
cmake --build "$BUILD" -j2 --target pnd_program standin_fakejvm standin_fakecleanup $JAVA_TARGETS \
    >/dev/null || fail "build failed"

DEMO="$BUILD/run"
SET="$DEMO/set"
JVM_HOME="$DEMO/jre11"
rm -rf "$DEMO"
mkdir -p "$DEMO" "$JVM_HOME/bin" "$(dirname "$SCREENSHOT")"
lay_set "$SET" "$BUILD"
: >"$SET/jinstall.log"
cp "$BUILD/standins/fakecleanup.exe" "$SET/cleanup.exe"
for name in java.exe javaw.exe jre.exe jrew.exe; do
    cp "$BUILD/standins/fakejvm.exe" "$JVM_HOME/bin/$name"
done
echo "1.1.8" >"$JVM_HOME/bin/fakejvm.version"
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
    KEY="HKLM\\SOFTWARE\\JavaSoft\\Java Runtime Environment"
    HOME_W=$(winepath -w "$JVM_HOME" 2>/dev/null)
    wine reg add "$KEY" /v CurrentVersion /t REG_SZ /d 1.1 /f >/dev/null 2>&1
    wine reg add "$KEY\\1.1" /v JavaHome /t REG_SZ /d "$HOME_W" /f >/dev/null 2>&1
    wine reg add "$KEY\\1.1" /v MicroVersion /t REG_SZ /d 8 /f >/dev/null 2>&1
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
[ -f "$SCREENSHOT" ] || fail "no screenshot was taken"
say "done: the screenshot of the status window is $SCREENSHOT"
