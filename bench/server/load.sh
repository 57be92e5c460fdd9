#!/usr/bin/env bash
# Load figures of the player service, by hand (minutes; not part of CI or bench/run): a second
# process (wrk) on loopback sends the game's three operations in equal parts for DURATION
# seconds with each connection count, then once more with 500 connections while abusive
# clients (bench/server/abuse.py: 500 slow clients, oversized heads) run beside it. Before the
# service at each connection count, the same wrk script drives a bare server (bench_server_bare:
# the service's front with its settings, answering a fixed body), and the service's requests/s
# over the bare one's is printed. Prints wrk's figures (requests/s, latency percentiles,
# errors), the non-200 count, the server's processor time per request and its resident memory
# at 10 s and at the end of each run.
#   bash bench/server/load.sh [SERVICE_BINARY] [DURATION] [CONNECTIONS...]
#   e.g. bash bench/server/load.sh build/release/server/reefdash-player-service 60 500 2000
# REEFDASH_LOAD_STORE=postgresql://... runs over PostgreSQL instead of a fresh SQLite file;
# REEFDASH_LOAD_INSTANCES=N runs N services (and N bare servers) over that store, each sent an
# equal share of the connections by a wrk of its own, and adds their requests/s.
# REEFDASH_LOAD_BARE names the bare server (default: bench/bench_server_bare of the service's
# build). Every device of the registration pool is registered before the timed runs, so that
# they measure a service in its steady state; REEFDASH_LOAD_COLD=1 skips that, so that the
# first run meets mostly new devices.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
service=${1:-build/release/server/reefdash-player-service}
duration=${2:-60}
shift $(($# < 2 ? $# : 2))
connections=("$@")
[ ${#connections[@]} -eq 0 ] && connections=(500 2000)
bare=${REEFDASH_LOAD_BARE:-$(dirname "$service")/../bench/bench_server_bare}
command -v wrk >/dev/null || { echo "load.sh: wrk is missing (apt-get install wrk)"; exit 1; }
[ -x "$bare" ] || { echo "load.sh: no bare server at $bare (build bench_server_bare)"; exit 1; }

work=$(mktemp -d -t reefdash-load-XXXXXX)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
store=${REEFDASH_LOAD_STORE:-$work/players.sqlite}
instances=${REEFDASH_LOAD_INSTANCES:-1}
# A base where the services' ports and the bare servers' (base + 100 on) are all free now.
port=$(python3 - "$instances" <<'PY'
import random, socket, sys
count = int(sys.argv[1])
def free(port):
    with socket.socket() as s:
        try:
            s.bind(("127.0.0.1", port))
            return True
        except OSError:
            return False
while True:
    base = random.randrange(20000, 40000)
    if all(free(base + i) and free(base + 100 + i) for i in range(count)):
        print(base)
        break
PY
)
bare_port=$((port + 100))
threads=$((8 / instances))
export LOAD_DEVICES=100000 LOAD_THREADS=$threads

wait_healthy() { # PORT
    for _ in $(seq 100); do
        curl -sf -o /dev/null "http://127.0.0.1:$1/healthz" && return
        sleep 0.1
    done
    echo "load.sh: nothing answers on port $1"
    exit 1
}

service_pids=()
for i in $(seq 0 $((instances - 1))); do
    # The limit on registrations per address would refuse a load that comes from one address.
    "$service" --port $((port + i)) --store "$store" --register-rate 0 \
        --log-file "$work/service$i.log" &
    service_pids+=($!)
    pids+=($!)
    wait_healthy $((port + i))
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

rss() { # PIDS...: of each
    local p
    for p in "$@"; do awk '/VmRSS/ {printf "%s kB ", $2}' "/proc/$p/status"; done
}

cpu_ticks() { # PIDS...: user and system clock ticks of all, added
    local p sum=0
    for p in "$@"; do sum=$((sum + $(awk '{print $14 + $15}' "/proc/$p/stat"))); done
    echo "$sum"
}

rate() { # the requests/s of the last run, all instances added
    awk '/Requests\/sec/ {sum += $2} END {printf "%.0f", sum}' "$work"/wrk*.txt
}

drive() { # CONNECTIONS FIRST_PORT PIDS...: one wrk per instance, then their figures
    local connections=$1 first=$2 i wrks=()
    shift 2
    rm -f "$work"/wrk*.txt
    (sleep 10 && echo "resident at 10 s: $(rss "$@")") &
    local sampler=$! ticks_before
    ticks_before=$(cpu_ticks "$@")
    for i in $(seq 0 $((instances - 1))); do
        wrk -t$threads -c$((connections / instances)) -d"${duration}s" --timeout 10s --latency \
            -s "$here/mixed.lua" "http://127.0.0.1:$((first + i))" >"$work/wrk$i.txt" &
        wrks+=($!)
    done
    wait "${wrks[@]}"
    # Steadier than requests/s on a machine doing other work: what each request cost in processor time.
    awk -v ticks=$(($(cpu_ticks "$@") - ticks_before)) -v hz="$(getconf CLK_TCK)" \
        -v requests="$(awk '/requests in/ {sum += $1} END {print sum}' "$work"/wrk*.txt)" \
        'BEGIN {printf "processor time: %.1f us per request\n", ticks / hz / requests * 1e6}'
    for i in $(seq 0 $((instances - 1))); do
        [ "$instances" -gt 1 ] && echo "-- instance $i"
        grep -E "Requests/sec|Latency  |50%|90%|99%|requests in|Socket errors|non-200|Non-2xx" \
            "$work/wrk$i.txt"
    done
    [ "$instances" -gt 1 ] && echo "all instances: $(rate) requests/s"
    wait "$sampler" 2>/dev/null || true
    echo "resident at the end: $(rss "$@")"
}

bare_rate() { # CONNECTIONS: sets `reference`, the bare servers' requests/s, driven as the service is
    local i bare_pids=()
    for i in $(seq 0 $((instances - 1))); do
        "$bare" $((bare_port + i)) &
        bare_pids+=($!)
        pids+=($!)
    done
    for i in $(seq 0 $((instances - 1))); do wait_healthy $((bare_port + i)); done
    echo "== bare: $1 connections over $instances server(s), ${duration} s"
    drive "$1" "$bare_port" "${bare_pids[@]}"
    kill -TERM "${bare_pids[@]}"
    wait "${bare_pids[@]}" || true
    reference=$(rate)
}

run() { # CONNECTIONS LABEL [with-bare]
    reference=""
    [ -n "${3:-}" ] && bare_rate "$1"
    echo "== $2: $1 connections over $instances instance(s), ${duration} s"
    drive "$1" "$port" "${service_pids[@]}"
    [ -n "$reference" ] &&
        awk -v ours="$(rate)" -v bare="$reference" \
            'BEGIN {printf "vs bare: %.2f (%.0f over %.0f requests/s)\n", ours / bare, ours, bare}'
    return 0
}

if [ "${REEFDASH_LOAD_COLD:-0}" != 1 ]; then
    echo "== registering the $LOAD_DEVICES devices of the pool"
    # In passes of a few seconds, each from where the last one got, through one instance (the
    # store is shared).
    warmed=0
    while [ "$warmed" -lt "$LOAD_DEVICES" ]; do
        warmed=$(LOAD_WARM=1 LOAD_WARM_FROM=$((warmed + 1)) wrk -t$threads -c200 -d5s \
            --timeout 10s -s "$here/mixed.lua" "http://127.0.0.1:$port" |
            awk '/warmed to:/ {print $3}')
        [ -n "$warmed" ] || { echo "load.sh: registering the pool failed"; exit 1; }
    done
    echo "resident after: $(rss "${service_pids[@]}")"
fi
for c in "${connections[@]}"; do run "$c" "mixed" with-bare; done
python3 "$here/abuse.py" "$port" 500 3 &
abuse=$!
pids+=("$abuse")
sleep 5 # the slow clients are connected
run 500 "mixed beside 500 slow clients and oversized heads"
kill -TERM "$abuse"
wait "$abuse" || true
echo "log: $(du -ch "$work"/service*.log | tail -1 | cut -f1) for the whole session (rotated at 64 MiB)"
