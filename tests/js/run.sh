#!/usr/bin/env bash
# Runs the page-script tests: installs the pinned jsdom on first use, then Node's runner.
set -euo pipefail
cd "$(dirname "$0")"
if [ ! -d node_modules ]; then
  npm ci --no-audit --no-fund
fi
exec node --test "$@"
