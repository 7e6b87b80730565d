#!/usr/bin/env bash
# Installs what is needed, builds the client (and only the client) against the bundled stand-in
# site, starts the site on 127.0.0.1:18765 and then the client. Without a display it runs under
# Xvfb and saves screenshots of the splash and of the revealed main window.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset dev
cmake --build --preset dev --target playnook-desktop -j "$(nproc)"

client="$PWD/build/dev/playnook-desktop"
site_url="http://127.0.0.1:18765"
python3 tests/site/server.py --port 18765 --second-port 18766 >/dev/null &
site=$!
trap 'kill $site 2>/dev/null || true' EXIT
for _ in $(seq 1 50); do
  if python3 -c "import urllib.request; urllib.request.urlopen('$site_url/control')" 2>/dev/null; then break; fi
  sleep 0.1
done

if [[ -n "${DISPLAY:-}" ]]; then
  "$client"
  exit $?
fi

# Sets one of the stand-in site's knobs.
site_knob() {
  python3 -c "import urllib.request; urllib.request.urlopen('$site_url/control?$1')" >/dev/null
}

# Waits up to $2 half-seconds for a visible window titled exactly $1.
wait_visible() {
  for _ in $(seq 1 "$2"); do
    if xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; then return 0; fi
    sleep 0.5
  done
  return 1
}

shots="$PWD/build/dev/screenshots"
mkdir -p "$shots"
echo "no display: running the client under Xvfb; screenshots go to $shots"
Xvfb :71 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $site $xvfb 2>/dev/null || true' EXIT
sleep 1
export DISPLAY=:71
# The stand-in site answers in well under a second, and the splash goes when the site has loaded:
# hold the first answer back a few seconds so the splash can be photographed on screen.
site_knob arcade_delay_ms=4000
"$client" &
client_pid=$!
if wait_visible Playnook 20; then
  sleep 1 # the splash page paints a moment after the window maps
  import -window root "$shots/splash.png"
else
  echo "the splash did not appear" >&2
fi
site_knob arcade_delay_ms=0
wait_visible 'Playnook Arcade' 60 || echo "the main window did not appear" >&2
sleep 1.5
import -window root "$shots/main.png"
echo "saved $shots/splash.png and $shots/main.png; the client keeps running (pid $client_pid, DISPLAY=:71)."
echo "press Control-C to stop it."
wait $client_pid
