#!/usr/bin/env bash
# The web build's npm packages (web/package-lock.json: the page's crypto and the test's browser
# driver), installed once into web/node_modules; afterwards it only checks, offline. npm comes
# with some node packages and not with Debian's, which has it apart.
set -euo pipefail
cd "$(dirname "$0")/.."
lock=web/package-lock.json installed=web/node_modules/.package-lock.json
if [ -f "$installed" ] && [ ! "$lock" -nt "$installed" ]; then exit 0; fi
if ! command -v npm >/dev/null; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends npm
fi
echo "web_setup: installing web/package-lock.json"
npm ci --prefix web --no-audit --no-fund
