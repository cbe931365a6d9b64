#!/bin/bash
# The release command's test (scripts/test.sh runs it): scripts/release.sh
# with the throw-away test certificate and with a vendor-like certificate
# whose key has a password; the signature, the version resource, the
# checksums and the set template of what it made; and a second build of the
# shipped launcher from a copy of the sources in another directory, which must
# give the same bytes.
#
#   bash tests/release/release-test.sh
#
# Works in build/release-test/. Exits non-zero when a check fails.
set -u -o pipefail
cd "$(dirname "$0")/../.." || exit 1
SOURCE_DIR=$PWD
T=$SOURCE_DIR/build/release-test
mkdir -p "$T"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
check() {  # check DESCRIPTION COMMAND...
    local what=$1; shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}
# verifies CA FILE LOG: osslsigncode's verification against CA, its output in LOG.
verifies() { osslsigncode verify -CAfile "$1" -in "$2" >"$3" 2>&1; }
# A program that runs on the users' machines: Windows places it at a random
# address (it has its relocations) and never runs its data, and it runs back
# to the 486 of the oldest Windows the launcher supports.
checkUsersProgram() {  # checkUsersProgram LABEL FILE
    local flag
    for flag in DYNAMIC_BASE NX_COMPAT; do
        check "the signed $1 is marked $flag" sh -c "i686-w64-mingw32-objdump -p '$2' | grep -qw $flag"
    done
    check "the signed $1 has no instruction that a 486 lacks" bash scripts/beyond-486.sh "$2"
}

