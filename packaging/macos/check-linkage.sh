#!/bin/bash
# Whether a built program runs on the oldest macOS its bundle states: it must link only libraries
# every Mac has (/usr/lib, /System/Library) and state that system as its minimum. A library from a
# package manager (/usr/local/opt/..., /opt/homebrew/...) is built for the machine it came from,
# not for the oldest system, and is not on the player's Mac. Written for the bash 3.2 macOS ships.
#
#   check-linkage.sh EXECUTABLE MINIMUM_SYSTEM
#
# Prints one line about what it found; exits 1 with the reasons when the program fails either test.
# OTOOL names the tool (default: otool).
set -u

if [ "$#" -ne 2 ]; then
  echo "usage: $0 EXECUTABLE MINIMUM_SYSTEM" >&2
  exit 2
fi
executable=$1
minimum=$2
otool=${OTOOL:-otool}
problems=""

# otool -L: the program's own path, then one indented line per library it loads.
if ! libraries=$("$otool" -L "$executable"); then
  echo "$otool -L could not read $executable"
  exit 1
fi
count=0
foreign=$(printf '%s\n' "$libraries" | tail -n +2 | awk '{print $1}' | while read -r library; do
  case $library in
    /usr/lib/* | /System/Library/*) ;;
    *) printf '%s ' "$library" ;;
  esac
done)
count=$(printf '%s\n' "$libraries" | tail -n +2 | grep -c .)
if [ -n "$foreign" ]; then problems="${problems}links libraries outside /usr/lib and /System: $foreign
"; fi

# Every object of the program (one, or one per architecture) must state the bundle's system.
if ! read_systems=$(OTOOL=$otool bash "$(dirname "$0")/minimum-system.sh" "$executable" 2>&1); then
  echo "$read_systems"
  exit 1
fi
stated=$(printf '%s\n' "$read_systems" | awk '{print $1}' | sort -u | tr '\n' ' ' | sed 's/ $//')
if [ -z "$stated" ] || [ "$stated" = none ]; then
  problems="${problems}states no minimum system (no LC_BUILD_VERSION or LC_VERSION_MIN_MACOSX)
"
elif [ "$stated" != "$minimum" ]; then
  problems="${problems}states macOS $stated as its minimum, the bundle $minimum
"
fi

if [ -n "$problems" ]; then
  printf '%s' "$problems"
  exit 1
fi
echo "$count system libraries, minimum macOS $stated"
