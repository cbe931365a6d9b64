#!/bin/bash
# Lists the instructions of Windows programs that a 486 cannot run: those
# of the Pentium (cmpxchg8b, rdtsc, rdmsr, wrmsr), of the Pentium Pro
# (cmov, fcmov, fcomi, fucomi, sysenter), and every MMX, SSE or AVX
# instruction (those that name an mm, xmm, ymm or zmm register, emms, the
# fences, prefetches and non-temporal stores). Exits 1 when it lists any.
#
#   bash scripts/beyond-486.sh PROGRAM.exe...
found=0
for program in "$@"; do
    i686-w64-mingw32-objdump -d --no-show-raw-insn "$program" |
        awk -F'\t' -v program="$program" '
            NF >= 2 {
                split($2, words, " ")
                m = words[1]
                if (m ~ /^(cmov|fcmov)/ || m ~ /^f(u)?comip?$/ || m ~ /^(cmpxchg8b|rdtsc|rdtscp|rdmsr|wrmsr|sysenter|sysexit|emms|femms|[lms]fence|clflush|movnti|prefetch)/ ||
                    $2 ~ /%[xyz]?mm[0-9]/) {
                    print program ": " $1 " " $2
                    n++
                }
            }
            END { exit n > 0 }' || found=1
done
exit $found
