#!/usr/bin/env bash
# Installs what is missing, builds the game and the local player service, starts the service
# (unless one already answers on 127.0.0.1:8484) and plays. The service stops when the game
# does. Extra arguments go to the game (try --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target reefdash reefdash-player-service

data_home="${XDG_DATA_HOME:-$HOME/.local/share}"
mkdir -p "$data_home/reefdash"
listening() { (exec 3<>/dev/tcp/127.0.0.1/8484) 2>/dev/null; }

service_pid=""
if ! listening; then
    XDG_DATA_HOME="$data_home" build/release/server/reefdash-player-service \
        2>>"$data_home/reefdash/player-service.log" &
    service_pid=$!
    trap 'kill -TERM "$service_pid" 2>/dev/null; wait "$service_pid" 2>/dev/null || true' EXIT
    for _ in $(seq 50); do
        listening && break
        sleep 0.1
    done
    listening || echo "play.sh: the player service did not start; see $data_home/reefdash/player-service.log (the game plays on without it)" >&2
fi

build/release/app/reefdash "$@"
