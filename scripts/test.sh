#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: unit tests, page-script tests, the
# end-to-end tests of the real client under Xvfb against the stand-in site, packaging checks and
# benchmarks in their quick mode; then the style check, the fuzz targets briefly, then the
# sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset test
cmake --build --preset test -j "$(nproc)"
ctest --preset test -j 1 "$@"

# Formatter and linter: the tree as clang-format writes it, and clean under .clang-tidy.
scripts/check-style.sh build/test

# The fuzz targets, briefly, over their seed corpora.
scripts/fuzz-smoke.sh

# AddressSanitizer + UndefinedBehaviorSanitizer: unit, backend and end-to-end tests again.
cmake --preset asan
cmake --build --preset asan -j "$(nproc)"
ctest --preset asan -j 1
