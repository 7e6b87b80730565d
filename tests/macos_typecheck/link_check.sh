#!/usr/bin/env bash
# Whether every C++ function of the project that the macOS backend calls is defined somewhere: a
# function declared in a header and never defined (or defined with another signature) compiles
# cleanly and fails only when a Mac links the program. The sources are compiled to objects the way
# check.sh type-checks them; the playnook:: symbols they leave undefined must be defined by one of
# the objects or by the runtime library (the one built here: on both systems it is compiled from
# the same portable sources).
#
#   link_check.sh [--flags "F..."] WORK_DIR RUNTIME_ARCHIVE SOURCE...
#
# Names are compared demangled, with the C++ library's inline namespaces and ABI tags taken out
# (std::__cxx11 here, std::__1 in Apple's library), so that a signature reads the same whichever
# library a side was built with.
set -euo pipefail

check_options=()
if [[ ${1:-} == --flags ]]; then
  check_options=(--flags "$2")
  shift 2
fi
work=$1
archive=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
for tool in nm c++filt; do
  command -v "$tool" >/dev/null || { echo "missing $tool (binutils)"; exit 1; }
done
[[ -f $archive ]] || { echo "no runtime library at $archive: build the project first"; exit 1; }

objects=$work/objects
rm -rf "$objects"
bash "$here/check.sh" "${check_options[@]}" --objects "$objects" "$work" "$@" >"$work.log" 2>&1 || {
  cat "$work.log"
  echo "FAIL: the sources do not compile"
  exit 1
}

# The project's C++ symbols, demangled and normalised, one a line (ObjC symbols, whose type
# encodings may mention playnook:: too, are not C++ names and are left out).
playnook_names() {
  awk '$NF ~ /^_Z/ { print $NF }' | c++filt | grep 'playnook::' |
    sed -E -e 's/std::__(cxx11|1)::/std::/g' -e 's/\[abi:[A-Za-z0-9_]+\]//g' | sort -u
}

nm -g --defined-only "$objects"/*.o "$archive" 2>/dev/null | playnook_names >"$work/defined.txt"
status=0
for object in "$objects"/*.o; do
  while IFS= read -r name; do
    echo "not defined: $name (used by $(basename "$object" .o))"
    status=1
  done < <(nm --undefined-only "$object" | playnook_names | comm -23 - "$work/defined.txt")
done
if [[ $status -eq 0 ]]; then
  echo "ok: every playnook:: function the $# objects use is defined"
fi
exit $status
