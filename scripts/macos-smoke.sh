#!/bin/bash
# First run of the client on a Mac, in a few minutes. Written for the bash 3.2 that macOS ships.
#
#   scripts/macos-smoke.sh [BUILD_DIR]            against a local https site it starts itself
#   scripts/macos-smoke.sh SITE_URL [BUILD_DIR]   against a given site: photographs only
#
# Builds the application bundle only (no disk image: that step drives Finder), checks what the
# program links and the oldest macOS it states, starts the bundle through LaunchServices (`open`,
# so its Info.plist is what starts it) and, with the local site (scripts/macos-smoke/: site.py
# serving arcade.html on https://localhost, with a throw-away certificate trusted for the run and
# taken away afterwards), checks: a host call from an https page getting its reply (and which path
# carried it: the primary, or the fallback after the engine refused the primary), the fallback
# path, the four page dialogs (alert, confirm, prompt, file picker), page full screen, the way out
# of page and window full screen while the page consumes every key, the notice page while the site
# is down and the page coming back, a sandboxed page of the site getting no host rights on
# either path, and quitting (Command-Q while the page consumes every key; when that key press is refused or does
# nothing, the application is asked to quit by its bundle identifier, which still goes through
# terminate:). Every check records PASS or FAIL and the run carries on; the table is printed at
# the end whatever happened (scripts/macos-smoke/table.sh). Screenshots and logs go to
# BUILD_DIR/smoke/.
#
# Needs Xcode's command-line tools (python3, openssl, otool), CMake and Ninja, and the
# dependencies built for 10.13 (docs/packaging.md, macOS); trusting the certificate asks for an administrator
# password (sudo). The terminal running this must be allowed "Screen Recording" (screencapture)
# and "Accessibility" (key presses) in System Settings, Privacy & Security; without them those
# checks fail and the others still run. SPLASH_SECONDS and REVEAL_SECONDS change the waits of the
# photograph-only run; SMOKE_PORT the local site's port (default 18443); PLAYNOOK_DEPS the prefix
# of the dependencies (passed to CMake as CMAKE_PREFIX_PATH).
set -u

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
# shellcheck source=scripts/macos-smoke/table.sh
. "$repo/scripts/macos-smoke/table.sh"

pid=""
site_pid=""
trusted=""
cert=$shots/site-cert.pem
finish() {
  # A background child killed between its fork and its exec is still this shell and runs this
  # trap too, printing the table as it was at the fork: only the script's own shell reports.
  # (bash 3.2 has no BASHPID; the parent of a command substitution's exec is the shell running it.)
  [ "$(exec sh -c 'echo "$PPID"')" = "$$" ] || exit 0
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null; fi
  if [ -n "$site_pid" ] && kill -0 "$site_pid" 2>/dev/null; then kill "$site_pid" 2>/dev/null; fi
  if [ -n "$trusted" ]; then
    sudo security remove-trusted-cert -d "$cert"
    sudo security delete-certificate -c "Playnook smoke site" /Library/Keychains/System.keychain
  fi
  echo "(screenshots and logs in $shots)"
  print_table || exit 1
}
trap finish EXIT

# --- the local https site -------------------------------------------------------------------
reports=$shots/reports.jsonl
local_site=https://localhost:$port/arcade
start_site() {
  python3 "$repo/scripts/macos-smoke/site.py" "$port" "$cert" "$shots/site-key.pem" "$reports" \
    2>>"$shots/site.log" &
  site_pid=$!
}
stop_site() {
  kill "$site_pid" 2>/dev/null
  wait "$site_pid" 2>/dev/null
  site_pid=""
}
if [ -z "$site" ]; then
  site=$local_site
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
  if openssl req -x509 -newkey rsa:2048 -nodes -days 1 -keyout "$shots/site-key.pem" -out "$cert" \
    -config "$shots/site-cert.cnf" 2>"$shots/openssl.log"; then
    # Trust settings ask for a user's consent; a CI machine has no user, so there the rule that
    # asks is relaxed first (a throw-away runner only).
    if [ -n "${CI:-}" ]; then sudo security authorizationdb write com.apple.trust-settings.admin allow; fi
    if sudo security add-trusted-cert -d -r trustRoot -k /Library/Keychains/System.keychain "$cert"; then
      trusted=1
      record "site certificate trusted" PASS
    else
      record "site certificate trusted" FAIL "security add-trusted-cert refused"
    fi
  else
    record "site certificate trusted" FAIL "openssl: $(tail -n 1 "$shots/openssl.log")"
  fi
  start_site
