#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders every page, sub-page, menu and dialog kind of the window on the built-in demo mailbox to
# build/screenshots/NN-name.png (scale 1) and build/screenshots/scale2/NN-name.png (scale 2), for review
# by eye. Runs under Xvfb, so it needs no display of its own.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source scripts/deps.sh
pravon_install_deps >&2
{
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPRAVON_BUILD_TESTS=OFF
    cmake --build build/release -j "$(nproc)" --target pravon_screenshots
} >&2
tool=$root/build/release/bin/pravon_screenshots
out=$root/build/screenshots
rm -rf "$out"
mkdir -p "$out/scale2"
# The demo writes into a folder of its own; nothing of the user's data is touched.
export PRAVON_APPDATA=$(mktemp -d)
trap 'rm -rf "$PRAVON_APPDATA"' EXIT
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1600x1000x24" "$tool" --out "$out"
QT_SCALE_FACTOR=2 xvfb-run -a -s "-screen 0 3000x2000x24" "$tool" --out "$out/scale2"
echo "Bilder in $out" >&2
