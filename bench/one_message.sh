#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The cost of one message, as a mail filter pays it: user+system CPU of 200 whole runs of
#   Pravon classify --dry-run FILE      against      bogofilter -T < FILE
# each on its learned data, and the ratio. Called by bench/bench_headless.sh; alone:
#   bench/one_message.sh PRAVON PRAVON_DATA_DIR BOGOFILTER_DIR MESSAGE
set -euo pipefail
pravon=$1 data=$2 bogo=$3 message=$4
# /usr/bin/time counts CPU in steps of 10 ms, and a one-message bogofilter run costs about 1 ms on the
# build machine: 20 runs would be two steps. PRAVON_ONE_MESSAGE_RUNS sets the count.
runs=${PRAVON_ONE_MESSAGE_RUNS:-200}
times=$(mktemp)
trap 'rm -f "$times"' EXIT
cpu() { # prints the CPU seconds of the loop given as argument
    /usr/bin/time -o "$times" -f '%U %S' bash -c "$1" >/dev/null 2>&1
    awk '{ printf "%.3f", $1 + $2 }' "$times"
}
# bogofilter's exit status is its verdict.
b=$(cpu "for i in \$(seq $runs); do bogofilter -d '$bogo' -T <'$message' || true; done")
p=$(cpu "for i in \$(seq $runs); do '$pravon' classify --dry-run --data-dir '$data' '$message'; done")
python3 - "$p" "$b" "$runs" <<'PY'
import sys
p, b, runs = float(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3])
print(f"one message, CPU of {runs} runs: Pravon {p:.2f} s ({1000 * p / runs:.1f} ms each), "
      f"bogofilter {b:.2f} s ({1000 * b / runs:.1f} ms each); ratio {p / b:.2f}")
PY
