#!/usr/bin/env bash
# Where the built game looks for its settings and keeps its log, in a home of its own.
#   xdg_folders.sh GAME settings-order  the user's deployment.conf, then the data folder's, which
#                                       wins key by key; --settings FILE is read alone
#   xdg_folders.sh GAME log-file        the log under $XDG_STATE_HOME, owner-only, bounded, and
#                                       without the values of refused secrets
set -uo pipefail
game=$1
check=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state
unset XDG_DATA_HOME
user=$XDG_CONFIG_HOME/reefdash/deployment.conf
data=$work/data
log=$XDG_STATE_HOME/reefdash/reefdash.log
mkdir -p "$(dirname "$user")" "$data"
# A short headless run on $data; sets $status and $out (both streams).
run() {
    out=$(cd "$work" && timeout 120 "$game" --headless --frames 3 --data-dir "$data" "$@" 2>&1)
    status=$?
}
# A plain-http player service to another machine is refused by name: what a file set shows.
remote="PLAYER_API_URL = http://players.example.org"
refused="PLAYER_API_URL is plain http to another machine"

case $check in
settings-order)
    printf '%s\nuser_only_key = 1\n' "$remote" >"$user"
    run
    [ "$status" -eq 0 ] || fail "the user's settings alone exited with $status: $out"
    case $out in *"$refused"*) ;; *) fail "the user's settings were not read: $out" ;; esac

    printf 'PLAYER_API_URL = http://127.0.0.1:9\n' >"$data/deployment.conf"
    run
    case $out in *"$refused"*) fail "the data folder's setting did not win: $out" ;; esac
    case $out in
    *'unknown key "user_only_key"'*) ;;
    *) fail "the user's other settings were dropped, not overlaid: $out" ;;
    esac

    printf '%s\n' "$remote" >"$data/deployment.conf"
    printf 'PLAYER_API_URL = http://127.0.0.1:9\n' >"$work/named.conf"
    run --settings "$work/named.conf"
    case $out in *"$refused"* | *user_only_key*) fail "--settings was not read alone: $out" ;; esac

    chmod 000 "$user"
    if ! [ -r "$user" ]; then # root reads it all the same
        run
        [ "$status" -eq 2 ] || fail "an unreadable user settings file exited with $status: $out"
        case $out in *"$user"*) ;; *) fail "the unreadable file was not named: $out" ;; esac
    fi
    ;;
log-file)
    printf 'prefs_salt = 0102zz\n' >"$user"
    run
    [ "$status" -eq 2 ] || fail "a refused secret exited with $status, not 2: $out"
    [ -f "$log" ] || fail "no log at $log"
    [ "$(stat -c %a "$log")" = 600 ] || fail "the log is readable by others: $(stat -c %a "$log")"
    grep -q 'prefs_salt' "$log" || fail "the log does not name the refused setting"
    ! grep -q '0102zz' "$log" || fail "the log holds the refused secret's value"

    rm "$user"
    head -c 1100000 /dev/zero | tr '\0' 'x' >"$log"
    run
    [ "$status" -eq 0 ] || fail "a run over a full log exited with $status: $out"
    [ "$(head -c 1 "$log.1")" = x ] || fail "the full log was not moved to $log.1"
    size=$(stat -c %s "$log")
    [ "$size" -lt 1048576 ] || fail "the log was not started afresh ($size bytes)"
    grep -qE '^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}Z ' "$log" || fail "the new log holds no lines"
    ;;
*)
    fail "unknown check $check"
    ;;
esac
