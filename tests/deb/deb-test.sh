#!/bin/bash
# The release's Debian package as a vendor uses it (tests/release/release-test.sh
# runs it): installed with apt-get into a copy of a clean Debian root
# (tests/deb/deb-root.sh), then, there and without the source tree, the set
# template checked, branded, packed and signed from PATH, as the README's
# Linux pipeline says.
#
#   bash tests/deb/deb-test.sh RELEASE_DIR WORK_DIR
#
# Exits non-zero when a check fails.
set -u -o pipefail
cd "$(dirname "$0")/../.." || exit 1
RELEASE=$(cd "$1" && pwd) || exit 1
T=$2
mkdir -p "$T" && T=$(cd "$T" && pwd) || exit 1

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
check() {  # check DESCRIPTION COMMAND...
    local what=$1; shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}

PACKAGE=$(ls "$RELEASE"/pindora-tools_*.deb 2>/dev/null)
[ -f "$PACKAGE" ] || { echo "FAIL: the release has no Debian package"; exit 1; }
VERSION=$(sed -n 's/^project(pindora_launcher VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
check "the package's version is the release's" \
    test "$(dpkg-deb -f "$PACKAGE" Version)" = "$VERSION"

CLEAN=$(bash tests/deb/deb-root.sh) || { echo "FAIL: no clean Debian root"; exit 1; }
ROOT=$T/root
cleanup() {
    umount "$ROOT/proc" 2>/dev/null
    rm -rf "$ROOT"
}
trap cleanup EXIT
cleanup
cp -a "$CLEAN" "$ROOT" || { echo "FAIL: cannot copy the clean root"; exit 1; }
cp /etc/resolv.conf "$ROOT/etc/resolv.conf"
mount -t proc proc "$ROOT/proc" 2>/dev/null
# Runs a command in the root as a vendor's shell there: from /root, with the
# PATH of a login and the umask of Debian's.
in_root() {
    chroot "$ROOT" /usr/bin/env -i HOME=/root PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 \
        /bin/bash -c "umask 022; cd /root && $1"
}

# ------------------------------------------------------------ install
cp "$PACKAGE" "$ROOT/root/" || exit 1
name=$(basename "$PACKAGE")
if in_root "export DEBIAN_FRONTEND=noninteractive; apt-get update -q &&
        apt-get install -y -q --no-install-recommends ./$name man-db" >"$T/apt.log" 2>&1; then
    pass "apt-get installs ./$name with what it depends on"
else
    tail -n 30 "$T/apt.log"
    fail "apt-get install ./$name failed"
    exit 1
fi
for program in pndcheck pndpack pndsign; do
    check "$program is on PATH" in_root "command -v $program >/dev/null"
    check "man $program shows its page" in_root "man -P cat $program 2>/dev/null | grep -q '^NAME' "
done
for program in pndlaunch pndcheck cleanup pndstub pndpack; do
    check "the release's $program.exe is installed" \
        cmp -s "$RELEASE/$program.exe" "$ROOT/usr/share/pindora/windows/$program.exe"
done
check "the template is installed" test -f "$ROOT/usr/share/pindora/pindora-set-template/pnd.control"
check "no source tree in the root" test ! -e "$ROOT/root/scripts"

# ------------------------------------------------------------ the Linux pipeline
# The vendor's certificate and icon, made on the vendor's side.
mkdir -p "$ROOT/root/keys" "$ROOT/root/art"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Acme Code Signing" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "extendedKeyUsage=codeSigning" \
    -keyout "$ROOT/root/keys/key.pem" -out "$ROOT/root/keys/cert.pem" >/dev/null 2>&1 ||
    fail "cannot make the vendor's certificate"
cp tests/e2e/fixtures/vendor.ico "$ROOT/root/art/acme.ico"

# Each step as the README writes it (the set: the template with the vendor's
# installer, here an empty one).
if in_root "cp -R /usr/share/pindora/pindora-set-template myset && : >myset/install.jar &&
        pndcheck myset &&
        mkdir -p dist && pndpack --product-name 'Acme Furniture' --product-version 2.1.0 \
            --company 'Acme Inc.' --icon art/acme.ico myset dist/setup.exe &&
        cd dist && pndsign --cert ../keys/cert.pem --key ../keys/key.pem --ca ../keys/cert.pem \
            --name 'Acme Furniture' --url https://acme.example/ setup.exe" >"$T/pipeline.log" 2>&1; then
    pass "check, brand, pack and sign the template from PATH"
else
    cat "$T/pipeline.log"
    fail "the Linux pipeline failed"
fi
PACKED=$ROOT/root/dist/setup.exe
check "the packed file is executable (0755 under umask 022)" test "$(stat -c %a "$PACKED" 2>/dev/null)" = 755
check "pndsign verified the signature" grep -q "Signature verification: ok" "$T/pipeline.log"
check "the signature verifies" sh -c "osslsigncode verify -CAfile '$ROOT/root/keys/cert.pem' -in '$PACKED' >'$T/verify.log' 2>&1"
check "the elevation prompt's name and address are the vendor's" \
    sh -c "grep -q 'Text description: Acme Furniture' '$T/verify.log' && grep -q 'URL description: https://acme.example/' '$T/verify.log'"

# A time stamp from the server a pipeline names (one of this machine, made
# here: the chroot shares its network), verified against its authority; a
# server that cannot be reached leaves the program as it was.
TSA=$T/timestamps
rm -rf "$TSA" && mkdir -p "$TSA"
python3 tests/deb/timestamp-server.py "$TSA" >"$TSA/port" 2>"$TSA/server.log" &
TSA_PID=$!
for _ in $(seq 50); do [ -s "$TSA/port" ] && break; sleep 0.1; done
PORT=$(head -n 1 "$TSA/port")
cp "$TSA/tsa.pem" "$ROOT/root/keys/tsa.pem" 2>/dev/null
if [ -n "$PORT" ] && in_root "pndpack myset dist/stamped.exe >/dev/null &&
        cd dist && pndsign --cert ../keys/cert.pem --key ../keys/key.pem --ca ../keys/cert.pem \
            --tsa-ca ../keys/tsa.pem --timestamp http://127.0.0.1:$PORT/ stamped.exe" >"$T/stamp.log" 2>&1; then
    check "pndsign adds a time stamp that verifies" grep -q "Timestamp Server Signature verification: ok" "$T/stamp.log"
else
    cat "$T/stamp.log" "$TSA/server.log"
    fail "pndsign with a time-stamp server failed"
fi
kill "$TSA_PID" 2>/dev/null
wait "$TSA_PID" 2>/dev/null
in_root "pndpack myset dist/unreachable.exe" >/dev/null 2>&1
cp "$ROOT/root/dist/unreachable.exe" "$T/before-unreachable.exe"
if in_root "cd dist && pndsign --cert ../keys/cert.pem --key ../keys/key.pem --ca ../keys/cert.pem \
        --timestamp http://127.0.0.1:9/ unreachable.exe" >"$T/unreachable.log" 2>&1; then
    fail "pndsign with an unreachable time-stamp server succeeded"
else
    check "a failed signing leaves the program as it was" \
        cmp -s "$ROOT/root/dist/unreachable.exe" "$T/before-unreachable.exe"
fi

# The set's own launcher, when it differs from the release's: named, and
# with --replace-programs the release's packed.
in_root "cp -R myset oldset && cp /usr/share/pindora/windows/cleanup.exe oldset/pndlaunch.exe &&
    pndpack oldset dist/old.exe" >"$T/old.log" 2>&1
check "a set's own pndlaunch.exe that differs is named" \
    grep -q "the set's own pndlaunch.exe differs from /usr/bin.\.\..share.pindora.windows.pndlaunch.exe" "$T/old.log"
in_root "pndpack --replace-programs oldset dist/replaced.exe" >"$T/replaced.log" 2>&1
check "--replace-programs packs the release's pndlaunch.exe" \
    grep -q "packing /usr/bin.\.\..share.pindora.windows.pndlaunch.exe instead of the set's own" "$T/replaced.log"
# The launcher each packed file carries, read by the layout the README gives
# (tests/pndpack/check-pack.py's reader).
for which in old replaced; do
    python3 - "$ROOT/root/dist/$which.exe" "$T/$which-pndlaunch.exe" <<'PY'
import importlib.util, struct, sys
spec = importlib.util.spec_from_file_location("check_pack", "tests/pndpack/check-pack.py")
check_pack = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_pack)
data = open(sys.argv[1], "rb").read()
magic, offset, size, checksum, padding = struct.unpack_from("<8sIIII", data, len(data) - 24)
assert magic == check_pack.MAGIC, magic
open(sys.argv[2], "wb").write(check_pack.files_of(data[offset:offset + size])["pndlaunch.exe"])
PY
done
check "without --replace-programs the set's own launcher is packed" \
    cmp -s "$T/old-pndlaunch.exe" "$RELEASE/cleanup.exe"
check "with --replace-programs the release's launcher is packed" \
    cmp -s "$T/replaced-pndlaunch.exe" "$RELEASE/pndlaunch.exe"

echo
if [ $failures -ne 0 ]; then
    echo "Debian package test: $failures check(s) failed"
    exit 1
fi
echo "Debian package test: all checks passed"
