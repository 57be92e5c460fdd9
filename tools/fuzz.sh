#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: clang, ASan, UBSan) and runs each for SECONDS
# (default 30) from a scratch copy of its seed corpus, so the committed corpus never grows; as
# many targets at once as there are cores. Prints one line per target and exits non-zero when
# any crashed, naming the input it left. REEFDASH_FUZZ_BUILD moves the build folder.
# Usage: tools/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
root=$PWD
build=${REEFDASH_FUZZ_BUILD:-$root/build/fuzz}

bash tools/setup.sh
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target fuzz_all

runs=$build/fuzz-runs
rm -rf "$runs"
mkdir -p "$runs"
# The device secret a target makes stays in the build, never in the user's configuration.
export XDG_CONFIG_HOME=$build/fuzz-config

# run NAME: one target's run in $runs/NAME (its corpus, the crash inputs, the log).
run() {
  local name=$1 work=$runs/$1
  mkdir -p "$work/corpus"
  cp -R "fuzz/corpus/$name/." "$work/corpus/"
  local regressions=()
  [[ -d fuzz/regressions/$name ]] && regressions=("$root/fuzz/regressions/$name")
  local status=0
  "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" "${regressions[@]}" \
    >"$work/log" 2>&1 || status=$?
  echo "$status" >"$work/status"
}

names=()
for source in fuzz/*Fuzz.cpp; do
  name=${source#fuzz/}
  names+=("${name%Fuzz.cpp}")
done
jobs_max=$(nproc)
for name in "${names[@]}"; do
  while (($(jobs -rp | wc -l) >= jobs_max)); do wait -n || true; done
  run "$name" &
done
wait

failed=0
for name in "${names[@]}"; do
  work=$runs/$name
  log=$work/log
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  found=$(find "$work" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'timeout-*' -o \
    -name 'oom-*' -o -name 'leak-*' \) | sort)
  crashes=$(grep -c . <<<"$found" || true)
  status=$(cat "$work/status" 2>/dev/null || echo 1)
  printf 'fuzz: %-14s execs %-10s cov %-6s ft %-6s crashes %s\n' \
    "$name" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$crashes"
  if [[ $status -ne 0 || $crashes -ne 0 ]]; then
    failed=1
    grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$log" | head -5 | sed 's/^/  /' || true
    if [[ -n $found ]]; then
      sed 's/^/  input: /' <<<"$found"
    fi
    echo "  log: $log"
  fi
done
exit $failed
