// Prints the program's compiled-in manifest and package information as JSON, so the packaging
// tests can compare the packages' metadata with what the program itself reports.
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/manifest.h"
#include "runtime/context/package_info.h"

namespace {

using nlohmann::json;
using playnook::kManifest;

// Copies the characters into a string the JSON value owns; the view carries its length, so no
// terminating null is needed.
json text(std::string_view value) { return std::string(value); }

// An absent value becomes JSON null, so the key stays in the output and differs from an empty
// string, which prints as "".
json optional_text(const std::optional<std::string_view>& value) { return value ? text(*value) : json(nullptr); }

json point(const playnook::context::Point& p) { return {{"x", p.x}, {"y", p.y}}; }

}  // namespace

int main() {
  // Runs before any output, so a failure leaves standard output empty, puts the reason on standard
  // error and exits with 1.
  auto info = playnook::context::make_package_info(kManifest.identity, playnook::kPackageDetails);
  if (!info) {
    std::cerr << "package information: " << info.error().message << '\n';
    return 1;
  }
  const auto& id = kManifest.identity;
  const auto& packaging = kManifest.packaging;
  // Starts as an explicit array because a default-constructed json is null: with no icons this
  // prints [] instead.
  json icons = json::array();
  for (std::string_view icon : packaging.icons) icons.push_back(text(icon));
  // A braced list whose elements are all pairs starting with a string becomes an object; {{"x",
  // 1}, {"y", 2}} gives {"x": 1, "y": 2}. Keys print in alphabetical order, not in the order
  // written here.
  const json out = {
      {"product_name", text(id.product_name)},
      {"version", text(id.version)},
      {"identifier", text(id.identifier)},
      {"main_executable_name", optional_text(id.main_executable_name)},
      {"package",
       {{"name", info->name},
        {"version", info->version.to_string()},
        {"authors", info->authors},
        {"description", info->description},
        {"package_name", info->package_name}}},
      {"icons", icons},
      {"macos",
       {{"minimum_system_version", text(packaging.macos.minimum_system_version)},
        {"hardened_runtime", packaging.macos.hardened_runtime},
        {"bundle_name", optional_text(packaging.macos.bundle_name)},
        {"bundle_version", optional_text(packaging.macos.bundle_version)},
        {"entitlements", optional_text(packaging.macos.entitlements)},
        {"signing_identity", optional_text(packaging.macos.signing_identity)}}},
      {"dmg",
       {{"window_size", {{"width", packaging.dmg.window_size.width}, {"height", packaging.dmg.window_size.height}}},
        {"window_position", packaging.dmg.window_position ? point(*packaging.dmg.window_position) : json(nullptr)},
        {"app_position", point(packaging.dmg.app_position)},
        {"application_folder_position", point(packaging.dmg.application_folder_position)}}},
  };
  // Indents by two spaces; dump throws if a string is not valid UTF-8.
  std::cout << out.dump(2) << '\n';
  return std::cout.good() ? 0 : 1;
}
