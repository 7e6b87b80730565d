/*
 * Parses the version first, as the one step that can fail, then copies the text fields into
 * strings for the result.
 */
#include "runtime/context/package_info.h"

namespace playnook::context {

Expected<PackageInfo> make_package_info(const Identity& id, const PackageDetails& details) {
  auto version = SemVer::parse(id.version);
  // Quotes the rejected text ahead of the parser's own message, so the error shows which value was
  // refused.
  if (!version) return Error{"invalid version \"" + std::string(id.version) + "\": " + version.error().message};
  return PackageInfo{
      .name = std::string(id.product_name),
      .version = std::move(version.value()),
      .authors = std::string(details.authors),
      .description = std::string(details.description),
      .package_name = std::string(details.package_name),
  };
}

}  // namespace playnook::context
