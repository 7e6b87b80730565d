#include "src/context/package_info.h"

#include "src/context/manifest.h"

namespace playnook::context {

Expected<PackageInfo> make_package_info() {
  const Identity& id = kManifest.identity;
  auto version = SemVer::parse(id.version);
  if (!version) return Error{"invalid version \"" + std::string(id.version) + "\": " + version.error().message};
  return PackageInfo{
      .name = std::string(id.product_name),
      .version = std::move(version.value()),
      .authors = "Playnook developers",
      .description = "Playnook Arcade desktop client",
      .package_name = "playnook-desktop",
  };
}

}  // namespace playnook::context
