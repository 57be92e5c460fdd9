#!/usr/bin/env bash
# Installs what is missing, builds the game and plays it. Extra arguments go to the game
# (try --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target reefdash
exec build/release/app/reefdash "$@"
