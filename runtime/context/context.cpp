#include "src/context/context.h"

namespace playnook::context {

Expected<Context> build_context(AssetStore assets, const std::array<std::string_view, 2>& global_api_sources) {
  auto package_info = make_package_info();
  if (!package_info) return package_info.error();
  return Context{
      .manifest = kManifest,
      .package_info = std::move(package_info.value()),
      .runtime = make_runtime_settings(global_api_sources),
      .assets = std::move(assets),
      .default_icon = default_window_icon(),
  };
}

}  // namespace playnook::context
