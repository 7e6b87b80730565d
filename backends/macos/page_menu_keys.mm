// The menu's own key equivalents reach the menu before the page (runtime/backend_rules/
// menu_keys_first.h says why and which). Every other key takes the web view's own way: the page
// first, then the menu for what the page left alone.
#import <Cocoa/Cocoa.h>
#import <WebKit/WebKit.h>

#include "backends/macos/macos_backend_impl.h"

using playnook::backend::macos::MacosBackend;

@interface PNWebView (MenuKeysFirst)
@end

@implementation PNWebView (MenuKeysFirst)
- (BOOL)performKeyEquivalent:(NSEvent*)event {
  MacosBackend* backend = self.backend;
  // A disabled item (full screen of a window that cannot have it) refuses the key: the page then
  // gets it as before.
  if (backend != nullptr && event.type == NSEventTypeKeyDown &&
      playnook::backend_rules::goes_to_menu_first(backend->menu_keys_first(),
                                                  playnook::backend::macos::to_std(event.charactersIgnoringModifiers),
                                                  static_cast<std::uint64_t>(event.modifierFlags)) &&
      [NSApp.mainMenu performKeyEquivalent:event])
    return YES;
  return [super performKeyEquivalent:event];
}
@end