fi

# --- the bundle -------------------------------------------------------------------------------------
echo "== building the bundle for $site"
app=""
if cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLAYNOOK_SITE_URL="$site" \
  -DBUILD_TESTING=OFF -DPLAYNOOK_WERROR=ON ${PLAYNOOK_DEPS:+-DCMAKE_PREFIX_PATH="$PLAYNOOK_DEPS"} &&
  cmake --build "$build" --target macos_bundle; then
  app=$(find "$build/package" -maxdepth 1 -name '*.app' | head -n 1)
fi
if [ -z "$app" ]; then
  record "bundle built" FAIL "no application bundle in $build/package (see the build output above)"
  exit 1
fi
record "bundle built" PASS "$(basename "$app")"
info() {  # KEY of the bundle's Info.plist
  python3 -c 'import plistlib,sys; print(plistlib.load(open(sys.argv[1], "rb"))[sys.argv[2]])' \
    "$app/Contents/Info.plist" "$1"
}
bundle_id=$(info CFBundleIdentifier)
process=$(info CFBundleExecutable)
executable=$app/Contents/MacOS/$process
if linkage=$(bash "$repo/packaging/macos/check-linkage.sh" "$executable" "$(info LSMinimumSystemVersion)" 2>&1); then
  record "links only the system's libraries" PASS "$linkage"
else
  record "links only the system's libraries" FAIL "$(printf '%s' "$linkage" | tr '\n' ' ')"
fi

