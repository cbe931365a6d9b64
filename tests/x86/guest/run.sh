#!/bin/sh
# Each run, inside the emulated PC (tests/x86/stage.sh puts it into the share
# as guest.sh): in each Windows, the programs unpacked below C:\pnd, the
# sample set packed by the release's pndpack.exe and signed by the release's
# signing step, the table, and pndcheck.exe on two sets. Results go to
# /share/results, which the host judges.
set -u
R=/share/results
cut -d' ' -f1 /proc/uptime | cut -d. -f1 >"$R/booted"
export HOME=/root USER=root LC_ALL=C.UTF-8 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export PND_E2E_TIME_SCALE="$(cat /share/time-scale)"
Xvfb :9 -screen 0 1024x768x24 -nolisten tcp >"$R/xvfb.log" 2>&1 &
export DISPLAY=:9
for _ in $(seq 100); do [ -S /tmp/.X11-unix/X9 ] && break; sleep 0.1; done

for arch in win64 win32; do
    started=$(date +%s)
    export WINEPREFIX=/root/$arch WINEARCH=$arch PND_X86_WINDOWS=$arch
    C=$WINEPREFIX/drive_c
    # Never run from the share: Wine crashes on large programs there.
    tar -xf /share/programs.tar -C "$C" || echo "the programs could not be unpacked" >>"$R/$arch-prefix.faults"
    # A Windows program started from a directory no drive shows would start
    # in the Windows directory instead, and pndpack.exe could not come back.
    cd "$C/pnd" || exit 1
    wineserver -p
    wine cmd /c exit 0 >/dev/null 2>&1
    up=$(date +%s)

    mkdir -p "$C/pnd/packed"
    { wine 'C:\pnd\release\pndpack.exe' 'C:\pnd\packset' 'C:\pnd\packed\setup.exe' &&
        bash "$C/pnd/source/scripts/release.sh" --sign "$C/pnd/packed/setup.exe"; } >"$R/$arch-pack.log" 2>&1
    echo $? >"$R/$arch-pack.status"
    packed=$(date +%s)

    PND_X86_PACKED='C:\pnd\packed\setup.exe' wine 'C:\pnd\build\pnd_x86_table.exe' --gtest_color=no \
        >"$R/$arch-table.log" 2>&1
    echo $? >"$R/$arch-table.status"
    table=$(date +%s)

    for case in sample keys; do
        before=$(cd "$C/pnd/check/$case" && find . -type f -exec sha256sum {} + | sort)
        wine 'C:\pnd\release\pndcheck.exe' "C:\\pnd\\check\\$case" \
            >"$R/$arch-pndcheck-$case.out" 2>"$R/$arch-pndcheck-$case.err"
        echo $? >"$R/$arch-pndcheck-$case.status"
        after=$(cd "$C/pnd/check/$case" && find . -type f -exec sha256sum {} + | sort)
        [ "$before" = "$after" ] || echo "pndcheck.exe changed the set" >"$R/$arch-pndcheck-$case.changed"
    done
    checked=$(date +%s)

    # The prefix still links nowhere outside itself.
    [ ! -e "$WINEPREFIX/dosdevices/z:" ] || echo "drive Z: is there" >>"$R/$arch-prefix.faults"
    for folder in "$C/users/root"/*; do
        [ ! -L "$folder" ] || echo "$folder is a link" >>"$R/$arch-prefix.faults"
    done
    wineserver -k
    wineserver -w
    echo "services up $((up - started)) s, pack and sign $((packed - up)) s, table $((table - packed)) s," \
        "pndcheck.exe $((checked - table)) s" >"$R/$arch.times"
done
touch "$R/done"
