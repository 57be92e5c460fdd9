#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehavior-
# Sanitizer, and runs every test. Extra arguments go to ctest (e.g. -L engine, -R Routine).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake --preset asan -DREEFDASH_WEB_SITE="$PWD/build/web/site" >/dev/null
cmake --build --preset asan
# The page for the browser journey (label e2e), with the sounds this build made.
bash tools/web.sh --build-only --generated build/asan/generated-assets
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
ctest --preset asan "$@"
