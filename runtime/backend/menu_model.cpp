/*
 * Builds the default menu bar as plain data and translates its texts and shortcuts for toolkits.
 * default_menu first checks the application's texts, then fills each submenu through make_item,
 * which takes a kind's text and macOS shortcut from two switch tables. The Linux functions derive
 * their view from the same kinds and leave the model unchanged, so they can be called in any
 * order. No state is shared between calls.
 */
#include "runtime/backend/menu_model.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>

namespace playnook::backend {

namespace {

constexpr Modifiers kCommand{.command = true};

// Strict UTF-8 (no overlong forms, no surrogates), and no C0 control character or DEL: the
// texts end up as C strings in toolkit labels, where a NUL would cut them short.
bool is_displayable(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7f) return false;
    if (byte < 0x80) {
      ++i;
      continue;
    }
    std::size_t extra = 0;
    unsigned code = 0;
    // Lead bytes 0xc0 and 0xc1 could only start overlong two-byte forms, so the range begins at
    // 0xc2 and the later overlong test needs no two-byte case.
    if (byte >= 0xc2 && byte <= 0xdf) {
      extra = 1;
      code = byte & 0x1fu;
    } else if (byte >= 0xe0 && byte <= 0xef) {
      extra = 2;
      code = byte & 0x0fu;
    } else if (byte >= 0xf0 && byte <= 0xf4) {
      extra = 3;
      code = byte & 0x07u;
    } else {
      return false;
    }
    // Checked before the continuation bytes are read, so text[i + k] stays in range. A lone 0xc3
    // at the end leaves 1 byte with extra 1, and 1 <= 1 rejects it.
    if (text.size() - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0u) != 0x80u) return false;
      code = (code << 6) | (next & 0x3fu);
    }
    // The lead byte alone doesn't settle these cases: 0xe0 0x80 0x80 decodes to 0, below 0x800,
    // and 0xf4 0x90 0x80 0x80 decodes to 0x110000, above the Unicode limit.
    const bool overlong = (extra == 2 && code < 0x800) || (extra == 3 && code < 0x10000);
    if (overlong || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
    i += extra + 1;
  }
  return true;
}

Status check_displayable(std::string_view what, std::string_view text) {
  if (is_displayable(text)) return success();
  return Error{"menu " + std::string(what) + " is not displayable text (invalid UTF-8 or a control character)"};
}

Submenu submenu(std::string title, std::string identifier, std::initializer_list<MenuItemKind> kinds,
                std::string_view app_name) {
  Submenu result{std::move(title), std::move(identifier), {}};
  result.items.reserve(kinds.size());
  for (const MenuItemKind kind : kinds) result.items.push_back(make_item(kind, app_name));
  return result;
}

}  // namespace

std::string default_text(MenuItemKind kind, std::string_view app_name) {
  switch (kind) {
    case MenuItemKind::About: return "About " + std::string(app_name);
    case MenuItemKind::Services: return "Services";
    case MenuItemKind::Hide: return "Hide " + std::string(app_name);
    case MenuItemKind::HideOthers: return "Hide Others";
    case MenuItemKind::Quit: return "Quit " + std::string(app_name);
    case MenuItemKind::CloseWindow: return "C&lose Window";
    case MenuItemKind::Undo: return "Undo";
    case MenuItemKind::Redo: return "Redo";
    case MenuItemKind::Cut: return "Cu&t";
    case MenuItemKind::Copy: return "&Copy";
    case MenuItemKind::Paste: return "&Paste";
    case MenuItemKind::SelectAll: return "Select &All";
    case MenuItemKind::Reload: return "&Reload";
    case MenuItemKind::Back: return "&Back";
    case MenuItemKind::ToggleFullScreen: return "Toggle Full Screen";
    case MenuItemKind::Minimize: return "&Minimize";
    case MenuItemKind::Zoom: return "Zoom";
    case MenuItemKind::Separator: return {};
  }
  return {};
}

// Each key views a string literal, so a returned Shortcut can be copied and kept without owning
// its text. A key built at run time would need storage that outlives every copy.
std::optional<Shortcut> default_shortcut(MenuItemKind kind) {
  switch (kind) {
    case MenuItemKind::Hide: return Shortcut{kCommand, "h"};
    case MenuItemKind::HideOthers: return Shortcut{{.option = true, .command = true}, "h"};
    case MenuItemKind::Quit: return Shortcut{kCommand, "q"};
    case MenuItemKind::CloseWindow: return Shortcut{kCommand, "w"};
    case MenuItemKind::Undo: return Shortcut{kCommand, "z"};
    case MenuItemKind::Redo: return Shortcut{{.shift = true, .command = true}, "z"};
    case MenuItemKind::Cut: return Shortcut{kCommand, "x"};
    case MenuItemKind::Copy: return Shortcut{kCommand, "c"};
    case MenuItemKind::Paste: return Shortcut{kCommand, "v"};
    case MenuItemKind::SelectAll: return Shortcut{kCommand, "a"};
    case MenuItemKind::Reload: return Shortcut{kCommand, "r"};
    case MenuItemKind::Back: return Shortcut{kCommand, "["};
    case MenuItemKind::ToggleFullScreen: return Shortcut{{.control = true, .command = true}, "f"};
    case MenuItemKind::Minimize: return Shortcut{kCommand, "m"};
    case MenuItemKind::About:
    case MenuItemKind::Services:
    case MenuItemKind::Zoom:
    case MenuItemKind::Separator: return std::nullopt;
  }
  return std::nullopt;
}

MenuItem make_item(MenuItemKind kind, std::string_view app_name) {
  return MenuItem{kind, default_text(kind, app_name), default_shortcut(kind), std::nullopt};
}

