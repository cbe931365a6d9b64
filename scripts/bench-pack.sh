#!/bin/bash
# The packed set's figures, beside their peers: a set with a bundled runtime
# (the template, an empty install.jar and a runtime linked by jlink from the
# installed JDK 17: about 87 MB in 95 files, the same on every run of one
# machine) packed by pndpack against `tar | xz -9e` and `7z -mx=9`; pack and
# unpack time against xz; the peak memory of the packer and the stub against
# xz's; the host stub's writes; and the Windows stub under Wine against
# `tar xJf`. Figures, not tests. bench.sh runs it after its own figures; it
# builds what it needs where bench.sh has not (build/bench-host, Release;
# build/bench-win64, MinSizeRel).
#
#   bash scripts/bench-pack.sh            (PACK_REPS=3 to change the count of unpack runs)
set -u
cd "$(dirname "$0")/.."
ROOT=$PWD
B=$ROOT/build
REPS=${PACK_REPS:-3}
JDK=${JDK:-/usr/lib/jvm/java-17-openjdk-amd64}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
RESULTS=$WORK/results

say() { printf '=== %s\n' "$*" >&2; }
build() {  # <dir> <cmake arguments...>
    local dir=$1; shift
    [ -x "$dir/programs/pndpack" ] || [ -f "$dir/programs/pndstub.exe" ] && return 0
    cmake -S "$ROOT" -B "$dir" "$@" >"$dir.log" 2>&1 &&
        cmake --build "$dir" -j2 >>"$dir.log" 2>&1 || { echo "build failed, see $dir.log" >&2; exit 1; }
}
mkdir -p "$B"
build "$B/bench-host" -DCMAKE_BUILD_TYPE=Release -DPND_SANITIZE=OFF -DPND_BENCH=ON -DBUILD_TESTING=OFF
build "$B/bench-win64" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DPND_BENCH=ON -DBUILD_TESTING=OFF
H=$B/bench-host/programs

