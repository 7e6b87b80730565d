#!/bin/sh
# Stands in for a macOS tool (codesign, hdiutil, osascript, otool, plutil) on Linux, named by the link
# it is started through: records each call in $FAKE_MACOS_LOG (the tool and its arguments,
# tab-separated, one line) and does just enough for the packaging script to go on. hdiutil keeps
# an image's contents in a folder beside it; `attach` copies them to a folder under $FAKE_VOLUMES
# named after the volume (plus $FAKE_VOLUME_SUFFIX, as when the name is already taken).
set -eu
tool=$(basename "$0")
line=$tool
for arg in "$@"; do line=$(printf '%s\t%s' "$line" "$arg"); done
printf '%s\n' "$line" >> "$FAKE_MACOS_LOG"

# codesign seals a bundle as it is at that moment: what it held (each file's path and checksum)
# goes to $FAKE_MACOS_LOG.sealed, so a test sees a file added or changed after signing.
if [ "$tool" = codesign ] && [ "${1:-}" != --verify ]; then
  for target in "$@"; do :; done
  if [ -d "$target" ]; then
    (cd "$target" && find . -type f -exec sha256sum {} + | sort -k 2) > "$FAKE_MACOS_LOG.sealed"
  fi
  exit 0
fi
# otool answers with $FAKE_OTOOL_LIBRARIES (one path a line) for -L and states
# $FAKE_OTOOL_MINIMUM (empty: nothing) for -l, each after the object's own line as otool writes it.
if [ "$tool" = otool ]; then
  if [ "$1" = -L ]; then
    echo "$2:"
    printf '%s\n' "${FAKE_OTOOL_LIBRARIES:-}" | while read -r library; do
      [ -n "$library" ] && printf '\t%s (compatibility version 1.0.0, current version 1.0.0)\n' "$library"
    done
  elif [ -n "${FAKE_OTOOL_MINIMUM:-}" ]; then
    echo "$2:"
    printf 'Load command 9\n      cmd LC_BUILD_VERSION\n  cmdsize 32\n platform 1\n    minos %s\n      sdk 15.0\n' \
      "$FAKE_OTOOL_MINIMUM"
    printf 'Load command 10\n      cmd LC_SOURCE_VERSION\n  cmdsize 16\n  version 0.0\n'
  fi
  exit 0
fi
[ "$tool" = hdiutil ] || exit 0
verb=$1
image="" src="" volname="" output=""
while [ "$#" -gt 0 ]; do
  case $1 in
    -srcfolder) src=$2; shift ;;
    -volname) volname=$2; shift ;;
    -o) output=$2; shift ;;
    *) image=$1 ;;
  esac
  shift
done
case $verb in
  create)
    rm -rf "$image.contents"
    cp -a "$src" "$image.contents"
    printf '%s' "$volname" > "$image.volname"
    echo "read-write image" > "$image" ;;
  attach)
    mount="$FAKE_VOLUMES/$(cat "$image.volname")${FAKE_VOLUME_SUFFIX:-}"
    cp -a "$image.contents" "$mount"
    printf '/dev/disk9          \tGUID_partition_scheme          \t\n'
    printf '/dev/disk9s1        \tApple_HFS                      \t%s\n' "$mount" ;;
  convert)
    echo "compressed image" > "$output" ;;
esac