# --- helpers ------------------------------------------------------------------------------------
# Waits up to SECONDS for the page's report of STEP; prints the report's line.
wait_for_step() {  # STEP SECONDS
  local tries=$(($2 * 2))
  while [ "$tries" -gt 0 ]; do
    if grep -qF "\"step\": \"$1\"" "$reports" 2>/dev/null; then
      grep -F "\"step\": \"$1\"" "$reports" | tail -n 1
      return 0
    fi
    sleep 0.5
    tries=$((tries - 1))
  done
  return 1
}
# PASS when the report of STEP says FIELD.ok is true, else FAIL.
field_ok() {  # STEP FIELD
  grep -F "\"step\": \"$1\"" "$reports" | tail -n 1 |
    python3 -c 'import json,sys; print("PASS" if json.loads(sys.stdin.read()).get(sys.argv[1], {}).get("ok") else "FAIL")' "$2" ||
    echo FAIL
}
field_entry() {  # STEP FIELD KEY: the text of FIELD.KEY
  grep -F "\"step\": \"$1\"" "$reports" | tail -n 1 |
    python3 -c 'import json,sys; print(json.loads(sys.stdin.read()).get(sys.argv[1], {}).get(sys.argv[2], "?"))' "$2" "$3" ||
    echo "?"
}
field_text() {  # STEP FIELD
  grep -F "\"step\": \"$1\"" "$reports" | tail -n 1 |
    python3 -c 'import json,sys; print(json.dumps(json.loads(sys.stdin.read()).get(sys.argv[1])))' "$2"
}
# Key presses go through System Events, which needs the Accessibility permission. Returns
# osascript's status; a refusal is kept in $key_refused for the row that needed the key.
key_refused=""
press() {  # return | escape | command-q | control-command-f | a letter
  local action
  case $1 in
    return) action='key code 36' ;;
    escape) action='key code 53' ;;
    command-q) action='keystroke "q" using command down' ;;
    control-command-f) action='keystroke "f" using {control down, command down}' ;;
    *) action="keystroke \"$1\"" ;;
  esac
  if osascript -e "tell application id \"$bundle_id\" to activate" -e 'delay 0.5' \
    -e "tell application \"System Events\" to $action" >/dev/null 2>"$shots/osascript.log"; then
    return 0
  fi
  key_refused="key press refused: $(tail -n 1 "$shots/osascript.log")"
  return 1
}
photo() {  # NAME
  screencapture -x "$shots/$1.png" 2>>"$shots/screencapture.log" || echo "no screenshot $1 (Screen Recording)"
}
running() { [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; }
# Up to SECONDS for the client to end.
ended_within() {  # SECONDS
  local tries=$(($1 * 2))
  while [ "$tries" -gt 0 ] && running; do
    sleep 0.5
    tries=$((tries - 1))
  done
  ! running
}

# --- start through LaunchServices ---------------------------------------------------------------
echo "== opening $app"
started_at=$shots/started-at
: >"$started_at"
if open -n "$app" --stdout "$shots/stdout.log" --stderr "$shots/stderr.log"; then
  for _ in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; do
    pid=$(pgrep -n -f "$executable")
    [ -n "$pid" ] && break
    sleep 0.5
  done
fi
if [ -z "$pid" ]; then
  record "started through LaunchServices" FAIL "no $process process 10 s after open"
  exit 1
fi
record "started through LaunchServices" PASS "pid $pid"

if [ "$site" != "$local_site" ]; then
  # The photograph-only run against a given site.
  sleep "${SPLASH_SECONDS:-1}"
  photo 1-splash
  sleep "${REVEAL_SECONDS:-15}"
  photo 2-main-window
else
  sleep 1
  photo 1-splash
  if wait_for_step loaded 60 >/dev/null; then
    record "https page loaded" "$(field_ok loaded https_page)"
    photo 2-main-window
  else
    record "https page loaded" FAIL "no report from the page in 60 s (see $shots/stderr.log, $shots/site.log)"
  fi

  if wait_for_step host-calls 30 >/dev/null; then
    # Judged by the reply; which path carried it is what the first Mac run is to tell.
    record "host call from the https site" "$(field_ok host-calls site_call)" \
      "path: $(field_entry host-calls site_call path); the engine $(field_entry host-calls site_call engine)"
    record "host call, fallback path" "$(field_ok host-calls fallback)" "$(field_text host-calls fallback)"
  else
    record "host calls" FAIL "no report"
  fi

  # The dialogs: each waits for Return.
  dialogs_refused=""
  for step in alert confirm prompt; do
    if wait_for_step "$step-next" 20 >/dev/null; then
      sleep 1.5
      photo "3-$step"
      press return || dialogs_refused=$key_refused
    fi
  done
  if wait_for_step prompt-done 20 >/dev/null; then
    record "alert() as a sheet" "$(field_ok confirm-next alert)"
    record "confirm() answered OK" "$(field_ok prompt-next confirm)"
    record "prompt() with its default text" "$(field_ok prompt-done prompt)" "$(field_text prompt-done prompt)"
  else
    record "page dialogs" FAIL "${dialogs_refused:-the page did not get past them}"
  fi

  # The file picker: O opens it; Command-Shift-G types the file's path.
  upload=$shots/smoke-upload.txt
  echo "a file for the page" >"$upload"
  if ! wait_for_step file-next 20 >/dev/null; then
    record "file picker as a sheet" FAIL "the page did not get there"
  elif ! press o; then
    record "file picker as a sheet" FAIL "$key_refused"
  else
    sleep 2
    photo 4-open-panel
    osascript -e "tell application id \"$bundle_id\" to activate" -e 'delay 0.5' \
      -e 'tell application "System Events" to keystroke "g" using {command down, shift down}' \
      -e 'delay 1' -e "tell application \"System Events\" to keystroke \"$upload\"" \
      -e 'delay 1' -e 'tell application "System Events" to key code 36' \
      -e 'delay 1' -e 'tell application "System Events" to key code 36' >/dev/null 2>&1
    if wait_for_step file-done 40 >/dev/null; then
      record "file picker as a sheet" "$(field_ok file-done file)" "$(field_text file-done file)"
    else
      press escape
      record "file picker as a sheet" FAIL "no file reached the page"
    fi
  fi

  # Page full screen: F asks for it.
  if ! wait_for_step fullscreen-next 20 >/dev/null; then
    record "page full screen" FAIL "the page did not get there"
  elif ! press f; then
    record "page full screen" FAIL "$key_refused"
  elif wait_for_step fullscreen-on 20 >/dev/null; then
    sleep 1
    photo 5-full-screen
    record "page full screen" "$(field_ok fullscreen-on fullscreen)" "$(field_text fullscreen-on fullscreen)"
  else
    record "page full screen" FAIL "no report"
  fi
  wait_for_step fullscreen-done 20 >/dev/null

  # Full screen with a page that consumes every key: Escape leaves page full screen, and
  # Control-Command-F enters and leaves the window's full screen, whatever the page does.
  if ! wait_for_step trap-next 20 >/dev/null; then
    record "page full screen left, keys consumed" FAIL "the page did not get there"
    record "window full screen left, keys consumed" FAIL "the page did not get there"
  else
    if ! press f; then
      record "page full screen left, keys consumed" FAIL "$key_refused"
    elif ! wait_for_step trap-element-on 20 >/dev/null; then
      record "page full screen left, keys consumed" FAIL "no report"
    elif [ "$(field_ok trap-element-on trap_element_on)" != PASS ]; then
      record "page full screen left, keys consumed" FAIL "the page could not enter full screen"
    else
      photo 7-full-screen-keys-consumed
      press escape
      wait_for_step trap-element-left 20 >/dev/null
      record "page full screen left, keys consumed" "$(field_ok trap-element-left trap_element)" \
        "${key_refused:+$key_refused; }Escape"
    fi
    wait_for_step trap-element-left 20 >/dev/null
    key_refused=""
    if ! press control-command-f; then
      record "window full screen left, keys consumed" FAIL "$key_refused"
    elif ! wait_for_step trap-window-on 20 >/dev/null ||
      [ "$(field_ok trap-window-on trap_window_on)" != PASS ]; then
      record "window full screen left, keys consumed" FAIL "Control-Command-F did not enter it"
    else
      photo 8-window-full-screen-keys-consumed
      press control-command-f
      wait_for_step trap-window-left 20 >/dev/null
      record "window full screen left, keys consumed" "$(field_ok trap-window-left trap_window)" \
        "Control-Command-F twice"
    fi
  fi

  # The notice: the site goes away and the page reloads; the notice covers the window until
  # the site is back and its retry brings the page again.
  if ! wait_for_step notice-next 30 >/dev/null; then
    record "notice, then the page back" FAIL "the page did not get there"
  else
    stop_site
    if ! press r; then
      record "notice, then the page back" FAIL "$key_refused"
      start_site
    else
      sleep 6
      photo 6-notice
      echo "notice (look at it): $shots/6-notice.png"
      start_site
      if wait_for_step reloaded 90 >/dev/null; then
        record "notice, then the page back" PASS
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
  fi
fi

# --- quitting -------------------------------------------------------------------------------------
# Command-Q first; when the key press is refused or the client is still there 20 s later, it is
# asked to quit by its bundle identifier (an Apple event: no key press, still terminate:).
if ! running; then
  record "still running before quitting" FAIL "it ended on its own (see $shots/stderr.log)"
else
  # The page's last report says whether it was taking every key (the sandboxed page does).
  taken=$(tail -n 1 "$reports" 2>/dev/null |
    python3 -c 'import json,sys; print("the page consuming every key" if json.loads(sys.stdin.read()).get("consuming") else "the page NOT consuming keys (the run did not get there)")' 2>/dev/null ||
    echo "no report from the page")
  if ! press command-q; then
    record "Command-Q ends it, keys consumed" FAIL "$key_refused"
  elif ended_within 20; then
    record "Command-Q ends it, keys consumed" PASS "$taken"
  else
    record "Command-Q ends it, keys consumed" FAIL "still running 20 s later; $taken"
  fi
  if running; then
    if osascript -e "tell application id \"$bundle_id\" to quit" >/dev/null 2>"$shots/osascript.log" &&
      ended_within 20; then
      record "quit by bundle id ends it" PASS
    else
      record "quit by bundle id ends it" FAIL "$(tail -n 1 "$shots/osascript.log") (stopped it)"
      kill "$pid" 2>/dev/null
    fi
  fi
  # Started by LaunchServices, the client is not this script's child: its exit status is not
  # visible here, a crash report is.
  crashes=$(find "$HOME/Library/Logs/DiagnosticReports" -name "$process*" -newer "$started_at" 2>/dev/null)
  if [ -n "$crashes" ]; then record "no crash report" FAIL "$crashes"; else record "no crash report" PASS; fi
fi
pid=""
exit 0
