#!/bin/bash
# First run of the client on a Mac, in a few minutes. Written for the bash 3.2 that macOS ships.
#
#   scripts/macos-smoke.sh [BUILD_DIR]            against a local https site it starts itself
#   scripts/macos-smoke.sh SITE_URL [BUILD_DIR]   against a given site: photographs only
#
# With the local site (scripts/macos-smoke/: site.py serving arcade.html on https://localhost,
# with a throw-away certificate trusted for the run and taken away afterwards), the page and this
# script together check, and report pass or fail for: host calls from an https page on the
# primary path and on the fallback path, the four page dialogs (alert, confirm, prompt, file
# picker), page full screen, the notice page while the site is down and the page coming back,
# a sandboxed page of the site getting no host rights on either path, and Command-Q ending the
# client with status 0. Screenshots of the splash, the main window, full
# screen and the notice go to BUILD_DIR/smoke/.
#
# Needs Xcode's command-line tools (python3, openssl), CMake, Ninja and the Homebrew packages the
# README lists; trusting the certificate asks for an administrator password (sudo). The terminal
# running this must be allowed "Screen Recording" (screencapture) and "Accessibility" (the key
# presses) in System Settings, Privacy & Security. SPLASH_SECONDS and REVEAL_SECONDS change the
# waits of the photograph-only run; SMOKE_PORT the local site's port (default 18443).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
site=""
case ${1:-} in
  http://* | https://*) site=$1; shift ;;
esac
if [ "$#" -gt 1 ]; then
  echo "usage: $0 [SITE_URL] [BUILD_DIR]" >&2
  exit 2
fi
build=${1:-$repo/build/macos-smoke}
shots=$build/smoke
port=${SMOKE_PORT:-18443}
mkdir -p "$shots"

pid=""
site_pid=""
trusted=""
cert=$shots/site-cert.pem
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid" || true; fi
  if [ -n "$site_pid" ] && kill -0 "$site_pid" 2>/dev/null; then kill "$site_pid" || true; fi
  if [ -n "$trusted" ]; then
    sudo security remove-trusted-cert -d "$cert" || true
    sudo security delete-certificate -c "Playnook smoke site" /Library/Keychains/System.keychain || true
  fi
}
trap cleanup EXIT

# --- the local https site -------------------------------------------------------------------
reports=$shots/reports.jsonl
start_site() {
  python3 "$repo/scripts/macos-smoke/site.py" "$port" "$cert" "$shots/site-key.pem" "$reports" \
    2>>"$shots/site.log" &
  site_pid=$!
}
stop_site() {
  kill "$site_pid" 2>/dev/null || true
  wait "$site_pid" 2>/dev/null || true
  site_pid=""
}
if [ -z "$site" ]; then
  site=https://localhost:$port/arcade
  : >"$reports"
  cat >"$shots/site-cert.cnf" <<EOF
[req]
distinguished_name = name
x509_extensions = extensions
prompt = no
[name]
CN = Playnook smoke site
[extensions]
subjectAltName = DNS:localhost, IP:127.0.0.1
basicConstraints = critical, CA:true
keyUsage = critical, digitalSignature, keyCertSign
extendedKeyUsage = serverAuth
EOF
  echo "== a throw-away certificate for localhost, trusted for this run"
  openssl req -x509 -newkey rsa:2048 -nodes -days 1 -keyout "$shots/site-key.pem" -out "$cert" \
    -config "$shots/site-cert.cnf" 2>/dev/null
  # Trust settings ask for a user's consent; a CI machine has no user, so there the rule that
  # asks is relaxed first (a throw-away runner only).
  if [ -n "${CI:-}" ]; then sudo security authorizationdb write com.apple.trust-settings.admin allow; fi
  sudo security add-trusted-cert -d -r trustRoot -k /Library/Keychains/System.keychain "$cert"
  trusted=1
  start_site
fi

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
process=$(basename "$executable")

# --- helpers ------------------------------------------------------------------------------------
results=""
failed=0
record() {  # NAME ok|FAIL [DETAIL]
  results="$results$(printf '%-34s %s %s' "$1" "$2" "${3:-}")
"
  if [ "$2" != ok ]; then failed=1; fi
}
# Waits up to SECONDS for the page's report of STEP; prints the report's line.
wait_for_step() {  # STEP SECONDS
  local tries=$(($2 * 2))
  local line=""
  while [ "$tries" -gt 0 ]; do
    line=$(grep -F "\"step\": \"$1\"" "$reports" 2>/dev/null | tail -n 1 || true)
    if [ -n "$line" ]; then
      printf '%s\n' "$line"
      return 0
    fi
    sleep 0.5
    tries=$((tries - 1))
  done
  return 1
}
# Whether the report of STEP says FIELD.ok is true.
field_ok() {  # STEP FIELD
  grep -F "\"step\": \"$1\"" "$reports" | tail -n 1 |
    python3 -c 'import json,sys; print("ok" if json.loads(sys.stdin.read()).get(sys.argv[1], {}).get("ok") else "FAIL")' "$2"
}
field_text() {  # STEP FIELD
  grep -F "\"step\": \"$1\"" "$reports" | tail -n 1 |
    python3 -c 'import json,sys; print(json.dumps(json.loads(sys.stdin.read()).get(sys.argv[1])))' "$2"
}
front() {
  osascript -e "tell application \"System Events\" to set frontmost of process \"$process\" to true" -e 'delay 0.5'
}
press() {  # a key, "return" or "escape"
  front
  case $1 in
    return) osascript -e 'tell application "System Events" to key code 36' ;;
    escape) osascript -e 'tell application "System Events" to key code 53' ;;
    *) osascript -e "tell application \"System Events\" to keystroke \"$1\"" ;;
  esac
}

