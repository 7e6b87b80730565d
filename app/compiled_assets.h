// The Playnook client's compiled-in data, generated while building: the front-end files, the
// default window icon, and the access table resolved from tools/access/catalog.json.
#pragma once

#include <span>

#include "runtime/access/access_table.h"
#include "runtime/access/permission_catalog.h"
#include "runtime/context/asset_store.h"
#include "runtime/context/context.h"
#include "runtime/context/default_icon.h"

namespace playnook {

// The store of the client's front-end files.
context::AssetStore compiled_asset_store();

// icons/32x32.png, decoded at build time.
context::WindowIcon default_window_icon();

// The access table compiled into the program, built on first use.
const access::AccessTable& compiled_access_table();

// Everything above, with the manifest, as the runtime's context is built from it.
context::ApplicationData application_data();

// Defined in the generated access-table source.
access::AccessRecords compiled_access_records();
std::span<const access::SetManifest> permission_catalog();

}  // namespace playnook
