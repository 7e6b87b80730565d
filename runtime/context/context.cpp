/*
 * Assembles the context in one step after the two checks that can fail, so a caller gets either a
 * complete context or an Error.
 */
#include "runtime/context/context.h"

namespace playnook::context {

Expected<Context> build_context(const ApplicationData& app, AssetStore assets,
                                const std::array<std::string_view, 2>& global_api_sources) {
  if (app.access_table == nullptr) return Error{"no access table was compiled in"};
  auto package_info = make_package_info(app.manifest.identity, app.package);
  if (!package_info) return package_info.error();
  // Icon data and the access table are only borrowed here, so they must outlive the context.
  return Context{
      .manifest = app.manifest,
      .package_info = std::move(package_info.value()),
      .runtime = make_runtime_settings(global_api_sources),
      .assets = std::move(assets),
      .default_icon = app.default_icon,
      .larger_icons = app.larger_icons,
      .access_table = app.access_table,
  };
}

}  // namespace playnook::context
