#include "runtime/backend_rules/native_menu.h"

namespace playnook::host {

namespace {
std::uint64_t modifier_mask(const Modifiers& modifiers) {
  std::uint64_t mask = 0;
  if (modifiers.shift) mask |= kShiftKeyMask;
  if (modifiers.control) mask |= kControlKeyMask;
  if (modifiers.option) mask |= kOptionKeyMask;
  if (modifiers.command) mask |= kCommandKeyMask;
  return mask;
}

// AppKit reads an upper-case key equivalent as Shift plus the key; the Shift bit says that here.
std::string key_equivalent(std::string_view key) {
  if (key.size() != 1) return {};
  char c = key[0];
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return std::string(1, c);
}

NativeMenuItem native_item(const MenuItem& item) {
  NativeMenuItem row;
  if (item.kind == MenuItemKind::Separator) {
    row.separator = true;
    return row;
  }
  row.title = displayed_text(item.text);
  row.selector = menu_selector(item.kind);
  row.services_submenu = item.kind == MenuItemKind::Services;
  if (item.shortcut) {
    row.key_equivalent = key_equivalent(item.shortcut->key);
    if (!row.key_equivalent.empty()) row.modifier_mask = modifier_mask(item.shortcut->modifiers);
  }
  // The delegate finds the key window and asks its page's recovery first: on a notice, reloading
  // means the notice's button, and the notice's own view must not simply reload itself.
  if (item.kind == MenuItemKind::Reload) row.target = ActionTarget::Delegate;
  if (item.kind == MenuItemKind::About) {
    row.target = ActionTarget::Delegate;
    row.about = about_panel_fields(item.about.value_or(AboutMetadata{}));
  }
  return row;
}
}  // namespace

std::string menu_selector(MenuItemKind kind) {
  switch (kind) {
    case MenuItemKind::About: return "showAboutPanel:";
    case MenuItemKind::Hide: return "hide:";
    case MenuItemKind::HideOthers: return "hideOtherApplications:";
    case MenuItemKind::Quit: return "terminate:";
    case MenuItemKind::CloseWindow: return "performClose:";
    case MenuItemKind::Undo: return "undo:";
    case MenuItemKind::Redo: return "redo:";
    case MenuItemKind::Cut: return "cut:";
    case MenuItemKind::Copy: return "copy:";
    case MenuItemKind::Paste: return "paste:";
    case MenuItemKind::SelectAll: return "selectAll:";
    case MenuItemKind::Reload: return "reloadKeyWindow:";
    case MenuItemKind::ToggleFullScreen: return "toggleFullScreen:";
    case MenuItemKind::Minimize: return "performMiniaturize:";
    case MenuItemKind::Zoom: return "performZoom:";
    case MenuItemKind::Services:
    case MenuItemKind::Separator: return {};
  }
  return {};
}

AboutPanelFields about_panel_fields(const AboutMetadata& about) {
  return AboutPanelFields{about.name, about.version, about.copyright, about.publisher};
}

std::vector<NativeSubmenu> native_menu(const Menu& menu) {
  std::vector<NativeSubmenu> submenus;
  submenus.reserve(menu.submenus.size());
  for (const Submenu& submenu : menu.submenus) {
    NativeSubmenu native{displayed_text(submenu.title), SubmenuRole::Plain, {}};
    if (submenus.empty())
      native.role = SubmenuRole::Application;
    else if (submenu.identifier == kWindowMenuId)
      native.role = SubmenuRole::Window;
    else if (submenu.identifier == kHelpMenuId)
      native.role = SubmenuRole::Help;
    for (const MenuItem& item : submenu.items) native.items.push_back(native_item(item));
    submenus.push_back(std::move(native));
  }
  return submenus;
}

}  // namespace playnook::host
