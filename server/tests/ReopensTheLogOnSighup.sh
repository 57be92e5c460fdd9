#!/bin/sh
# The service as a service manager and a log rotator meet it: SIGHUP reopens the log file that
# was moved away and never stops the service; SIGTERM then stops it with status 0.
set -eu
service=$1
dir=$(mktemp -d)
trap 'kill $pid 2>/dev/null || true; rm -rf "$dir"' EXIT
"$service" --port 0 --db "$dir/players.sqlite" --log-file "$dir/service.log" &
pid=$!
wait_for() { # PATTERN FILE: up to 10 s
    for _ in $(seq 100); do
        grep -q "$1" "$2" 2>/dev/null && return 0
        sleep 0.1
    done
    echo "no \"$1\" in $2"
    exit 1
}
wait_for listening "$dir/service.log"
mv "$dir/service.log" "$dir/service.log.old"
kill -HUP $pid
wait_for reopened "$dir/service.log"
kill -0 $pid || { echo "SIGHUP stopped the service"; exit 1; }
kill -TERM $pid
wait $pid
wait_for stopped "$dir/service.log"
