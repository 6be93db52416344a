#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets with clang and runs one of them.
#   scripts/fuzz.sh TARGET SECONDS     e.g. scripts/fuzz.sh ini 60   (runs fuzz/fuzz_ini.cpp)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
[ $# -ge 1 ] || { echo "usage: scripts/fuzz.sh TARGET [SECONDS]" >&2; exit 2; }
target=${1#fuzz_}
seconds=${2:-60}
source scripts/deps.sh
pravon_install_deps
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPRAVON_FUZZ=ON >/dev/null
cmake --build build/fuzz -j "$(nproc)" --target "fuzz_$target"
corpus=fuzz-corpus/$target
mkdir -p "$corpus"
# Seeds: the target's own folder, and the test fixtures of the same format (kept once, not copied).
seeds=()
[ -d "tests/data/fuzz/$target" ] && seeds+=("tests/data/fuzz/$target")
case $target in
    parselines) seeds+=(tests/data/mime) ;;
    rules) seeds+=(tests/data/rules) ;;
esac
export ASAN_OPTIONS=detect_leaks=0
exec "build/fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 "$corpus" "${seeds[@]}"
