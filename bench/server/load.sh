#!/usr/bin/env bash
# Load figures of the player service, by hand (minutes; not part of CI or bench/run): a second
# process (wrk) on loopback sends the game's three operations in equal parts for DURATION
# seconds with each connection count, then once more with 500 connections while abusive
# clients (bench/server/abuse.py: 500 slow clients, oversized heads) run beside it. Prints
# wrk's figures (requests/s, latency percentiles, errors), the non-200 count and the service's
# resident memory at 10 s and at the end of each run.
#   bash bench/server/load.sh [SERVICE_BINARY] [DURATION] [CONNECTIONS...]
#   e.g. bash bench/server/load.sh build/release/server/reefdash-player-service 60 500 2000
# REEFDASH_LOAD_STORE=postgresql://... runs over PostgreSQL instead of a fresh SQLite file;
# REEFDASH_LOAD_INSTANCES=N runs N services over that store, each sent an equal share of the
# connections by a wrk of its own, and adds their requests/s.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
service=${1:-build/release/server/reefdash-player-service}
duration=${2:-60}
shift $(($# < 2 ? $# : 2))
connections=("$@")
[ ${#connections[@]} -eq 0 ] && connections=(500 2000)
command -v wrk >/dev/null || { echo "load.sh: wrk is missing (apt-get install wrk)"; exit 1; }

work=$(mktemp -d -t reefdash-load-XXXXXX)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
port=$((20000 + RANDOM % 20000))
store=${REEFDASH_LOAD_STORE:-$work/players.sqlite}
instances=${REEFDASH_LOAD_INSTANCES:-1}
service_pids=()
for i in $(seq 0 $((instances - 1))); do
    # The limit on registrations per address would refuse a load that comes from one address.
    "$service" --port $((port + i)) --store "$store" --register-rate 0 \
        --log-file "$work/service$i.log" &
    service_pids+=($!)
    pids+=($!)
    for _ in $(seq 100); do
        curl -sf "http://127.0.0.1:$((port + i))/healthz" >/dev/null && break
        sleep 0.1
    done
done

# Accounts for set_meta and get_meta, as a Lua table the wrk script reads.
python3 - "$port" >"$work/accounts.lua" <<'PY'
import json, sys, urllib.request
port = sys.argv[1]
print("return {")
for i in range(200):
    body = ("--b0\r\nContent-Disposition: form-data; name=\"realm\"\r\n\r\nbubblefin_reefdash\r\n"
            "--b0\r\nContent-Disposition: form-data; name=\"device_id\"\r\n\r\nsetup-%d\r\n--b0--\r\n" % i)
    request = urllib.request.Request("http://127.0.0.1:%s/player/register/" % port, body.encode(),
                                     {"Content-Type": "multipart/form-data; boundary=b0"})
    account = json.load(urllib.request.urlopen(request))
    print("{%r,%r}," % (account["public_key"], account["private_key"]))
print("}")
PY
export LOAD_ACCOUNTS="$work/accounts.lua"

rss() { # of every instance
    local p
    for p in "${service_pids[@]}"; do awk '/VmRSS/ {printf "%s kB ", $2}' "/proc/$p/status"; done
}

run() { # CONNECTIONS LABEL
    echo "== $2: $1 connections over $instances instance(s), ${duration} s"
    (sleep 10 && echo "resident at 10 s: $(rss)") &
    local sampler=$! i wrks=()
    for i in $(seq 0 $((instances - 1))); do
        wrk -t$((8 / instances)) -c$(($1 / instances)) -d"${duration}s" --timeout 10s --latency \
            -s "$here/mixed.lua" "http://127.0.0.1:$((port + i))" >"$work/wrk$i.txt" &
        wrks+=($!)
    done
    wait "${wrks[@]}"
    for i in $(seq 0 $((instances - 1))); do
        [ "$instances" -gt 1 ] && echo "-- instance $i"
        grep -E "Requests/sec|Latency  |50%|90%|99%|requests in|Socket errors|non-200|Non-2xx" \
            "$work/wrk$i.txt"
    done
    [ "$instances" -gt 1 ] && awk '/Requests\/sec/ {sum += $2} END {printf "all instances: %.0f requests/s\n", sum}' "$work"/wrk*.txt
    wait "$sampler" 2>/dev/null || true
    echo "resident at the end: $(rss)"
}

for c in "${connections[@]}"; do run "$c" "mixed"; done
python3 "$here/abuse.py" "$port" 500 3 &
abuse=$!
pids+=("$abuse")
sleep 5 # the slow clients are connected
run 500 "mixed beside 500 slow clients and oversized heads"
kill -TERM "$abuse"
wait "$abuse" || true
echo "log: $(du -ch "$work"/service*.log | tail -1 | cut -f1) for the whole session (rotated at 64 MiB)"
