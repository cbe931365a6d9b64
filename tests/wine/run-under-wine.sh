#!/bin/bash
# The emulator of the Windows build's tests (CMAKE_CROSSCOMPILING_EMULATOR):
# runs one Windows program under Wine, in the Wine of the build directory.
#
#   run-under-wine.sh STATE PROGRAM [ARGUMENT...]   runs the program
#   run-under-wine.sh STATE --start                 makes ready what is missing
#   run-under-wine.sh STATE --stop                  stops the server and the display
#
# STATE (build/<preset>/wine) holds the prefix (STATE/prefix), the number of
# the X display and the logs. Whichever call comes first makes what is missing,
# under a lock: ctest runs the test programs to list their tests before any
# test runs, so the fixture's set-up test comes too late to be the first.
#
# A keeper process of its own session holds an X display (Xvfb) for as long as
# the wineserver lives. The server stays for IDLE_SECONDS after the last Wine
# program ends, so that the programs of one test run share it and a run that
# is cut short leaves nothing running for long; --stop ends it at once.
#
# Nothing started here keeps the caller's output open (ctest waits for the
# output of a test to close, and CI for that of ctest): the keeper, the server
# and the prefix's services get /dev/null and logs, and the program's output
# goes through files, so that Wine's helper processes and anything a test
# leaves running hold those instead of the caller's pipes; nor does any other
# descriptor that the caller passed down.
set -u
IDLE_SECONDS=60

for fd in $(ls /proc/$$/fd); do
    [ "$fd" -gt 2 ] && [ "$fd" -ne 255 ] && [ -e "/proc/$$/fd/$fd" ] && eval "exec $fd>&-"
done

[ $# -ge 2 ] || { echo "usage: $0 STATE (PROGRAM [ARGUMENT...] | --start | --stop)" >&2; exit 2; }
mkdir -p "$1/prefix" || exit 1
STATE=$(cd "$1" && pwd)
shift
export WINEPREFIX="$STATE/prefix"
export WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}"
# Wine takes its locale from the C library's: the tests expect the English
# Windows with code page 1252 that the C locale gives, whatever the machine's.
export LC_ALL=C.UTF-8

keeper_running() {
    [ -s "$STATE/keeper.pid" ] && grep -qs -- --keep "/proc/$(cat "$STATE/keeper.pid")/cmdline"
}

keeper_alive() {
    [ -s "$STATE/display" ] && keeper_running
}

# A keeper whose server has ended takes a moment to take its display down.
wait_for_keeper_end() {
    local tries=0
    while keeper_running && [ $tries -lt 100 ]; do
        tries=$((tries + 1))
        sleep 0.1
    done
    ! keeper_running || {
        echo "run-under-wine.sh: the keeper $(cat "$STATE/keeper.pid") did not end" >&2
        return 1
    }
}

# The keeper: the display first, then the server, then it waits for the
# server's end and takes the display with it.
keep() {
    echo $$ >"$STATE/keeper.pid"
    rm -f "$STATE/display" "$STATE/display.new"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$STATE/display.new" &
    local xvfb=$!
    echo $xvfb >"$STATE/xvfb.pid"
    local tries=0
    until [ -s "$STATE/display.new" ]; do
        kill -0 $xvfb 2>/dev/null && [ $tries -lt 300 ] || { echo "Xvfb did not start"; exit 1; }
        tries=$((tries + 1))
        sleep 0.1
    done
    # The server takes its lock a moment after wineserver returns; until then
    # wineserver -k and -w see no server (-k0 asks whether one runs).
    tries=0
    wineserver -p$IDLE_SECONDS
    until wineserver -k0; do
        [ $tries -lt 100 ] || { echo "wineserver did not start"; kill $xvfb; exit 1; }
        tries=$((tries + 1))
        sleep 0.1
    done
    mv "$STATE/display.new" "$STATE/display"
    echo "display :$(cat "$STATE/display"), wineserver for $WINEPREFIX"
    while wineserver -k0; do wineserver -w; done
    rm -f "$STATE/display"
    kill $xvfb
    wait $xvfb
    echo "the wineserver ended, the display with it"
    [ "$(cat "$STATE/keeper.pid" 2>/dev/null)" != $$ ] || rm -f "$STATE/keeper.pid"
}

