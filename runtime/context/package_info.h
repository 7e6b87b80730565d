// What the host reports as the application's name and version (among others to pages).
#pragma once

#include <string>
#include <string_view>

#include "runtime/base/expected.h"
#include "runtime/context/manifest.h"
#include "runtime/context/semver.h"

namespace playnook::context {

struct PackageInfo {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string package_name;
};

// The package texts the manifest does not carry.
struct PackageDetails {
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
};

// Fills the record from the manifest's identity; the version text is parsed here, so a malformed
// compiled-in version surfaces as an error.
Expected<PackageInfo> make_package_info(const Identity& identity, const PackageDetails& details);

}  // namespace playnook::context
