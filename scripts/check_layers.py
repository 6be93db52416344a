#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Fails when a file under src/ includes a folder above its own in the house order (README, "Layout").

Bottom-up: a folder may include itself and the folders listed before it. A ui/ folder sits above every
plain folder and may include the ui/ folders listed before its own. Two rules of the hub: the UI port and
its hooks live in core/, at the bottom, so any file may include them; the core object (core/PravonCore.*
and the exit hooks it holds) wires every folder together, so it may include any plain folder, and its
headers are included only by .cpp files (command layers), never by a header."""
import pathlib
import re
import sys

ORDER = ["core", "mime", "model", "crypto", "platform", "storage", "classify", "retrieval",
         "integration", "mailview", "demo", "app"]
HUB = {"core/PravonCore.h", "core/PravonCore.cpp", "core/ExitSaveHooks.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def rank(path):
    """Rank of a path below src/ (e.g. "classify/ui/RulesPage.h"); None for a file outside the order."""
    if path == "app/main.cpp":
        return 2 * len(ORDER)  # the program entry starts the window or the headless mode
    parts = path.split("/")
    if parts[0] not in ORDER:
        return None
    base = ORDER.index(parts[0])
    return base + len(ORDER) if "ui" in parts[1:-1] else base


def problems(src):
    found = []
    for file in sorted(src.rglob("*")):
        if file.suffix not in (".h", ".cpp") or not file.is_file():
            continue
        own = file.relative_to(src).as_posix()
        own_rank = rank(own)
        if own_rank is None:
            found.append(f"{own}: folder not in the layer order")
            continue
        for number, line in enumerate(file.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1)
            if not (src / target).is_file():
                continue  # a header beside the file or of a library
            target_rank = rank(target)
            where = f"{own}:{number}: includes \"{target}\""
            if target in HUB and target != own:
                if file.suffix == ".h" and own not in HUB:
                    found.append(f"{where}: the core object's headers are for .cpp files only")
                continue
            if own in HUB and target_rank is not None and target_rank < len(ORDER):
                continue
            if target_rank is None or target_rank > own_rank:
                found.append(f"{where}: {target.split('/')[0]}/ is above {own.split('/')[0]}/")
    return found


def main():
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent / "src")
    found = problems(src)
    for line in found:
        print(line)
    if found:
        print(f"Layer check: {len(found)} include(s) against the folder order (README, \"Layout\").")
        return 1
    print("Layer check: every include follows the folder order.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
