#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: unit tests, page-script tests and the
# end-to-end tests of the real client under Xvfb against the stand-in site.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset test
cmake --build --preset test -j "$(nproc)"
ctest --preset test -j 1 "$@"
