// The application's main menu, built from the portable menu model's AppKit rows: AppKit gets the
// Services, Window and Help submenus, and fills and extends them itself.
#import <Cocoa/Cocoa.h>

#include "backends/macos/macos_backend_impl.h"
#include "runtime/backend_rules/native_menu.h"

namespace playnook::backend::macos {

namespace {

// The standard About panel's options: name and version from the manifest, no build number in
// parentheses, and the copyright and publisher when there are any.
NSDictionary* about_options(const backend_rules::AboutPanelFields& fields) {
  NSMutableDictionary* options = [NSMutableDictionary dictionary];
  options[@"ApplicationName"] = to_ns(fields.application_name);
  options[@"ApplicationVersion"] = to_ns(fields.application_version);
  options[@"Version"] = @"";
  if (!fields.copyright.empty()) options[@"Copyright"] = to_ns(fields.copyright);
  if (!fields.credits.empty()) options[@"Credits"] = [[NSAttributedString alloc] initWithString:to_ns(fields.credits)];
  return options;
}

NSMenuItem* make_item(const backend_rules::NativeMenuItem& row, id aboutTarget) {
  if (row.separator) {
    id separator = [NSMenuItem separatorItem];  // typed as a protocol by some declarations
    return separator;
  }
  SEL action = row.selector.empty() ? nullptr : NSSelectorFromString(to_ns(row.selector));
  NSMenuItem* item = [[NSMenuItem alloc] initWithTitle:to_ns(row.title)
                                                action:action
                                         keyEquivalent:to_ns(row.key_equivalent)];
  item.keyEquivalentModifierMask = static_cast<NSEventModifierFlags>(row.modifier_mask);
  if (row.target == backend_rules::ActionTarget::Delegate) {
    item.target = aboutTarget;
    if (row.selector == backend_rules::menu_selector(MenuItemKind::About))
      item.representedObject = about_options(row.about);
  }
  if (row.services_submenu) {
    NSMenu* services = [[NSMenu alloc] initWithTitle:to_ns(row.title)];
    item.submenu = services;
    NSApp.servicesMenu = services;
  }
  return item;
}

}  // namespace

NSMenu* build_main_menu(const Menu& menu, id aboutTarget) {
  NSMenu* bar = [[NSMenu alloc] initWithTitle:@""];
  for (const backend_rules::NativeSubmenu& native : backend_rules::native_menu(menu)) {
    NSMenu* submenu = [[NSMenu alloc] initWithTitle:to_ns(native.title)];
    for (const backend_rules::NativeMenuItem& row : native.items) [submenu addItem:make_item(row, aboutTarget)];
    NSMenuItem* holder = [[NSMenuItem alloc] initWithTitle:to_ns(native.title) action:nullptr keyEquivalent:@""];
    holder.submenu = submenu;
    [bar addItem:holder];
    switch (native.role) {
      case backend_rules::SubmenuRole::Window: NSApp.windowsMenu = submenu; break;
      case backend_rules::SubmenuRole::Help: NSApp.helpMenu = submenu; break;
      case backend_rules::SubmenuRole::Application:
      case backend_rules::SubmenuRole::Plain: break;
    }
  }
  return bar;
}

}  // namespace playnook::backend::macos
