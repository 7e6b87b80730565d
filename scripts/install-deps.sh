#!/usr/bin/env bash
# Installs the Debian packages the client, its build and its tests need (as root, or with sudo).
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libbrotli-dev libpcre2-dev liburiparser-dev libpng-dev
  nlohmann-json3-dev libgtest-dev
  # fuzzing: clang with its libFuzzer and sanitizer runtimes
  clang libclang-rt-14-dev
  # style: formatter and linter (scripts/check-style.sh)
  clang-format clang-tidy
  # type check of the macOS backend on Linux: GNUstep's AppKit and Foundation headers, blocks runtime
  libgnustep-gui-dev libblocksruntime-dev
  # the portable core compiled as a macOS 10.13 build sees it: clang 16 with LLVM's C++ library
  clang-16 libc++-16-dev libc++abi-16-dev
  # macOS objects made by clang 16 and read as otool reads them (llvm-otool-14, llvm-ar-14)
  llvm-14
  # tests: display server, window tools, the stand-in site, page-script tests
  xvfb xauth xdotool x11-utils openbox imagemagick python3 python3-xlib
  # tests: a network namespace of its own for each suite that starts the client (unshare, ip)
  util-linux iproute2
  # tests: a private session bus (single instance) and a headless Wayland compositor
  dbus libglib2.0-bin weston
  # packaging: Debian package dependencies, desktop entry and AppStream checks, Debian's package linter
  dpkg-dev file desktop-file-utils appstream lintian
  # fonts, so pages render text
  fonts-dejavu-core
  # sound and video: the engine's GStreamer plug-ins (the package depends on or recommends them all)
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav gstreamer1.0-plugins-bad gstreamer1.0-gl
  # tests: a private sound server with a null sink, and its tools to record and list what plays
  pulseaudio pulseaudio-utils
  # running: the default opener (/usr/bin/xdg-open) that hands external links to the desktop
  xdg-utils
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
# Node.js for the page-script tests: some machines carry a Node.js package that bundles npm and
# conflicts with Debian's npm, so npm is asked for only where no npm command exists.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)
if ((${#missing[@]} == 0)); then
  exit 0
fi
echo "installing: ${missing[*]}"
sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
