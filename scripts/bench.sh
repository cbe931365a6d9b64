#!/bin/bash
# The benchmarks: builds what they need in build/bench-* (release flags, no
# sanitizers) and prints a table of figures. Figures, not tests: nothing here
# passes or fails on a number.
#
#   bash scripts/bench.sh            (REPS=31 COPY_REPS=7 WINE_RUNS=11 to change counts)
#
# Measures: the size and imports of the shipped windows-x86 launcher,
# cleanup.exe and the stub of a packed set; the host
# launcher's own cost against the bare starts of the stand-in JVM, and its peak
# memory; copyFile against a plain read/write copy from 1 KiB to 256 MiB and
# against cp on 256 MiB; the registry lookup walk; the time to
# the status dialog under Wine, directly and through a packed set's stub,
# and the time it stays beside the installer's window once that has come.
set -u
cd "$(dirname "$0")/.."
ROOT=$PWD
REPS=${REPS:-31}
COPY_REPS=${COPY_REPS:-7}
LOOKUP_REPS=${LOOKUP_REPS:-200}
WINE_RUNS=${WINE_RUNS:-11}
B=$ROOT/build
RESULTS=$(mktemp)
trap 'rm -f "$RESULTS"' EXIT

say() { printf '=== %s\n' "$*" >&2; }
build() {  # <dir> <cmake arguments...>
    local dir=$1; shift
    cmake -S "$ROOT" -B "$dir" "$@" >"$dir.log" 2>&1 &&
        cmake --build "$dir" -j2 >>"$dir.log" 2>&1 || { echo "build failed, see $dir.log" >&2; exit 1; }
}
mkdir -p "$B"

say "building the shipped windows-x86 launcher (MinSizeRel, PND_SHIPPED)"
build "$B/bench-x86" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DPND_SHIPPED=ON -DBUILD_TESTING=OFF
say "building the host launcher and bench programs (Release)"
build "$B/bench-host" -DCMAKE_BUILD_TYPE=Release -DPND_SANITIZE=OFF -DPND_BENCH=ON -DBUILD_TESTING=OFF
say "building the windows-x64 launcher and dialog watcher (MinSizeRel) for Wine"
build "$B/bench-win64" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DPND_BENCH=ON -DBUILD_TESTING=OFF

# ------------------------------------------------------------ size
EXE=$B/bench-x86/programs/pndlaunch.exe
echo "shipped_bytes $(stat -c %s "$EXE")" >>"$RESULTS"
echo "shipped_dlls $(i686-w64-mingw32-objdump -p "$EXE" | awk '/DLL Name:/ {print $3}' | sort | paste -sd, -)" >>"$RESULTS"
for program in cleanup pndstub; do
    file=$B/bench-x86/programs/$program.exe
    echo "${program}_bytes $(stat -c %s "$file")" >>"$RESULTS"
    echo "${program}_dlls $(i686-w64-mingw32-objdump -p "$file" | awk '/DLL Name:/ {print $3}' | sort | paste -sd, -)" >>"$RESULTS"
done

# ------------------------------------------------------------ host figures
H=$B/bench-host
say "launcher overhead: $REPS repetitions"
"$H/bench/bench_run" "$H/programs/pndlaunch" "$H/bench/fakejvm" "$REPS" "$H/bench/pndlaunch-tick1" >>"$RESULTS" || exit 1
say "copyFile against cp: $COPY_REPS repetitions"
"$H/bench/bench_copy" "$B" "$COPY_REPS" 256 >>"$RESULTS" || exit 1
say "registry lookup: $LOOKUP_REPS repetitions"
"$H/bench/bench_lookup" "$LOOKUP_REPS" >>"$RESULTS" || exit 1

