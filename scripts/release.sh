#!/bin/bash
# The release: builds the shipped 32-bit launcher (with pndcheck.exe,
# cleanup.exe, and pndstub.exe and pndpack.exe, which pack a set into one
# file) with the windows-x86 preset's settings, signs them with
# Authenticode, verifies the signature, lays
# out the set template, makes the Debian package of the tools for a Linux
# build machine (pindora-tools_VERSION_ARCH.deb: pndcheck, pndpack and
# pndsign on PATH, the signed Windows programs, the manual pages and the
# template) and writes SHA256SUMS. pndsign, the signing step of a vendor's
# pipeline, ships beside the programs too.
#
#   bash scripts/release.sh [OUT_DIR]          (default: build/release)
#   bash scripts/release.sh --sign FILE.exe    signs one program in place with
#                                              the same certificate and checks
#                                              the signature: a set packed by
#                                              pndpack, whose set lies inside
#                                              the signed range
#
# Signing, from the environment:
#   PND_SIGN_CERT       the vendor's code-signing certificate, PEM (may hold
#                       the chain) or DER
#   PND_SIGN_KEY        its private key, PEM or DER
#   PND_SIGN_PASS_FILE  a file whose content is the key's password (optional)
#   PND_SIGN_PASS       the key's password itself (optional; the file is
#                       better: the environment of a process can be read by
#                       others of the same user)
#   PND_SIGN_CA         the CA certificates the signature is verified against
#                       (default: the system's)
#   PND_TIMESTAMP_URL   an RFC 3161 time-stamp server (default: none)
# Without PND_SIGN_CERT and PND_SIGN_KEY a throw-away self-signed certificate
# signs, and the result is for testing only. The password is never printed,
# logged or put on a command line.
#
# PND_RELEASE_BUILD_DIR names the build directory (default:
# build/release-build).
set -u -o pipefail
STARTED_IN=$PWD
cd "$(dirname "$0")/.." || exit 1
SOURCE_DIR=$PWD

die() { echo "release: $*" >&2; exit 1; }
say() { printf '\n=== %s\n' "$*"; }

