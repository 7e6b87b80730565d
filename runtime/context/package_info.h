// What the host reports as the application's name and version (among others to pages).
#pragma once

#include <string>

#include "host/expected.h"
#include "src/context/semver.h"

namespace playnook::context {

struct PackageInfo {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string package_name;
};

// Fills the record from the manifest; the version text is parsed here, so a malformed
// compiled-in version surfaces as an error.
Expected<PackageInfo> make_package_info();

}  // namespace playnook::context
