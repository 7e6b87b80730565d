#!/bin/sh
# Stands in for a macOS tool (codesign, hdiutil, osascript, plutil) on Linux, named by the link
# it is started through: records each call in $FAKE_MACOS_LOG (the tool and its arguments,
# tab-separated, one line) and does just enough for the packaging script to go on. hdiutil keeps
# an image's contents in a folder beside it; `attach` copies them to a folder under $FAKE_VOLUMES
# named after the volume (plus $FAKE_VOLUME_SUFFIX, as when the name is already taken).
set -eu
tool=$(basename "$0")
line=$tool
for arg in "$@"; do line=$(printf '%s\t%s' "$line" "$arg"); done
printf '%s\n' "$line" >> "$FAKE_MACOS_LOG"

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
