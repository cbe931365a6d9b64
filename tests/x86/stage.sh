#!/bin/bash
# The shipped 32-bit programs in a 32-bit Windows: Wine of an i386 Debian
# root, run through user-mode emulation, since these machines run no 32-bit
# code natively. scripts/test.sh runs it; it needs root.
#
#   bash tests/x86/stage.sh                 sets up what is missing, runs the table
#   bash tests/x86/stage.sh --in-root PROGRAM [ARGUMENT...]
#                                           (for run-case.cmake) runs one Windows
#                                           program in the stage's Wine
#
# Set up once per machine and kept (each step is skipped when it is there):
# the emulator registered for i386 programs (binfmt_misc), the root
# (PND_X86_ROOT, default /var/lib/pindora/i386-root) with Wine, and a Wine
# prefix inside it. Each run: the release (scripts/release.sh, signed with
# the test certificate) into build/x86/release, the table's driver and
# stand-ins (preset windows-x86-table), then one wineserver for the whole
# stage, the table (tests/x86/ShippedProgramsTest.cpp) and pndcheck.exe on
# two fixture sets of tests/pndcheck. Every process start is expensive under
# emulation (the emulator translates Wine's start-up afresh in each
# process), so the stage starts few. Whatever it mounted or started goes
# when it ends, also when it fails.
set -u -o pipefail
cd "$(dirname "$0")/../.." || exit 1
REPO=$PWD
ROOT=${PND_X86_ROOT:-/var/lib/pindora/i386-root}
PREFIX=/var/lib/pindora-wine/prefix      # inside the root
OUT=$REPO/build/x86
RELEASE=$OUT/release
TABLE=$REPO/build/windows-x86-table/tests/x86/pnd_x86_table.exe
MIRROR=http://deb.debian.org/debian

# ------------------------------------------------------------ running in the root
in_root() {
    chroot "$ROOT" /usr/bin/env -i HOME=/root PATH=/usr/bin:/bin:/usr/sbin:/sbin \
        LC_ALL=C.UTF-8 WINEPREFIX=$PREFIX WINEARCH=win32 WINEDEBUG=-all PND_E2E_TIME_SCALE=20 \
        DISPLAY="${PND_X86_DISPLAY:-}" "$@"
}

if [ "${1:-}" = "--in-root" ]; then
    shift
    [ -n "${PND_X86_DISPLAY:-}" ] || { echo "--in-root: only while the stage runs" >&2; exit 2; }
    in_root wine "$@" </dev/null
    exit
fi

say() { printf 'x86: %s\n' "$*"; }
fail() { say "FAILED: $*"; exit 1; }
STARTED=$(date +%s)
step_started=$STARTED
timed() {
    local now
    now=$(date +%s)
    say "$1 ($((now - step_started)) s)"
    step_started=$now
}

[ "$(id -u)" -eq 0 ] || fail "the stage needs root (mounts, chroot)"
mkdir -p "$OUT" || fail "cannot make $OUT"
exec 8>"$OUT/stage.lock"
flock 8 || fail "cannot lock $OUT/stage.lock"
# One stage per root at a time: two would share its prefix and wineserver.
mkdir -p "$(dirname "$ROOT")" || fail "cannot make $(dirname "$ROOT")"
exec 7>"$ROOT.lock"
flock 7 || fail "cannot lock $ROOT.lock"

