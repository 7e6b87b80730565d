// The web view and its window's callbacks: page loads, navigation and page rules, window events,
// file drags claimed by the host, the top-frame scripts and the "ipc" script message handler.
#import <Cocoa/Cocoa.h>
#import <WebKit/WebKit.h>

#include <string>
#include <vector>

#include "backends/macos/macos_backend_impl.h"
#include "runtime/app_handle.h"
#include "runtime/host_calls.h"
#include "runtime/platform/navigation_policy.h"
#include "runtime/platform/security_origin.h"

using playnook::host::macos::MacosBackend;
using playnook::host::macos::WindowRecord;
namespace host = playnook::host;

namespace {
using nlohmann::json;

WKNavigationActionPolicy to_action_policy(host::Policy policy) {
  return policy == host::Policy::Allow ? WKNavigationActionPolicyAllow : WKNavigationActionPolicyCancel;
}

WKNavigationResponsePolicy to_response_policy(host::Policy policy) {
  return policy == host::Policy::Allow ? WKNavigationResponsePolicyAllow : WKNavigationResponsePolicyCancel;
}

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
    if (url.isFileURL) paths.push_back(playnook::host::macos::to_std(url.path));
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

@implementation PNWindowBound
- (instancetype)initWithBackend:(MacosBackend*)backend label:(const std::string&)label {
  if ((self = [super init])) {
    _backend = backend;
    _label = label;
  }
  return self;
}

- (WindowRecord*)record {
  return _backend->find(_label);
}
@end

@implementation PNWindowObserver

// --- Page loads ---------------------------------------------------------------------------------

- (void)webView:(WKWebView*)webView didStartProvisionalNavigation:(WKNavigation*)navigation {
  if (WindowRecord* record = [self record])
    record->navigation->provisional_started(playnook::host::macos::to_std(webView.URL.absoluteString));
}

- (void)webView:(WKWebView*)webView didReceiveServerRedirectForProvisionalNavigation:(WKNavigation*)navigation {
  if (WindowRecord* record = [self record])
    record->navigation->redirected(playnook::host::macos::to_std(webView.URL.absoluteString));
}

- (void)webView:(WKWebView*)webView didCommitNavigation:(WKNavigation*)navigation {
  if (WindowRecord* record = [self record])
    record->navigation->committed(playnook::host::macos::to_std(webView.URL.absoluteString));
}

- (void)webView:(WKWebView*)webView didFinishNavigation:(WKNavigation*)navigation {
  if (WindowRecord* record = [self record]) record->navigation->finished();
}

// A load that fails after its commit (the connection reset halfway through the document) is
// trouble as much as one that fails before, and no finished page. Either way the engine shows no
// error page of its own: the window keeps its background colour.
- (void)webView:(WKWebView*)webView didFailNavigation:(WKNavigation*)navigation withError:(NSError*)error {
  [self webView:webView didFailProvisionalNavigation:navigation withError:error];
}

- (void)webView:(WKWebView*)webView didFailProvisionalNavigation:(WKNavigation*)navigation withError:(NSError*)error {
  WindowRecord* record = [self record];
  if (record == nullptr || error == nil) return;
  id failing = error.userInfo[NSURLErrorFailingURLStringErrorKey];
  NSString* failing_text = [failing isKindOfClass:[NSString class]] ? static_cast<NSString*>(failing) : @"";
  record->navigation->failed(playnook::host::macos::to_std(error.domain), static_cast<long>(error.code),
                             playnook::host::macos::to_std(failing_text), _backend->network_available());
}

// Key-value observation of the web view's estimatedProgress (see create_window).
- (void)observeValueForKeyPath:(NSString*)keyPath
                      ofObject:(id)object
                        change:(NSDictionary*)change
                       context:(void*)context {
  if (WindowRecord* record = [self record]) record->load->progressed();
}

- (void)webViewWebContentProcessDidTerminate:(WKWebView*)webView {
  if (WindowRecord* record = [self record]) _backend->page_process_ended(*record);
}

// --- Page rules ---------------------------------------------------------------------------------

- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationAction:(WKNavigationAction*)action
                    decisionHandler:(void (^)(WKNavigationActionPolicy))decisionHandler {
  host::NavigationRequest request;
  request.has_target_frame = action.targetFrame != nil;
  if (@available(macOS 11.3, *)) request.download_requested = action.shouldPerformDownload;
  if (host::decide_navigation(request) == host::Policy::Cancel) {
    decisionHandler(WKNavigationActionPolicyCancel);
    return;
  }
  // The application's own pages: only the application's own load, or a page of its origin.
  const std::string target = playnook::host::macos::to_std(action.request.URL.absoluteString);
  WindowRecord* record = [self record];
  const bool main_frame = action.targetFrame.isMainFrame;
  const bool by_application = record != nullptr && main_frame && record->load->take_application_load(target);
  WKSecurityOrigin* source = action.sourceFrame.securityOrigin;
  const std::string initiator =
      source == nil
          ? std::string("null")
          : host::security_origin_text(playnook::host::macos::to_std(source.protocol),
                                       playnook::host::macos::to_std(source.host), static_cast<int>(source.port));
  const host::Policy policy = host::decide_app_page_request({target, initiator, main_frame, by_application});
  if (record != nullptr)
    record->navigation->action_decided(target, main_frame, action.navigationType == WKNavigationTypeReload,
                                       policy == host::Policy::Allow);
  decisionHandler(to_action_policy(policy));
}

- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationResponse:(WKNavigationResponse*)response
                      decisionHandler:(void (^)(WKNavigationResponsePolicy))decisionHandler {
  std::string disposition;
  bool has_disposition = false;
  if ([response.response isKindOfClass:[NSHTTPURLResponse class]]) {
    NSHTTPURLResponse* http = static_cast<NSHTTPURLResponse*>(response.response);
    id value = http.allHeaderFields[@"Content-Disposition"];
    if ([value isKindOfClass:[NSString class]]) {
      NSString* text = value;
      disposition = playnook::host::macos::to_std(text);
      has_disposition = true;
    }
  }
  if (response.forMainFrame) {
    if (WindowRecord* record = [self record]) {
      const bool http = [response.response isKindOfClass:[NSHTTPURLResponse class]];
      record->navigation->main_response(
          http ? static_cast<int>(static_cast<NSHTTPURLResponse*>(response.response).statusCode) : 0);
    }
  }
  host::NavigationResponse facts;
  facts.can_show = response.canShowMIMEType;
  if (has_disposition) facts.content_disposition = disposition;
  decisionHandler(to_response_policy(host::decide_response(facts)));
}

// No page ever gets a new window: window.open returns null.
- (WKWebView*)webView:(WKWebView*)webView
    createWebViewWithConfiguration:(WKWebViewConfiguration*)configuration
               forNavigationAction:(WKNavigationAction*)action
                    windowFeatures:(WKWindowFeatures*)features {
  return nil;
}

// --- Window events ------------------------------------------------------------------------------

- (BOOL)windowShouldClose:(NSWindow*)sender {
  if (WindowRecord* record = [self record]) _backend->close_requested(*record);
  return YES;  // nothing vetoes a close
}

- (void)windowWillClose:(NSNotification*)notification {
  _backend->window_closing(_label);
}

- (void)windowDidResize:(NSNotification*)notification {
  if (WindowRecord* record = [self record]) _backend->geometry_changed(*record);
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

@implementation PNScriptMessageTrampoline

// The fallback path. The caller's origin is the engine's report of the posting frame, never the
// page's own claim.
- (void)userContentController:(WKUserContentController*)controller didReceiveScriptMessage:(WKScriptMessage*)message {
  WindowRecord* record = _backend->find(_label);
  host::HostState* state = _backend->host();
  if (record == nullptr || state == nullptr || state->calls() == nullptr) return;
  if (![message.body isKindOfClass:[NSString class]]) return;
  NSString* body = message.body;
  WKFrameInfo* frame = message.frameInfo;
  WKSecurityOrigin* origin = frame.securityOrigin;
  const playnook::access::FrameReport report =
      host::frame_report(playnook::host::macos::to_std(origin.protocol), playnook::host::macos::to_std(origin.host),
                         static_cast<int>(origin.port), frame.isMainFrame);
  state->calls()->on_script_message(playnook::host::macos::to_std(body), record->label,
                                    record->load->committed_address(), report);
}
@end

namespace playnook::host::macos {

void add_top_frame_scripts(WKUserContentController* controller, const std::vector<std::string>& scripts) {
  for (const std::string& source : scripts) {
    WKUserScript* script = [[WKUserScript alloc] initWithSource:to_ns(source)
                                                  injectionTime:WKUserScriptInjectionTimeAtDocumentStart
                                               forMainFrameOnly:YES];
    [controller addUserScript:script];
  }
}

}  // namespace playnook::host::macos
