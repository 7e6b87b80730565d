/*
 * Checks the menu model as plain data, without opening a window or a real menu. One table
 * describes the whole default menu bar, and the first test walks it beside the built menu,
 * comparing texts, shortcuts and Linux visibility by position. The other tests cover application
 * names and metadata that are empty or malformed, mnemonic markers, the filtered Linux item list,
 * and which commands act on which kind of window. A change to the default menu therefore has to be
 * made in the table too, and sometimes in the tests that pick submenus by index.
 */
#include "runtime/backend/menu_model.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace playnook::backend {
namespace {

// Used both to build the menu and to check it: its name appears in the About, Hide and Quit texts,
// and the About item must carry the whole value.
const AboutMetadata kAbout{"Playnook Arcade", "0.5.0", "", ""};

// One expected item. In the last column "" and "-" differ: "" is an item shown on Linux without a
// shortcut, "-" one that is left out there.
struct Expect {
  MenuItemKind kind;
  std::string_view text;       // the default text, markers included
  std::string_view displayed;  // as the user sees it
  std::string_view mac;        // macOS shortcut, "" for none
  std::string_view on_linux;   // Linux shortcut, "" for none; "-" for not shown on Linux
};

// One expected submenu. Items are compared by index, so their order matters, and separators count
// as items.
struct ExpectSubmenu {
  std::string_view title;
  std::string_view identifier;
  std::vector<Expect> items;
};

using enum MenuItemKind;
// Its Linux column is "", not "-": a separator as a kind is shown on Linux, even though
// linux_items() may drop a particular one.
const Expect kSep{Separator, "", "", "", ""};

// The whole default menu bar, left to right, top to bottom.
const std::vector<ExpectSubmenu> kDefaultMenu = {
    {"Playnook Arcade",
     "",
     {{About, "About Playnook Arcade", "About Playnook Arcade", "", ""},
      kSep,
      {Services, "Services", "Services", "", "-"},
      kSep,
      {Hide, "Hide Playnook Arcade", "Hide Playnook Arcade", "Command-H", "-"},
      {HideOthers, "Hide Others", "Hide Others", "Option-Command-H", "-"},
      kSep,
      {Quit, "Quit Playnook Arcade", "Quit Playnook Arcade", "Command-Q", "Control-Q"}}},
    {"File", "", {{CloseWindow, "C&lose Window", "Close Window", "Command-W", "Control-W"}}},
    {"Edit",
     "",
     {{Undo, "Undo", "Undo", "Command-Z", "Control-Z"},
      {Redo, "Redo", "Redo", "Shift-Command-Z", "Control-Shift-Z"},
      kSep,
      {Cut, "Cu&t", "Cut", "Command-X", "Control-X"},
      {Copy, "&Copy", "Copy", "Command-C", "Control-C"},
      {Paste, "&Paste", "Paste", "Command-V", "Control-V"},
      {SelectAll, "Select &All", "Select All", "Command-A", "Control-A"}}},
    {"View",
     "",
     {{Reload, "&Reload", "Reload", "Command-R", "Control-R"},
      {Back, "&Back", "Back", "Command-[", "Option-Left"},
      kSep,
      {ToggleFullScreen, "Toggle Full Screen", "Toggle Full Screen", "Control-Command-F", "F11"}}},
    {"Window",
     "__kestrel_window_menu__",
     {{Minimize, "&Minimize", "Minimize", "Command-M", "Control-M"},
      {Zoom, "Zoom", "Zoom", "", ""},
      kSep,
      {CloseWindow, "C&lose Window", "Close Window", "Command-W", "Control-W"}}},
    {"Help", "__kestrel_help_menu__", {}},
};

// Turns a missing shortcut into "", the same mark the table uses for none, so both cases go
// through one string comparison.
std::string text_of(const std::optional<Shortcut>& shortcut) {
  return shortcut ? shortcut_text(*shortcut) : std::string();
}

TEST(MenuModel, DefaultMenuMatchesTheTable) {
  Expected<Menu> built = default_menu(kAbout);
  ASSERT_TRUE(built.ok()) << built.error().message;
  const Menu& menu = *built;
  // The sizes are asserted, not merely expected, because the loops index both sides together and
  // would read past the end of a shorter menu.
  ASSERT_EQ(menu.submenus.size(), kDefaultMenu.size());
  for (std::size_t s = 0; s < kDefaultMenu.size(); ++s) {
    const ExpectSubmenu& want = kDefaultMenu[s];
    const Submenu& got = menu.submenus[s];
    SCOPED_TRACE(std::string(want.title));
    EXPECT_EQ(got.title, want.title);
    EXPECT_EQ(got.identifier, want.identifier);
    ASSERT_EQ(got.items.size(), want.items.size());
    for (std::size_t i = 0; i < want.items.size(); ++i) {
      const Expect& w = want.items[i];
      const MenuItem& item = got.items[i];
      SCOPED_TRACE("item " + std::to_string(i) + " " + std::string(w.text));
      EXPECT_EQ(item.kind, w.kind);
      EXPECT_EQ(item.text, w.text);
      // The marker is stripped only for display: "Cu&t" stays in item.text and is shown as "Cut".
      EXPECT_EQ(displayed_text(item.text), w.displayed);
      EXPECT_EQ(text_of(item.shortcut), w.mac);
      // The Linux column drives two checks. Services has "-", so it must be hidden and have no
      // Linux shortcut; Zoom has "", so it must be shown with an empty shortcut text.
      EXPECT_EQ(shown_on_linux(item.kind), w.on_linux != "-");
      if (w.on_linux != "-")
        EXPECT_EQ(text_of(linux_shortcut(item.kind)), w.on_linux);
      else
        EXPECT_FALSE(linux_shortcut(item.kind).has_value());
      // Reload alone has a second Linux key, as in every browser there.
      EXPECT_EQ(text_of(linux_second_shortcut(item.kind)), item.kind == Reload ? "F5" : "");
      // Only the About item carries the panel's metadata.
      EXPECT_EQ(item.about, item.kind == About ? std::optional(kAbout) : std::nullopt);
    }
  }
  // Asserted first because the next line dereferences the result.
  ASSERT_NE(find_submenu(menu, kWindowMenuId), nullptr);
  EXPECT_EQ(find_submenu(menu, kWindowMenuId)->title, "Window");
  ASSERT_NE(find_submenu(menu, kHelpMenuId), nullptr);
  EXPECT_EQ(find_submenu(menu, kHelpMenuId)->title, "Help");
  // Four submenus have an empty identifier, yet looking up "" must find none of them instead of
  // returning the first.
  EXPECT_EQ(find_submenu(menu, ""), nullptr);
  EXPECT_EQ(find_submenu(menu, "__kestrel_view_menu__"), nullptr);
}

// An empty name is accepted, unlike a malformed one: the fixed part of the text stays, including
// its trailing space.
TEST(MenuModel, EmptyApplicationNameStillBuilds) {
  Expected<Menu> built = default_menu({"", "0.5.0", "", ""});
  ASSERT_TRUE(built.ok());
  const std::vector<MenuItem>& app = built->submenus.front().items;
  EXPECT_EQ(app.front().text, "About ");
  EXPECT_EQ(app.back().text, "Quit ");
}

TEST(MenuModel, RefusesTextThatCannotBeShown) {
  // Each row spoils a single field, and together the rows reach all four, so a check that looked
  // only at the name would fail here. The explicit length 9 keeps the NUL inside the first string;
  // built from the bare literal it would end at "Play" and be valid.
  const std::vector<AboutMetadata> bad = {
      {std::string("Play\0nook", 9), "0.5.0", "", ""},  // NUL would cut the C string
      {"Playnook\n", "0.5.0", "", ""},
      {"Playnook Arcade", "0.5.\xff", "", ""},           // invalid UTF-8
      {"Playnook Arcade", "0.5.0", "\xc0\xae", ""},      // overlong
      {"Playnook Arcade", "0.5.0", "", "\xed\xa0\x80"},  // surrogate
      {"Playnook \xe2\x82", "0.5.0", "", ""},            // truncated sequence
  };
  for (const AboutMetadata& about : bad) {
    Expected<Menu> built = default_menu(about);
    EXPECT_FALSE(built.ok()) << about.name << " / " << about.version;
  }
  // The counterpart to the refusals: well-formed sequences of two and four bytes must pass, so the
  // check cannot simply reject everything outside ASCII.
  EXPECT_TRUE(default_menu({"Jeux d\xc3\xa9j\xc3\xa0 \xf0\x9f\x8e\xae", "1.0", "\xc2\xa9 2024", "Pub"}).ok());
}

TEST(MenuModel, MnemonicMarkers) {
  struct Case {
    std::string_view text, displayed, underscored;
  };
  // A single & marks the next character and && stands for a literal one. In "&&&Copy" the first
  // two give "&" and the third marks the C, so the results are "&Copy" and "&_Copy". Since _ is
  // the marker in the underscored form, a literal one is doubled there: "snake_case" becomes
  // "snake__case". A lone & at the end marks nothing and disappears.
  const Case cases[] = {
      {"C&lose Window", "Close Window", "C_lose Window"},
      {"Select &All", "Select All", "Select _All"},
      {"Tom && Jerry", "Tom & Jerry", "Tom & Jerry"},
      {"&&&Copy", "&Copy", "&_Copy"},
      {"Ends with &", "Ends with ", "Ends with "},
      {"snake_case &Name", "snake_case Name", "snake__case _Name"},
      {"", "", ""},
      {"&", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(displayed_text(c.text), c.displayed) << c.text;
    EXPECT_EQ(underscore_mnemonics(c.text), c.underscored) << c.text;
  }
}

TEST(MenuModel, LinuxItemsDropHiddenKindsAndSpareSeparators) {
  Expected<Menu> built = default_menu(kAbout);
  ASSERT_TRUE(built.ok());
  // Reduces the filtered list to its kinds, so a whole submenu can be compared in one line.
  auto kinds = [](const Submenu& submenu) {
    std::vector<MenuItemKind> result;
    for (const MenuItem& item : linux_items(submenu)) result.push_back(item.kind);
    return result;
  };
  // Services, Hide and Hide Others drop out of the first submenu, which leaves its three
  // separators in a row between About and Quit; they must collapse into one.
  EXPECT_EQ(kinds(built->submenus[0]), (std::vector{About, Separator, Quit}));
  EXPECT_EQ(kinds(built->submenus[2]), (std::vector{Undo, Redo, Separator, Cut, Copy, Paste, SelectAll}));
  EXPECT_EQ(kinds(built->submenus[4]), (std::vector{Minimize, Zoom, Separator, CloseWindow}));
  // The Help submenu has no items to begin with, so the filter must cope with an empty list.
  EXPECT_TRUE(kinds(built->submenus[5]).empty());
  // Once the hidden item is gone, one separator leads and the other trails with nothing to
  // separate, so neither may remain.
  const Submenu only_hidden{"x", "", {make_item(Separator, ""), make_item(Hide, ""), make_item(Separator, "")}};
  EXPECT_TRUE(kinds(only_hidden).empty());
}

}  // namespace
}  // namespace playnook::backend

