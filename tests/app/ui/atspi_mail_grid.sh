#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs atspi_mail_grid.py against the given Pravon binary inside a private session bus.
# Missing tools fail the test: scripts/test.sh installs them (scripts/deps.sh).
set -u
binary=${1:?usage: atspi_mail_grid.sh PATH/TO/Pravon}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
python=/usr/bin/python3

missing=()
command -v dbus-run-session >/dev/null || missing+=("dbus-run-session (package dbus)")
command -v Xvfb >/dev/null || missing+=("Xvfb (package xvfb)")
[ -x /usr/libexec/at-spi-bus-launcher ] || missing+=("/usr/libexec/at-spi-bus-launcher (package at-spi2-core)")
"$python" -c 'import pyatspi' 2>/dev/null || missing+=("pyatspi for $python (package python3-pyatspi)")
[ -x "$binary" ] || missing+=("the program $binary")
if [ ${#missing[@]} -gt 0 ]; then
    printf 'FAIL: missing %s\n' "${missing[@]}" >&2
    echo "scripts/deps.sh lists the packages; scripts/test.sh installs them." >&2
    exit 1
fi

# A private session bus also keeps the accessibility bus and its registry away from the user's desktop.
exec dbus-run-session -- "$python" "$here/atspi_mail_grid.py" "$binary"
