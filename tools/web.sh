#!/usr/bin/env bash
# Builds the web version (emscripten, into build/web/site) and serves it on this machine with
# the reference player service beside it, until Ctrl-C or SIGTERM, which stop both.
# Usage: tools/web.sh [--port N] [--bind ADDRESS] [--build-only] [--generated DIR]
#   --port N         the page's port (default 8080); the service keeps its own, 8484
#   --bind ADDR      where the page listens (default 0.0.0.0: phones on the same network too)
#   --build-only     build the page and stop (CI, and ctest's e2e test)
#   --generated DIR  the sounds and the intro clip a native build made there (default: the
#                    release preset makes them)
set -euo pipefail
cd "$(dirname "$0")/.."

port=8080 bind=0.0.0.0 build_only="" generated=""
while [ $# -gt 0 ]; do
  case $1 in
    --port) port=${2:?--port needs a number}; shift 2 ;;
    --bind) bind=${2:?--bind needs an address}; shift 2 ;;
    --build-only) build_only=1; shift ;;
    --generated) generated=${2:?--generated needs a folder}; shift 2 ;;
    -h | --help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "web.sh: unknown option $1 (try --help)" >&2; exit 2 ;;
  esac
done
[[ $port =~ ^[0-9]+$ ]] && [ "$port" -ge 1 ] && [ "$port" -le 65535 ] ||
  { echo "web.sh: --port needs a number from 1 to 65535" >&2; exit 2; }

bash tools/setup.sh
bash tools/web_setup.sh
# The sounds are made by a native program (tools/sfx); the page gets them as Ogg Vorbis, about
# a tenth of the size, in build/web/generated-assets, which the web build packs (cmake/WebSite.cmake).
if [ -z "$generated" ] || [ -z "$build_only" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target game_sounds intro_clip reefdash-player-service
fi
generated=${generated:-build/release/generated-assets}
mkdir -p build/web/generated-assets/Sound build/web/site/generated-assets/Intro
# The intro clip is fetched by the page's video element, not packed.
cp -u "$generated/Intro/720x1280.webm" build/web/site/generated-assets/Intro/
for wav in "$generated"/Sound/*.wav; do
  ogg="build/web/generated-assets/Sound/$(basename "${wav%.wav}").ogg"
  [ "$ogg" -nt "$wav" ] || oggenc --quiet -q 3 -o "$ogg" "$wav"
done
emcmake cmake -S . -B build/web -G Ninja -DCMAKE_BUILD_TYPE=Release -DREEFDASH_WERROR=ON >/dev/null
cmake --build build/web
[ -n "$build_only" ] && exit 0

data_home="${XDG_DATA_HOME:-$HOME/.local/share}"
mkdir -p "$data_home/reefdash"
listening() { (exec 3<>/dev/tcp/127.0.0.1/8484) 2>/dev/null; }
pids=()
stop() {
  trap - INT TERM EXIT
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop EXIT
trap 'stop; exit 130' INT
trap 'stop; exit 143' TERM

# The page calls the service directly (port 8484 of the page's host), so the service answers
# CORS for the page's origins on this machine; a phone's page stays offline anyway (plain http).
origins="http://127.0.0.1:$port,http://localhost:$port"
if ! listening; then
  (cd "$data_home/reefdash" &&
    exec "$OLDPWD/build/release/server/reefdash-player-service" --cors-origin "$origins") \
    2>>"$data_home/reefdash/player-service.log" &
  pids+=($!)
  for _ in $(seq 50); do listening && break; sleep 0.1; done
  listening || echo "web.sh: the player service did not start; see $data_home/reefdash/player-service.log (the page plays on without it)" >&2
else
  echo "web.sh: a player service already answers on 127.0.0.1:8484; the page's cloud save needs it to allow $origins (--cors-origin)" >&2
fi
node web/serve.mjs --site build/web/site --port "$port" --bind "$bind" &
pids+=($!)
wait "${pids[-1]}"
