// The web view claims every file drag for the host: the page never sees one, and nothing is opened
// or navigated to. Listeners get the drag host events with the files' paths. The view also takes
// the click that activates its window when the window asks for that.
#import <Cocoa/Cocoa.h>
#import <WebKit/WebKit.h>

#include <string>

#include "backends/macos/macos_backend_impl.h"

using playnook::backend::macos::MacosBackend;
using playnook::backend::macos::WindowRecord;

namespace {
using nlohmann::json;

// The paths of the files a drag carries; other content gives none.
json dragged_paths(id<NSDraggingInfo> info) {
  json paths = json::array();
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
- (json)dragPosition:(id<NSDraggingInfo>)info;
- (void)emit:(const char*)event payload:(const json&)payload;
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

// The drag position in physical pixels from the view's top-left corner.
- (json)dragPosition:(id<NSDraggingInfo>)info {
  const NSPoint point = [self convertPoint:info.draggingLocation fromView:nil];
  const double scale = self.window != nil ? self.window.backingScaleFactor : 1.0;
  const double top = self.isFlipped ? point.y : self.bounds.size.height - point.y;
  return {{"x", static_cast<long>(point.x * scale)}, {"y", static_cast<long>(top * scale)}};
}

- (void)emit:(const char*)event payload:(const json&)payload {
  if (_backend == nullptr) return;
  if (WindowRecord* record = _backend->find(_label)) _backend->emit_window_event(*record, event, payload);
}

// Every drag is the host's: the engine's own handling (which would hand it to the page or open
// the file) is never called.
- (NSDragOperation)draggingEntered:(id<NSDraggingInfo>)info {
  [self emit:"kestrel://drag-enter" payload:{{"paths", dragged_paths(info)}, {"position", [self dragPosition:info]}}];
  return NSDragOperationCopy;
}

- (NSDragOperation)draggingUpdated:(id<NSDraggingInfo>)info {
  [self emit:"kestrel://drag-over" payload:{{"position", [self dragPosition:info]}}];
  return NSDragOperationCopy;
}

- (void)draggingExited:(id<NSDraggingInfo>)info {
  [self emit:"kestrel://drag-leave" payload:nullptr];
}

- (BOOL)prepareForDragOperation:(id<NSDraggingInfo>)info {
  return YES;
}

- (BOOL)performDragOperation:(id<NSDraggingInfo>)info {
  [self emit:"kestrel://drag-drop" payload:{{"paths", dragged_paths(info)}, {"position", [self dragPosition:info]}}];
  return YES;
}

- (void)concludeDragOperation:(id<NSDraggingInfo>)info {
}
@end