VERSION=$(sed -n 's/^project(pindora_launcher VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$VERSION" ] || { echo "no project version in CMakeLists.txt"; exit 1; }
IFS=. read -r MAJOR MINOR PATCH <<<"$VERSION"
BUILD_A=$T/build-a

# ------------------------------------------------------------ the test certificate
echo "=== release with the test certificate"
OUT=$T/out-test
env -u PND_SIGN_CERT -u PND_SIGN_KEY -u PND_SIGN_PASS -u PND_SIGN_PASS_FILE \
    -u PND_SIGN_CA -u PND_TIMESTAMP_URL PND_RELEASE_BUILD_DIR="$BUILD_A" \
    bash scripts/release.sh "$OUT" >"$T/release-test.log" 2>&1
status=$?
if [ $status -ne 0 ]; then
    tail -n 40 "$T/release-test.log"
    fail "scripts/release.sh failed ($status)"
    exit 1
fi
check "the release says it is for testing only" grep -q "FOR TESTING ONLY" "$T/release-test.log"
check "the release marks itself test-signed" test -f "$OUT/TEST-SIGNED-ONLY.txt"

check "the signature verifies against the test certificate" \
    verifies "$OUT/test-signing-certificate.pem" "$OUT/pndlaunch.exe" "$T/verify.log"
# A byte changed after signing must fail the verification, or the check above
# proves nothing.
cp "$OUT/pndlaunch.exe" "$T/tampered.exe"
printf 'X' | dd of="$T/tampered.exe" bs=1 seek=4096 conv=notrunc 2>/dev/null
if osslsigncode verify -CAfile "$OUT/test-signing-certificate.pem" -in "$T/tampered.exe" \
    >/dev/null 2>&1; then
    fail "a changed launcher still verifies"
else
    pass "a changed launcher does not verify"
fi

# ------------------------------------------------------------ version resource
i686-w64-mingw32-windres -i "$OUT/pndlaunch.exe" -O rc -o "$T/resources.rc" 2>"$T/windres.log" ||
    fail "windres cannot read the launcher's resources: $(cat "$T/windres.log")"
for expected in \
    "FILEVERSION $MAJOR, $MINOR, $PATCH, 0" \
    "PRODUCTVERSION $MAJOR, $MINOR, $PATCH, 0" \
    "VALUE \"FileVersion\", \"$VERSION\"" \
    "VALUE \"ProductVersion\", \"$VERSION\"" \
    "VALUE \"ProductName\", \"Pindora Installer\"" \
    "VALUE \"FileDescription\", \"Pindora Installer launcher\"" \
    "VALUE \"OriginalFilename\", \"pndlaunch.exe\"" \
    "VALUE \"LegalCopyright\", \"Copyright (C) " \
    "name=\"\"Pindora.Installer.Launcher\"\" version=\"\"$VERSION.0\"\""; do
    check "resources: $expected" grep -qF "$expected" "$T/resources.rc"
done
check "the signed launcher is a 32-bit Windows program" \
    sh -c "i686-w64-mingw32-objdump -f '$OUT/pndlaunch.exe' | grep -q 'file format pei-i386'"
# (pndcheck.exe runs on set authors' machines and takes the C runtime's
# start-up and library code as Debian builds it, for i686.)
checkUsersProgram launcher "$OUT/pndlaunch.exe"

# ------------------------------------------------------------ checksums
check "SHA256SUMS holds" sh -c "cd '$OUT' && sha256sum --quiet -c SHA256SUMS"
listed=$(awk '{ print $2 }' "$OUT/SHA256SUMS" | LC_ALL=C sort)
present=$(cd "$OUT" && find . -type f ! -name SHA256SUMS -printf '%P\n' | LC_ALL=C sort)
check "SHA256SUMS lists every file of the release" test "$listed" = "$present"

# ------------------------------------------------------------ the set template
TEMPLATE=$OUT/pindora-set-template
expected_files="META-INF/MANIFEST.MF
README.txt
TestJvm.class
TestJvm.java
pnd.control
pndlaunch.exe"
actual_files=$(cd "$TEMPLATE" && find . -type f -printf '%P\n' | LC_ALL=C sort)
check "the template holds its six files" test "$actual_files" = "$expected_files"
for file in pnd.control README.txt META-INF/MANIFEST.MF; do
    check "template $file is the source's" cmp -s "$TEMPLATE/$file" "template/pindora-set-template/$file"
done
check "template TestJvm.java is the test class's source" \
    cmp -s "$TEMPLATE/TestJvm.java" sample/java/TestJvm.java
check "template TestJvm.class is a class file" \
    sh -c "head -c 4 '$TEMPLATE/TestJvm.class' | od -An -tx1 | grep -q 'ca fe ba be'"
check "template pndlaunch.exe is the signed launcher" cmp -s "$TEMPLATE/pndlaunch.exe" "$OUT/pndlaunch.exe"

# The control file as the launcher reads it: a key line starts with one of
# the nineteen names in the first column; at most 18 key lines are read, and
# a line is read as at most 998 characters. Every key is in the template,
# set or commented out, and every other line is blank or a "#" comment.
CONTROL=$TEMPLATE/pnd.control
KEYS="jvmRequiredVersion jvmMinVersion jvmMaxVersion jvmVersion jvmName jvmCommandName
  jvmSelfExtractor jvmHomeDir jvmExtraParameters jvmClasspathSwitch loaderClasspath
  loaderJavaCommand systemSecurityPolicyFilename userSecurityPolicyFilename keystoreFilename
  appletUrl startGuiCommand checkGuiRunningCommand searchForJvm"
key_pattern="^($(echo $KEYS | tr ' ' '|'))"
for key in $KEYS; do
    grep -qE "^#?$key=" "$CONTROL" || fail "pnd.control does not name $key"
done
key_lines=$(grep -cE "$key_pattern" "$CONTROL")
check "pnd.control sets at most 18 keys ($key_lines)" test "$key_lines" -le 18
stray=$(grep -vnE "$key_pattern|^#|^$" "$CONTROL")
check "pnd.control has only key lines, comments and blank lines" test -z "$stray"
[ -z "$stray" ] || echo "$stray"
check "pnd.control has no line of 998 characters or more" \
    test -z "$(awk 'length >= 998' "$CONTROL")"
# The manifest names every file of the set that goes at the end; the
# launcher stays (it is running) and META-INF goes by itself.
for file in pnd.control README.txt TestJvm.class TestJvm.java; do
    check "the manifest lists $file" grep -qx "Name: $file" "$TEMPLATE/META-INF/MANIFEST.MF"
done

# The set checker ships beside the launcher, signed, and finds in the
# template only what its author has to add: the installer. With one added it
# checks clean; with a fault it fails.
check "the release ships pndcheck.exe, a 32-bit Windows console program" \
    sh -c "i686-w64-mingw32-objdump -p '$OUT/pndcheck.exe' | grep -q 'Subsystem.*(Windows CUI)'"
check "the signature of pndcheck.exe verifies against the test certificate" \
    verifies "$OUT/test-signing-certificate.pem" "$OUT/pndcheck.exe" "$T/verify-check.log"
# cleanup.exe runs on the users' machines, as the launcher does: a 32-bit
# Windows program without a console, signed, for the 486.
check "the release ships cleanup.exe, a 32-bit Windows program without a console" \
    sh -c "i686-w64-mingw32-objdump -p '$OUT/cleanup.exe' | grep -q 'Subsystem.*(Windows GUI)'"
check "the signature of cleanup.exe verifies against the test certificate" \
    verifies "$OUT/test-signing-certificate.pem" "$OUT/cleanup.exe" "$T/verify-cleanup.log"
checkUsersProgram cleanup.exe "$OUT/cleanup.exe"
# The stub of a packed set runs on the users' machines too, the packer on
# the vendor's.
check "the release ships pndstub.exe, a 32-bit Windows program without a console" \
    sh -c "i686-w64-mingw32-objdump -p '$OUT/pndstub.exe' | grep -q 'Subsystem.*(Windows GUI)'"
check "the signature of pndstub.exe verifies against the test certificate" \
    verifies "$OUT/test-signing-certificate.pem" "$OUT/pndstub.exe" "$T/verify-stub.log"
checkUsersProgram pndstub.exe "$OUT/pndstub.exe"
check "the release ships pndpack.exe, a 32-bit Windows console program" \
    sh -c "i686-w64-mingw32-objdump -p '$OUT/pndpack.exe' | grep -q 'Subsystem.*(Windows CUI)'"
check "the signature of pndpack.exe verifies against the test certificate" \
    verifies "$OUT/test-signing-certificate.pem" "$OUT/pndpack.exe" "$T/verify-pack.log"
check "the release checked the template with pndcheck" \
    grep -q "check pindora-set-template with pndcheck" "$T/release-test.log"
HOST_CHECK=${BUILD_A}-host-check/programs/pndcheck
"$HOST_CHECK" "$TEMPLATE" >"$T/check-template.log"
check "pndcheck on the template: exit status 1" test $? -eq 1
check "pndcheck on the template: only the installer is missing" test \
    "$(cat "$T/check-template.log")" = "pnd.control:56: warning: the class path entry 'install.jar' is not in the set"
rm -rf "$T/checked-set"
cp -R "$TEMPLATE" "$T/checked-set" && : >"$T/checked-set/install.jar"
check "pndcheck on the template with an installer: clean" "$HOST_CHECK" "$T/checked-set"
# That set packed with the release's own programs (the signed stub goes in
# without its signature) and signed as a vendor signs it: the signature
# verifies, and the stub's set still lies before the certificate table,
# whole.
cmake --build "${BUILD_A}-host-check" -j 2 --target pnd_pack_program >"$T/host-pack.log" 2>&1 ||
    fail "the host build of pndpack failed"
rm -f "$T/packed.exe"
check "pndpack packs the template with the release's programs" \
    "${BUILD_A}-host-check/programs/pndpack" --programs "$OUT" "$T/checked-set" "$T/packed.exe"
check "release.sh --sign signs the packed set, and the signature verifies" \
    sh -c "bash scripts/release.sh --sign '$T/packed.exe' >'$T/sign-packed.log' 2>&1 &&
           grep -q 'Signature verification: ok' '$T/sign-packed.log'"
check "the signed packed set begins with the release's stub and ends with its set" \
    python3 - "$T/packed.exe" "$OUT/pndstub.exe" <<'PY'
import lzma, struct, sys, zlib
packed, stub = open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read()
def security(data):
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    return pe + 24 + 96 + 4 * 8  # a 32-bit program's fifth data directory
table, size = struct.unpack_from("<II", packed, security(packed))
stub_table = struct.unpack_from("<I", stub, security(stub))[0]
magic, offset, length, crc, _ = struct.unpack_from("<8sIIII", packed, table - 24)
assert size and table + size == len(packed), "no certificate table at the end"
assert magic == b"PNDSET02" and offset == stub_table, "no trailer before the table"
# Signing rewrites the header's checksum and the security directory only.
checksum = struct.unpack_from("<I", stub, 0x3C)[0] + 24 + 64
assert packed[:checksum] == stub[:checksum], "not the release's stub"
assert packed[security(stub) + 8:stub_table] == stub[security(stub) + 8:stub_table], "not the release's stub"
assert zlib.crc32(packed[offset:offset + length]) == crc, "the set is not whole"
assert lzma.decompress(packed[offset:offset + length], format=lzma.FORMAT_ALONE), "the set does not decode"
PY
# The signing step of a set packed elsewhere takes a path relative to the
# directory it is run in.
cp "$T/packed.exe" "$T/packed-relative.exe"
check "release.sh --sign takes a relative path" \
    sh -c "cd '$T' && bash '$SOURCE_DIR/scripts/release.sh' --sign packed-relative.exe >'$T/sign-relative.log' 2>&1 &&
           grep -q 'Signature verification: ok' '$T/sign-relative.log'"
check "the release ships pndsign, the signing step" test -x "$OUT/pndsign"
# The tools for a Linux build machine: the release's Debian package,
# installed into a clean Debian root and used there without the sources.
echo "=== the Debian package in a clean Debian root (tests/deb/deb-test.sh)"
check "the Debian package installs, checks, brands, packs and signs in a clean root" \
    bash tests/deb/deb-test.sh "$OUT" "$T/deb"
printf 'jvmName = JRE\n' >>"$T/checked-set/pnd.control"
"$HOST_CHECK" "$T/checked-set" >/dev/null
check "pndcheck on a template with a fault: exit status 2" test $? -eq 2

# ------------------------------------------------------------ reproducible
# A second build from a copy of the sources, in other directories of other
# lengths, as on another machine; no compiler cache, so that every object
# is made anew.
echo "=== a second build elsewhere"
COPY=$T/elsewhere/a/longer/path/pindora-sources
rm -rf "$T/elsewhere"
mkdir -p "$COPY"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -co --exclude-standard -z | tar -c --null -T - | tar -x -C "$COPY"
else
    tar -c --exclude=./build . | tar -x -C "$COPY"
fi || fail "cannot copy the sources"
BUILD_B=$T/elsewhere/b
if (cd "$COPY" && cmake --preset windows-x86 -B "$BUILD_B" >"$T/build-b.log" 2>&1 &&
    CCACHE_DISABLE=1 cmake --build "$BUILD_B" -j 2 --target pnd_program >>"$T/build-b.log" 2>&1); then
    check "two builds in separate directories give the same bytes" \
        cmp "$BUILD_A/programs/pndlaunch.exe" "$BUILD_B/programs/pndlaunch.exe"
else
    tail -n 30 "$T/build-b.log"
    fail "the second build failed"
fi
check "the launcher holds no build path" \
    sh -c "! grep -aqF -e '$SOURCE_DIR' -e '$COPY' -e '$T' '$BUILD_A/programs/pndlaunch.exe'"

# ------------------------------------------------------------ a vendor's certificate
# A CA and a code-signing certificate it issued, the key under a password:
# given as a file, then as a variable. The password is never shown.
echo "=== release with a vendor's certificate"
V=$T/vendor
rm -rf "$V"
mkdir -p "$V"
PASSWORD="pw-$RANDOM-never-shown-$RANDOM"
printf '%s' "$PASSWORD" >"$V/password"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Test Vendor Root" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign" \
    -keyout "$V/ca.key" -out "$V/ca.pem" >/dev/null 2>&1 &&
    openssl req -newkey rsa:2048 -subj "/CN=Test Vendor Code Signing" \
        -passout "file:$V/password" -keyout "$V/sign.key" -out "$V/sign.csr" >/dev/null 2>&1 &&
    printf 'extendedKeyUsage=codeSigning\nkeyUsage=critical,digitalSignature\n' >"$V/ext" &&
    openssl x509 -req -in "$V/sign.csr" -CA "$V/ca.pem" -CAkey "$V/ca.key" -CAcreateserial \
        -days 2 -extfile "$V/ext" -out "$V/sign.pem" >/dev/null 2>&1 ||
    fail "cannot make the vendor's certificates"

for how in file variable; do
    OUT_V=$T/out-vendor-$how
    if [ $how = file ]; then
        pass_env=(PND_SIGN_PASS_FILE="$V/password")
    else
        pass_env=(PND_SIGN_PASS="$PASSWORD")
    fi
    env -u PND_SIGN_PASS -u PND_SIGN_PASS_FILE -u PND_TIMESTAMP_URL \
        PND_SIGN_CERT="$V/sign.pem" PND_SIGN_KEY="$V/sign.key" PND_SIGN_CA="$V/ca.pem" \
        "${pass_env[@]}" PND_RELEASE_BUILD_DIR="$BUILD_A" \
        bash scripts/release.sh "$OUT_V" >"$T/release-vendor-$how.log" 2>&1
    status=$?
    if [ $status -ne 0 ]; then
        tail -n 30 "$T/release-vendor-$how.log"
        fail "the release with the password in a $how failed ($status)"
        continue
    fi
    check "password in a $how: the signature verifies against the vendor's CA" \
        verifies "$V/ca.pem" "$OUT_V/pndlaunch.exe" "$T/verify-vendor.log"
    check "password in a $how: signed by the vendor's certificate" \
        grep -q "Subject: /CN=Test Vendor Code Signing" "$T/verify-vendor.log"
    check "password in a $how: the password is not shown" \
        sh -c "! grep -qF '$PASSWORD' '$T/release-vendor-$how.log'"
    check "password in a $how: no test marks" \
        sh -c "! grep -q 'FOR TESTING ONLY' '$T/release-vendor-$how.log' &&
               test ! -e '$OUT_V/TEST-SIGNED-ONLY.txt' &&
               test ! -e '$OUT_V/test-signing-certificate.pem'"
done
# The same certificate without its password cannot sign: the release stops.
if env -u PND_SIGN_PASS -u PND_SIGN_PASS_FILE PND_SIGN_CERT="$V/sign.pem" \
    PND_SIGN_KEY="$V/sign.key" PND_RELEASE_BUILD_DIR="$BUILD_A" \
    bash scripts/release.sh "$T/out-vendor-nopass" >"$T/release-nopass.log" 2>&1 </dev/null; then
    fail "a key without its password signed"
else
    check "without the password no launcher is left" test ! -e "$T/out-vendor-nopass/pndlaunch.exe"
fi

echo
if [ $failures -ne 0 ]; then
    echo "release test: $failures check(s) failed"
    exit 1
fi
echo "release test: all checks passed"
