#!/usr/bin/env bash
# Type-checks Objective-C++ sources of the macOS backend on Linux: clang in Objective-C++ ARC mode,
# -fsyntax-only, against GNUstep's AppKit and Foundation headers and the stand-in headers in
# stand_in/ (WebKit declarations, newer AppKit API, libdispatch, Network). Nothing is linked or run.
#
#   check.sh [OPTIONS] WORK_DIR SOURCE...
#
#   --flags "F..."         the backend's compile options followed by the warning options, in the
#                          order the Mac build passes them (CMake hands them over); without it a
#                          plain -Werror -Wall -Wextra
#   --apple                judge availability as for the bundle's minimum system: the Apple target,
#                          with GNUstep and glibc still seeing a Linux system
#   --methods              also check that every method an @implementation defines is declared by
#                          the class's own @interface, a protocol it adopts or a superclass (a
#                          misspelled optional delegate method or override compiles but is never
#                          called)
#   --expect-error REGEX   the single source must fail with an error matching REGEX
#   --objects DIR          compile each source to DIR/NAME.o instead of checking its syntax (for
#                          link_check.sh, which reads the objects' symbols)
set -euo pipefail

expect_error=""
apple=""
methods=""
objects=""
project_flags=(-fobjc-arc -Werror -Wall -Wextra)
while [[ ${1:-} == --* ]]; do
  case $1 in
    --expect-error) expect_error=$2; shift 2 ;;
    --flags) read -r -a project_flags <<<"$2"; shift 2 ;;
    --apple) apple=1; shift ;;
    --methods) methods=1; shift ;;
    --objects) objects=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
work=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
minimum_system=${PLAYNOOK_MACOS_MINIMUM_SYSTEM:-10.13}

for tool in clang++ gnustep-config; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh installs it)"; exit 1; }
done
[[ -z $methods ]] || command -v python3 >/dev/null || { echo "missing python3"; exit 1; }
gcc_include=$(dirname "$(gcc -print-file-name=include/objc/objc.h)")
gcc_include=$(dirname "$gcc_include")
[[ -f $gcc_include/objc/runtime.h ]] || { echo "GCC's Objective-C headers not found"; exit 1; }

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

# The target: Linux as GNUstep knows it, or the Apple target, where clang judges every
# availability attribute against the minimum system (the stand-ins carry Apple's) while GNUstep,
# glibc and libstdc++ still see the Linux system they were installed for. On Apple targets clang
# predefines __nonnull and friends as nullability keywords, which glibc uses as macro names.
target=(-fobjc-runtime=gnustep-2.0)
libraries=()
if [[ -n $apple ]]; then
  cxx_version=$(gcc -dumpversion)
  target=(-target "x86_64-apple-macosx$minimum_system" -fobjc-runtime=gnustep-1.9
    -U__nonnull -U__nullable -U__null_unspecified -U__APPLE__ -U__MACH__
    -D__linux__ -D__linux -D__unix__ -D__unix -D__gnu_linux__ -D__ELF__ -D_GNU_SOURCE
    # GNUstep's headers leave out what is GNUstep's own (NSDebugLog, ...), which Apple has not.
    -DNO_GNUSTEP=1)
  libraries=(-nostdinc++ -isystem "/usr/include/c++/$cxx_version"
    -isystem "/usr/include/x86_64-linux-gnu/c++/$cxx_version"
    -idirafter /usr/include/x86_64-linux-gnu -idirafter /usr/include)
fi

# The stand-in headers come first: GNUstep has a <Cocoa/Cocoa.h> of its own, which the stand-in
# includes after its own additions are declared.
compile() {
  local mode=(-fsyntax-only)
  [[ -z $objects ]] || mode=(-c -o "$objects/$(basename "${1%.*}").o")
  clang++ -std=c++20 "${mode[@]}" -x objective-c++ "${target[@]}" -fblocks "${project_flags[@]}" \
    -I "$here/stand_in" "${libraries[@]}" "${flags[@]}" -isystem "$shims" -idirafter "$gcc_include" \
    -I "$repo" "$1"
}

# The source itself, or for --methods a probe made from it: before each @implementation, for
# each method it defines, a message send that only compiles where the method is declared for its
# class (method_probe.py says why).
check() {
  if [[ -z $methods ]]; then
    compile "$1"
    return
  fi
  local probe
  probe=$work/probes/$(basename "$1")
  mkdir -p "$work/probes"
  python3 "$here/method_probe.py" "$1" >"$probe" || return 1
  compile "$probe"
}

if [[ -n $expect_error ]]; then
  if output=$(check "$1" 2>&1); then
    echo "FAIL: $1 passed the check although it is wrong on purpose"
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

[[ -z $objects ]] || mkdir -p "$objects"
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
