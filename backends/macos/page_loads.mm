// A window's page loads and the rules for its navigations, as the navigation delegate tells of
// them, translated into the window's page-load tracker, which decides what they mean; and the
// application's own loads.
#import <Cocoa/Cocoa.h>
#import <WebKit/WebKit.h>

#include <string>

#include "backends/macos/macos_backend_impl.h"
#include "runtime/backend_rules/navigation_policy.h"
#include "runtime/backend_rules/page_canvas.h"
#include "runtime/backend_rules/security_origin.h"
#include "runtime/base/main_thread.h"
#include "runtime/host/host_calls.h"
#include "runtime/host/host_state.h"

using playnook::backend::macos::MacosBackend;
using playnook::backend::macos::WindowRecord;
namespace backend_rules = playnook::backend_rules;
namespace host = playnook::host;

namespace {

WKNavigationActionPolicy to_action_policy(backend_rules::Policy policy) {
  return policy == backend_rules::Policy::Allow ? WKNavigationActionPolicyAllow : WKNavigationActionPolicyCancel;
}

WKNavigationResponsePolicy to_response_policy(backend_rules::Policy policy) {
  return policy == backend_rules::Policy::Allow ? WKNavigationResponsePolicyAllow : WKNavigationResponsePolicyCancel;
}

}  // namespace

@implementation PNWindowObserver

// --- Page loads ---------------------------------------------------------------------------------

- (void)webView:(WKWebView*)webView didStartProvisionalNavigation:(WKNavigation*)navigation {
  if (WindowRecord* record = [self record])
    record->navigation->provisional_started(playnook::backend::macos::to_std(webView.URL.absoluteString));
}

- (void)webView:(WKWebView*)webView didReceiveServerRedirectForProvisionalNavigation:(WKNavigation*)navigation {
  if (WindowRecord* record = [self record])
    record->navigation->redirected(playnook::backend::macos::to_std(webView.URL.absoluteString));
}

- (void)webView:(WKWebView*)webView didCommitNavigation:(WKNavigation*)navigation {
  WindowRecord* record = [self record];
  if (record == nullptr) return;
  const std::string address = playnook::backend::macos::to_std(webView.URL.absoluteString);
  if (record->page_canvas)
    playnook::backend::macos::show_canvas(*record, backend_rules::canvas_for(*record->page_canvas, address));
  record->navigation->committed(address);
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
  record->navigation->failed(playnook::backend::macos::to_std(error.domain), static_cast<long>(error.code),
                             playnook::backend::macos::to_std(failing_text), _backend->network_available());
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
  backend_rules::NavigationRequest request;
  request.has_target_frame = action.targetFrame != nil;
  if (@available(macOS 11.3, *)) request.download_requested = action.shouldPerformDownload;
  if (backend_rules::decide_navigation(request) == backend_rules::Policy::Cancel) {
    decisionHandler(WKNavigationActionPolicyCancel);
    return;
  }
  const std::string target = playnook::backend::macos::to_std(action.request.URL.absoluteString);
  WindowRecord* record = [self record];
  const bool main_frame = action.targetFrame.isMainFrame;
  // A mail or phone address of the page's: the window's open command, as the page shown would
  // call it; the engine never loads it.
  if (record != nullptr && main_frame && record->system_address_command && backend_rules::is_system_address(target)) {
    decisionHandler(WKNavigationActionPolicyCancel);
    host::HostState* state = _backend->host();
    if (state != nullptr && state->calls() != nullptr)
      state->calls()->on_system_address(*record->system_address_command, target, record->label,
                                        record->load->committed_address());
    return;
  }
  // The application's own pages: only the application's own load, or a page of its origin.
  const bool by_application = record != nullptr && main_frame && record->load->take_application_load(target);
  WKSecurityOrigin* source = action.sourceFrame.securityOrigin;
  const std::string initiator =
      source == nil ? std::string("null")
                    : backend_rules::security_origin_text(playnook::backend::macos::to_std(source.protocol),
                                                          playnook::backend::macos::to_std(source.host),
                                                          static_cast<int>(source.port));
  const backend_rules::Policy policy =
      backend_rules::decide_app_page_request({target, initiator, main_frame, by_application});
  if (record != nullptr)
    record->navigation->action_decided(target, main_frame, action.navigationType == WKNavigationTypeReload,
                                       policy == backend_rules::Policy::Allow,
                                       action.navigationType == WKNavigationTypeFormSubmitted ||
                                           action.navigationType == WKNavigationTypeFormResubmitted);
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
      disposition = playnook::backend::macos::to_std(text);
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
  backend_rules::NavigationResponse facts;
  facts.can_show = response.canShowMIMEType;
  if (has_disposition) facts.content_disposition = disposition;
  decisionHandler(to_response_policy(backend_rules::decide_response(facts)));
}

// No page ever gets a new window: window.open returns null.
- (WKWebView*)webView:(WKWebView*)webView
    createWebViewWithConfiguration:(WKWebViewConfiguration*)configuration
               forNavigationAction:(WKNavigationAction*)action
                    windowFeatures:(WKWindowFeatures*)features {
  return nil;
}
@end

namespace playnook::backend::macos {

Status MacosBackend::load_url(std::string_view label, const std::string& url) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  WindowRecord* record = find(label);
  if (!record) return Error{"window not found"};
  NSURL* address = [NSURL URLWithString:to_ns(url)];
  if (address == nil) return Error{"not a valid address: " + url};
  record->load->asked(to_std(address.absoluteString), backend_rules::LoadAsker::Application);
  [record->view loadRequest:[NSURLRequest requestWithURL:address]];
  return success();
}

Status MacosBackend::reload(std::string_view label) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  WindowRecord* record = find(label);
  if (!record) return Error{"window not found"};
  [record->view reload];
  return success();
}

Status MacosBackend::go_back(std::string_view label) {
  WindowRecord* record = find(label);
  if (!record) return Error{"window not found"};
  [record->view goBack];
  return success();
}

Status MacosBackend::show_progress_line(std::string_view label, bool shown) {
  WindowRecord* record = find(label);
  if (!record) return Error{"window not found"};
  if (record->progress_line == nil) {
    if (!shown) return success();
    NSView* holder = record->view.superview;
    if (holder == nil) return Error{"the window has no place for a progress line"};
    // Along the web view's top edge (not yet seen on a Mac: whether the title bar covers it there).
    const NSRect page = record->view.frame;
    const CGFloat height = 3;
    PNProgressLine* line =
        [[PNProgressLine alloc] initWithFrame:NSMakeRect(NSMinX(page), NSMaxY(page) - height, NSWidth(page), height)];
    line.autoresizingMask = NSViewWidthSizable | NSViewMinYMargin;
    [holder addSubview:line positioned:NSWindowAbove relativeTo:record->view];
    record->progress_line = line;
  }
  record->progress_line.hidden = shown ? NO : YES;
  return success();
}

Status MacosBackend::stop_loading(std::string_view label) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  WindowRecord* record = find(label);
  if (!record) return Error{"window not found"};
  record->load->stopped();  // given up: what the engine reports of it next is no news
  [record->view stopLoading];
  return success();
}

}  // namespace playnook::backend::macos
