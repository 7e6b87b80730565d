#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each briefly over its seed corpus (CTest label
# "fuzz"). Build directory: $PLAYNOOK_FUZZ_BUILD_DIR, else build/fuzz. Extra arguments go to ctest.
# A longer run of one target, new inputs going to DIR (the first directory named):
#   build/fuzz/fuzz/<name>_fuzzer DIR fuzz/corpus/<name> -dict=fuzz/<name>.dict -max_total_time=600
set -euo pipefail
cd "$(dirname "$0")/.."
build="${PLAYNOOK_FUZZ_BUILD_DIR:-build/fuzz}"

if ! command -v clang++ >/dev/null; then
  echo "fuzz-smoke: clang++ not found (Debian packages clang and libclang-rt-14-dev)" >&2
  exit 1
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLAYNOOK_FUZZ=ON
cmake --build "$build" --target playnook_fuzzers -j "$(nproc)"
ctest --test-dir "$build" -L fuzz --output-on-failure -j "$(nproc)" "$@"