# ------------------------------------------------------------ Wine
say "status dialog under Wine: $WINE_RUNS runs"
W=$B/bench-win64
SET=$(mktemp -d)
printf 'searchForJvm=no\n' >"$SET/pnd.control"
# The installer's window: a set of its own and a runtime home whose installer
# is the stand-in JVM with a window.
# A packed set: the template with an installer, packed by pndpack.exe behind
# the build's stub; the watcher times it from the stub's start to the
# launcher's status dialog.
PACKED_SET=$(mktemp -d)
cp -R template/pindora-set-template/. "$PACKED_SET/set"
: >"$PACKED_SET/set/install.jar"
INSTALLER_SET=$(mktemp -d)
RUNTIME=$(mktemp -d)
mkdir -p "$RUNTIME/bin"
cp "$W/bench/fakejvm.exe" "$RUNTIME/bin/java.exe"
cp "$W/bench/fakejvm.exe" "$RUNTIME/bin/javaw.exe"
printf '17\n' >"$RUNTIME/bin/fakejvm.version"
export WINEPREFIX=$B/bench-wineprefix WINEDEBUG=-all WINEARCH=win64
mkdir -p "$WINEPREFIX"
xvfb-run -a -s '-screen 0 1024x768x24' bash -c '
    wineserver -p >/dev/null 2>&1 </dev/null
    WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1 </dev/null
    # One run to load what Wine loads once, not counted.
    launcher=$(winepath -w "$1" 2>/dev/null) set=$(winepath -w "$3" 2>/dev/null)
    wine "$0" "$launcher" "$set" 1 >/dev/null 2>&1 </dev/null
    wine "$0" "$launcher" "$set" "$2" </dev/null 2>/dev/null | tr -d "\r"
    bare=$(winepath -w "$(dirname "$0")/bench_barewindow.exe" 2>/dev/null)
    wine "$0" "$bare" "$set" "$2" </dev/null 2>/dev/null | tr -d "\r" | sed "s/^dialog_ms/bare_window_ms/"
    watch=$(winepath -w "$(dirname "$0")/bench_installerwatch.exe" 2>/dev/null)
    installerSet=$(winepath -w "$4" 2>/dev/null) runtime=$(winepath -w "$5" 2>/dev/null)
    wine "$watch" "$launcher" "$installerSet" "$runtime" "$2" </dev/null 2>/dev/null | tr -d "\r"
    packed=$(winepath -w "$6/setup.exe" 2>/dev/null)
    wine "$(dirname "$1")/pndpack.exe" "$(winepath -w "$6/set" 2>/dev/null)" "$packed" \
        </dev/null >/dev/null 2>&1
    wine "$0" "$packed" "$set" "$2" </dev/null 2>/dev/null | tr -d "\r" | sed "s/^dialog_ms/stub_dialog_ms/"
    # The watcher ends the launcher before its clean-up: its sets stay.
    rm -rf "$(winepath -u "$(wine cmd /c echo %TEMP% </dev/null 2>/dev/null | tr -d "\r")" 2>/dev/null)"/pnd[0-9a-f]*
    wineserver -k >/dev/null 2>&1
' "$W/bench/bench_dialogwatch.exe" "$W/programs/pndlaunch.exe" \
  "$WINE_RUNS" "$SET" "$INSTALLER_SET" "$RUNTIME" "$PACKED_SET" >"$RESULTS.wine" 2>&1
rm -rf "$SET" "$INSTALLER_SET" "$RUNTIME" "$PACKED_SET"
python3 - "$RESULTS.wine" >>"$RESULTS" <<'PY'
import sys, statistics
values = [float(l.split()[1]) for l in open(sys.argv[1]) if l.startswith("dialog_ms ") and l.split()[1] != "none"]
bare = [float(l.split()[1]) for l in open(sys.argv[1]) if l.startswith("bare_window_ms ") and l.split()[1] != "none"]
print("bare_window_ms %s" % ("%.1f" % statistics.median(bare) if bare else "none"))
missed = sum(1 for l in open(sys.argv[1]) if l.strip() == "dialog_ms none")
print("dialog_ms %s" % ("%.1f" % statistics.median(values) if values else "none"))
print("dialog_runs %d seen, %d not seen" % (len(values), missed))
both = [float(l.split()[1]) for l in open(sys.argv[1]) if l.startswith("both_windows_ms ") and l.split()[1] != "none"]
unseen = sum(1 for l in open(sys.argv[1]) if l.strip() == "both_windows_ms none")
print("both_windows_ms %s" % ("%.1f" % statistics.median(both) if both else "none"))
stub = [float(l.split()[1]) for l in open(sys.argv[1]) if l.startswith("stub_dialog_ms ") and l.split()[1] != "none"]
print("stub_dialog_ms %s" % ("%.1f" % statistics.median(stub) if stub else "none"))
print("both_windows_runs %d seen, %d not seen" % (len(both), unseen))
PY
rm -f "$RESULTS.wine"

# ------------------------------------------------------------ table
python3 - "$RESULTS" <<'PY'
import sys
f = {}
sizes = []
for line in open(sys.argv[1]):
    key, _, value = line.strip().partition(" ")
    if key == "copy_size":
        w = value.split()
        sizes.append((int(w[0]), float(w[2]), float(w[4])))
        continue
    f[key] = value
