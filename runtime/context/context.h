// The application context: everything the host is built from, made once at start-up and
// then only read.
#pragma once

#include "host/expected.h"
#include "src/context/asset_store.h"
#include "src/context/default_icon.h"
#include "src/context/manifest.h"
#include "src/context/package_info.h"
#include "src/context/runtime_settings.h"

namespace playnook::context {

struct Context {
  Manifest manifest = kManifest;
  PackageInfo package_info;
  RuntimeSettings runtime;
  AssetStore assets;
  WindowIcon default_icon;
  // access table: added by the access layer
};

// Builds the context around a prepared asset store, with the texts of the two global API
// scripts (core, then shell plug-in). Fails only if a compiled-in value does not parse (the
// version); the caller treats that as fatal.
Expected<Context> build_context(AssetStore assets, const std::array<std::string_view, 2>& global_api_sources = {});

}  // namespace playnook::context
