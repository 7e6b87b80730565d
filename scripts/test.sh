#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: unit tests, page-script tests, the
# end-to-end tests of the real client under Xvfb against the stand-in site, packaging checks and
# benchmarks in their quick mode; then the style check, the fuzz targets briefly, then the
# sanitizer build. Prints the time each stage took at the end, whether the run passed or not.
set -euo pipefail
cd "$(dirname "$0")/.."

stage_lines=()
stage_name=""
stage_started=0
run_started=$SECONDS

print_stage_times() {
  local status=$?
  if [[ -n $stage_name ]]; then
    stage_lines+=("$(printf '%-34s %5d s  (failed)' "$stage_name" $((SECONDS - stage_started)))")
  fi
  echo
  echo "Stage times:"
  printf '  %s\n' "${stage_lines[@]}"
  printf '  %-34s %5d s  (%d min %d s)\n' "whole run" $((SECONDS - run_started)) \
    $(((SECONDS - run_started) / 60)) $(((SECONDS - run_started) % 60))
  exit "$status"
}
trap print_stage_times EXIT

# Runs one stage of the run and keeps its time.
stage() {
  stage_name=$1
  shift
  stage_started=$SECONDS
  echo "== $stage_name"
  "$@"
  stage_lines+=("$(printf '%-34s %5d s' "$stage_name" $((SECONDS - stage_started)))")
  stage_name=""
}

stage "install packages" scripts/install-deps.sh
# The sign-in stories' identity provider, pinned in its lock file (the tests run without a network).
stage "test tools from npm" bash -c 'cd tests/site/oidc && npm ci --no-audit --no-fund'
stage "configure and build" bash -c 'cmake --preset test && cmake --build --preset test -j "$(nproc)"'
# Side by side: each suite that starts the client or the stand-in site has a network of its own
# (cmake/E2ETest.cmake), so they share the compiled-in port without waiting for each other.
stage "tests" ctest --preset test -j "$(nproc)" "$@"

# Formatter and linter: the tree as clang-format writes it, and clean under .clang-tidy.
stage "formatter and linter" scripts/check-style.sh build/test

# The fuzz targets, briefly, over their seed corpora.
stage "fuzz targets" scripts/fuzz-smoke.sh

# AddressSanitizer + UndefinedBehaviorSanitizer: unit, backend, contract and end-to-end tests again,
# the suites that wait out the client's delays included (the notice, the retries and the watchdog
# run through the sanitizer too). The macOS compile checks are not configured there: a sanitizer
# changes nothing they look at.
stage "sanitizer build" bash -c 'cmake --preset asan && cmake --build --preset asan -j "$(nproc)"'
stage "sanitizer tests" ctest --preset asan -j "$(nproc)"
