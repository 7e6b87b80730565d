// A WKWebView's navigation-delegate callbacks for one window, translated into its page-load
// tracker's events. Portable, so the translation runs in the tests on any system; the macOS
// backend's delegate only reads the Objective-C values and calls these.
//
// How WKWebView differs from WebKitGTK (by Apple's documentation of WKNavigationDelegate):
//  - the navigation action says whether it is for the main frame, so frames never name a load;
//  - a server redirect is asked about as a new navigation action before
//    didReceiveServerRedirectForProvisionalNavigation (the tracker takes an ask for the
//    redirect's own target as that redirect);
//  - there is no "main document whole" of its own: didFinishNavigation stands for it, with the
//    status read from the main frame's response;
//  - a failure after the commit is didFailNavigation, before it didFailProvisionalNavigation;
//    neither is followed by a finish;
//  - the page process's end is its own callback, and its pending navigation fails with
//    WKErrorWebContentProcessTerminated, which is no news.
#pragma once

#include <string_view>

#include "runtime/backend_rules/page_load_tracker.h"

namespace playnook::backend_rules {

class NavigationDelegateEvents {
 public:
  explicit NavigationDelegateEvents(PageLoadTracker& tracker) : tracker_(tracker) {}

  // decidePolicyForNavigationAction, after the backend's own rules: `allowed` when it let the
  // navigation go on. `reload` for WKNavigationTypeReload, `form` for a form submitted or
  // resubmitted.
  void action_decided(std::string_view target, bool main_frame, bool reload, bool allowed, bool form = false);
  // decidePolicyForNavigationResponse for the main frame: the HTTP status (0 when not HTTP).
  void main_response(int status);
  void provisional_started(std::string_view url);  // didStartProvisionalNavigation, webView.URL
  void redirected(std::string_view url);           // didReceiveServerRedirectForProvisionalNavigation
  void committed(std::string_view url);            // didCommitNavigation
  void finished();                                 // didFinishNavigation
  // didFailProvisionalNavigation and didFailNavigation; `failing_url` is the error's
  // NSURLErrorFailingURLStringErrorKey (may be empty).
  void failed(std::string_view domain, long code, std::string_view failing_url, bool network_available);
  // webViewWebContentProcessDidTerminate: true when the backend should reload itself.
  [[nodiscard]] bool process_terminated();

 private:
  PageLoadTracker& tracker_;
  int status_ = 0;
};

}  // namespace playnook::backend_rules
