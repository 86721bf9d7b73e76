#!/usr/bin/env bash
# Installs the Debian packages that making and checking Tarnwick's packages
# needs (tools/package.sh, the package tests): the MSI builder, the Debian
# package checker, the desktop-entry and AppStream validators, zip and the
# icon generator's Python. Safe to run again: only missing packages are
# installed.
set -euo pipefail

PACKAGES=(
  msitools wixl lintian desktop-file-utils appstream zip unzip python3 dpkg-dev file binutils
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ "${#missing[@]}" -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