# Seconds and peak KiB of a command: "<seconds> <KiB>".
measure() { /usr/bin/time -f "%e %M" -o "$WORK/time" "$@" >/dev/null 2>&1; cat "$WORK/time"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
put() { echo "$1 $2" >>"$RESULTS"; }

# ------------------------------------------------------------ the set
say "the set: the template and a runtime linked from $JDK"
SET=$WORK/set
mkdir -p "$SET"
cp -R template/pindora-set-template/. "$SET"
: >"$SET/install.jar"
"$JDK/bin/jlink" --add-modules java.se,jdk.unsupported,jdk.crypto.ec,jdk.zipfs,jdk.charsets,jdk.jfr,jdk.management,jdk.accessibility,jdk.crypto.cryptoki,jdk.httpserver,jdk.net,jdk.security.auth,jdk.security.jgss,jdk.naming.dns,jdk.xml.dom,jdk.jdwp.agent,jdk.management.agent \
    --strip-debug --no-man-pages --no-header-files --output "$SET/jre" || exit 1
# A runtime on Windows has no links: the legal notices' links go, and the
# directories they leave empty, which a packed set does not keep.
find "$SET/jre" -type l -delete
find "$SET/jre" -type d -empty -delete
# The set's launcher and clean-up programs end at once: the host's here, a
# Windows one for the Wine set.
cp /bin/true "$SET/pndlaunch.exe"
cp /bin/true "$SET/cleanup.exe"
put set_files "$(find "$SET" -type f | wc -l)"
put set_bytes "$(du -sb "$SET" | cut -f1)"
PROGRAMS=$WORK/programs
mkdir -p "$PROGRAMS"
cp "$H/pndstub" "$PROGRAMS/pndstub.exe"

# ------------------------------------------------------------ packing
say "packing: pndpack, tar | xz -9e, 7z -mx=9"
read -r seconds kib < <(measure "$H/pndpack" --programs "$PROGRAMS" "$SET" "$WORK/setup")
put pack_s "$seconds"; put pack_kib "$kib"
chmod 755 "$WORK/setup"
python3 - "$WORK/setup" >>"$RESULTS" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
magic, offset, size, checksum, padding = struct.unpack("<8sIIII", data[-24:])
print("container_bytes %d" % size)
print("dictionary_bytes %d" % struct.unpack_from("<I", data, offset + 1))
PY
read -r seconds kib < <(measure sh -c "tar cf - -C '$SET' . | xz -9e -T1 >'$WORK/set.tar.xz'")
put xz_s "$seconds"; put xz_kib "$kib"
put xz_bytes "$(stat -c %s "$WORK/set.tar.xz")"
if command -v 7z >/dev/null; then
    (cd "$SET" && 7z a -mx=9 -bso0 -bsp0 "$WORK/set.7z" . >/dev/null) && put sevenzip_bytes "$(stat -c %s "$WORK/set.7z")"
fi

# ------------------------------------------------------------ unpacking on the host
say "unpacking on the host: $REPS runs each"
mkdir -p "$WORK/tmp"
for _ in $(seq "$REPS"); do
    rm -rf "$WORK/tmp"/*
    TMPDIR=$WORK/tmp TMP=$WORK/tmp TEMP=$WORK/tmp measure "$WORK/setup" >>"$WORK/stub-runs"
    measure sh -c "xz -dc '$WORK/set.tar.xz' >'$WORK/set.tar'" >>"$WORK/xz-runs"
    rm -rf "$WORK/untar" && mkdir -p "$WORK/untar"
    measure tar xJf "$WORK/set.tar.xz" -C "$WORK/untar" >>"$WORK/tar-runs"
done
put unpack_s "$(cut -d' ' -f1 "$WORK/stub-runs" | median)"
put unpack_kib "$(cut -d' ' -f2 "$WORK/stub-runs" | median)"
put xzd_s "$(cut -d' ' -f1 "$WORK/xz-runs" | median)"
put xzd_kib "$(cut -d' ' -f2 "$WORK/xz-runs" | median)"
put tarx_s "$(cut -d' ' -f1 "$WORK/tar-runs" | median)"
unpacked=$(ls -d "$WORK/tmp"/pnd* | head -1)
put unpacked_same "$(diff -r "$SET" "$unpacked" -x startdir.txt >/dev/null 2>&1 && echo yes || echo NO)"
if command -v strace >/dev/null; then
    rm -rf "$WORK/tmp"/*
    TMPDIR=$WORK/tmp strace -f -c -e trace=write -o "$WORK/strace" "$WORK/setup" >/dev/null 2>&1
    put stub_writes "$(awk '$NF == "write" { print $4 }' "$WORK/strace")"
fi
rm -rf "$WORK/tmp"/* "$WORK/set.tar" "$WORK/untar"

# ------------------------------------------------------------ unpacking under Wine
W=$B/bench-win64/programs
if command -v wine >/dev/null && [ -f "$W/pndstub.exe" ] && command -v x86_64-w64-mingw32-gcc >/dev/null; then
    say "unpacking under Wine: $REPS runs"
    printf 'int main(void) { return 0; }\n' | x86_64-w64-mingw32-gcc -x c -o "$WORK/true.exe" -
    cp "$WORK/true.exe" "$SET/pndlaunch.exe"
    cp "$WORK/true.exe" "$SET/cleanup.exe"
    cp "$W/pndstub.exe" "$PROGRAMS/pndstub.exe"
    "$H/pndpack" --programs "$PROGRAMS" "$SET" "$WORK/setup.exe" >/dev/null 2>&1
    export WINEPREFIX=$B/bench-pack-wine WINEDEBUG=-all
    wineboot -i >/dev/null 2>&1
    temp=$(winepath -u "$(wine cmd /c echo %TEMP% </dev/null 2>/dev/null | tr -d "\r")" 2>/dev/null)
    wine "$WORK/true.exe" >/dev/null 2>&1
    for _ in $(seq "$REPS"); do
        measure wine "$WORK/true.exe" -q >>"$WORK/wine-bare"
        measure wine "$WORK/setup.exe" -q >>"$WORK/wine-runs"
        unpacked=$(ls -d "$temp"/pnd[0-9a-f]* | head -1)
        put wine_unpacked_same "$(diff -r "$SET" "$unpacked" -x startdir.txt >/dev/null 2>&1 && echo yes || echo NO)"
        rm -rf "$temp"/pnd[0-9a-f]*
    done
    wineserver -k >/dev/null 2>&1
    put wine_unpack_s "$(cut -d' ' -f1 "$WORK/wine-runs" | median)"
    put wine_bare_s "$(cut -d' ' -f1 "$WORK/wine-bare" | median)"
fi

# ------------------------------------------------------------ table
python3 - "$RESULTS" <<'PY'
import sys
f = dict(l.strip().partition(" ")[::2] for l in open(sys.argv[1]))
def num(k): return float(f[k])
def have(*keys): return all(k in f and f[k] not in ("", "none") for k in keys)
def ratio(a, b): return "%.2f" % (num(a) / num(b)) if have(a, b) and num(b) else "none"
mb = lambda k: "%.2f MB" % (num(k) / 1e6) if have(k) else "none"
s = lambda k: "%.2f s" % num(k) if have(k) else "none"
mib = lambda k: "%.1f MiB" % (num(k) / 1024) if have(k) else "none"
bound = num("dictionary_bytes") / 2**20 + 8
rows = [
    ("the set: %s files, %s" % (f["set_files"], mb("set_bytes")), "", "", "", ""),
    ("packed set (the container)", mb("container_bytes"), "tar | xz -9e " + mb("xz_bytes"),
     ratio("container_bytes", "xz_bytes"), "<= 1.00 (today 33.3 MB against 20.3 MB: 1.64)"),
    ("", "", "7z -mx=9 " + mb("sevenzip_bytes"), ratio("container_bytes", "sevenzip_bytes"), "reported"),
    ("pack time, pndpack (host)", s("pack_s"), "tar | xz -9e " + s("xz_s"), ratio("pack_s", "xz_s"), "reported"),
    ("packer's peak memory", mib("pack_kib"), "xz -9e " + mib("xz_kib"), ratio("pack_kib", "xz_kib"), "reported"),
    ("unpack, host stub, median", s("unpack_s"), "xz -d " + s("xzd_s"), ratio("unpack_s", "xzd_s"),
     "<= 1.2 (today 605 ms against 1.0 s)"),
    ("", "", "tar xJf " + s("tarx_s"), ratio("unpack_s", "tarx_s"), ""),
    ("  unpacked as packed", f.get("unpacked_same", "none"), "", "", ""),
    ("  the stub's write calls", f.get("stub_writes", "none"), "", "", "few"),
    ("host stub's peak memory", mib("unpack_kib"), "xz -d " + mib("xzd_kib"), ratio("unpack_kib", "xzd_kib"),
     "<= dictionary + 8 MiB = %.0f MiB (today 38 MiB)" % bound),
    ("unpack, Windows stub under Wine, median", s("wine_unpack_s"), "tar xJf " + s("tarx_s"),
     ratio("wine_unpack_s", "tarx_s"), "<= 1.2 (today 2.8 s against 1.1 s)"),
    ("  unpacked as packed", f.get("wine_unpacked_same", "none"), "", "", ""),
    ("  a bare program under Wine, median", s("wine_bare_s"), "", "", ""),
]
widths = [max(len(r[i]) for r in rows + [("figure", "value", "peer", "ratio", "goal")]) for i in range(5)]
for r in [("figure", "value", "peer", "ratio", "goal")] + rows:
    print("  ".join(c.ljust(w) for c, w in zip(r, widths)).rstrip())
PY
