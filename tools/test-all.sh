#!/usr/bin/env bash
# The test command: installs what is missing, then runs every test suite, native and under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh all

log=$(mktemp)
trap 'rm -f "$log"' EXIT
for stage in native package sanitize windows fuzz web; do
  if [[ -x tools/stages/$stage.sh ]]; then
    echo "=== $stage ==="
    tools/stages/$stage.sh 2>&1 | tee -a "$log"
  fi
done

# One closing line over every CTest run of every stage.
passed=0
failed=0
pattern='tests passed, ([0-9]+) tests failed out of ([0-9]+)'
while IFS= read -r line; do
  if [[ $line =~ $pattern ]]; then
    failed=$((failed + BASH_REMATCH[1]))
    passed=$((passed + BASH_REMATCH[2] - BASH_REMATCH[1]))
  fi
done <"$log"
echo "total: $passed passed, $failed failed"
