#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian package with apt into a fresh Debian 12 system (mmdebstrap, a chroot), runs the
# headless demo check there and keeps the window up under Xvfb for five seconds. Outside the test run:
# it downloads a base system (needs root and the Debian archive).
#   scripts/check-deb.sh [build/release/pravon_3.0.0_amd64.deb]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
deb=$(realpath "${1:-$(ls "$root"/build/release/pravon_*.deb | head -1)}")
[ "$(id -u)" -eq 0 ] || { echo "check-deb: run as root (the chroot needs it)" >&2; exit 1; }
command -v mmdebstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -q mmdebstrap >&2

chroot_dir=$(mktemp -d)
cleanup() {
    for mount in dev/pts dev proc sys; do umount -l "$chroot_dir/$mount" 2>/dev/null || true; done
    rm -rf "$chroot_dir"
}
trap cleanup EXIT
mmdebstrap --variant=apt --include=xvfb,xauth bookworm "$chroot_dir"
cp "$deb" "$chroot_dir/tmp/"
# mmdebstrap leaves no package lists and no resolver behind.
cp /etc/resolv.conf "$chroot_dir/etc/resolv.conf"
mount --bind /dev "$chroot_dir/dev"
mount --bind /dev/pts "$chroot_dir/dev/pts"
mount -t proc proc "$chroot_dir/proc"
mount -t sysfs sys "$chroot_dir/sys"
chroot "$chroot_dir" /bin/sh -ec "
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q /tmp/$(basename "$deb")
    pravon --version
    pravon check --demo --json > /tmp/check.json
    grep -q '\"account\": \"Demo-Postfach\"' /tmp/check.json
    export PRAVON_APPDATA=\$(mktemp -d)
    xvfb-run -a sh -ec 'pravon --demo & pid=\$!; sleep 5; kill -0 \$pid; kill \$pid; wait \$pid || true'
"
echo "check-deb: the package installs and runs in a fresh Debian 12" >&2
