#!/usr/bin/env bash
# Type-checks Objective-C++ sources of the macOS backend on Linux: clang in Objective-C++ ARC mode,
# -fsyntax-only, against GNUstep's AppKit and Foundation headers and the stand-in headers in
# stand_in/ (WebKit declarations, newer AppKit API, libdispatch). Nothing is linked or run.
#
#   check.sh WORK_DIR SOURCE...                      every source must check without a diagnostic
#   check.sh --expect-error REGEX WORK_DIR SOURCE    the source must fail with an error matching REGEX
set -euo pipefail

expect_error=""
if [[ ${1:-} == --expect-error ]]; then
  expect_error=$2
  shift 2
fi
work=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)

for tool in clang++ gnustep-config; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh installs it)"; exit 1; }
done
gcc_include=$(dirname "$(gcc -print-file-name=include/objc/objc.h)")
gcc_include=$(dirname "$gcc_include")
[[ -f $gcc_include/objc/runtime.h ]] || { echo "GCC's Objective-C headers not found"; exit 1; }

# The stand-in headers come first: GNUstep has a <Cocoa/Cocoa.h> of its own, which the stand-in
# includes after its own additions are declared.
# Shims generated from the installed headers (never committed): GNUstep asks for
# <objc/blocks_runtime.h>; GCC's <objc/runtime.h> includes its neighbours with quotes and reads
# an object's class in a way ARC rejects.
shims=$work/shims
mkdir -p "$shims/objc"
printf '#include <Block.h>\n' >"$shims/objc/blocks_runtime.h"
sed -e 's|#include "objc.h"|#include <objc/objc.h>|' \
    -e 's|#include "objc-decls.h"|#include <objc/objc-decls.h>|' \
    -e 's|return object->class_pointer;|return ((__bridge struct objc_object *)object)->class_pointer;|' \
    "$gcc_include/objc/runtime.h" >"$shims/objc/runtime.h"
grep -q '__bridge struct objc_object' "$shims/objc/runtime.h" || { echo "could not adapt GCC's objc/runtime.h"; exit 1; }

read -r -a gnustep_flags <<<"$(gnustep-config --objc-flags)"
flags=()
for flag in "${gnustep_flags[@]}"; do
  case $flag in
    -MMD | -MP | -g | -O2 | -Wall | -fconstant-string-class=*) ;;
    # As system headers, so the project's warnings apply to the backend and not to GNUstep.
    -I*) flags+=(-isystem "${flag#-I}") ;;
    *) flags+=("$flag") ;;
  esac
done

check() {
  clang++ -std=c++20 -fsyntax-only -x objective-c++ -fobjc-arc -fobjc-runtime=gnustep-2.0 -fblocks \
    -Werror -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Wnon-virtual-dtor \
    -Woverloaded-virtual -Wno-unused-parameter \
    -I "$here/stand_in" "${flags[@]}" -isystem "$shims" -idirafter "$gcc_include" \
    -I "$repo" "$1"
}

if [[ -n $expect_error ]]; then
  if output=$(check "$1" 2>&1); then
    echo "FAIL: $1 type-checked although it is ill-typed"
    exit 1
  fi
  if ! grep -Eq "error: .*($expect_error)" <<<"$output"; then
    echo "FAIL: $1 failed, but not with the expected error ($expect_error):"
    echo "$output" | head -20
    exit 1
  fi
  echo "ok: $1 is rejected: $(grep -E "error: " <<<"$output" | head -1)"
  exit 0
fi

status=0
for source in "$@"; do
  if check "$source"; then
    echo "ok: $source"
  else
    echo "FAIL: $source"
    status=1
  fi
done
exit $status
