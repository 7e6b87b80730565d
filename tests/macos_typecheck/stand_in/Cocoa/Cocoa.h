// Stand-in for the Linux type check only (see ../README.md): GNUstep's AppKit and Foundation, and
// the newer members the backend uses that GNUstep does not declare, with Apple's documented types
// and availability.
#pragma once

#import <AppKit/AppKit.h>
#import <Foundation/Foundation.h>
#include <os/availability.h>

// GCC's <objc/objc.h> defines YES and NO as casts, which boxed literals (@YES) cannot take;
// Apple's defines them as clang's literal keywords.
#undef YES
#undef NO
#define YES __objc_yes
#define NO __objc_no

// NSEventType names of macOS 10.12 (GNUstep has only the older NSLeftMouseDown, NSKeyDown).
static const NSEventType NSEventTypeLeftMouseDown = NSLeftMouseDown;
static const NSEventType NSEventTypeKeyDown = NSKeyDown;

// AppKit names Apple deprecated in macOS 10.12 (a warning, so an error under -Werror, at the
// bundle's minimum system) that GNUstep still offers without a word: any use after this point
// fails. The current names are NSEventModifierFlag..., NSWindowStyleMask..., NSEventType...,
// NSAlertStyle... and NSModalResponse....
#pragma GCC poison NSCommandKeyMask NSAlternateKeyMask NSControlKeyMask NSShiftKeyMask NSAlphaShiftKeyMask
#pragma GCC poison NSFunctionKeyMask NSDeviceIndependentModifierFlagsMask
#pragma GCC poison NSTitledWindowMask NSClosableWindowMask NSMiniaturizableWindowMask NSResizableWindowMask
#pragma GCC poison NSBorderlessWindowMask NSFullScreenWindowMask
#pragma GCC poison NSLeftMouseDown NSLeftMouseUp NSRightMouseDown NSKeyDown NSKeyUp NSFlagsChanged
#pragma GCC poison NSWarningAlertStyle NSInformationalAlertStyle NSCriticalAlertStyle
#pragma GCC poison NSFileHandlingPanelOKButton NSFileHandlingPanelCancelButton NSOKButton NSCancelButton

// Apple's nullability: nonnull unless marked.
NS_ASSUME_NONNULL_BEGIN

// GNUstep declares the dark appearance without Apple's availability.
APPKIT_EXPORT NSAppearanceName const NSAppearanceNameDarkAqua API_AVAILABLE(macos(10.14));

// NSPasteboard reading option (macOS 10.6).
APPKIT_EXPORT NSString* const NSPasteboardURLReadingFileURLsOnlyKey;

typedef NS_ENUM(NSInteger, NSWindowTitleVisibility) {
  NSWindowTitleVisible = 0,
  NSWindowTitleHidden = 1,
} API_AVAILABLE(macos(10.10));

@interface NSWindow (StandInNewerAPI)
- (void)performWindowDragWithEvent:(NSEvent*)event API_AVAILABLE(macos(10.11));
- (void)setStyleMask:(NSWindowStyleMask)styleMask;  // macOS 10.0
@property NSWindowTitleVisibility titleVisibility API_AVAILABLE(macos(10.10));
@property BOOL titlebarAppearsTransparent API_AVAILABLE(macos(10.10));
@property(readonly) NSRect contentLayoutRect API_AVAILABLE(macos(10.10));
- (void)endSheet:(NSWindow*)sheetWindow returnCode:(NSModalResponse)returnCode API_AVAILABLE(macos(10.9));
@end

// A window delegate method of macOS 10.7 that GNUstep's NSWindowDelegate lacks (a protocol takes
// no additions, so it is declared where every delegate sees it).
@interface NSObject (StandInNSWindowDelegate)
- (void)windowDidChangeBackingProperties:(NSNotification*)notification;  // macOS 10.7
@end

@interface NSAlert (StandInNewerAPI)
- (void)beginSheetModalForWindow:(NSWindow*)sheetWindow
               completionHandler:(void (^_Nullable)(NSModalResponse returnCode))handler API_AVAILABLE(macos(10.9));
@property(strong, nullable) NSView* accessoryView;  // macOS 10.5
@end

@interface NSApplication (StandInNewerAPI)
- (void)activate API_AVAILABLE(macos(14.0));
- (BOOL)setActivationPolicy:(NSApplicationActivationPolicy)activationPolicy;  // macOS 10.6
@property(strong, nullable) NSMenu* helpMenu;                                 // macOS 10.6
@property(readonly, strong) NSAppearance* effectiveAppearance API_AVAILABLE(macos(10.14));
@end

@interface NSPasteboard (StandInNewerAPI)
- (nullable NSArray*)readObjectsForClasses:(NSArray<Class>*)classArray
                                   options:(nullable NSDictionary<NSString*, id>*)options;  // macOS 10.6
@end

@interface NSMenu (StandInNewerAPI)
- (void)removeAllItems;  // macOS 10.6
@end

@interface NSView (StandInNewerAPI)
- (void)willOpenMenu:(NSMenu*)menu withEvent:(NSEvent*)event;  // macOS 10.11
@end

@interface NSScreen (StandInNewerAPI)
@property(readonly, copy) NSString* localizedName API_AVAILABLE(macos(10.15));
@end

@interface NSHTTPURLResponse (StandInNewerAPI)
- (nullable instancetype)initWithURL:(NSURL*)url
                          statusCode:(NSInteger)statusCode
                         HTTPVersion:(nullable NSString*)HTTPVersion
                        headerFields:(nullable NSDictionary<NSString*, NSString*>*)headerFields;  // macOS 10.7
@end

NS_ASSUME_NONNULL_END
