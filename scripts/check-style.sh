#!/usr/bin/env bash
# The formatter and linter over the tree: clang-format must change nothing, clang-tidy (checks in
# .clang-tidy) must find nothing in the application, the runtime and the backends. Needs a
# configured build directory for the compile commands (default build/test).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/test}"

mapfile -t sources < <(git ls-files '*.cpp' '*.h' '*.mm' ':!tests/layers/bad_tree')
clang-format --dry-run --Werror "${sources[@]}"
echo "clang-format: clean"

run-clang-tidy-14 -p "$build" -quiet -j "$(nproc)" "$PWD/(app|runtime|backends)/.*\\.cpp\$" >"$build/clang-tidy.log" 2>&1 || {
  grep -E 'warning:|error:' "$build/clang-tidy.log" | sort -u | head -100
  echo "clang-tidy: findings above (whole log: $build/clang-tidy.log)" >&2
  exit 1
}
echo "clang-tidy: clean"
