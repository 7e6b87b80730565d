// The shape of an application's compiled-in description: identity, build settings and packaging
// settings. The application fills in its own values; the defaults are the tooling's.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace playnook::context {

struct Identity {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;
  std::optional<std::string_view> main_executable_name;  // unset: the package name is used
  std::optional<std::string_view> schema;
};

// How the program is built; the running program does not act on these.
struct BuildSettings {
  std::string_view frontend_dist;  // relative to the manifest's directory
  std::string_view dev_url;
  std::optional<std::string_view> before_dev_command;
  std::optional<std::string_view> before_build_command;
  std::optional<std::string_view> before_bundle_command;
  std::span<const std::string_view> additional_watch_folders;
  std::span<const std::string_view> features;
  std::optional<std::string_view> runner;
};

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

struct Size {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct MacOsPackaging {
  std::string_view minimum_system_version = "10.13";
  bool hardened_runtime = true;
  std::span<const std::string_view> frameworks;
  std::optional<std::string_view> bundle_version;
  std::optional<std::string_view> bundle_name;
  std::optional<std::string_view> exception_domain;
  std::optional<std::string_view> signing_identity;
  std::optional<std::string_view> provider_short_name;
  std::optional<std::string_view> entitlements;
  std::optional<std::string_view> info_plist;
};

struct DiskImagePackaging {
  std::optional<std::string_view> background;
  std::optional<Point> window_position;  // unset: the system's default
  Size window_size{660, 400};
  Point app_position{180, 170};
  Point application_folder_position{480, 170};
};

struct PackagingSettings {
  bool all_targets = true;                  // every format the build platform offers
  std::span<const std::string_view> icons;  // relative to the manifest's directory
  std::optional<std::string_view> publisher;
  std::optional<std::string_view> homepage;
  std::optional<std::string_view> license;
  std::optional<std::string_view> license_file;
  std::optional<std::string_view> category;
  std::optional<std::string_view> short_description;
  std::optional<std::string_view> long_description;
  std::span<const std::string_view> resources;
  std::span<const std::string_view> file_associations;
  std::span<const std::string_view> external_binaries;
  MacOsPackaging macos;
  DiskImagePackaging dmg;
  // Defaults for other systems the tooling knows; this program never uses them.
  std::string_view ios_minimum_system_version = "14.0";
  std::uint32_t android_min_sdk_version = 24;
  std::string_view rpm_release = "1";
};

struct Manifest {
  Identity identity;
  BuildSettings build;
  PackagingSettings packaging;
};

}  // namespace playnook::context
