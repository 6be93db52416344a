#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the program icon's PNG sizes from packaging/icons/de.halvenstor.Pravon.svg into
# packaging/icons/hicolor/<size>/apps/. Run after changing the SVG and commit the result (needs librsvg2-bin).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
svg=$root/packaging/icons/de.halvenstor.Pravon.svg
for size in 16 22 24 32 48 64 128 256; do
    dir=$root/packaging/icons/hicolor/${size}x${size}/apps
    mkdir -p "$dir"
    rsvg-convert --width "$size" --height "$size" --format png --output "$dir/de.halvenstor.Pravon.png" "$svg"
done
