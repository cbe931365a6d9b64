#!/bin/bash
# The shipped 32-bit programs on an emulated PC: qemu-system-x86_64 (software
# emulation, since these machines run no 32-bit code natively and have no
# usable KVM) boots an amd64 Debian guest with Debian's Wine, whose two
# prefixes are a 64-bit and a 32-bit Windows. scripts/test.sh runs it after
# the Windows suites; it needs root.
#
#   bash tests/x86/stage.sh
#
# Each run: the release (scripts/release.sh, test certificate) into
# build/x86/release and the table's driver and stand-ins (preset
# windows-x86-table) go into the guest as a tar through a 9p share, with the
# guest's script (guest/run.sh); the guest unpacks them into each prefix,
# packs and signs the sample set with the release's programs, runs the table
# (ShippedProgramsTest.cpp) and pndcheck.exe there, and writes its results
# into the share. The guest root, kernel, initrd and booted disk image are
# kept (tests/x86/pc.sh) and made again when stale. Judged by the result
# files alone; the guest's console is kept in build/x86/console.log.
set -u -o pipefail
cd "$(dirname "$0")/../.." || exit 1
REPO=$PWD
X86=$REPO/tests/x86
OUT=$REPO/build/x86
RELEASE=$OUT/release
TABLE_BUILD=$REPO/build/windows-x86-table
SHARE=$OUT/share
RESULTS=$SHARE/results
PAYLOAD=$OUT/payload/pnd
# The guest runs each Windows process start in about a second where Wine on
# the host needs a tenth: the harness's bounds are stretched.
TIME_SCALE=${PND_X86_TIME_SCALE:-5}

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

[ "$(id -u)" -eq 0 ] || fail "the stage needs root (debootstrap, chroot)"
for tool in debootstrap qemu-system-x86_64 mke2fs timeout flock; do
    command -v "$tool" >/dev/null 2>&1 ||
        fail "$tool is missing, so the emulated PC cannot be made here (bash scripts/test.sh installs it)"
done
qemu-system-x86_64 -version >/dev/null 2>&1 || fail "qemu-system-x86_64 does not run on this machine"
mkdir -p "$OUT" || fail "cannot make $OUT"
exec 8>"$OUT/stage.lock"
flock 8 || fail "cannot lock $OUT/stage.lock"

. "$X86/pc.sh"
# A root cut short while its packages installed keeps no mounts of the host.
trap 'pc_unmount_below "$PC_DIR/root.part"' EXIT

# ------------------------------------------------------------ what runs
say "release (scripts/release.sh, test certificate)"
env -u PND_SIGN_CERT -u PND_SIGN_KEY -u PND_SIGN_PASS -u PND_SIGN_PASS_FILE -u PND_SIGN_CA \
    -u PND_TIMESTAMP_URL bash scripts/release.sh "$RELEASE" >"$OUT/release.log" 2>&1 ||
    { tail -n 20 "$OUT/release.log"; fail "scripts/release.sh"; }
cmake --preset windows-x86-table >"$OUT/table-build.log" 2>&1 &&
    cmake --build --preset windows-x86-table -j 2 --target pnd_x86_table >>"$OUT/table-build.log" 2>&1 ||
    { tail -n 20 "$OUT/table-build.log"; fail "the table's build"; }
timed "release and table built"

# What the guest unpacks below C:\pnd of each prefix (the paths the table
# was built with, tests/x86/CMakeLists.txt), and sets for pndcheck.exe.
rm -rf "$OUT/payload" && mkdir -p "$PAYLOAD"/{release,build,source/scripts,check,packset} || fail "cannot make $PAYLOAD"
lay_out_payload() {
    local program
    for program in pndlaunch cleanup pndstub pndcheck pndpack; do
        cp "$RELEASE/$program.exe" "$PAYLOAD/release/" || return 1
    done
    cp -R "$TABLE_BUILD/standins" "$PAYLOAD/build/" &&
        cp "$TABLE_BUILD/tests/x86/pnd_x86_table.exe" "$TABLE_BUILD/fixtures/TestJvm.class" "$PAYLOAD/build/" &&
        cp -R sample "$PAYLOAD/source/" && cp scripts/release.sh "$PAYLOAD/source/scripts/" || return 1
    # The sample set as the build makes it complete: the compiled test class
    # and an installer archive.
    cp -R sample/set/. "$PAYLOAD/packset/" && cp "$TABLE_BUILD/fixtures/TestJvm.class" "$PAYLOAD/packset/" &&
        printf 'installer archive' >"$PAYLOAD/packset/install.jar" || return 1
    # pndcheck.exe's sets, compared with what the host build prints too.
    cp -R sample/set "$PAYLOAD/check/sample" && : >"$PAYLOAD/check/sample/TestJvm.class" &&
        : >"$PAYLOAD/check/sample/install.jar" && cp -R tests/pndcheck/keys/set "$PAYLOAD/check/keys"
}
lay_out_payload || fail "cannot lay out what the guest runs in $PAYLOAD"
rm -rf "$SHARE" && mkdir -p "$RESULTS" || fail "cannot make $SHARE"
tar -cf "$SHARE/programs.tar" -C "$OUT/payload" pnd && cp "$X86/guest/run.sh" "$SHARE/guest.sh" &&
    echo "$TIME_SCALE" >"$SHARE/time-scale" || fail "cannot fill the share $SHARE"

