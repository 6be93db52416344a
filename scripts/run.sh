#!/usr/bin/env bash
# Installs what is missing, builds a release build of Pravon and starts it with the given arguments
# (for example --demo for the built-in demo mailbox, --help for the command line).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source scripts/deps.sh
pravon_install_deps >&2
{
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPRAVON_BUILD_TESTS=OFF
    cmake --build build/release -j "$(nproc)"
} >&2
exec build/release/bin/Pravon "$@"
