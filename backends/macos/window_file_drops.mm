// The web view claims every file drag for the host: the page never sees one, and nothing is opened
// or navigated to. Listeners get the drag host events with the files' paths. The view also takes
// the click that activates its window when the window asks for that.
#import <Cocoa/Cocoa.h>
#import <WebKit/WebKit.h>

#include <string>
#include <vector>

#include "backends/macos/macos_backend_impl.h"

using playnook::backend::macos::MacosBackend;
using playnook::backend::macos::WindowRecord;

namespace {

// The paths of the files a drag carries; other content gives none.
std::vector<std::string> dragged_paths(id<NSDraggingInfo> info) {
  std::vector<std::string> paths;
  NSArray* urls = [info.draggingPasteboard readObjectsForClasses:@[ [NSURL class] ]
                                                         options:@{
                                                           NSPasteboardURLReadingFileURLsOnlyKey : @YES
                                                         }];
  for (id item in urls) {
    if (![item isKindOfClass:[NSURL class]]) continue;
    NSURL* url = item;
    if (url.isFileURL) paths.push_back(playnook::backend::macos::to_std(url.path));
  }
  return paths;
}
}  // namespace

@interface PNWebView ()
- (playnook::backend_rules::ViewPoint)dragPoint:(id<NSDraggingInfo>)info;
- (playnook::backend_rules::WindowDelegateEvents*)delegateEvents;
@end

@implementation PNWebView {
  MacosBackend* _backend;
  std::string _label;
}

- (void)attachToBackend:(MacosBackend*)backend label:(const std::string&)label {
  _backend = backend;
  _label = label;
}

- (MacosBackend*)backend {
  return _backend;
}

- (BOOL)acceptsFirstMouse:(NSEvent*)event {
  return self.acceptsFirstMouseClick;
}

// The drag's location in the view's own coordinates, with what makes it physical pixels.
- (playnook::backend_rules::ViewPoint)dragPoint:(id<NSDraggingInfo>)info {
  const NSPoint point = [self convertPoint:info.draggingLocation fromView:nil];
  return {{point.x, point.y},
          self.bounds.size.height,
          static_cast<bool>(self.isFlipped),
          self.window != nil ? self.window.backingScaleFactor : 1.0};
}

- (playnook::backend_rules::WindowDelegateEvents*)delegateEvents {
  if (_backend == nullptr) return nullptr;
  WindowRecord* record = _backend->find(_label);
  return record != nullptr ? record->delegate_events.get() : nullptr;
}

// Every drag is the host's: the engine's own handling (which would hand it to the page or open
// the file) is never called.
- (NSDragOperation)draggingEntered:(id<NSDraggingInfo>)info {
  if (auto* events = [self delegateEvents]) events->dragging_entered(dragged_paths(info), [self dragPoint:info]);
  return NSDragOperationCopy;
}

- (NSDragOperation)draggingUpdated:(id<NSDraggingInfo>)info {
  if (auto* events = [self delegateEvents]) events->dragging_updated([self dragPoint:info]);
  return NSDragOperationCopy;
}

- (void)draggingExited:(id<NSDraggingInfo>)info {
  if (auto* events = [self delegateEvents]) events->dragging_exited();
}

- (BOOL)prepareForDragOperation:(id<NSDraggingInfo>)info {
  return YES;
}

- (BOOL)performDragOperation:(id<NSDraggingInfo>)info {
  if (auto* events = [self delegateEvents]) events->perform_drag_operation(dragged_paths(info), [self dragPoint:info]);
  return YES;
}

- (void)concludeDragOperation:(id<NSDraggingInfo>)info {
}
@end
