#include "app/compiled_assets.h"

#include "app/manifest.h"

namespace playnook::generated {
// Written by tools/embed_assets.cpp from the front-end files.
extern const context::AssetTables frontend_assets;
// Written by tools/png_to_rgba.cpp from icons/32x32.png.
extern const std::uint8_t default_icon_rgba[context::kDefaultIconBytes];
}  // namespace playnook::generated

namespace playnook::embedded {
// icons/128x128.png and icons/128x128@2x.png as they are, the larger sizes the package ships.
extern const std::string_view window_icon_128_png;
extern const std::string_view window_icon_256_png;
}  // namespace playnook::embedded

namespace playnook {

context::AssetStore compiled_asset_store() { return context::AssetStore(generated::frontend_assets); }

context::WindowIcon default_window_icon() {
  return context::WindowIcon{.rgba = std::span(generated::default_icon_rgba)};
}

const access::AccessTable& compiled_access_table() {
  static const access::AccessTable table(access::make_access_table_data(compiled_access_records()));
  return table;
}

context::ApplicationData application_data() {
  return context::ApplicationData{
      .manifest = kManifest,
      .package = kPackageDetails,
      .default_icon = default_window_icon(),
      .larger_icons = {{embedded::window_icon_128_png, 128}, {embedded::window_icon_256_png, 256}},
      .access_table = &compiled_access_table(),
  };
}

}  // namespace playnook
