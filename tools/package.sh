#!/usr/bin/env bash
# Builds the Debian packages reefdash and reefdash-player-service from this tree, offline
# (dpkg-buildpackage -b -us -uc on a copy, so that the checkout gets no build files), checks
# them with lintian and prints the folder they are in. Run by hand; CI does not.
# Usage: tools/package.sh [OUT_DIR]   (default: build/packages)
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
out=$(realpath -m "${1:-build/packages}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/reefdash"
tar --exclude=./build --exclude=./.git -cf - . | tar -C "$work/reefdash" -xf -
(cd "$work/reefdash" && dpkg-buildpackage -b -us -uc -j4)

mkdir -p "$out"
rm -f "$out"/reefdash*.deb "$out"/reefdash*.changes "$out"/reefdash*.buildinfo
mv "$work"/*.deb "$work"/*.changes "$work"/*.buildinfo "$out"/
lintian --fail-on error "$out"/reefdash_*.changes
echo "package.sh: the packages are in $out"
ls "$out"/*.deb
