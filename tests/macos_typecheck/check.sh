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
#   --libcxx               with --apple: LLVM's C++ library (clang 16 and libc++ 16, close to
#                          Xcode's) in place of GCC's, its Apple availability markup on, so that a
#                          part of the C++ library newer than the minimum system (std::filesystem:
#                          10.15) is rejected in a .mm file as in the portable code
#   --methods              also check that every method an @implementation defines is declared by
#                          the class's own @interface, a protocol it adopts or a superclass (a
#                          misspelled optional delegate method or override compiles but is never
#                          called)
#   --sends                with --apple: hold every message each source sends to the table of the
#                          Apple API (apple_api.py reads clang's AST of the source)
#   --expect-error REGEX   the single source must fail with an error matching REGEX
#   --objects DIR          compile each source to DIR/NAME.o instead of checking its syntax (for
#                          link_check.sh, which reads the objects' symbols)
set -euo pipefail

expect_error=""
apple=""
methods=""
objects=""
libcxx=""
sends=""
project_flags=(-fobjc-arc -Werror -Wall -Wextra)
while [[ ${1:-} == --* ]]; do
  case $1 in
    --expect-error) expect_error=$2; shift 2 ;;
    --flags) read -r -a project_flags <<<"$2"; shift 2 ;;
    --apple) apple=1; shift ;;
    --libcxx) apple=1; libcxx=1; shift ;;
    --sends) apple=1; sends=1; shift ;;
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
compiler=clang++
if [[ -n $libcxx ]]; then
  # libc++ turns its Apple availability markup on only where __APPLE__ is defined, and Debian's
  # __config_site turns it off: the markup is set up with __APPLE__ defined for that moment (the
  # rest of the check sees Linux, as GNUstep needs), from a __config_site without Debian's switch.
  compiler=clang++-16
  command -v "$compiler" >/dev/null || { echo "missing $compiler (scripts/install-deps.sh installs it)"; exit 1; }
  libcxx_headers=/usr/lib/llvm-16/include/c++/v1
  mkdir -p "$work/libcxx"
  grep -v _LIBCPP_HAS_NO_VENDOR_AVAILABILITY_ANNOTATIONS "$libcxx_headers/__config_site" >"$work/libcxx/__config_site"
  cmp -s "$libcxx_headers/__config_site" "$work/libcxx/__config_site" &&
    { echo "Debian's availability switch not found in $libcxx_headers/__config_site: nothing would be judged"; exit 1; }
  cp "$repo/tests/macos_portable/darwin/xlocale.h" "$work/libcxx/xlocale.h"
  printf '%s\n' '#define __APPLE__ 1' '#include <__config>' '#include <__availability>' '#undef __APPLE__' \
    '#include <xlocale.h>' >"$work/libcxx/apple_availability.h"
  libraries=(-stdlib=libc++ -nostdinc++ -isystem "$work/libcxx" -isystem "$libcxx_headers"
    -include apple_availability.h -DJSON_HAS_FILESYSTEM=0 -DJSON_HAS_EXPERIMENTAL_FILESYSTEM=0
    -idirafter /usr/include/x86_64-linux-gnu -idirafter /usr/include)
fi

# The stand-in headers come first: GNUstep has a <Cocoa/Cocoa.h> of its own, which the stand-in
# includes after its own additions are declared.
compile() {
  local mode=(-fsyntax-only)
  [[ -z $objects ]] || mode=(-c -o "$objects/$(basename "${1%.*}").o")
  "$compiler" -std=c++20 "${mode[@]}" -x objective-c++ "${target[@]}" -fblocks "${project_flags[@]}" \
    -I "$here/stand_in" "${libraries[@]}" "${flags[@]}" -isystem "$shims" -idirafter "$gcc_include" \
    -I "$repo" "$@"
}

# The source itself, or for --methods a probe made from it: before each @implementation, for
# each method it defines, a message send that only compiles where the method is declared for its
# class (method_probe.py says why).
check() {
  if [[ -n $sends ]]; then
    compile "$1" -Xclang -ast-dump | python3 "$here/apple_api.py" sends --source "$1"
    return
  fi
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
# Two sources at a time (what CI has), each source's output kept together.
logs=$work/logs
mkdir -p "$logs"
check_one() {
  if check "$1" >"$logs/$(basename "$1").log" 2>&1; then
    cat "$logs/$(basename "$1").log"
    echo "ok: $1"
  else
    cat "$logs/$(basename "$1").log"
    echo "FAIL: $1"
    return 1
  fi
}
status=0
running=0
for source in "$@"; do
  if ((running >= ${PLAYNOOK_CHECK_JOBS:-2})); then
    wait -n || status=1
    running=$((running - 1))
  fi
  check_one "$source" &
  running=$((running + 1))
done
while ((running > 0)); do
  wait -n || status=1
  running=$((running - 1))
done
exit $status
