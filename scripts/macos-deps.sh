#!/bin/bash
# Builds brotli, PCRE2 and uriparser as static libraries for the bundle's oldest macOS, from the
# pinned, hash-checked sources in scripts/macos-deps/sources.txt, into PREFIX. A package
# manager's copies are built for the machine they came from (macOS 15 on a hosted runner): a
# program linking them needs that system, whatever its deployment target says. Written for the
# bash 3.2 macOS ships; needs Xcode's command-line tools and CMake.
#
#   scripts/macos-deps.sh PREFIX
#   scripts/macos-deps.sh --check PREFIX   only the last step: PREFIX's archives state the system
#
# Then configure the project with -DCMAKE_PREFIX_PATH=PREFIX (pkg-config finds the libraries
# there; only static archives are installed, so they are what the program links).
set -euo pipefail

check_only=""
if [ "${1:-}" = --check ]; then
  check_only=1
  shift
fi
if [ "$#" -ne 1 ]; then
  echo "usage: $0 [--check] PREFIX" >&2
  exit 2
fi
repo=$(cd "$(dirname "$0")/.." && pwd)
prefix=$1
minimum=$(sed -n 's/^set(PLAYNOOK_MACOS_MINIMUM_SYSTEM "\(.*\)")$/\1/p' "$repo/packaging/manifest.cmake")
[ -n "$minimum" ] || { echo "no PLAYNOOK_MACOS_MINIMUM_SYSTEM in packaging/manifest.cmake" >&2; exit 1; }

# No shared copy may be left beside the archives (the linker would prefer it), and every object
# of every archive must state the minimum system.
check_archives() {
  local archive stated
  rm -f "$prefix"/lib/*.dylib
  for archive in "$prefix"/lib/*.a; do
    [ -f "$archive" ] || { echo "no static libraries in $prefix/lib" >&2; exit 1; }
    if ! stated=$(bash "$repo/packaging/macos/minimum-system.sh" "$archive"); then exit 1; fi
    stated=$(printf '%s\n' "$stated" | awk '{print $1}' | sort -u)
    if [ "$stated" != "$minimum" ]; then
      echo "$archive: objects state macOS $(echo "$stated" | tr '\n' ' ')instead of $minimum" >&2
      exit 1
    fi
  done
  echo "static libraries for macOS $minimum in $prefix/lib"
}
if [ -n "$check_only" ]; then
  check_archives
  exit 0
fi

export MACOSX_DEPLOYMENT_TARGET=$minimum
# Intel only, as the bundle (docs/packaging.md, macOS).
export CFLAGS="-arch x86_64 -mmacosx-version-min=$minimum -O2"
cmake_common="-DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DCMAKE_OSX_DEPLOYMENT_TARGET=$minimum
  -DCMAKE_OSX_ARCHITECTURES=x86_64 -DCMAKE_INSTALL_PREFIX=$prefix -DCMAKE_INSTALL_LIBDIR=lib"
work=$(mktemp -d "${TMPDIR:-/tmp}/playnook-deps.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$prefix"

# Downloads NAME's archive and unpacks it into $work/NAME, refusing an archive whose SHA-256
# differs from the pinned one (or when none is pinned yet).
fetch() {  # NAME
  local line version url hash archive
  line=$(awk -v name="$1" '$1 == name' "$repo/scripts/macos-deps/sources.txt")
  version=$(echo "$line" | awk '{print $2}')
  url=$(echo "$line" | awk '{print $3}')
  hash=$(echo "$line" | awk '{print $4}')
  if ! echo "$hash" | grep -Eq '^[0-9a-f]{64}$'; then
    echo "$1 $version: no SHA-256 pinned in scripts/macos-deps/sources.txt; take the archive's hash from" >&2
    echo "a signed index, as the head of that file says, and write it there" >&2
    exit 1
  fi
  archive=$work/$(basename "$url")
  curl --fail --location --silent --show-error --output "$archive" "$url"
  if [ "$(shasum -a 256 "$archive" | awk '{print $1}')" != "$hash" ]; then
    echo "$1 $version: $url does not have the pinned SHA-256 $hash" >&2
    exit 1
  fi
  mkdir -p "$work/$1"
  tar -xf "$archive" -C "$work/$1" --strip-components 1
  echo "== $1 $version"
}

fetch brotli
# shellcheck disable=SC2086 # the options are words
cmake -S "$work/brotli" -B "$work/brotli/build" $cmake_common
cmake --build "$work/brotli/build" --target install

fetch pcre2
(cd "$work/pcre2" && ./configure --prefix="$prefix" --disable-shared --enable-static --disable-pcre2grep-libz \
  --disable-pcre2grep-libbz2 && make -j"$(sysctl -n hw.ncpu)" && make install)

fetch uriparser
# shellcheck disable=SC2086
cmake -S "$work/uriparser" -B "$work/uriparser/build" $cmake_common -DURIPARSER_BUILD_DOCS=OFF \
  -DURIPARSER_BUILD_TESTS=OFF -DURIPARSER_BUILD_TOOLS=OFF -DURIPARSER_BUILD_WCHAR_T=OFF
cmake --build "$work/uriparser/build" --target install

check_archives
