/*
 * Flattens the menu into a list of key equivalents and tests single key presses against it. The
 * list is read from the rows of native_menu, so it holds the same lower-case characters and
 * modifier bits as the menu bar; the test brings a press into that form before comparing.
 */
#include "runtime/backend_rules/menu_keys_first.h"

#include <algorithm>
#include <cstddef>

#include "runtime/backend_rules/native_menu.h"

namespace playnook::backend_rules {

bool edits_focused_content(backend::MenuItemKind kind) {
  using backend::MenuItemKind;
  return kind == MenuItemKind::Undo || kind == MenuItemKind::Redo || kind == MenuItemKind::Cut ||
         kind == MenuItemKind::Copy || kind == MenuItemKind::Paste || kind == MenuItemKind::SelectAll;
}

std::vector<MenuKey> menu_keys_first(const backend::Menu& menu) {
  // The AppKit rows say each item's key equivalent as the menu bar shows it; one row per item.
  const std::vector<NativeSubmenu> rows = native_menu(menu);
  std::vector<MenuKey> keys;
  for (std::size_t s = 0; s < menu.submenus.size(); ++s) {
    const std::vector<backend::MenuItem>& items = menu.submenus[s].items;
    for (std::size_t i = 0; i < items.size(); ++i) {
      // The model's indices fit the rows because native_menu yields one row per item, separators
      // included. If it skipped any, a key would be paired with another item's kind.
      const NativeMenuItem& row = rows[s].items[i];
      if (edits_focused_content(items[i].kind) || row.key_equivalent.empty()) continue;
      MenuKey key{row.key_equivalent, row.modifier_mask};
      if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(std::move(key));
    }
  }
  return keys;
}

bool goes_to_menu_first(std::span<const MenuKey> keys, std::string_view characters, std::uint64_t modifier_flags) {
  if (characters.size() != 1) return false;
  char c = characters[0];
  // With Shift held the character may arrive as 'Q' while the stored key is 'q'; Shift still
  // counts through its modifier bit.
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  constexpr std::uint64_t kModifiers = kShiftKeyMask | kControlKeyMask | kOptionKeyMask | kCommandKeyMask;
  const std::uint64_t modifiers = modifier_flags & kModifiers;
  return std::any_of(keys.begin(), keys.end(), [&](const MenuKey& key) {
    return key.key.size() == 1 && key.key[0] == c && key.modifier_mask == modifiers;
  });
}

}  // namespace playnook::backend_rules
