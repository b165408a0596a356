#!/usr/bin/env bash
# The test command: installs what is missing, then runs every test suite, native and under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh all
for stage in native sanitize windows fuzz; do
  if [[ -x tools/stages/$stage.sh ]]; then
    echo "=== $stage ==="
    tools/stages/$stage.sh
  fi
done
