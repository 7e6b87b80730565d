// Stand-in for the Linux type check only (see ../README.md): GNUstep's AppKit and Foundation, and
// the newer members the backend uses that GNUstep does not declare, with Apple's documented types.
#pragma once

#import <AppKit/AppKit.h>
#import <Foundation/Foundation.h>

// GCC's <objc/objc.h> defines YES and NO as casts, which boxed literals (@YES) cannot take;
// Apple's defines them as clang's literal keywords.
#undef YES
#undef NO
#define YES __objc_yes
#define NO __objc_no

// NSEventType names of macOS 10.12 (GNUstep has only the older NSLeftMouseDown).
static const NSEventType NSEventTypeLeftMouseDown = NSLeftMouseDown;

// NSPasteboard reading option (macOS 10.6).
APPKIT_EXPORT NSString* const NSPasteboardURLReadingFileURLsOnlyKey;

@interface NSWindow (StandInNewerAPI)
- (void)performWindowDragWithEvent:(NSEvent*)event;  // macOS 10.11
@end

@interface NSApplication (StandInNewerAPI)
- (BOOL)setActivationPolicy:(NSApplicationActivationPolicy)activationPolicy;  // macOS 10.6
@property(strong) NSMenu* helpMenu;                                           // macOS 10.6
@property(readonly, strong) NSAppearance* effectiveAppearance;                // macOS 10.14
@end

@interface NSPasteboard (StandInNewerAPI)
- (NSArray*)readObjectsForClasses:(NSArray<Class>*)classArray options:(NSDictionary<NSString*, id>*)options;  // 10.6
@end

@interface NSMenu (StandInNewerAPI)
- (void)removeAllItems;  // macOS 10.6
@end

@interface NSView (StandInNewerAPI)
- (void)willOpenMenu:(NSMenu*)menu withEvent:(NSEvent*)event;  // macOS 10.11
@end

@interface NSScreen (StandInNewerAPI)
@property(readonly, copy) NSString* localizedName;  // macOS 10.15
@end

@interface NSHTTPURLResponse (StandInNewerAPI)
- (instancetype)initWithURL:(NSURL*)url
                 statusCode:(NSInteger)statusCode
                HTTPVersion:(NSString*)HTTPVersion
               headerFields:(NSDictionary<NSString*, NSString*>*)headerFields;  // macOS 10.7
@end
