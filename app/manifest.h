// The Playnook client's compiled-in description: identity, build settings and packaging settings.
// Plain constants; packaging tooling reads the same values the running program reports.
#pragma once

#include <array>
#include <string_view>

#include "runtime/context/manifest.h"
#include "runtime/context/package_info.h"

#ifndef PLAYNOOK_DEV_URL
#error "PLAYNOOK_DEV_URL must be defined by the build (the site's /arcade address)"
#endif

namespace playnook {

inline constexpr std::array<std::string_view, 5> kIconFiles = {
    "icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico"};

inline constexpr context::Manifest kManifest = [] {
  context::Manifest manifest{};
  manifest.identity.product_name = "Playnook Arcade";
  manifest.identity.version = "0.5.0";
  manifest.identity.identifier = "com.playnook.desktop";
  manifest.build.frontend_dist = "../dist-frontend";
  manifest.build.dev_url = PLAYNOOK_DEV_URL;
  manifest.packaging.icons = kIconFiles;
  return manifest;
}();

inline constexpr context::PackageDetails kPackageDetails{
    .authors = "Playnook developers",
    .description = "Playnook Arcade desktop client",
    .package_name = "playnook-desktop",
};

}  // namespace playnook
