/*
 * Checks how a backend menu is turned into the titles, key equivalents, modifier masks and
 * selectors that AppKit takes. The first test runs the default menu through native_menu and walks
 * the result in step with a table of expected rows, then looks at a few fields the table has no
 * column for. The second builds a small menu by hand to reach cases the default one lacks:
 * ampersands in titles, a function key and an upper-case key.
 */
#include "runtime/backend_rules/native_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace playnook::backend_rules {
namespace {

constexpr std::uint64_t kCmd = kCommandKeyMask;

// One expected item. An empty key with mask 0 means no shortcut, as for Zoom, and an empty
// selector means no action is named, as for Services. The views point at string literals, so they
// stay valid for the whole run.
struct Row {
  std::string_view title;  // "-" for a separator
  std::string_view key;
  std::uint64_t mask;
  std::string_view selector;
};

// One expected top-level menu. Its place in the table matters, since the test pairs menus and rows
// by index; an empty row list, as for Help, requires a menu with no items.
struct Expected {
  std::string_view title;
  SubmenuRole role;
  std::vector<Row> rows;
};

const Row kSep{"-", "", 0, ""};

// The whole default menu bar as AppKit gets it.
const std::vector<Expected> kRows = {
    {"Playnook Arcade",
     SubmenuRole::Application,
     {{"About Playnook Arcade", "", 0, "showAboutPanel:"},
      kSep,
      {"Services", "", 0, ""},
      kSep,
      {"Hide Playnook Arcade", "h", kCmd, "hide:"},
      {"Hide Others", "h", kOptionKeyMask | kCmd, "hideOtherApplications:"},
      kSep,
      {"Quit Playnook Arcade", "q", kCmd, "terminate:"}}},
    {"File", SubmenuRole::Plain, {{"Close Window", "w", kCmd, "performClose:"}}},
    {"Edit",
     SubmenuRole::Plain,
     {{"Undo", "z", kCmd, "undo:"},
      {"Redo", "z", kShiftKeyMask | kCmd, "redo:"},
      kSep,
      {"Cut", "x", kCmd, "cut:"},
      {"Copy", "c", kCmd, "copy:"},
      {"Paste", "v", kCmd, "paste:"},
      {"Select All", "a", kCmd, "selectAll:"}}},
    {"View",
     SubmenuRole::Plain,
     {{"Reload", "r", kCmd, "reloadKeyWindow:"},
      {"Back", "[", kCmd, "goBackKeyWindow:"},
      kSep,
      {"Toggle Full Screen", "f", kControlKeyMask | kCmd, "toggleFullScreen:"}}},
    {"Window",
     SubmenuRole::Window,
     {{"Minimize", "m", kCmd, "performMiniaturize:"},
      {"Zoom", "", 0, "performZoom:"},
      kSep,
      {"Close Window", "w", kCmd, "performClose:"}}},
    {"Help", SubmenuRole::Help, {}},
};

TEST(NativeMenu, DefaultMenuRows) {
  const auto menu = backend::default_menu(backend::AboutMetadata{"Playnook Arcade", "0.5.0", "", "Playnook"});
  ASSERT_TRUE(menu);
  const std::vector<NativeSubmenu> native = native_menu(*menu);
  // Both size checks are ASSERTs because the loops index the two sides together: a shorter result
  // must end the test here, not be read past its end.
  ASSERT_EQ(native.size(), kRows.size());
  for (std::size_t s = 0; s < kRows.size(); ++s) {
    EXPECT_EQ(native[s].title, kRows[s].title);
    EXPECT_EQ(native[s].role, kRows[s].role) << kRows[s].title;
    ASSERT_EQ(native[s].items.size(), kRows[s].rows.size()) << kRows[s].title;
    for (std::size_t i = 0; i < kRows[s].rows.size(); ++i) {
      const Row& want = kRows[s].rows[i];
      const NativeMenuItem& got = native[s].items[i];
      // For a separator only the flag is compared, so the other columns of kSep are never checked.
      if (want.title == "-") {
        EXPECT_TRUE(got.separator) << kRows[s].title << " #" << i;
        continue;
      }
      EXPECT_FALSE(got.separator);
      EXPECT_EQ(got.title, want.title);
      EXPECT_EQ(got.key_equivalent, want.key) << want.title;
      EXPECT_EQ(got.modifier_mask, want.mask) << want.title;
      EXPECT_EQ(got.selector, want.selector) << want.title;
    }
  }
  // These indexes count separators too: in the first menu 0 is About, 2 is Services and 4 is Hide.
  // Reordering its rows means changing them here as well.
  const NativeMenuItem& about = native[0].items[0];
  EXPECT_EQ(about.target, ActionTarget::Delegate);
  EXPECT_EQ(about.about, (AboutPanelFields{"Playnook Arcade", "0.5.0", "", "Playnook"}));
  EXPECT_TRUE(native[0].items[2].services_submenu);
  EXPECT_EQ(native[0].items[4].target, ActionTarget::FirstResponder);
}

TEST(NativeMenu, KeysAndTitlesOfEditedItems) {
  backend::Menu menu;
  menu.submenus.push_back({"&App", "", {}});
  menu.submenus.push_back({"Tools && Games", std::string(backend::kHelpMenuId), {}});
  // The single & disappears from the title, while the doubled one in the menu title above leaves
  // one & behind.
  backend::MenuItem function_key{backend::MenuItemKind::ToggleFullScreen, "Full &Screen", backend::Shortcut{{}, "F11"},
                                 std::nullopt};
  backend::MenuItem upper{backend::MenuItemKind::Copy, "Copy", backend::Shortcut{{.command = true}, "C"}, std::nullopt};
  menu.submenus[1].items = {function_key, upper};
  const auto native = native_menu(menu);
  ASSERT_EQ(native.size(), 2u);
  EXPECT_EQ(native[0].title, "App");
  EXPECT_EQ(native[0].role, SubmenuRole::Application);  // the first is the application menu, whatever its id
  EXPECT_EQ(native[1].title, "Tools & Games");
  EXPECT_EQ(native[1].role, SubmenuRole::Help);
  // A function-key name has no single-character equivalent: the item keeps no shortcut at all.
  EXPECT_EQ(native[1].items[0].title, "Full Screen");
  EXPECT_EQ(native[1].items[0].key_equivalent, "");
  EXPECT_EQ(native[1].items[0].modifier_mask, 0u);
  // An upper-case key would mean Shift to AppKit; it is lowered so the mask alone says which modifiers.
  EXPECT_EQ(native[1].items[1].key_equivalent, "c");
  EXPECT_EQ(native[1].items[1].modifier_mask, kCmd);
}

}  // namespace
}  // namespace playnook::backend_rules