SIGN_ONLY=""
TOOLS="cmake i686-w64-mingw32-g++ osslsigncode openssl sha256sum javac dpkg-deb dpkg-shlibdeps"
if [ "${1:-}" = --sign ]; then
    [ $# -eq 2 ] || die "--sign takes one program file"
    # A relative path is the caller's, not the source tree's.
    case $2 in /*) SIGN_ONLY=$2 ;; *) SIGN_ONLY=$STARTED_IN/$2 ;; esac
    [ -f "$SIGN_ONLY" ] || die "--sign takes one program file: no $2"
    SIGN_ONLY=$(cd "$(dirname "$SIGN_ONLY")" && pwd)/$(basename "$SIGN_ONLY")
    TOOLS="osslsigncode openssl"
else
    OUT_DIR=${1:-build/release}
    BUILD_DIR=${PND_RELEASE_BUILD_DIR:-build/release-build}
    mkdir -p "$OUT_DIR" "$BUILD_DIR" || die "cannot make $OUT_DIR or $BUILD_DIR"
    OUT_DIR=$(cd "$OUT_DIR" && pwd)
    BUILD_DIR=$(cd "$BUILD_DIR" && pwd)
fi
TEMPLATE_NAME=pindora-set-template

for tool in $TOOLS; do
    command -v "$tool" >/dev/null 2>&1 || die "$tool is missing (bash scripts/test.sh installs what is needed)"
done
if [ -n "${PND_SIGN_CERT:-}${PND_SIGN_KEY:-}" ]; then
    [ -n "${PND_SIGN_CERT:-}" ] && [ -n "${PND_SIGN_KEY:-}" ] ||
        die "PND_SIGN_CERT and PND_SIGN_KEY go together"
    [ -r "$PND_SIGN_CERT" ] || die "PND_SIGN_CERT: cannot read $PND_SIGN_CERT"
    [ -r "$PND_SIGN_KEY" ] || die "PND_SIGN_KEY: cannot read $PND_SIGN_KEY"
fi
if [ -n "${PND_SIGN_PASS_FILE:-}" ]; then
    [ -r "$PND_SIGN_PASS_FILE" ] || die "PND_SIGN_PASS_FILE: cannot read $PND_SIGN_PASS_FILE"
fi

# Private scratch space: the test key and the password file live here only.
WORK=$(mktemp -d) || die "no temporary directory"
chmod 700 "$WORK"
trap 'rm -rf "$WORK"' EXIT

# osslsigncode takes the password from a file (-readpass), never from its
# command line, which every user of the machine can see. A password given in
# the environment goes into a private file at once and out of the
# environment, so that no program of the build sees it.
PASS_ARGS=()
if [ -n "${PND_SIGN_PASS_FILE:-}" ]; then
    PASS_ARGS=(-readpass "$PND_SIGN_PASS_FILE")
elif [ -n "${PND_SIGN_PASS:-}" ]; then
    (umask 077 && printf '%s' "$PND_SIGN_PASS" >"$WORK/pass") || die "cannot keep the password"
    PASS_ARGS=(-readpass "$WORK/pass")
fi
unset PND_SIGN_PASS

# ------------------------------------------------------------ signing
# The vendor's certificate, or a throw-away one (CERT, KEY, CA, TESTING_ONLY).
choose_certificate() {
    TESTING_ONLY=""
    if [ -n "${PND_SIGN_CERT:-}" ]; then
        CERT=$PND_SIGN_CERT
        KEY=$PND_SIGN_KEY
        CA=${PND_SIGN_CA:-}
        say "sign with the certificate of PND_SIGN_CERT"
    else
        TESTING_ONLY=yes
        say "sign with a throw-away self-signed certificate: FOR TESTING ONLY"
        CERT=$WORK/test-cert.pem
        KEY=$WORK/test-key.pem
        openssl req -x509 -newkey rsa:3072 -nodes -sha256 -days 30 \
            -subj "/CN=Pindora Installer TEST SIGNING ONLY - NOT FOR RELEASE" \
            -addext "basicConstraints=critical,CA:TRUE" \
            -addext "keyUsage=critical,digitalSignature,keyCertSign" \
            -addext "extendedKeyUsage=codeSigning" \
            -keyout "$KEY" -out "$CERT" >"$WORK/openssl.log" 2>&1 ||
            { cat "$WORK/openssl.log"; die "cannot make the test certificate"; }
        CA=$CERT
    fi

    TIMESTAMP_ARGS=()
    [ -n "${PND_TIMESTAMP_URL:-}" ] && TIMESTAMP_ARGS=(-ts "$PND_TIMESTAMP_URL")
}

# sign_program IN OUT: Authenticode, SHA-256, the product's name.
sign_program() {
    osslsigncode sign -certs "$CERT" -key "$KEY" "${PASS_ARGS[@]}" -h sha256 \
        -n "Pindora Installer" "${TIMESTAMP_ARGS[@]}" \
        -in "$1" -out "$2" >"$WORK/sign.log" 2>&1 </dev/null ||
        { cat "$WORK/sign.log"; rm -f "$2"; return 1; }
}

# verify_program FILE: the signature against CA (the system's when empty).
verify_program() {
    local verify_args=()
    [ -n "$CA" ] && verify_args=(-CAfile "$CA")
    osslsigncode verify "${verify_args[@]}" -in "$1" >"$WORK/verify.log" 2>&1 ||
        { cat "$WORK/verify.log"; return 1; }
}

if [ -n "$SIGN_ONLY" ]; then
    choose_certificate
    sign_program "$SIGN_ONLY" "$WORK/signed.exe" || die "signing $SIGN_ONLY failed"
    verify_program "$WORK/signed.exe" || die "the signature of $SIGN_ONLY does not verify"
    mv "$WORK/signed.exe" "$SIGN_ONLY" || die "cannot replace $SIGN_ONLY"
    grep -E 'Subject:|Signature verification:' "$WORK/verify.log" | sed 's/^[[:space:]]*/  /' | awk '!seen[$0]++'
    [ -n "$TESTING_ONLY" ] && echo "FOR TESTING ONLY: signed with a throw-away self-signed certificate."
    exit 0
fi

# ------------------------------------------------------------ build
# The commit's time for whatever tool reads it; the launcher itself carries
# no time (cmake/Reproducible.cmake).
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && git -C "$SOURCE_DIR" rev-parse HEAD >/dev/null 2>&1; then
    SOURCE_DATE_EPOCH=$(git -C "$SOURCE_DIR" log -1 --format=%ct)
    export SOURCE_DATE_EPOCH
fi
say "build the shipped launcher in $BUILD_DIR"
cmake --preset windows-x86 -B "$BUILD_DIR" >"$WORK/configure.log" 2>&1 ||
    { cat "$WORK/configure.log"; die "configuring failed"; }
# The set checker pndcheck and cleanup.exe are built beside the launcher,
# pndcheck on this machine once more, to check the template below.
cmake --build "$BUILD_DIR" -j "$(nproc)" --target pnd_program pnd_check_program pnd_cleanup_program \
    pnd_stub_program pnd_pack_program pnd_testjvm ||
    die "the build failed"
HOST_CHECK_DIR=${BUILD_DIR}-host-check
cmake -S "$SOURCE_DIR" -B "$HOST_CHECK_DIR" -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release \
    >"$WORK/configure-check.log" 2>&1 &&
    cmake --build "$HOST_CHECK_DIR" -j "$(nproc)" --target pnd_check_program pnd_pack_program \
        >>"$WORK/configure-check.log" 2>&1 ||
    { tail -n 30 "$WORK/configure-check.log"; die "the host build of pndcheck and pndpack failed"; }
HOST_CHECK=$HOST_CHECK_DIR/programs/pndcheck
UNSIGNED=$BUILD_DIR/programs/pndlaunch.exe
# What the release ships: the launcher, the set checker, the clean-up
# program, and for a set packed into one file the stub and its packer.
PROGRAMS="pndlaunch pndcheck cleanup pndstub pndpack"
TEST_CLASS=$BUILD_DIR/fixtures/TestJvm.class
for program in $PROGRAMS; do
    [ -f "$BUILD_DIR/programs/$program.exe" ] || die "no $program.exe in $BUILD_DIR/programs"
done
[ -f "$TEST_CLASS" ] || die "no test class at $TEST_CLASS"
VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD_DIR/CMakeCache.txt")
[ -n "$VERSION" ] || die "the build names no project version"

# ------------------------------------------------------------ sign
# What an earlier release left in OUT_DIR goes first, so that nothing stale
# is shipped or summed.
for program in $PROGRAMS; do rm -f "${OUT_DIR:?}/$program.exe"; done
rm -rf "${OUT_DIR:?}/$TEMPLATE_NAME" "${OUT_DIR:?}/SHA256SUMS" "${OUT_DIR:?}/pndsign" \
    "${OUT_DIR:?}"/pindora-tools_*.deb \
    "${OUT_DIR:?}/TEST-SIGNED-ONLY.txt" "${OUT_DIR:?}/test-signing-certificate.pem"

choose_certificate
for program in $PROGRAMS; do
    sign_program "$BUILD_DIR/programs/$program.exe" "$OUT_DIR/$program.exe" ||
        die "signing $program.exe failed"
done
rm -f "$WORK/pass" "$WORK/test-key.pem"

# ------------------------------------------------------------ verify
say "verify the signature"
for program in $PROGRAMS; do
    if ! verify_program "$OUT_DIR/$program.exe"; then
        for signed in $PROGRAMS; do rm -f "$OUT_DIR/$signed.exe"; done
        die "the signature of $program.exe does not verify"
    fi
done
grep -E 'Subject:|Timestamp is|Signature verification:' "$WORK/verify.log" | sed 's/^[[:space:]]*/  /' | awk '!seen[$0]++'

if [ -n "$TESTING_ONLY" ]; then
    cp "$CERT" "$OUT_DIR/test-signing-certificate.pem"
    cat >"$OUT_DIR/TEST-SIGNED-ONLY.txt" <<EOF
This release is signed with a throw-away self-signed certificate
(test-signing-certificate.pem) and is for testing only: Windows does not
trust it. Ship only a release made with PND_SIGN_CERT and PND_SIGN_KEY set
to the vendor's code-signing certificate and key (see the README, Shipping).
EOF
fi

# ------------------------------------------------------------ the set template
say "lay out $TEMPLATE_NAME"
TEMPLATE=$OUT_DIR/$TEMPLATE_NAME
cp -R "$SOURCE_DIR/template/$TEMPLATE_NAME" "$TEMPLATE" || die "cannot copy the template"
cp "$OUT_DIR/pndlaunch.exe" "$TEMPLATE/pndlaunch.exe" &&
    cp "$TEST_CLASS" "$TEMPLATE/TestJvm.class" &&
    cp "$SOURCE_DIR/sample/java/TestJvm.java" "$TEMPLATE/TestJvm.java" ||
    die "cannot fill the template"

# The set checker checks the template before anything is summed. The
# template has no installer (install.jar): its author adds one, so that
# warning is the one finding allowed; an error stops the release.
say "check $TEMPLATE_NAME with pndcheck"
"$HOST_CHECK" "$TEMPLATE" >"$WORK/check.log"
check_status=$?
sed 's/^/  /' "$WORK/check.log"
[ "$check_status" -le 1 ] && ! grep -qv "'install.jar' is not in the set" "$WORK/check.log" ||
    die "pndcheck finds fault with the template (exit status $check_status)"

# ------------------------------------------------------------ the signing step
cp "$SOURCE_DIR/scripts/pndsign" "$OUT_DIR/pndsign" && chmod 755 "$OUT_DIR/pndsign" ||
    die "cannot ship pndsign"

# ------------------------------------------------------------ the Debian package
# The tools for a vendor's Linux build machine. Made from files alone
# (dpkg-deb, no network); the files carry the commit's time, so that the
# package is the same bytes from the same commit and certificate.
say "make the Debian package of the tools"
ARCH=$(dpkg --print-architecture)
PACKAGE=$OUT_DIR/pindora-tools_${VERSION}_${ARCH}.deb
ROOT=$WORK/package
mkdir -p "$ROOT/DEBIAN" "$ROOT/usr/bin" "$ROOT/usr/share/pindora/windows" \
    "$ROOT/usr/share/man/man1" "$ROOT/usr/share/doc/pindora-tools" || die "cannot lay out the package"
install -m 755 -s "$HOST_CHECK_DIR/programs/pndcheck" "$HOST_CHECK_DIR/programs/pndpack" "$ROOT/usr/bin/" &&
    install -m 755 "$SOURCE_DIR/scripts/pndsign" "$ROOT/usr/bin/" &&
    for program in $PROGRAMS; do install -m 644 "$OUT_DIR/$program.exe" "$ROOT/usr/share/pindora/windows/"; done &&
    cp -R "$TEMPLATE" "$ROOT/usr/share/pindora/$TEMPLATE_NAME" &&
    for page in pndcheck pndpack pndsign; do
        gzip -9n <"$SOURCE_DIR/man/$page.1" >"$ROOT/usr/share/man/man1/$page.1.gz" || exit 1
    done &&
    cp "$SOURCE_DIR/README.md" "$ROOT/usr/share/doc/pindora-tools/README.md" ||
    die "cannot fill the package"
# The libraries the host programs link, as Debian names their packages.
mkdir -p "$WORK/shlibs/debian" && printf 'Source: pindora-tools\n\nPackage: pindora-tools\nArchitecture: any\n' \
    >"$WORK/shlibs/debian/control"
LIBRARIES=$(cd "$WORK/shlibs" && dpkg-shlibdeps -O "$ROOT/usr/bin/pndcheck" "$ROOT/usr/bin/pndpack" 2>"$WORK/shlibs.log" |
    sed -n 's/^shlibs:Depends=//p')
[ -n "$LIBRARIES" ] || { cat "$WORK/shlibs.log"; die "cannot tell the libraries the tools need"; }
INSTALLED_SIZE=$(du -sk --exclude=DEBIAN "$ROOT" | cut -f1)
cat >"$ROOT/DEBIAN/control" <<EOF
Package: pindora-tools
Version: $VERSION
Architecture: $ARCH
Maintainer: Pindora Installer developers <pindora@localhost>
Installed-Size: $INSTALLED_SIZE
Depends: $LIBRARIES, osslsigncode
Suggests: man-db
Section: devel
Priority: optional
Description: check, brand, pack and sign installation sets of the Pindora launcher
 The tools of a vendor's build machine: pndcheck checks an installation set as
 the launcher will read it, pndpack packs it into one Windows program with the
 vendor's product name, version, company and icon, and pndsign signs it with
 the vendor's certificate. The release's signed Windows programs are in
 /usr/share/pindora/windows, where pndpack finds them, and the set template
 in /usr/share/pindora/$TEMPLATE_NAME.
EOF
find "$ROOT" -exec touch -h -d "@${SOURCE_DATE_EPOCH:-0}" {} + &&
    dpkg-deb --root-owner-group -Zxz --build "$ROOT" "$PACKAGE" >"$WORK/dpkg-deb.log" 2>&1 ||
    { cat "$WORK/dpkg-deb.log"; die "dpkg-deb failed"; }

# ------------------------------------------------------------ checksums
(
    cd "$OUT_DIR" &&
        find . -type f -printf '%P\n' | LC_ALL=C sort |
        while IFS= read -r file; do sha256sum -- "$file"; done >"$WORK/SHA256SUMS" &&
        mv "$WORK/SHA256SUMS" SHA256SUMS
) || die "cannot write SHA256SUMS"

# ------------------------------------------------------------ what it made
say "release $VERSION in $OUT_DIR"
(cd "$OUT_DIR" && find . -type f -printf '%P\n' | LC_ALL=C sort | while IFS= read -r file; do
    printf '  %-45s %8s bytes\n' "$file" "$(stat -c %s "$file")"
done)
echo "  unsigned launcher (the reproducible build): $UNSIGNED"
if [ -n "$TESTING_ONLY" ]; then
    echo
    echo "FOR TESTING ONLY: signed with a throw-away self-signed certificate."
    echo "Set PND_SIGN_CERT and PND_SIGN_KEY to the vendor's certificate and key to make a release."
fi