# Under the lock: a keeper, and a prefix booted once. Without Mono and Gecko
# wineboot asks no questions and takes seconds. A crashing program ends at
# once instead of waiting in the debugger or for a click on the crash dialog.
start() {
    exec 9>"$STATE/lock"
    flock 9
    if ! keeper_alive; then
        wait_for_keeper_end || return 1
        # What a keeper that was killed left behind goes first.
        stop_server
        if [ -s "$STATE/xvfb.pid" ] && grep -qs Xvfb "/proc/$(cat "$STATE/xvfb.pid")/cmdline"; then
            kill "$(cat "$STATE/xvfb.pid")"
        fi
        rm -f "$STATE/display"
        setsid "$0" "$STATE" --keep </dev/null >"$STATE/keeper.log" 2>&1 9>&- &
        local tries=0
        until [ -s "$STATE/display" ]; do
            if [ $tries -ge 600 ] || ! kill -0 $! 2>/dev/null; then
                echo "run-under-wine.sh: no X display and wineserver; $STATE/keeper.log says:" >&2
                tail -n 20 "$STATE/keeper.log" >&2
                return 1
            fi
            tries=$((tries + 1))
            sleep 0.1
        done
    fi
    export DISPLAY=":$(cat "$STATE/display")"
    if [ ! -f "$STATE/prefix.ready" ]; then
        (
            WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i &&
                wine reg add "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug" \
                    /v Debugger /t REG_SZ /d false /f &&
                wine reg add "HKCU\\Software\\Wine\\WineDbg" /v ShowCrashDialog /t REG_DWORD /d 0 /f
        ) </dev/null >>"$STATE/prefix.log" 2>&1 9>&- || {
            echo "run-under-wine.sh: the prefix $WINEPREFIX was not made; $STATE/prefix.log says:" >&2
            tail -n 20 "$STATE/prefix.log" >&2
            return 1
        }
        touch "$STATE/prefix.ready"
    fi
    real_folders
    exec 9>&-
}

# Wine makes the users' Desktop, Documents, Downloads, Music, Pictures and
# Videos links to the machine's home directory. The tests hand such folders
# to cleanup.exe and the launcher: they get real folders of the prefix
# instead, so that a fault of a clean-up can delete nothing but the prefix's
# own files.
real_folders() {
    local link
    for link in "$WINEPREFIX"/drive_c/users/*/* "$WINEPREFIX"/drive_c/users/*/AppData/*/*; do
        [ -L "$link" ] || continue
        rm -f "$link" && mkdir -p "$link"
    done
}

stop_server() {
    local tries=0
    while wineserver -k0 2>/dev/null && [ $tries -lt 20 ]; do
        wineserver -k >/dev/null 2>&1 </dev/null 9>&-
        wineserver -w >/dev/null 2>&1 </dev/null 9>&-
        tries=$((tries + 1))
    done
}

stop() {
    exec 9>"$STATE/lock"
    flock 9
    stop_server
    wait_for_keeper_end
}

run() {
    local output error status
    output=$(mktemp "$STATE/output.XXXXXX") && error=$(mktemp "$STATE/error.XXXXXX") || return 1
    wine "$@" </dev/null >"$output" 2>"$error"
    status=$?
    cat "$output"
    cat "$error" >&2
    rm -f "$output" "$error"
    return $status
}

main() {
    case $1 in
        --keep) keep ;;
        --start) start && echo "Wine ready: prefix $WINEPREFIX, display $DISPLAY" ;;
        --stop) stop ;;
        *) start && run "$@" ;;
    esac
}

# One line, read whole before it runs: the keeper runs for long, and the
# script may change under it meanwhile.
main "$@"; exit $?
