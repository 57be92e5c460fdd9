#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from what the repository's .clang-format makes of it.
# Usage: tools/check_format.sh [ROOT]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
find engine util data storage services gameplay ui startup app server tests bench fuzz tools \
  \( -name '*.h' -o -name '*.cpp' \) -print0 2>/dev/null | sort -z |
  xargs -0 clang-format --dry-run -Werror
