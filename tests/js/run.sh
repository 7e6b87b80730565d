#!/usr/bin/env bash
# Runs the page-script tests: installs the pinned jsdom on first use, then Node's runner.
set -euo pipefail
cd "$(dirname "$0")"
# One install per tree: two runs at once (two presets) take turns on this folder's lock, and an
# install cut short is done again (npm writes node_modules/.package-lock.json when it is done).
(
  flock 9
  if [ ! -f node_modules/.package-lock.json ]; then
    npm ci --no-audit --no-fund
  fi
) 9<.
exec node --test "$@"