def num(k): return float(f[k])
def ratio(a, b):
    try: return "%.2f" % (num(a) / num(b))
    except (KeyError, ValueError, ZeroDivisionError): return "none"
def size_name(n):
    return "%d MiB" % (n >> 20) if n >= 1 << 20 and n % (1 << 20) == 0 else \
           "%d KiB" % (n >> 10) if n % 1024 == 0 else "%d bytes" % n
rows = [
    ("shipped launcher (windows-x86)", "%s bytes (%.1f KiB)" % (f["shipped_bytes"], num("shipped_bytes") / 1024), "<= 64 KiB"),
    ("imported DLLs", f["shipped_dlls"], "Windows' own"),
    ("shipped cleanup.exe (windows-x86)", "%s bytes (%.1f KiB)" % (f["cleanup_bytes"], num("cleanup_bytes") / 1024), "none set"),
    ("  its imported DLLs", f["cleanup_dlls"], "Windows' own"),
    ("shipped stub pndstub.exe (windows-x86)", "%s bytes (%.1f KiB)" % (f["pndstub_bytes"], num("pndstub_bytes") / 1024), "none set"),
    ("  its imported DLLs", f["pndstub_dlls"], "Windows' own"),
    ("bare stand-in starts (%s per run), median" % f["bare_starts"], "%.1f ms" % num("bare_ms"), ""),
    ("host launcher, complete run, median", "%.1f ms" % num("launcher0_ms"), ""),
    ("  ratio to the bare starts (host run / bare starts)", ratio("launcher0_ms", "bare_ms"), "<= 1.5"),
    ("host launcher with a 1 ms tick, median", "%.1f ms" % num("launcher1_ms"), ""),
    ("  ratio to the bare starts", ratio("launcher1_ms", "bare_ms"), ""),
    ("one start of /bin/true, median", "%.1f ms" % num("true_ms"), ""),
    ("launcher peak resident memory", "%s KiB" % f["peak_rss_kib"], "< 4 MiB"),
]
for n, mine, plain in sizes:
    rows.append(("copyFile %s: %.1f us, plain read/write copy %.1f us" % (size_name(n), mine, plain),
                 "%.2f" % (plain / mine), ">= 1.0"))
if sizes:
    rows.append(("  copyFile speed / plain copy speed, lowest of the sizes",
                 "%.2f" % min(p / m for _, m, p in sizes), ">= 1.0"))
rows += [
    ("copyFile %s MiB, median" % f["copy_mib"], "%s ms (%s MiB/s)" % (f["copyfile_ms"], f["copyfile_mib_s"]), ""),
    ("cp %s MiB, median" % f["copy_mib"], "%s ms (%s MiB/s)" % (f["cp_ms"], f["cp_mib_s"]), ""),
    ("read/write copy (dd bs=30000) %s MiB, median" % f["copy_mib"], "%s ms" % f["dd_ms"], ""),
    ("  copyFile speed / cp speed", ratio("cp_ms", "copyfile_ms"), "reported"),
    ("  copyFile speed / dd speed", ratio("dd_ms", "copyfile_ms"), ""),
    ("registry lookup, %s families, per lookup" % f["lookup_families"], "%.1f us" % num("lookup_us"), ""),
    ("status dialog visible under Wine, median", "%s ms (%s)" % (f["dialog_ms"], f["dialog_runs"]), ""),
    ("  a bare window program under Wine, median", "%s ms" % f["bare_window_ms"], ""),
    ("  ratio to the bare window", ratio("dialog_ms", "bare_window_ms"), "<= 1.2"),
    ("packed template set: stub's start to the launcher's status dialog under Wine, median",
     "%s ms" % f["stub_dialog_ms"], "reported"),
    ("both windows visible under Wine (installer's window to dialog hidden), median",
     "%s ms (%s)" % (f["both_windows_ms"], f["both_windows_runs"]), "<= 500 ms"),
]
w = max(len(r[0]) for r in rows)
v = max(len(r[1]) for r in rows)
print("%-*s  %-*s  %s" % (w, "figure", v, "value", "goal"))
for r in rows:
    print("%-*s  %-*s  %s" % (w, r[0], v, r[1], r[2]))
PY

# ------------------------------------------------------------ the packed set
# Its own table (scripts/bench-pack.sh), with the builds above.
bash "$ROOT/scripts/bench-pack.sh"
