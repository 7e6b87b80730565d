#!/usr/bin/env bash
# Benchmarks the desktop client against a bare web view window and Chromium's app mode.
#
#   bench/run.sh [--quick] [--json OUT.json] [--pairs N] [--port PORT] [--no-chromium]
#
# Builds the client (Release) for the bench page server's address, the bare window, the
# asset-store micro-benchmark and the compositing shim in BUILD_DIR (default build/bench),
# installs Chromium in a full run when it is missing (Debian's package; skipped if that fails),
# then measures everything in one run on a private Xvfb display. See bench/README.md.
#
#   --pairs N      pairs of start-up runs and transport rounds (full run: 9)
#   --quick        one pair, short transport runs, no compositing variants, Chromium only if
#                  already installed (about a minute once built); CI runs this
#   --transport-only  only the host-call rounds, no start-up pairs (for work on the transports)
#   --no-build     use the programs given with --client, --bare, --assets, --splash-floor (and
#                  --site-url, the address compiled into that client) instead of building
#   --client-before P  an earlier build of the client for the same address, run beside it
#   --only K,K     only these kinds of start-up run (client, bare, chromium, splash-floor,
#                  client-heavy, bare-heavy), e.g. --only client,splash-floor --pairs 30
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
quick=0
build=1
json=""
pairs=""
port=18795
chromium_wanted=1
build_dir=${PLAYNOOK_BENCH_BUILD_DIR:-$repo/build/bench}
client="" bare="" assets="" site_url="" shim="" floor=""
extra=()

while (($#)); do
  case "$1" in
    --quick) quick=1 ;;
    --no-build) build=0 ;;
    --json) json=$2; shift ;;
    --pairs) pairs=$2; shift ;;
    --port) port=$2; shift ;;
    --no-chromium) chromium_wanted=0 ;;
    --transport-only) extra+=(--transport-only) ;;
    --build-dir) build_dir=$2; shift ;;
    --client) client=$2; shift ;;
    --bare) bare=$2; shift ;;
    --assets) assets=$2; shift ;;
    --splash-floor) floor=$2; shift ;;
    --only) extra+=(--only "$2"); shift ;;
    --client-before) extra+=(--client-before "$2"); shift ;;
    --site-url) site_url=$2; shift ;;
    -h|--help) sed -n '2,21p' "$0"; exit 0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done

as_root() { if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi; }

# The test tools the suite needs; the build's own packages come with scripts/install-deps.sh.
if ! command -v Xvfb >/dev/null || ! /usr/bin/python3 -c 'import Xlib.ext.damage' 2>/dev/null \
   || { ((build)) && ! command -v cmake >/dev/null; }; then
  bash "$repo/scripts/install-deps.sh"
fi

if ((build)); then
  site_url="http://127.0.0.1:$port/arcade"
  cmake -S "$repo" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DPLAYNOOK_BENCH=ON -DPLAYNOOK_SITE_URL="$site_url" >/dev/null
  ninja -C "$build_dir" -j2 playnook-desktop playnook-bench-bare playnook-bench-assets \
    playnook-bench-force-compositing playnook-bench-splash-floor
  client=$build_dir/playnook-desktop
  bare=$build_dir/bench/playnook-bench-bare
  assets=$build_dir/bench/playnook-bench-assets
  shim=$build_dir/bench/libplaynook-bench-force-compositing.so
  floor=$build_dir/bench/playnook-bench-splash-floor
fi
for program in "$client" "$bare" "$assets"; do
  [[ -x $program ]] || { echo "not a program: '$program' (build, or give --client/--bare/--assets)" >&2; exit 2; }
done
[[ -n $site_url ]] || { echo "--site-url is needed with --no-build" >&2; exit 2; }

chromium=""
if ((chromium_wanted)); then
  if ! command -v chromium >/dev/null && ((!quick)); then
    echo "installing Debian's chromium for the comparison (skipped if that fails)"
    (as_root apt-get update -q && DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -q chromium) \
      >/dev/null 2>&1 || echo "chromium could not be installed: the comparison with it is skipped"
  fi
  chromium=$(command -v chromium || true)
fi

args=(--client "$client" --bare "$bare" --assets "$assets" --site-url "$site_url" --chromium "$chromium")
[[ -n $floor ]] && args+=(--splash-floor "$floor")
if ((quick)); then
  args+=(--pairs "${pairs:-1}" --transport-rounds 1 --sequential 1000 --total 2000)
else
  # Nine pairs and nine transport rounds: enough for the paired ratios' spread to mean something.
  args+=(--pairs "${pairs:-9}" --transport-rounds "${pairs:-9}" --compositing-variants)
  [[ -n $shim && -f $shim ]] && args+=(--force-compositing "$shim")
fi
[[ -n $json ]] && args+=(--json "$json")
args+=("${extra[@]}")

# The runs inherit the caller's session bus, if there is one (CI has none).
exec /usr/bin/python3 "$here/bench.py" "${args[@]}"
