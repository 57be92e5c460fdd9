#!/usr/bin/env bash
# The data folder as the game leaves it, checked on the built game.
#   data_folder.sh GAME second-copy     a copy on a folder in use says so, exits 1, writes nothing
#   data_folder.sh GAME private-files   every file the game writes there is owner-only
#   data_folder.sh GAME damaged-page    a store with one damaged page is set aside as found, and
#                                       its entries that read back are kept
set -uo pipefail
game=$1
check=$2
work=$(mktemp -d)
data=$work/data
first=""
finish() {
    if [ -n "$first" ]; then
        kill -KILL "$first" 2>/dev/null
        wait "$first" 2>/dev/null
    fi
    rm -rf "$work"
}
trap finish EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Starts a long headless run on $data in the background and freezes it once its preferences
# are open: it holds the lock by then (taken before them), and a stopped copy writes nothing
# while the folder is looked at.
start_first_copy() {
    "$game" --headless --autoplay --frames 100000 --data-dir "$data" >"$work/first.log" 2>&1 &
    first=$!
    # SQLite makes the journal before its index: wait for both, or a copy stopped between
    # them would show a folder without its index.
    for _ in $(seq 600); do
        [ -e "$data/prefs.sqlite-wal" ] && [ -e "$data/prefs.sqlite-shm" ] && break
        kill -0 "$first" 2>/dev/null || fail "the first copy ended early: $(tail -3 "$work/first.log")"
        sleep 0.1
    done
    [ -e "$data/prefs.sqlite-shm" ] || fail "the first copy never opened its preferences"
    kill -STOP "$first" || fail "the first copy ended before it could be stopped"
}

# Name, size, time and mode of everything in the folder, and what the files hold.
snapshot() {
    (cd "$data" && find . -printf '%p %s %T@ %m\n' | sort && find . -type f -exec sha256sum {} + | sort)
}

# Every entry of the folder that grants its group or others anything.
readable_by_others() {
    find "$data" -mindepth 1 -perm /077 -printf '%m %P\n'
}

case $check in
second-copy)
    start_first_copy
    before=$(snapshot)
    out=$("$game" --headless --frames 5 --data-dir "$data" 2>&1 >/dev/null)
    status=$?
    [ "$status" -eq 1 ] || fail "the second copy exited with $status, not 1"
    case $out in
    *"Another copy"*"$data"*) ;;
    *) fail "the second copy did not say which folder is in use: $out" ;;
    esac
    [ "$(snapshot)" = "$before" ] || fail "the second copy changed the folder:
$(diff <(echo "$before") <(snapshot))"
    # A copy that dies leaves no lock behind: the system drops it with the process.
    kill -KILL "$first"
    wait "$first" 2>/dev/null
    first=""
    "$game" --headless --frames 5 --data-dir "$data" >"$work/after.log" 2>&1 ||
        fail "a copy after a crashed one did not start: $(tail -3 "$work/after.log")"
    ;;
private-files)
    umask 022
    start_first_copy
    # While it runs: the store, its journals, the lock and whatever else is there by then.
    for name in prefs.sqlite prefs.sqlite-wal prefs.sqlite-shm reefdash.lock; do
        [ -e "$data/$name" ] || fail "$name is missing while the game runs"
    done
    others=$(readable_by_others)
    [ -z "$others" ] || fail "readable by others while the game runs: $others"
    kill -CONT "$first"
    kill -TERM "$first"
    wait "$first" 2>/dev/null
    first=""
    # After a run to its end, in a folder made for it. The player's identity (device_id) is
    # made when the start-up registers, and that waits for the analytics check, answered from
    # a thread of its own, for at most 30 s of the virtual clock (InitializeScene::TIME_OUT):
    # a run past that wait has made it, however late the thread is on a loaded machine. The
    # event file is the thread's first act, and the run's end waits for the thread.
    rm -rf "$data"
    "$game" --headless --frames 2000 --data-dir "$data" >"$work/short.log" 2>&1 ||
        fail "the run failed: $(tail -3 "$work/short.log")"
    for name in prefs.sqlite reefdash.lock device_id analytics.jsonl; do
        [ "$(stat -c %a "$data/$name" 2>/dev/null)" = 600 ] ||
            fail "$name is $(stat -c %a "$data/$name" 2>&1), not 600"
    done
    others=$(readable_by_others)
    [ -z "$others" ] || fail "readable by others after the run: $others"
    [ "$(stat -c %a "$data")" = 700 ] || fail "the data folder is $(stat -c %a "$data"), not 700"
    ;;
damaged-page)
    "$game" --headless --frames 300 --data-dir "$data" >"$work/first.log" 2>&1 ||
        fail "the first run failed: $(tail -3 "$work/first.log")"
    # Page 3 of a new store is the root of its name index; the entries are all on page 2.
    head -c 4096 /dev/zero | tr '\0' Z | dd of="$data/prefs.sqlite" bs=4096 seek=2 conv=notrunc status=none
    damaged=$(sha256sum <"$data/prefs.sqlite")
    out=$("$game" --headless --frames 5 --data-dir "$data" 2>&1 >/dev/null) ||
        fail "the run on the damaged store failed: $out"
    case $out in
    *"is not a readable store"*"kept "[1-9]*" entries read back from $data/prefs.sqlite.corrupt-"*"; lost 0"*) ;;
    *) fail "the damaged store was not salvaged whole: $out" ;;
    esac
    aside=$(find "$data" -name 'prefs.sqlite.corrupt-*' ! -name '*-wal' ! -name '*-shm')
    [ "$(sha256sum <"$aside")" = "$damaged" ] || fail "the file set aside is not as it was found"
    out=$("$game" --headless --frames 5 --data-dir "$data" 2>&1 >/dev/null)
    case $out in
    *PlayerPrefs*) fail "the salvaged store did not open cleanly: $out" ;;
    esac
    ;;
*) fail "unknown check $check" ;;
esac
