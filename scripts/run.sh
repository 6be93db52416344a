#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds a release build of Pravon and starts it.
#   scripts/run.sh              without a display: "Pravon check --demo" (the built-in demo mailbox,
#                               classified on the terminal); with a display: the window, on the demo
#                               mailbox while no account exists yet
#   scripts/run.sh ARGS...      Pravon with these arguments (--help lists them)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source scripts/deps.sh
pravon_install_deps >&2
{
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPRAVON_BUILD_TESTS=OFF
    cmake --build build/release -j "$(nproc)"
} >&2
pravon=build/release/bin/Pravon
if [ $# -gt 0 ]; then
    exec "$pravon" "$@"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Kein Bildschirm gefunden: Pravon prüft das eingebaute Demo-Postfach ohne Fenster." >&2
    exec "$pravon" check --demo
fi
appdata=${PRAVON_APPDATA:-${XDG_DATA_HOME:-$HOME/.local/share}}
if [ -s "$appdata/HVPravon3/Pravon.acc" ]; then
    exec "$pravon"
fi
exec "$pravon" --demo
