#include "runtime/backend_rules/menu_keys_first.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "runtime/backend_rules/native_menu.h"

namespace playnook::backend_rules {
namespace {

constexpr std::uint64_t kCmd = kCommandKeyMask;
// What AppKit adds to a press's modifier flags besides the four: Caps Lock, the function-key bit.
constexpr std::uint64_t kCapsLock = std::uint64_t{1} << 16;
constexpr std::uint64_t kFunctionKey = std::uint64_t{1} << 23;

backend::Menu default_menu() { return backend::default_menu({"Playnook Arcade", "0.5.0", "", ""}).value(); }

TEST(MenuKeysFirst, EveryKeyOfTheApplicationsOwnCommandsAndNoEditingKey) {
  const std::vector<MenuKey> expected = {
      {"h", kCmd},                    // Hide
      {"h", kOptionKeyMask | kCmd},   // Hide Others
      {"q", kCmd},                    // Quit
      {"w", kCmd},                    // Close Window (File and Window menus: once)
      {"r", kCmd},                    // Reload
      {"[", kCmd},                    // Back
      {"f", kControlKeyMask | kCmd},  // Toggle Full Screen
      {"m", kCmd},                    // Minimize
  };
  std::vector<MenuKey> keys = menu_keys_first(default_menu());
  // Whatever else the menu gains (an item with a key of its own) may come first too; these must.
  for (const MenuKey& key : expected) EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key.key;
  for (const MenuKey& key : keys) {
    for (std::string_view editing : {"z", "x", "c", "v", "a"})
      EXPECT_NE(key.key, editing) << "an editing key stays page-first";
  }
}

TEST(MenuKeysFirst, FollowsTheMenusItemsNotAFixedList) {
  backend::Menu menu = default_menu();
  menu.submenus[1].items.push_back(backend::MenuItem{
      backend::MenuItemKind::Zoom, "Zoom", backend::Shortcut{{.option = true, .command = true}, "z"}, {}});
  menu.submenus[1].items.push_back(
      backend::MenuItem{backend::MenuItemKind::Copy, "Copy", backend::Shortcut{{.command = true}, "k"}, {}});
  const std::vector<MenuKey> keys = menu_keys_first(menu);
  EXPECT_NE(std::find(keys.begin(), keys.end(), MenuKey{"z", kOptionKeyMask | kCmd}), keys.end());
  EXPECT_EQ(std::find(keys.begin(), keys.end(), MenuKey{"k", kCmd}), keys.end()) << "an editing kind, any key";
  EXPECT_TRUE(menu_keys_first(backend::Menu{}).empty());
}

TEST(MenuKeysFirst, APressMatchesByItsCharacterAndExactlyItsFourModifiers) {
  const std::vector<MenuKey> keys = menu_keys_first(default_menu());
  struct Case {
    std::string_view characters;
    std::uint64_t flags;
    bool menu_first;
  };
  const Case cases[] = {
      {"q", kCmd, true},
      {"Q", kCmd, true},  // Caps Lock's letter
      {"q", kCmd | kCapsLock, true},
      {"f", kControlKeyMask | kCmd | kFunctionKey, true},
      {"h", kOptionKeyMask | kCmd, true},
      {"w", kCmd, true},
      {"m", kCmd, true},
      {"r", kCmd, true},
      {"[", kCmd, true},
      {"q", 0, false},                      // a plain key is the page's
      {"f", kCmd, false},                   // Command-F without Control: the page's find, its own
      {"f", kControlKeyMask, false},        // Control-F alone
      {"Q", kShiftKeyMask | kCmd, false},   // Shift-Command-Q: no item has it
      {"w", kOptionKeyMask | kCmd, false},  // Option-Command-W
      {"c", kCmd, false},                   // Copy: page-first
      {"Z", kShiftKeyMask | kCmd, false},   // Redo: page-first
      {"", kCmd, false},                    // a dead key gives no characters
      {"qq", kCmd, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(goes_to_menu_first(keys, c.characters, c.flags), c.menu_first) << c.characters << " " << c.flags;
}

}  // namespace
}  // namespace playnook::backend_rules
