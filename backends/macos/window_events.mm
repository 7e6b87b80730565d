// Window callbacks reported to pages as host events.
#import <Cocoa/Cocoa.h>

#include "backends/macos/macos_backend_impl.h"

using playnook::backend::macos::WindowRecord;

@interface PNWindowObserver (WindowEvents)
@end

@implementation PNWindowObserver (WindowEvents)

- (BOOL)windowShouldClose:(NSWindow*)sender {
  if (WindowRecord* record = [self record]) _backend->close_requested(*record);
  return YES;  // nothing vetoes a close
}

- (void)windowWillClose:(NSNotification*)notification {
  _backend->window_closing(_label);
}

// Full screen and back change how much the title bar covers, not only the size.
- (void)windowDidResize:(NSNotification*)notification {
  if (WindowRecord* record = [self record]) {
    playnook::backend::macos::lay_out_page(*record);
    _backend->geometry_changed(*record);
  }
}

- (void)windowDidMove:(NSNotification*)notification {
  if (WindowRecord* record = [self record]) _backend->geometry_changed(*record);
}

- (void)windowDidChangeBackingProperties:(NSNotification*)notification {
  if (WindowRecord* record = [self record]) _backend->geometry_changed(*record);
}

- (void)windowDidBecomeKey:(NSNotification*)notification {
  if (WindowRecord* record = [self record]) _backend->emit_window_event(*record, "kestrel://focus", nullptr);
}

- (void)windowDidResignKey:(NSNotification*)notification {
  if (WindowRecord* record = [self record]) _backend->emit_window_event(*record, "kestrel://blur", nullptr);
}
@end