# ------------------------------------------------------------ the emulated PC
# One stage makes or replaces the kept PC at a time; runs of other worktrees
# may boot it together (each boot writes only to its own snapshot).
exec 9>"$PC_DIR.lock"
flock 9 || fail "cannot lock $PC_DIR.lock"
ensure_started=$(date +%s)
pc_ensure
flock -s 9 || fail "cannot lock $PC_DIR.lock"
if [ -n "$PC_BUILT" ]; then
    say "emulated PC built: $PC_BUILT ($(($(date +%s) - ensure_started)) s)"
else
    say "emulated PC kept ($PC_DIR)"
fi
step_started=$(date +%s)

say "booting the emulated PC: the table and pndcheck.exe in both Windows"
boot_started=$(date +%s)
pc_boot "$PC_DIR/disk.img" "$SHARE" "$OUT/console.log" 1500 -snapshot
qemu_status=$?
cp "$SHARE/guest.log" "$OUT/guest.log" 2>/dev/null
timed "emulated PC ran and ended"

# ------------------------------------------------------------ judged by the results
failed=""
if [ ! -f "$RESULTS/done" ]; then
    say "the guest did not finish (qemu: $qemu_status; console: $OUT/console.log, guest: $OUT/guest.log)"
    tail -n 30 "$OUT/console.log" "$OUT/guest.log" 2>/dev/null
    failed="guest"
fi
[ -f "$RESULTS/booted" ] && say "guest booted to its script in $(cat "$RESULTS/booted") s"
for arch in win64 win32; do
    [ -f "$RESULTS/$arch.times" ] && say "$arch: $(cat "$RESULTS/$arch.times")"
    if [ -s "$RESULTS/$arch-prefix.faults" ]; then
        sed "s/^/x86: $arch: /" "$RESULTS/$arch-prefix.faults"
        failed="$failed $arch-prefix"
    fi
    if [ "$(cat "$RESULTS/$arch-pack.status" 2>/dev/null)" != 0 ]; then
        cat "$RESULTS/$arch-pack.log" 2>/dev/null
        failed="$failed $arch-pack"
    fi
    if [ -f "$RESULTS/$arch-table.log" ]; then
        tr -d '\r' <"$RESULTS/$arch-table.log" |
            grep -E '^\[ *(RUN|OK|FAILED|PASSED) *\]|Failure|Expected|Which is|actual|^  ' | head -n 200 |
            sed "s/^/$arch: /"
    fi
    [ "$(cat "$RESULTS/$arch-table.status" 2>/dev/null)" = 0 ] || failed="$failed $arch-table"
    # pndcheck.exe: the exit status and output that the host build gives too
    # (the expected files of tests/pndcheck), the set left as it was.
    for case in sample keys; do
        expected=tests/pndcheck/$case/expected.txt
        [ $case = sample ] && expected=tests/pndcheck/sample-set.txt
        result=$RESULTS/$arch-pndcheck-$case
        if [ "exit $(cat "$result.status" 2>/dev/null)" = "$(head -n 1 "$expected")" ] &&
            cmp -s <(tr -d '\r' <"$result.out" 2>/dev/null) <(tail -n +2 "$expected") &&
            [ ! -s "$result.err" ] && [ ! -e "$result.changed" ]; then
            say "$arch: pndcheck.exe on the $case set: as on the host"
        else
            say "$arch: pndcheck.exe on the $case set: exit $(cat "$result.status" 2>/dev/null), expected $(head -n 1 "$expected")"
            diff <(tr -d '\r' <"$result.out" 2>/dev/null) <(tail -n +2 "$expected")
            cat "$result.err" "$result.changed" 2>/dev/null
            failed="$failed $arch-pndcheck-$case"
        fi
    done
done

say "the stage took $(($(date +%s) - STARTED)) s (the emulated PC $(($(date +%s) - boot_started)) s)"
[ -z "$failed" ] || fail "$failed (logs: $OUT, the table's in $RESULTS)"
say "passed"