echo "== starting $app"
"$executable" >"$shots/stdout.log" 2>"$shots/stderr.log" &
pid=$!

if [ "$site" != "https://localhost:$port/arcade" ]; then
  # The photograph-only run against a given site.
  sleep "${SPLASH_SECONDS:-1}"
  screencapture -x "$shots/1-splash.png"
  sleep "${REVEAL_SECONDS:-15}"
  screencapture -x "$shots/2-main-window.png"
  echo "photographs: $shots/1-splash.png $shots/2-main-window.png"
else
  sleep 1
  screencapture -x "$shots/1-splash.png"
  if wait_for_step loaded 60 >/dev/null; then
    record "https page loaded" "$(field_ok loaded https_page)"
    screencapture -x "$shots/2-main-window.png"
    if wait_for_step host-calls 30 >/dev/null; then
      record "host call, primary path (https)" "$(field_ok host-calls primary)" "$(field_text host-calls primary)"
      record "host call, fallback path" "$(field_ok host-calls fallback)" "$(field_text host-calls fallback)"
    else
      record "host calls" FAIL "no report"
    fi

    # The dialogs: each waits for Return; a dialog that never showed answers at once.
    for step in alert confirm prompt; do
      if wait_for_step "$step-next" 20 >/dev/null; then
        sleep 1.5
        screencapture -x "$shots/3-$step.png"
        press return
      fi
    done
    if wait_for_step prompt-done 20 >/dev/null; then
      record "alert() as a sheet" "$(field_ok confirm-next alert)"
      record "confirm() answered OK" "$(field_ok prompt-next confirm)"
      record "prompt() with its default text" "$(field_ok prompt-done prompt)" "$(field_text prompt-done prompt)"
    else
      record "page dialogs" FAIL "the page did not get past them"
    fi

    # The file picker: O opens it; Command-Shift-G types the file's path.
    upload=$shots/smoke-upload.txt
    echo "a file for the page" >"$upload"
    if wait_for_step file-next 20 >/dev/null; then
      press o
      sleep 2
      screencapture -x "$shots/4-open-panel.png"
      front
      osascript -e 'tell application "System Events" to keystroke "g" using {command down, shift down}' \
        -e 'delay 1' -e "tell application \"System Events\" to keystroke \"$upload\"" \
        -e 'delay 1' -e 'tell application "System Events" to key code 36' \
        -e 'delay 1' -e 'tell application "System Events" to key code 36'
      if wait_for_step file-done 40 >/dev/null; then
        record "file picker as a sheet" "$(field_ok file-done file)" "$(field_text file-done file)"
      else
        press escape
        record "file picker as a sheet" FAIL "no file reached the page"
      fi
    fi

    # Page full screen: F asks for it.
    if wait_for_step fullscreen-next 20 >/dev/null; then
      press f
      if wait_for_step fullscreen-on 20 >/dev/null; then
        sleep 1
        screencapture -x "$shots/5-full-screen.png"
        record "page full screen" "$(field_ok fullscreen-on fullscreen)" "$(field_text fullscreen-on fullscreen)"
      else
        record "page full screen" FAIL "no report"
      fi
      wait_for_step fullscreen-done 20 >/dev/null || true
    fi

    # The notice: the site goes away and the page reloads; the notice covers the window until
    # the site is back and its retry brings the page again.
    if wait_for_step notice-next 20 >/dev/null; then
      stop_site
      press r
      sleep 6
      screencapture -x "$shots/6-notice.png"
      echo "notice (look at it): $shots/6-notice.png"
      start_site
      if wait_for_step reloaded 90 >/dev/null; then
        record "notice, then the page back" ok
        # The page then goes to a sandboxed document of the site: no grant may apply to it.
        if wait_for_step sandboxed 30 >/dev/null; then
          record "sandboxed page refused, primary" "$(field_ok sandboxed primary)" "$(field_text sandboxed primary)"
          record "sandboxed page refused, fallback" "$(field_ok sandboxed fallback)" "$(field_text sandboxed fallback)"
          echo "sandboxed page's origin: $(field_text sandboxed origin)"
        else
          record "sandboxed page refused" FAIL "no report"
        fi
      else
        record "notice, then the page back" FAIL "the page did not come back within 90 s"
      fi
    fi
  else
    record "https page loaded" FAIL "no report from the page in 60 s (see $shots/stderr.log, $shots/site.log)"
  fi
fi

if ! kill -0 "$pid" 2>/dev/null; then
  wait "$pid" && status=0 || status=$?
  record "still running before Command-Q" FAIL "ended on its own with status $status"
else
  echo "== Command-Q"
  front
  osascript -e 'tell application "System Events" to keystroke "q" using command down'
  # Up to 20 seconds for the client to end.
  for _ in $(seq 1 40); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
  done
  if kill -0 "$pid" 2>/dev/null; then
    record "Command-Q ends it, status 0" FAIL "still running 20 seconds later (stopped it)"
  else
    wait "$pid" && status=0 || status=$?
    if [ "$status" -eq 0 ]; then record "Command-Q ends it, status 0" ok; else
      record "Command-Q ends it, status 0" FAIL "status $status"; fi
    pid=""
  fi
fi

echo "== results (screenshots and logs in $shots)"
printf '%s' "$results"
if [ "$failed" -ne 0 ]; then
  echo "FAIL: see above"
  exit 1
fi
echo "ok: every check passed"
