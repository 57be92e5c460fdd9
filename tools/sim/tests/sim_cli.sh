#!/usr/bin/env bash
# reefdash-sim as a designer runs it, on the built program.
#   sim_cli.sh SIM same-seed     the same seeds give the same runs, whatever the number of jobs;
#                                the summary, the runs as CSV and JSON and both charts are written
#   sim_cli.sh SIM bad-tables    a broken or missing table folder: the problem named, exit 2
set -uo pipefail
sim=$1
check=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
tables=$("$sim" --check-tables | sed -n 's/: tables fit to ship$//p')
[ -d "$tables" ] || fail "the shipped tables were not found: $tables"

case $check in
same-seed)
    common=(--runs 2 --skill 0.9 --mode normal,crazy --seed 40)
    "$sim" "${common[@]}" --jobs 4 --out "$work/a" >"$work/a.log" 2>&1 || fail "first run: $(cat "$work/a.log")"
    "$sim" "${common[@]}" --jobs 1 --no-charts --out "$work/b" >"$work/b.log" 2>&1 ||
        fail "second run: $(cat "$work/b.log")"
    cmp -s "$work/a/runs.csv" "$work/b/runs.csv" ||
        fail "the same seeds gave other runs: $(diff "$work/a/runs.csv" "$work/b/runs.csv")"
    [ "$(wc -l <"$work/a/runs.csv")" -eq 5 ] || fail "expected a header and 4 runs: $(cat "$work/a/runs.csv")"
    grep -q '^  normal skill 0.90: 2 runs; score median' "$work/a.log" || fail "no summary: $(cat "$work/a.log")"
    grep -q 'characters unlock after run' "$work/a.log" || fail "no unlocks in the summary"
    python3 -c "import json,sys; d=json.load(open(sys.argv[1])); assert len(d['runs'])==4 and len(d['summaries'])==2" \
        "$work/a/runs.json" || fail "runs.json does not hold the 4 runs and 2 summaries"
    for chart in scores difficulty; do
        head -c 8 "$work/a/$chart.png" 2>/dev/null | grep -q PNG || fail "no $chart.png: $(cat "$work/a.log")"
    done
    ;;
bad-tables)
    cp -r "$tables" "$work/broken"
    sed -i 's/^n01\t0\t4\t/n01\t1\t4\t/' "$work/broken/Balance.tsv" # score 0 is no longer covered
    "$sim" --runs 1 --tables "$work/broken" --out "$work/out" >"$work/log" 2>&1
    status=$?
    [ "$status" -eq 2 ] || fail "a broken folder gave status $status: $(cat "$work/log")"
    grep -q 'no row covers the scores 0 to 0' "$work/log" || fail "the problem is not named: $(cat "$work/log")"
    [ ! -e "$work/out/runs.csv" ] || fail "runs were played on a broken folder"
    "$sim" --check-tables --tables "$work/missing" >"$work/log" 2>&1
    status=$?
    [ "$status" -eq 2 ] || fail "a missing folder gave status $status: $(cat "$work/log")"
    grep -qi 'missing\|not exist\|directory' "$work/log" || fail "no reason given: $(cat "$work/log")"
    ;;
*)
    fail "unknown check $check"
    ;;
esac
echo "ok: $check"
