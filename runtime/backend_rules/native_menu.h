// The menu model in the terms of a macOS menu bar: for every item its title, key equivalent,
// modifier mask and action selector, and for every submenu the role AppKit gives it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/backend/menu_model.h"

namespace playnook::backend_rules {

// AppKit's modifier flag bits (NSEventModifierFlags).
inline constexpr std::uint64_t kShiftKeyMask = std::uint64_t{1} << 17;
inline constexpr std::uint64_t kControlKeyMask = std::uint64_t{1} << 18;
inline constexpr std::uint64_t kOptionKeyMask = std::uint64_t{1} << 19;
inline constexpr std::uint64_t kCommandKeyMask = std::uint64_t{1} << 20;

// Who receives an item's action.
enum class ActionTarget {
  FirstResponder,  // the key window's responder chain, ending at the application
  Delegate,        // the application delegate (the About panel filled from the manifest; Reload)
};

// What the About panel shows; empty fields are left out of the panel's options.
struct AboutPanelFields {
  std::string application_name;
  std::string application_version;
  std::string copyright;
  std::string credits;  // the publisher
  bool operator==(const AboutPanelFields&) const = default;
};

struct NativeMenuItem {
  bool separator = false;
  std::string title;           // as shown: mnemonic markers removed
  std::string key_equivalent;  // one lower-case character, or empty
  std::uint64_t modifier_mask = 0;
  std::string selector;  // empty for the Services item, whose submenu AppKit fills
  ActionTarget target = ActionTarget::FirstResponder;
  bool services_submenu = false;
  AboutPanelFields about;  // About item only
};

enum class SubmenuRole {
  Application,  // the first submenu: the application menu
  Window,       // handed to AppKit as the windows menu, which lists the windows there
  Help,         // handed to AppKit as the help menu, which adds its search field
  Plain,
};

struct NativeSubmenu {
  std::string title;
  SubmenuRole role = SubmenuRole::Plain;
  std::vector<NativeMenuItem> items;
};

// The selector a kind's item sends; empty for a separator and the Services item.
std::string menu_selector(backend::MenuItemKind kind);

// The About panel's fields from the manifest's metadata.
AboutPanelFields about_panel_fields(const backend::AboutMetadata& about);

// Every submenu and item of the model, in order. A shortcut whose key is not a single character
// (a function-key name) gets no key equivalent.
std::vector<NativeSubmenu> native_menu(const backend::Menu& menu);

}  // namespace playnook::backend_rules
