#!/usr/bin/env bash
# Outside input the game meets at its edges, checked on the built game.
#   bad_input.sh GAME settings          a named settings file that cannot be read: status 2
#   bad_input.sh GAME empty-data-dir    --data-dir "": status 2, nothing written where it runs
#   bad_input.sh GAME full-screenshot   a screenshot that cannot be written whole: status 1
#   bad_input.sh GAME service-url       a --service-url with a bad port or host, or a user: status 2
#   bad_input.sh GAME offset-folder     a folder where the sent offset belongs: the game plays
set -uo pipefail
game=$1
check=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# Runs the game briefly on its own data folder; sets $status and $out (both streams). A FIFO
# read the wrong way would block for ever, hence the timeout.
run() {
    out=$(cd "$work" && timeout 120 "$game" --headless --frames 5 "$@" 2>&1)
    status=$?
}

case $check in
settings)
    mkdir "$work/folder.conf"
    mkfifo "$work/fifo.conf"
    head -c 70000 /dev/zero | tr '\0' '#' >"$work/big.conf"
    for entry in "missing.conf:No such file" "folder.conf:is a folder" \
        "fifo.conf:is not a regular file" "/dev/zero:is not a regular file" \
        "big.conf:is larger than the 64 KiB"; do
        name=${entry%%:*}
        reason=${entry#*:}
        case $name in /*) file=$name ;; *) file=$work/$name ;; esac
        run --data-dir "$work/data" --settings "$file"
        [ "$status" -eq 2 ] || fail "--settings $name exited with $status, not 2: $out"
        case $out in
        *"$file: $reason"*) ;;
        *) fail "--settings $name did not name the file and why: $out" ;;
        esac
    done
    [ ! -e "$work/data/prefs.sqlite" ] || fail "a refused settings file still let the game write"
    ;;
empty-data-dir)
    run --data-dir ""
    [ "$status" -eq 2 ] || fail "--data-dir \"\" exited with $status, not 2: $out"
    case $out in
    *--data-dir*"empty"*) ;;
    *) fail "--data-dir \"\" did not say what is wrong: $out" ;;
    esac
    [ -z "$(ls -A "$work")" ] || fail "--data-dir \"\" wrote where it ran: $(ls -A "$work")"
    ;;
service-url)
    for url in http://127.0.0.1:99999 http://127.0.0.1:0 http://127.0.0.1:80x http://[::1 \
        'http://exa mple.org' http://user@127.0.0.1 http:///127.0.0.1 ftp://127.0.0.1; do
        run --data-dir "$work/data" --service-url "$url"
        [ "$status" -eq 2 ] || fail "--service-url $url exited with $status, not 2: $out"
        case $out in
        *"--service-url needs an http:// or https:// address"*) ;;
        *) fail "--service-url $url did not say what it needs: $out" ;;
        esac
    done
    [ ! -e "$work/data/prefs.sqlite" ] || fail "a refused address still let the game write"
    ;;
full-screenshot)
    out=$(timeout 120 "$game" --screenshot /dev/full --frames 3 --data-dir "$work/data" 2>&1)
    status=$?
    [ "$status" -eq 1 ] || fail "a screenshot to /dev/full exited with $status, not 1: $out"
    case $out in
    *"cannot write /dev/full: No space left on device"*) ;;
    *) fail "a screenshot to /dev/full did not say why it failed: $out" ;;
    esac
    ;;
offset-folder)
    mkdir -p "$work/data/analytics.offset"
    printf 'analytics_url = http://127.0.0.1:9/events\n' >"$work/data/deployment.conf"
    # The sender reads the offset on its own thread once the event file is ready; a run that
    # ends first has tried nothing, so it has nothing to say. Longer runs until one got there:
    # the check waits for the attempt, however fast the build plays its frames.
    for frames in 300 1000 3000 10000 30000; do
        out=$(cd "$work" && timeout 120 "$game" --headless --frames "$frames" \
            --data-dir "$work/data" 2>&1)
        status=$?
        [ "$status" -eq 0 ] || fail "the game exited with $status, not 0: $(echo "$out" | tail -5)"
        case $out in *"uploading is off"*) break ;; esac
    done
    case $out in
    *"analytics.offset: is a folder"*"uploading is off"*) ;;
    *) fail "the game did not say why uploading is off: $(echo "$out" | tail -5)" ;;
    esac
    ;;
*) fail "unknown check $check" ;;
esac