# ------------------------------------------------------------ clean-up
XVFB=""
unmount_below() {
    local target
    # Deepest first.
    for target in $(findmnt -rn -o TARGET | grep -F "$1" | sort -r); do
        case $target in "$1" | "$1"/*) umount -l "$target" 2>/dev/null ;; esac
    done
}
processes_in_root() {
    local process
    for process in /proc/[0-9]*; do
        [ "$(readlink "$process/root" 2>/dev/null)" = "$1" ] && echo "${process#/proc/}"
    done
}
clean_up() {
    if [ -d "$ROOT/usr/bin" ] && [ -n "${PND_X86_DISPLAY:-}" ]; then
        in_root wineserver -k >/dev/null 2>&1
    fi
    local pids
    pids=$(processes_in_root "$ROOT")
    [ -z "$pids" ] || kill -9 $pids 2>/dev/null
    [ -z "$XVFB" ] || kill "$XVFB" 2>/dev/null
    unmount_below "$ROOT"
    unmount_below "$ROOT.part"
}
trap clean_up EXIT
trap 'exit 1' INT TERM

mount_into() {  # ROOT_DIRECTORY
    mount -t proc proc "$1/proc" || return 1
    mount -t sysfs sysfs "$1/sys" || return 1
    mount --bind /dev "$1/dev" || return 1
    mount -t tmpfs tmpfs "$1/dev/shm" || return 1
}

# ------------------------------------------------------------ the emulator
# The F flag opens the emulator when it is registered, so that it also serves
# programs inside the root, which has no emulator of its own.
REGISTRATION=':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F'
BINFMT=/proc/sys/fs/binfmt_misc
if ! mountpoint -q $BINFMT; then
    mount -t binfmt_misc binfmt_misc $BINFMT 2>/dev/null ||
        fail "cannot mount binfmt_misc on $BINFMT, so no 32-bit program can run here (the kernel or the container forbids it)"
fi
[ -x /usr/bin/qemu-i386-static ] || fail "/usr/bin/qemu-i386-static is missing (package qemu-user-static)"
if [ -e $BINFMT/qemu-i386 ] && ! grep -q '^flags:.*F' $BINFMT/qemu-i386; then
    echo -1 >$BINFMT/qemu-i386 || fail "cannot replace the registration of qemu-i386 without the F flag"
fi
if [ ! -e $BINFMT/qemu-i386 ]; then
    echo "$REGISTRATION" >$BINFMT/register || fail "cannot register qemu-i386-static for i386 programs"
fi
grep -q '^enabled' $BINFMT/qemu-i386 || fail "the registration of qemu-i386 is disabled"
timed "emulator registered"

# ------------------------------------------------------------ the root
if [ ! -f "$ROOT/.pindora-ready" ]; then
    say "making the i386 root $ROOT (debootstrap, then Wine: about 10 minutes)"
    unmount_below "$ROOT.part"
    rm -rf --one-file-system "$ROOT.part" "$ROOT"
    debootstrap --arch=i386 --variant=minbase bookworm "$ROOT.part" $MIRROR \
        >"$OUT/debootstrap.log" 2>&1 || { tail -n 20 "$OUT/debootstrap.log"; fail "debootstrap"; }
    timed "debootstrap"
    mount_into "$ROOT.part" || fail "cannot mount /proc and /dev into $ROOT.part"
    cp /etc/resolv.conf "$ROOT.part/etc/resolv.conf" 2>/dev/null
    chroot "$ROOT.part" /usr/bin/env -i PATH=/usr/bin:/bin:/usr/sbin:/sbin \
        DEBIAN_FRONTEND=noninteractive sh -c \
        'apt-get update -q && apt-get install -y -q --no-install-recommends wine wine32' \
        >"$OUT/root-packages.log" 2>&1 || { tail -n 20 "$OUT/root-packages.log"; fail "Wine in the root"; }
    unmount_below "$ROOT.part"
    touch "$ROOT.part/.pindora-ready" && mv "$ROOT.part" "$ROOT" || fail "cannot move the root into place"
    timed "Wine installed in the root"
fi

# ------------------------------------------------------------ what runs
say "release (scripts/release.sh, test certificate)"
env -u PND_SIGN_CERT -u PND_SIGN_KEY -u PND_SIGN_PASS -u PND_SIGN_PASS_FILE -u PND_SIGN_CA \
    -u PND_TIMESTAMP_URL bash scripts/release.sh "$RELEASE" >"$OUT/release.log" 2>&1 ||
    { tail -n 20 "$OUT/release.log"; fail "scripts/release.sh"; }
cmake --preset windows-x86-table -DPND_SHIPPED_DIR="$RELEASE" >"$OUT/table-build.log" 2>&1 &&
    cmake --build --preset windows-x86-table -j 2 --target pnd_x86_table >>"$OUT/table-build.log" 2>&1 ||
    { tail -n 20 "$OUT/table-build.log"; fail "the table's build"; }
timed "release and table built"

# ------------------------------------------------------------ the stage's Windows
mount_into "$ROOT" || fail "cannot mount /proc and /dev into $ROOT"
mkdir -p "$ROOT$REPO" && mount --bind "$REPO" "$ROOT$REPO" || fail "cannot show $REPO in the root"
# The display is the machine's own (native, fast); the root reaches it
# through its socket.
mkdir -p -m 1777 /tmp/.X11-unix "$ROOT/tmp/.X11-unix" && mount --bind /tmp/.X11-unix "$ROOT/tmp/.X11-unix" ||
    fail "cannot show the X sockets in the root"
rm -f "$OUT/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$OUT/display" </dev/null >"$OUT/xvfb.log" 2>&1 &
XVFB=$!
for _ in $(seq 100); do [ -s "$OUT/display" ] && break; sleep 0.1; done
[ -s "$OUT/display" ] || fail "Xvfb did not start"
export PND_X86_DISPLAY=":$(cat "$OUT/display")"

boot_running() {
    local pid
    for pid in $(processes_in_root "$ROOT"); do
        tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qiE '(wineboot|rundll32)(\.exe)?( |$)' && return 0
    done
    return 1
}
wait_for_boot() {
    local waited=0
    while boot_running; do
        [ $waited -lt 3600 ] || return 1
        sleep 5
        waited=$((waited + 5))
    done
}

# One wineserver for the whole stage: a fresh one brings up Wine's services,
# which takes minutes under emulation.
mkdir -p "$ROOT$PREFIX" || fail "cannot make the prefix's directory"
in_root wineserver -p </dev/null >"$OUT/wineserver.log" 2>&1 || fail "wineserver did not start"
if [ ! -f "$ROOT$PREFIX.ready" ]; then
    say "making the Wine prefix (the first time: 10 to 20 minutes under emulation)"
    # Without Mono and Gecko wineboot asks nothing. Under emulation its
    # caller stops waiting for the boot after five minutes and says so, while
    # the boot's own processes go on: the prefix is ready once they have
    # ended. A crash then ends a program at once instead of waiting in the
    # debugger.
    # Some of the boot's processes crash under emulation; without a debugger
    # they end, where the debugger's start would loop for good.
    if [ ! -f "$ROOT$PREFIX/drive_c/windows/system32/kernel32.dll" ]; then
        WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d" in_root wineboot -i </dev/null >"$OUT/prefix.log" 2>&1
        wait_for_boot || fail "the Wine prefix was not booted within 60 minutes"
    fi
    [ -f "$ROOT$PREFIX/drive_c/windows/system32/kernel32.dll" ] ||
        { tail -n 20 "$OUT/prefix.log"; fail "the Wine prefix has no system directory"; }
    in_root wine regedit /s "Z:${REPO//\//\\}\\tests\\x86\\prefix.reg" </dev/null >>"$OUT/prefix.log" 2>&1 ||
        { tail -n 20 "$OUT/prefix.log"; fail "the Wine prefix"; }
    touch "$ROOT$PREFIX.ready"
    timed "prefix made"
fi

# ------------------------------------------------------------ the table
say "the shipped launcher's table"
failed=""
timeout 2400 "$REPO/tests/x86/stage.sh" --in-root "$TABLE" --gtest_color=no >"$OUT/table.log" 2>&1
status=$?
tr -d '\r' <"$OUT/table.log" | grep -E '^\[ *(RUN|OK|FAILED|PASSED) *\]|Failure|Expected|Which is|actual|^ ' | head -n 200
[ $status -eq 0 ] || failed="$failed table($status)"
timed "table"

# pndcheck.exe against the expected output that the host build meets too.
for case in sample keys; do
    if [ $case = sample ]; then
        set_args=(-DSET="$REPO/sample/set" -DEXPECTED="$REPO/tests/pndcheck/sample-set.txt"
            "-DADD=TestJvm.class;install.jar" -DWORK="$OUT/pndcheck-sample")
    else
        set_args=(-DSET="$REPO/tests/pndcheck/$case/set" -DEXPECTED="$REPO/tests/pndcheck/$case/expected.txt")
    fi
    if cmake -DCHECKER="$RELEASE/pndcheck.exe" "${set_args[@]}" -DWINE_RUN="$REPO/tests/x86/stage.sh" \
        -DWINE_STATE=--in-root -P tests/pndcheck/run-case.cmake >"$OUT/pndcheck-$case.log" 2>&1; then
        say "pndcheck.exe on the $case set: as on the host"
    else
        cat "$OUT/pndcheck-$case.log"
        failed="$failed pndcheck-$case"
    fi
done
timed "pndcheck.exe"

say "the stage took $(( $(date +%s) - STARTED )) s"
[ -z "$failed" ] || fail "$failed"
say "passed"
