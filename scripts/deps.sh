#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages Pravon needs to build, run and test. Sourced by run.sh and test.sh.
# Installs nothing when every package is already there.

PRAVON_PACKAGES=(
    build-essential cmake ninja-build pkg-config git
    qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev libvulkan-dev qt6-qpa-plugins
    libssl-dev openssl ca-certificates python3 libpcre2-dev libgmime-3.0-dev libzip-dev libsqlite3-dev libcurl4-openssl-dev
    libc-ares-dev libespeak-ng-dev espeak-ng-data libasound2-dev libsndfile1-dev libx11-dev libxtst-dev
    libgtest-dev libgmock-dev libbenchmark-dev p7zip-full libarchive-tools
    dovecot-core dovecot-pop3d python3-aiosmtpd
    clang libclang-rt-14-dev
    xvfb xauth
    dbus at-spi2-core python3-pyatspi
    dpkg-dev binutils desktop-file-utils appstream lintian
)

pravon_install_deps() {
    local missing=()
    local pkg
    for pkg in "${PRAVON_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "Missing packages (${missing[*]}) and no sudo to install them." >&2; return 1; }
        sudo=(sudo)
    fi
    echo "Installing: ${missing[*]}"
    # Services from packages (dovecot) must not start on install: tests start their own instances.
    local policy=/usr/sbin/policy-rc.d created_policy=0
    if [ ! -e "$policy" ]; then
        printf '#!/bin/sh\nexit 101\n' | "${sudo[@]}" tee "$policy" >/dev/null
        "${sudo[@]}" chmod 755 "$policy"
        created_policy=1
    fi
    local rc=0
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq || rc=$?
    if [ $rc -eq 0 ]; then
        "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" || rc=$?
    fi
    [ $created_policy -eq 1 ] && "${sudo[@]}" rm -f "$policy"
    return $rc
}