// Scans left to right and consumes "&&" as a pair, so "&&&x" gives "&x". A lone "&" at the end is
// dropped too.
std::string displayed_text(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      shown += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == '&') {
      shown += '&';
      ++i;
    }
  }
  return shown;
}

// Doubling a literal underscore keeps it apart from the marker: "a_&b" becomes "a___b", two for
// the literal and one for the mnemonic. A single "&" at the end has no character to mark and adds
// nothing.
std::string underscore_mnemonics(std::string_view text) {
  std::string converted;
  converted.reserve(text.size() + 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '_') {
      converted += "__";
    } else if (text[i] != '&') {
      converted += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == '&') {
      converted += '&';
      ++i;
    } else if (i + 1 < text.size()) {
      converted += '_';
    }
  }
  return converted;
}

std::string shortcut_text(const Shortcut& shortcut) {
  std::string text;
  if (shortcut.modifiers.control) text += "Control-";
  if (shortcut.modifiers.option) text += "Option-";
  if (shortcut.modifiers.shift) text += "Shift-";
  if (shortcut.modifiers.command) text += "Command-";
  std::string key(shortcut.key);
  // Only a one-letter key is raised to upper case; names such as "F11" or "Left" and punctuation
  // such as "[" pass through as they are.
  if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z') key[0] = static_cast<char>(key[0] - 'a' + 'A');
  return text + key;
}

// Works by exclusion, so a kind added to the enum is shown on Linux unless it is listed here.
bool shown_on_linux(MenuItemKind kind) {
  return kind != MenuItemKind::Services && kind != MenuItemKind::Hide && kind != MenuItemKind::HideOthers;
}

std::optional<Shortcut> linux_shortcut(MenuItemKind kind) {
  if (!shown_on_linux(kind)) return std::nullopt;
  // Full screen and Back must return before the general mapping. Control and Command together
  // would collapse into plain Control, making full screen Control-F, and Back would become
  // Control-[.
  if (kind == MenuItemKind::ToggleFullScreen) return Shortcut{{}, "F11"};
  if (kind == MenuItemKind::Back) return Shortcut{{.option = true}, "Left"};
  std::optional<Shortcut> shortcut = default_shortcut(kind);
  if (shortcut && shortcut->modifiers.command) {
    // Other modifiers are kept, so Redo's Shift-Command-Z becomes Shift-Control-Z.
    shortcut->modifiers.command = false;
    shortcut->modifiers.control = true;
  }
  return shortcut;
}

std::optional<Shortcut> linux_second_shortcut(MenuItemKind kind) {
  if (kind == MenuItemKind::Reload) return Shortcut{{}, "F5"};
  return std::nullopt;
}

std::vector<MenuItem> linux_items(const Submenu& submenu) {
  std::vector<MenuItem> items;
  for (const MenuItem& item : submenu.items) {
    if (!shown_on_linux(item.kind)) continue;
    const bool separator = item.kind == MenuItemKind::Separator;
    // Tests what has been kept so far, not the source list, so separators around hidden items
    // merge. The application submenu comes out as About, Separator, Quit.
    if (separator && (items.empty() || items.back().kind == MenuItemKind::Separator)) continue;
    items.push_back(item);
  }
  // Doubled separators never get in, so at most one can be left at the end and a single pop is
  // enough.
  if (!items.empty() && items.back().kind == MenuItemKind::Separator) items.pop_back();
  return items;
}

bool acts_on_window(MenuItemKind kind, WindowTraits window) {
  switch (kind) {
    case MenuItemKind::ToggleFullScreen:
    case MenuItemKind::Zoom: return window.resizable;
    case MenuItemKind::Minimize: return window.decorated;
    // A new kind lands here and acts on any window until it gets its own case.
    default: return true;
  }
}

const Submenu* find_submenu(const Menu& menu, std::string_view identifier) {
  // Submenus nobody looks up have an empty identifier, so an empty search would otherwise return
  // the first of them.
  if (identifier.empty()) return nullptr;
  const auto found = std::ranges::find(menu.submenus, identifier, &Submenu::identifier);
  // The pointer refers into the menu's own vector: it is valid only while the menu lives and its
  // submenus are not added to, removed or reassigned.
  return found == menu.submenus.end() ? nullptr : &*found;
}

Expected<Menu> default_menu(const AboutMetadata& about) {
  for (const auto& [what, text] : {std::pair<std::string_view, std::string_view>{"application name", about.name},
                                   {"version", about.version},
                                   {"copyright", about.copyright},
                                   {"publisher", about.publisher}}) {
    // Checking comes before any item is built because the name is copied into several texts; the
    // first text that fails ends the call with its own label in the error.
    if (Status checked = check_displayable(what, text); !checked) return checked.error();
  }
  const std::string_view name = about.name;
  using enum MenuItemKind;
  Menu menu;
  menu.submenus = {
      submenu(about.name, {}, {About, Separator, Services, Separator, Hide, HideOthers, Separator, Quit}, name),
      submenu("File", {}, {CloseWindow}, name),
      submenu("Edit", {}, {Undo, Redo, Separator, Cut, Copy, Paste, SelectAll}, name),
      submenu("View", {}, {Reload, Back, Separator, ToggleFullScreen}, name),
      submenu("Window", std::string(kWindowMenuId), {Minimize, Zoom, Separator, CloseWindow}, name),
      submenu("Help", std::string(kHelpMenuId), {}, name),
  };
  // Relies on About being the first item of the first submenu; reordering the list above would
  // attach the metadata to another item.
  menu.submenus.front().items.front().about = about;
  return menu;
}

}  // namespace playnook::backend
