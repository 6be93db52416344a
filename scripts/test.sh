#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds Pravon with AddressSanitizer and UndefinedBehaviorSanitizer, runs every
# test, and builds the release configuration that scripts/run.sh uses and its Debian package.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source scripts/deps.sh
pravon_install_deps

# Includes follow the folder order of the README's layout.
python3 scripts/check_layers.py

jobs=$(nproc)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp}
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPRAVON_SANITIZE=ON
cmake --build build/asan -j "$jobs"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPRAVON_BUILD_TESTS=OFF
cmake --build build/release -j "$jobs"
# The Debian package of the release build, and what a desktop and the package tools expect of it.
(cd build/release && rm -f pravon_*.deb && cpack -G DEB >/dev/null)
scripts/check_package.sh build/release/pravon_*.deb

cd build/asan
ctest --output-on-failure -j "$jobs" --timeout 300 "$@"
