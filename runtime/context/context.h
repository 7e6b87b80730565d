// The application context: everything the host is built from, made once at start-up and
// then only read.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "runtime/access/access_table.h"
#include "runtime/base/expected.h"
#include "runtime/context/asset_store.h"
#include "runtime/context/default_icon.h"
#include "runtime/context/manifest.h"
#include "runtime/context/package_info.h"
#include "runtime/context/runtime_settings.h"

namespace playnook::context {

// What the application compiles in and hands to the runtime.
struct ApplicationData {
  Manifest manifest;
  PackageDetails package;
  WindowIcon default_icon;
  std::vector<IconImage> larger_icons;                // the default icon's larger sizes
  const access::AccessTable* access_table = nullptr;  // compiled-in; outlives the host
};

struct Context {
  Manifest manifest;
  PackageInfo package_info;
  RuntimeSettings runtime;
  AssetStore assets;
  WindowIcon default_icon;
  std::vector<IconImage> larger_icons;
  const access::AccessTable* access_table = nullptr;
};

// Builds the context from the application's data around a prepared asset store, with the texts
// of the two global API scripts (core, then shell plug-in). Fails if a compiled-in value does not
// parse (the version) or the access table is missing; the caller treats that as fatal.
Expected<Context> build_context(const ApplicationData& app, AssetStore assets,
                                const std::array<std::string_view, 2>& global_api_sources = {});

}  // namespace playnook::context