namespace playnook::backend {
namespace {

TEST(MenuModel, WindowCommandsActOnlyWhereTheyMakeSense) {
  // The first flag says whether the window can be resized, the second whether it has a frame. The
  // four windows cover every combination, so a rule that reads the wrong flag shows up in at least
  // one column.
  const WindowTraits main_window{true, true};
  const WindowTraits splash{false, false};       // fixed size, no frame
  const WindowTraits fixed_dialog{false, true};  // fixed size with a frame
  const WindowTraits frameless_resizable{true, false};
  struct Case {
    MenuItemKind kind;
    bool on_main, on_splash, on_fixed_dialog, on_frameless_resizable;
  };
  // Full screen and Zoom follow the resizable flag alone, and Minimize follows the frame alone:
  // the fixed dialog can be minimized but not zoomed, the frameless resizable window the reverse.
  // The remaining rows must act everywhere, even on the splash window, where both flags are false.
  const std::vector<Case> cases = {
      {MenuItemKind::ToggleFullScreen, true, false, false, true},
      {MenuItemKind::Zoom, true, false, false, true},
      {MenuItemKind::Minimize, true, false, true, false},
      {MenuItemKind::Quit, true, true, true, true},
      {MenuItemKind::CloseWindow, true, true, true, true},
      {MenuItemKind::About, true, true, true, true},
      {MenuItemKind::Copy, true, true, true, true},
      {MenuItemKind::Paste, true, true, true, true},
      {MenuItemKind::SelectAll, true, true, true, true},
  };
  for (const Case& c : cases) {
    // Only labels a failure with the item's readable text; "X" fills in for the application name
    // in items such as Quit.
    const std::string name = displayed_text(default_text(c.kind, "X"));
    EXPECT_EQ(acts_on_window(c.kind, main_window), c.on_main) << name;
    EXPECT_EQ(acts_on_window(c.kind, splash), c.on_splash) << name;
    EXPECT_EQ(acts_on_window(c.kind, fixed_dialog), c.on_fixed_dialog) << name;
    EXPECT_EQ(acts_on_window(c.kind, frameless_resizable), c.on_frameless_resizable) << name;
  }
}

}  // namespace
}  // namespace playnook::backend
