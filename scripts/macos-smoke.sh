#!/bin/bash
# First run of the client on a Mac, in a few minutes: builds the application bundle for a given
# site address, starts it, photographs the splash and then the revealed main window, quits it with
# Command-Q and reports how it ended. Written for the bash 3.2 that macOS ships.
#
#   scripts/macos-smoke.sh SITE_URL [BUILD_DIR]
#
# SITE_URL is the site's /arcade address (https://HOST/arcade, or http://127.0.0.1:PORT/arcade for
# a local server); the program has it compiled in. Needs Xcode's command-line tools, CMake, Ninja
# and the Homebrew packages the README lists. The terminal running this must be allowed "Screen
# Recording" (for screencapture) and "Accessibility" (for the keystroke) in System Settings,
# Privacy & Security. SPLASH_SECONDS and REVEAL_SECONDS change how long it waits before each shot.
set -euo pipefail

if [ "$#" -lt 1 ] || [ "$#" -gt 2 ]; then
  echo "usage: $0 SITE_URL [BUILD_DIR]" >&2
  exit 2
fi
site=$1
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$repo/build/macos-smoke}
shots=$build/smoke
splash_seconds=${SPLASH_SECONDS:-1}
reveal_seconds=${REVEAL_SECONDS:-15}

echo "== building the bundle for $site"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLAYNOOK_SITE_URL="$site" \
  -DBUILD_TESTING=OFF -DPLAYNOOK_WERROR=ON
cmake --build "$build" --target macos_package
app=$(find "$build/package" -maxdepth 1 -name '*.app' | head -n 1)
if [ -z "$app" ]; then
  echo "no application bundle in $build/package" >&2
  exit 1
fi
executable=$(find "$app/Contents/MacOS" -type f -perm -u+x | head -n 1)
mkdir -p "$shots"

echo "== starting $app"
"$executable" >"$shots/stdout.log" 2>"$shots/stderr.log" &
pid=$!
process=$(basename "$executable")

sleep "$splash_seconds"
screencapture -x "$shots/1-splash.png"
echo "splash: $shots/1-splash.png"
sleep "$reveal_seconds"
screencapture -x "$shots/2-main-window.png"
echo "main window: $shots/2-main-window.png"

if ! kill -0 "$pid" 2>/dev/null; then
  wait "$pid" && status=0 || status=$?
  echo "FAIL: the client ended on its own before Command-Q, status $status (see $shots/stderr.log)"
  exit 1
fi

echo "== Command-Q"
osascript -e "tell application \"System Events\" to set frontmost of process \"$process\" to true" \
  -e 'delay 0.5' \
  -e 'tell application "System Events" to keystroke "q" using command down'

# Up to 20 seconds for the client to end.
for _ in $(seq 1 40); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.5
done
if kill -0 "$pid" 2>/dev/null; then
  kill "$pid"
  echo "FAIL: still running 20 seconds after Command-Q (stopped it; see $shots/stderr.log)"
  exit 1
fi
wait "$pid" && status=0 || status=$?
echo "exit status: $status"
if [ "$status" -ne 0 ]; then
  echo "FAIL: Command-Q should end the client with status 0 (see $shots/stderr.log)"
  exit 1
fi
echo "ok: splash and main window photographed, Command-Q ended the client with status 0"
