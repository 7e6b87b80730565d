#!/usr/bin/env bash
# Installs what is needed, builds the client against the bundled stand-in site, starts the site
# on 127.0.0.1:18765 and then the client. Without a display it runs under Xvfb and saves
# screenshots of the splash and of the revealed main window.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset dev
cmake --build --preset dev -j "$(nproc)"

client="$PWD/build/dev/playnook-desktop"
python3 tests/site/server.py --port 18765 --second-port 18766 >/dev/null &
site=$!
trap 'kill $site 2>/dev/null || true' EXIT
sleep 1

if [[ -n "${DISPLAY:-}" ]]; then
  "$client"
  exit $?
fi

shots="$PWD/build/dev/screenshots"
mkdir -p "$shots"
echo "no display: running the client under Xvfb; screenshots go to $shots"
Xvfb :71 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $site $xvfb 2>/dev/null || true' EXIT
sleep 1
export DISPLAY=:71
"$client" &
client_pid=$!
sleep 1.5
import -window root "$shots/splash.png"
for _ in $(seq 1 60); do
  if xdotool search --onlyvisible --name '^Playnook Arcade$' >/dev/null 2>&1; then break; fi
  sleep 0.5
done
sleep 1.5
import -window root "$shots/main.png"
echo "saved $shots/splash.png and $shots/main.png; the client keeps running (pid $client_pid, DISPLAY=:71)."
echo "press Control-C to stop it."
wait $client_pid
