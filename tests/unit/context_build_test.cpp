/*
 * Builds a Context from the application's real compiled-in data plus two placeholder scripts, then
 * checks what ended up in it. Package details, scripts, security settings, assets and icon are
 * read from the one built object, and a copy is made at the end to show that it can still serve
 * assets.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/compiled_assets.h"
#include "runtime/context/asset_store.h"
#include "runtime/context/context.h"

namespace playnook::context {
namespace {

TEST(ContextBuildTest, CarriesPackageInfoSettingsAssetsAndIcon) {
  auto built = build_context(playnook::application_data(), playnook::compiled_asset_store(), {"core();", "shell();"});
  ASSERT_TRUE(built.ok()) << built.error().message;
  const Context& ctx = *built;

  EXPECT_EQ(ctx.package_info.name, "Playnook Arcade");
  EXPECT_EQ(ctx.package_info.version, *SemVer::parse("0.5.0"));
  // SemVer equality ignores build metadata, so the comparison above would not notice any; these
  // checks and the printed form do.
  EXPECT_TRUE(ctx.package_info.version.pre_release.empty());
  EXPECT_TRUE(ctx.package_info.version.build.empty());
  std::ostringstream printed;
  printed << ctx.package_info.version;
  EXPECT_EQ(printed.str(), "0.5.0");
  EXPECT_EQ(ctx.package_info.package_name, "playnook-desktop");
  EXPECT_EQ(ctx.package_info.description, "Playnook Arcade desktop client");

  // The global API scripts keep their order and the texts they were given.
  ASSERT_EQ(ctx.runtime.global_api_scripts.size(), 2U);
  EXPECT_EQ(ctx.runtime.global_api_scripts[0].name, "core API script");
  EXPECT_EQ(ctx.runtime.global_api_scripts[0].source, "core();");
  EXPECT_EQ(ctx.runtime.global_api_scripts[1].name, "shell plug-in API script");
  EXPECT_EQ(ctx.runtime.global_api_scripts[1].source, "shell();");
  EXPECT_TRUE(ctx.runtime.windows.empty());
  EXPECT_TRUE(ctx.runtime.with_global_api);
  EXPECT_FALSE(ctx.runtime.security.freeze_prototype);
  EXPECT_FALSE(ctx.runtime.security.asset_protocol_enabled);
  EXPECT_TRUE(ctx.runtime.plugins.is_object() && ctx.runtime.plugins.empty());

  EXPECT_EQ(ctx.assets.keys().size(), 4U);
  // Comparing addresses, not pixels, shows that the icon still refers to the compiled-in data.
  EXPECT_EQ(ctx.default_icon.rgba.data(), playnook::default_window_icon().rgba.data());  // not a copy

  // A copy of the context shares the compiled-in data and still serves it.
  const Context copy = ctx;
  EXPECT_TRUE(copy.assets.get("/index.html").has_value());
}

}  // namespace
}  // namespace playnook::context
