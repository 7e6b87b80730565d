// Which key presses the menu gets before the page (macOS).
//
// A macOS web view offers Command and Control-Command keys to its page first and passes them to
// the menu only when the page did not handle them: a game that calls preventDefault on every
// keydown would take Command-Q, Command-W and Control-Command-F with it and leave the player no
// way out. So the application's own key equivalents, every item of the menu that has one, reach
// the menu first whatever the page does. The editing commands stay page-first: they act on what
// the page has focused, and a page's own editor keeps its own undo and clipboard.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/backend/menu_model.h"

namespace playnook::backend_rules {

// A key equivalent in AppKit's terms: one lower-case character and the modifier bits of
// native_menu.h (Shift, Control, Option, Command).
struct MenuKey {
  std::string key;
  std::uint64_t modifier_mask = 0;
  friend bool operator==(const MenuKey&, const MenuKey&) = default;
};

// Whether an item of this kind acts on what the page has focused (undo, cut, copy, ...).
bool edits_focused_content(backend::MenuItemKind kind);

// The key equivalents of the menu's items that go to the menu before the page, in menu order.
std::vector<MenuKey> menu_keys_first(const backend::Menu& menu);

// Whether a key press is one of `keys`: `characters` as the system gives them with no modifier
// but Shift applied, `modifier_flags` its modifier bits (others, such as Caps Lock or the
// function-key bit, are ignored).
bool goes_to_menu_first(std::span<const MenuKey> keys, std::string_view characters, std::uint64_t modifier_flags);

}  // namespace playnook::backend_rules
