#include "app/compiled_assets.h"

#include "app/manifest.h"

namespace playnook::generated {
// Written by tools/embed_assets.cpp from the front-end files.
extern const context::AssetTables frontend_assets;
// Written by tools/png_to_rgba.cpp from icons/32x32.png.
extern const std::uint8_t default_icon_rgba[context::kDefaultIconBytes];
// From icons/128x128.png and icons/128x128@2x.png, the larger sizes the package ships.
extern const std::uint8_t window_icon_128_rgba[std::size_t{128} * 128 * 4];
extern const std::uint8_t window_icon_256_rgba[std::size_t{256} * 256 * 4];
}  // namespace playnook::generated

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
      .larger_icons = {{std::span(generated::window_icon_128_rgba), 128, 128},
                       {std::span(generated::window_icon_256_rgba), 256, 256}},
      .access_table = &compiled_access_table(),
  };
}

}  // namespace playnook
