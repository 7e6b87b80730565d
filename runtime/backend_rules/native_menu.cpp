/*
 * Translates the menu model into rows that can be handed to AppKit without further decisions.
 * native_menu walks the submenus in order, gives each its role and passes every item through
 * native_item, which combines the title, selector, key equivalent and action target. The result
 * has the same shape as the model, position for position, and menu_keys_first relies on that when
 * it indexes both together.
 */
#include "runtime/backend_rules/native_menu.h"

namespace playnook::backend_rules {

namespace {
// The bits add up independently: Shift with Command gives bits 17 and 20, 0x20000 | 0x100000 =
// 0x120000.
std::uint64_t modifier_mask(const backend::Modifiers& modifiers) {
  std::uint64_t mask = 0;
  if (modifiers.shift) mask |= kShiftKeyMask;
  if (modifiers.control) mask |= kControlKeyMask;
  if (modifiers.option) mask |= kOptionKeyMask;
  if (modifiers.command) mask |= kCommandKeyMask;
  return mask;
}

// AppKit reads an upper-case key equivalent as Shift plus the key; the Shift bit says that here.
std::string key_equivalent(std::string_view key) {
  // A name such as "F5" has two characters and yields an empty string, which native_item takes as
  // no shortcut at all.
  if (key.size() != 1) return {};
  char c = key[0];
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return std::string(1, c);
}

NativeMenuItem native_item(const backend::MenuItem& item) {
  NativeMenuItem row;
  // A separator leaves here with its other fields at their defaults, so it has no title, selector
  // or key.
  if (item.kind == backend::MenuItemKind::Separator) {
    row.separator = true;
    return row;
  }
  row.title = backend::displayed_text(item.text);
  row.selector = menu_selector(item.kind);
  row.services_submenu = item.kind == backend::MenuItemKind::Services;
  if (item.shortcut) {
    row.key_equivalent = key_equivalent(item.shortcut->key);
    // The mask is set only along with a key; a row without a key equivalent keeps a mask of 0
    // rather than modifiers that belong to nothing.
    if (!row.key_equivalent.empty()) row.modifier_mask = modifier_mask(item.shortcut->modifiers);
  }
  // The delegate finds the key window and asks its page's recovery first: on a notice, reloading
  // means the notice's button, and the notice's own view must not simply reload itself.
  if (item.kind == backend::MenuItemKind::Reload || item.kind == backend::MenuItemKind::Back)
    row.target = ActionTarget::Delegate;
  if (item.kind == backend::MenuItemKind::About) {
    row.target = ActionTarget::Delegate;
    // An About item without metadata still gets its target and selector, with the fields of a
    // default AboutMetadata.
    row.about = about_panel_fields(item.about.value_or(backend::AboutMetadata{}));
  }
  return row;
}
}  // namespace

std::string menu_selector(backend::MenuItemKind kind) {
  switch (kind) {
    case backend::MenuItemKind::About: return "showAboutPanel:";
    case backend::MenuItemKind::Hide: return "hide:";
    case backend::MenuItemKind::HideOthers: return "hideOtherApplications:";
    case backend::MenuItemKind::Quit: return "terminate:";
    case backend::MenuItemKind::CloseWindow: return "performClose:";
    case backend::MenuItemKind::Undo: return "undo:";
    case backend::MenuItemKind::Redo: return "redo:";
    case backend::MenuItemKind::Cut: return "cut:";
    case backend::MenuItemKind::Copy: return "copy:";
    case backend::MenuItemKind::Paste: return "paste:";
    case backend::MenuItemKind::SelectAll: return "selectAll:";
    case backend::MenuItemKind::Reload: return "reloadKeyWindow:";
    case backend::MenuItemKind::Back: return "goBackKeyWindow:";
    case backend::MenuItemKind::ToggleFullScreen: return "toggleFullScreen:";
    case backend::MenuItemKind::Minimize: return "performMiniaturize:";
    case backend::MenuItemKind::Zoom: return "performZoom:";
    case backend::MenuItemKind::Services:
    case backend::MenuItemKind::Separator: return {};
  }
  // Reached only by a value outside the enumerators. With no default case above, compilers can
  // warn when a new kind lacks a selector.
  return {};
}

AboutPanelFields about_panel_fields(const backend::AboutMetadata& about) {
  // Filled by position, and all four fields are strings: reordering them in AboutPanelFields would
  // still compile but show values in the wrong places.
  return AboutPanelFields{about.name, about.version, about.copyright, about.publisher};
}

std::vector<NativeSubmenu> native_menu(const backend::Menu& menu) {
  std::vector<NativeSubmenu> submenus;
  submenus.reserve(menu.submenus.size());
  for (const backend::Submenu& submenu : menu.submenus) {
    NativeSubmenu native{backend::displayed_text(submenu.title), SubmenuRole::Plain, {}};
    // The list is empty only during the first pass, since each submenu is appended at the end of
    // the loop. Position therefore wins over the identifier: a first submenu carrying
    // kWindowMenuId still becomes the application menu.
    if (submenus.empty())
      native.role = SubmenuRole::Application;
    else if (submenu.identifier == backend::kWindowMenuId)
      native.role = SubmenuRole::Window;
    else if (submenu.identifier == backend::kHelpMenuId)
      native.role = SubmenuRole::Help;
    for (const backend::MenuItem& item : submenu.items) native.items.push_back(native_item(item));
    submenus.push_back(std::move(native));
  }
  return submenus;
}

}  // namespace playnook::backend_rules
