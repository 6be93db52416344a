#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the Debian package made by "cpack -G DEB": control data, the files a desktop expects, the link,
# a stripped program that starts, the launcher and the AppStream data; lintian where it is installed.
set -euo pipefail
deb=${1:?usage: scripts/check_package.sh PACKAGE.deb}
fail() { echo "check_package: $*" >&2; exit 1; }

info=$(dpkg-deb --info "$deb")
contents=$(dpkg-deb --contents "$deb")
grep -q '^ Package: pravon$' <<<"$info" || fail "the package is not named pravon"
depends=$(sed -n 's/^ Depends: //p' <<<"$info")
for dep in qt6-qpa-plugins xdg-utils ca-certificates espeak-ng-data hicolor-icon-theme libqt6widgets6 libssl3 \
    libcurl4 libespeak-ng1 libasound2 libsndfile1 libgmime-3.0-0 libzip4 libc-ares2 libsqlite3-0; do
    grep -Eq "(^|, )$dep( |,|$)" <<<"$depends" || fail "Depends lacks $dep: $depends"
done

expected=(
    ./usr/lib/pravon/Pravon
    ./usr/lib/pravon/libpravon-window.so
    ./usr/lib/pravon/BaseRules.rul
    ./usr/lib/pravon/help/index.html
    ./usr/share/applications/de.halvenstor.Pravon.desktop
    ./usr/share/metainfo/de.halvenstor.Pravon.metainfo.xml
    ./usr/share/icons/hicolor/scalable/apps/de.halvenstor.Pravon.svg
    ./usr/share/doc/pravon/copyright
    ./usr/share/doc/pravon/changelog.gz
    ./usr/share/man/man1/pravon.1.gz
)
for size in 16 22 24 32 48 64 128 256; do
    expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/de.halvenstor.Pravon.png")
done
for path in "${expected[@]}"; do
    grep -q " $path\$" <<<"$contents" || fail "$path is missing"
done
grep -q ' ./usr/bin/pravon -> \.\./lib/pravon/Pravon$' <<<"$contents" || fail "/usr/bin/pravon is no relative link"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
dpkg-deb -x "$deb" "$tmp"
if readelf -S "$tmp/usr/lib/pravon/Pravon" | grep -q '\.symtab'; then
    fail "the program is not stripped"
fi
"$tmp/usr/lib/pravon/Pravon" --version | grep -q '^Pravon ' || fail "the packaged program does not start"
# Without a display the window module is opened (every symbol bound) before the display is looked for.
started=$(timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$tmp/usr/lib/pravon/Pravon" 2>&1 || true)
grep -q 'keinen Bildschirm' <<<"$started" || fail "the packaged program cannot open its window module: $started"
desktop-file-validate "$tmp/usr/share/applications/de.halvenstor.Pravon.desktop"
appstreamcli validate --no-net "$tmp/usr/share/metainfo/de.halvenstor.Pravon.metainfo.xml"
if command -v lintian >/dev/null; then
    lintian --fail-on error "$deb"
fi
echo "check_package: $deb is fine"
