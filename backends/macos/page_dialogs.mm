// The page's own dialogs: alert(), confirm(), prompt() and a file input's picker, each a sheet on
// the page's window with the page's texts. The engine hands over a completion handler that must
// be called exactly once: a dialog answers once, and answers with its default (as if cancelled)
// when its window goes while the sheet is still up, or when there is no window to show it on.
#import <Cocoa/Cocoa.h>
#import <WebKit/WebKit.h>

#include "backends/macos/macos_backend_impl.h"

using playnook::backend::macos::WindowRecord;

// One dialog on screen: what shows it (an alert or a panel, kept alive while it is up), its sheet,
// the window it is attached to, and the answer to give the page.
@interface PNPageDialog : NSObject
- (instancetype)initWithOwner:(id)owner
                        sheet:(NSWindow*)sheet
                       parent:(NSWindow*)parent
                       answer:(void (^)(BOOL accepted))answer;
// Gives the page its answer the first time; later calls do nothing.
- (void)answer:(BOOL)accepted;
// The window is going: the sheet is taken away and the page answered as if cancelled.
- (void)dismiss;
@end

@implementation PNPageDialog {
  id _owner;
  NSWindow* _sheet;
  __weak NSWindow* _parent;
  void (^_answer)(BOOL accepted);
}

- (instancetype)initWithOwner:(id)owner
                        sheet:(NSWindow*)sheet
                       parent:(NSWindow*)parent
                       answer:(void (^)(BOOL accepted))answer {
  if ((self = [super init])) {
    _owner = owner;
    _sheet = sheet;
    _parent = parent;
    _answer = answer;
  }
  return self;
}

- (void)answer:(BOOL)accepted {
  void (^answer)(BOOL) = _answer;
  if (answer == nil) return;
  _answer = nil;
  _owner = nil;
  answer(accepted);
}

- (void)dismiss {
  NSWindow* parent = _parent;
  // Ending the sheet runs its completion handler, which answers; the answer below is for a sheet
  // that was never attached.
  if (parent != nil && parent.attachedSheet == _sheet) [parent endSheet:_sheet returnCode:NSModalResponseCancel];
  [self answer:NO];
}
@end

@interface PNWindowObserver (PageDialogs)
- (NSWindow*)dialogParent;
- (void)track:(PNPageDialog*)dialog;
- (void)forget:(PNPageDialog*)dialog;
- (void)present:(NSAlert*)alert answer:(void (^)(BOOL accepted))answer;
@end

@implementation PNWindowObserver (PageDialogs)

// The window to show a dialog on, or nil when the page has none on screen.
- (NSWindow*)dialogParent {
  WindowRecord* record = [self record];
  if (record == nullptr || record->window == nil || !record->window.isVisible) return nil;
  return record->window;
}

- (void)track:(PNPageDialog*)dialog {
  if (WindowRecord* record = [self record]) [record->open_dialogs addObject:dialog];
}

- (void)forget:(PNPageDialog*)dialog {
  if (WindowRecord* record = [self record]) [record->open_dialogs removeObject:dialog];
}

// Shows the alert as a sheet; `answer` gets whether its first button was pressed.
- (void)present:(NSAlert*)alert answer:(void (^)(BOOL accepted))answer {
  NSWindow* parent = [self dialogParent];
  if (parent == nil) {
    answer(NO);
    return;
  }
  PNPageDialog* dialog = [[PNPageDialog alloc] initWithOwner:alert sheet:alert.window parent:parent answer:answer];
  [self track:dialog];
  __weak PNWindowObserver* weakSelf = self;
  [alert beginSheetModalForWindow:parent
                completionHandler:^(NSModalResponse response) {
                  [weakSelf forget:dialog];
                  [dialog answer:response == NSAlertFirstButtonReturn];
                }];
}

- (void)webView:(WKWebView*)webView
    runJavaScriptAlertPanelWithMessage:(NSString*)message
                      initiatedByFrame:(WKFrameInfo*)frame
                     completionHandler:(void (^)(void))completionHandler {
  NSAlert* alert = [[NSAlert alloc] init];
  alert.messageText = message;
  [alert addButtonWithTitle:@"OK"];
  [self present:alert
         answer:^(BOOL) {
           completionHandler();
         }];
}

- (void)webView:(WKWebView*)webView
    runJavaScriptConfirmPanelWithMessage:(NSString*)message
                        initiatedByFrame:(WKFrameInfo*)frame
                       completionHandler:(void (^)(BOOL result))completionHandler {
  NSAlert* alert = [[NSAlert alloc] init];
  alert.messageText = message;
  [alert addButtonWithTitle:@"OK"];
  [alert addButtonWithTitle:@"Cancel"];
  [self present:alert
         answer:^(BOOL accepted) {
           completionHandler(accepted);
         }];
}

- (void)webView:(WKWebView*)webView
    runJavaScriptTextInputPanelWithPrompt:(NSString*)prompt
                              defaultText:(NSString*)defaultText
                         initiatedByFrame:(WKFrameInfo*)frame
                        completionHandler:(void (^)(NSString* result))completionHandler {
  NSAlert* alert = [[NSAlert alloc] init];
  alert.messageText = prompt;
  NSTextField* field = [[NSTextField alloc] initWithFrame:NSMakeRect(0, 0, 300, 24)];
  field.stringValue = defaultText != nil ? defaultText : @"";
  alert.accessoryView = field;
  [alert addButtonWithTitle:@"OK"];
  [alert addButtonWithTitle:@"Cancel"];
  NSWindow* sheet = alert.window;
  sheet.initialFirstResponder = field;
  [self present:alert
         answer:^(BOOL accepted) {
           completionHandler(accepted ? field.stringValue : nil);
         }];
}

- (void)webView:(WKWebView*)webView
    runOpenPanelWithParameters:(WKOpenPanelParameters*)parameters
              initiatedByFrame:(WKFrameInfo*)frame
             completionHandler:(void (^)(NSArray<NSURL*>* URLs))completionHandler {
  NSWindow* parent = [self dialogParent];
  if (parent == nil) {
    completionHandler(nil);
    return;
  }
  NSOpenPanel* panel = [NSOpenPanel openPanel];
  panel.canChooseFiles = YES;
  panel.allowsMultipleSelection = parameters.allowsMultipleSelection;
  if (@available(macOS 10.13.4, *)) panel.canChooseDirectories = parameters.allowsDirectories;
  PNPageDialog* dialog = [[PNPageDialog alloc] initWithOwner:panel
                                                       sheet:panel
                                                      parent:parent
                                                      answer:^(BOOL accepted) {
                                                        completionHandler(accepted ? panel.URLs : nil);
                                                      }];
  [self track:dialog];
  __weak PNWindowObserver* weakSelf = self;
  [panel beginSheetModalForWindow:parent
                completionHandler:^(NSModalResponse response) {
                  [weakSelf forget:dialog];
                  [dialog answer:response == NSModalResponseOK];
                }];
}
@end

namespace playnook::backend::macos {

void dismiss_dialogs(WindowRecord& record) {
  // Dismissing one removes it from the list.
  NSArray<PNPageDialog*>* open = [record.open_dialogs copy];
  [record.open_dialogs removeAllObjects];
  for (PNPageDialog* dialog in open) [dialog dismiss];
}

}  // namespace playnook::backend::macos
