#!/usr/bin/env bash
# Fails on an include that points up a floor. The floors, bottom first:
#   engine; util and data (siblings); storage; services; gameplay; ui; startup; app
# A file includes only its own floor and those below; server/ stands apart (itself and the
# engine's net-free core are all it may use). Tests and benchmarks of a floor may use that
# floor, the floors below and the shared test support; end-to-end tests and tools may use all.
# Usage: tools/check_layers.sh [ROOT]   (prints each wrong include as file:line: text)
set -euo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root"

declare -A below=(
  [engine]="engine"
  [util]="util engine"
  [data]="data engine"
  [storage]="storage util data engine"
  [services]="services storage util data engine"
  [gameplay]="gameplay services storage util data engine"
  [ui]="ui gameplay services storage util data engine"
  [startup]="startup ui gameplay services storage util data engine"
  [app]="app startup ui gameplay services storage util data engine"
  [server]="server"
)
test_support="support tests"

# allowed FOLDER: the top folders a file under FOLDER may include.
allowed() {
  local top=${1%%/*} rest=${1#*/}
  case $top in
    tests | bench)
      local floor=${rest%%/*}
      case $floor in
        e2e) echo "${below[app]} server $test_support" ;;
        support) echo "${below[services]} $test_support" ;;
        *) [[ -n ${below[$floor]:-} ]] && echo "${below[$floor]} $test_support" ;;
      esac
      ;;
    tools) echo "${below[app]} tools support" ;;
    server) [[ $rest == tests/* ]] && echo "server tests" || echo "server" ;;
    *) echo "${below[$top]:-}" ;;
  esac
}

status=0
while IFS= read -r file; do
  permitted=" $(allowed "$file") "
  while IFS=: read -r line text; do
    target=${text#*\"}
    target=${target%%/*}
    # A bare "File.h" is the file's own folder.
    [[ $text == *\"*/*\"* ]] || continue
    if [[ $permitted != *" $target "* ]]; then
      echo "$file:$line: $text"
      status=1
    fi
  done < <(grep -n '^#include "' "$file" || true)
done < <(find engine util data storage services gameplay ui startup app server tests bench tools \
  \( -name '*.h' -o -name '*.cpp' \) -print 2>/dev/null | sort)

if [[ $status -ne 0 ]]; then
  echo "check_layers: the includes above point up a floor (see the README's layout)" >&2
fi
exit $status
