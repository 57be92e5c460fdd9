#!/usr/bin/env bash
# The floor check against small trees: each case is one file with one include, and whether the
# check must refuse it.
set -uo pipefail
check=$1
cases=(
  # file                  include                    refused?
  "gameplay/Run.cpp       ui/Dialog.h                yes"
  "ui/Dialog.cpp          gameplay/Run.h             no"
  "engine/Core.cpp        util/Helper.h              yes"
  "util/Helper.cpp        data/Table.h               yes"
  "data/Table.cpp         engine/Core.h              no"
  "storage/Save.cpp       services/Cloud.h           yes"
  "services/Cloud.cpp     storage/Save.h             no"
  "startup/Scene.cpp      app/Main.h                 yes"
  "app/Main.cpp           startup/Scene.h            no"
  "server/Front.cpp       engine/Core.h              yes"
  "tests/gameplay/T.cpp   ui/Dialog.h                yes"
  "tests/ui/T.cpp         support/Fixture.h          no"
  "tests/e2e/T.cpp        app/Main.h                 no"
  "bench/storage/B.cpp    gameplay/Run.h             yes"
  "ui/Other.cpp           Dialog.h                   no"
)
failures=0
for c in "${cases[@]}"; do
  read -r file include refused <<<"$c"
  tree=$(mktemp -d)
  mkdir -p "$tree/$(dirname "$file")"
  printf '#include "%s"\n' "$include" >"$tree/$file"
  out=$(bash "$check" "$tree" 2>&1)
  status=$?
  if [[ $refused == yes && ($status -eq 0 || $out != *"$file:1:"*) ]]; then
    echo "FAIL: $file including $include was let through: $out"
    failures=$((failures + 1))
  elif [[ $refused == no && $status -ne 0 ]]; then
    echo "FAIL: $file including $include was refused: $out"
    failures=$((failures + 1))
  fi
  rm -rf "$tree"
done
exit $((failures > 0))
