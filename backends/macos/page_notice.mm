// The application's notice page, shown over a window's page while the page cannot be shown. What
// to do about trouble is decided by the window's trouble listener; this file only carries out.
#import <Cocoa/Cocoa.h>
#include <Network/Network.h>
#import <WebKit/WebKit.h>
#include <dispatch/dispatch.h>

#include <memory>
#include <string>
#include <utility>

#include "backends/macos/macos_backend_impl.h"
#include "runtime/backend_rules/page_canvas.h"
#include "runtime/base/main_thread.h"

using playnook::backend::macos::MacosBackend;
using playnook::backend::macos::WindowRecord;

// The notice's view: it offers no context menu, as the page's own engine menu would reach
// nothing the notice means to offer.
@interface PNNoticeView : WKWebView
@end

@implementation PNNoticeView
- (void)willOpenMenu:(NSMenu*)menu withEvent:(NSEvent*)event {
  [menu removeAllItems];
}
@end

// The notice goes nowhere: every navigation but its own load is stopped and handed to the
// listener (the page's buttons). Loads that fail show nothing of the engine's.
@implementation PNNoticeObserver

- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationAction:(WKNavigationAction*)action
                    decisionHandler:(void (^)(WKNavigationActionPolicy))decisionHandler {
  WindowRecord* record = _backend->find(_label);
  const std::string target = playnook::backend::macos::to_std(action.request.URL.absoluteString);
  // Without a target frame the request would open a new window: stopped, and nothing to report.
  const bool in_frame = action.targetFrame != nil;
  if (record != nullptr && in_frame && record->load->is_notice_load(target)) {
    decisionHandler(WKNavigationActionPolicyAllow);
    return;
  }
  decisionHandler(WKNavigationActionPolicyCancel);
  // The listener may take the notice away; this view lives on until the loop's next turn.
  if (record != nullptr && in_frame && !target.empty()) record->load->notice_request(target);
}

- (void)webViewWebContentProcessDidTerminate:(WKWebView*)webView {
  WindowRecord* record = _backend->find(_label);
  if (record != nullptr && record->notice_view == webView &&
      record->load->notice_may_reload(playnook::recovery::CrashGuard::Clock::now()))
    [webView reload];
}

// No new windows from the notice either.
- (WKWebView*)webView:(WKWebView*)webView
    createWebViewWithConfiguration:(WKWebViewConfiguration*)configuration
               forNavigationAction:(WKNavigationAction*)action
                    windowFeatures:(WKWindowFeatures*)features {
  return nil;
}
@end

namespace playnook::backend::macos {

void drop_notice(WindowRecord& record) {
  if (record.notice_view == nil) return;
  WKWebView* notice = record.notice_view;
  PNNoticeObserver* observer = record.notice_observer;
  [notice stopLoading];
  notice.navigationDelegate = nil;
  notice.UIDelegate = nil;
  [notice removeFromSuperview];
  record.notice_view = nil;
  record.notice_observer = nil;
  record.load->notice_gone();
  record.view.hidden = NO;
  // Gone with its page process: a notice is rare, and the next one is made anew. This may run
  // inside one of the view's own callbacks, so both are released on the loop's next turn.
  dispatch_async(dispatch_get_main_queue(), ^{
    (void)notice;
    (void)observer;
  });
}

// A view of its own over the page's: its configuration has no host scripts, no script message
// handler and no "ipc" scheme, so the notice page gets no host interface and no invoke key; only
// the application's assets are served to it.
WKWebView* MacosBackend::make_notice_view(WindowRecord& record) {
  WKWebViewConfiguration* configuration = [[WKWebViewConfiguration alloc] init];
  configuration.processPool = process_pool_;
  configuration.websiteDataStore = [WKWebsiteDataStore defaultDataStore];
  [configuration setURLSchemeHandler:asset_handler_ forURLScheme:@"kestrel"];
  configuration.preferences.javaScriptCanOpenWindowsAutomatically = NO;
  configuration.userContentController = [[WKUserContentController alloc] init];

  NSView* page = record.view;
  PNNoticeView* view = [[PNNoticeView alloc] initWithFrame:page.frame configuration:configuration];
  view.autoresizingMask = NSViewWidthSizable | NSViewHeightSizable;
  keep_background(view, record.view_background);
  // The window's colour shows through the notice until it paints: its own, not the canvas of a
  // foreign page under it.
  if (record.page_canvas && record.view_background) show_canvas(record, *record.view_background);
  record.notice_observer = [[PNNoticeObserver alloc] initWithBackend:this label:record.label];
  view.navigationDelegate = record.notice_observer;
  view.UIDelegate = record.notice_observer;
  // In the page's place: the page goes on loading, hidden, so that nothing of it shows through
  // before the notice's first paint.
  [page.superview addSubview:view positioned:NSWindowAbove relativeTo:page];
  page.hidden = YES;
  return view;
}

Status MacosBackend::show_notice(std::string_view label, const std::string& app_page) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  WindowRecord* record = find(label);
  if (!record) return Error{"window not found"};
  const std::string uri = "kestrel://localhost/" + app_page;
  NSURL* address = [NSURL URLWithString:to_ns(uri)];
  if (address == nil) return Error{"not a valid application page: " + app_page};
  if (record->notice_view == nil) record->notice_view = make_notice_view(*record);
  if (record->load->notice_shown(uri)) [record->notice_view loadRequest:[NSURLRequest requestWithURL:address]];
  [record->window makeFirstResponder:record->notice_view];  // its button answers the keyboard
  return success();
}

Status MacosBackend::hide_notice(std::string_view label) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  WindowRecord* record = find(label);
  if (!record) return Error{"window not found"};
  if (record->notice_view == nil) return success();
  drop_notice(*record);
  if (record->page_canvas)
    show_canvas(*record, backend_rules::canvas_for(*record->page_canvas, record->load->committed_address()));
  [record->window makeFirstResponder:record->view];
  return success();
}

}  // namespace playnook::backend::macos
