/*
 * Feeds one window's navigation callbacks into its PageLoadTracker. Most calls pass straight
 * through; the one thing kept between them is the HTTP status, which arrives with the response but
 * is reported only when the navigation finishes.
 */
#include "runtime/backend_rules/navigation_delegate_events.h"

#include "runtime/backend_rules/url_load_error.h"

namespace playnook::backend_rules {

void NavigationDelegateEvents::action_decided(std::string_view target, bool main_frame, bool reload, bool allowed,
                                              bool form) {
  if (!main_frame || !allowed) return;  // a refused action starts nothing
  tracker_.asked(target, reload ? LoadAsker::Reload : LoadAsker::Page, form);
}

void NavigationDelegateEvents::main_response(int status) {
  status_ = status;
  tracker_.progressed();
}

void NavigationDelegateEvents::provisional_started(std::string_view url) {
  // Clears the status of the load before, so that a load without an HTTP response reports 0 and
  // not, say, an earlier 404.
  status_ = 0;
  tracker_.started(url);
}

void NavigationDelegateEvents::redirected(std::string_view url) { tracker_.redirected(url); }

void NavigationDelegateEvents::committed(std::string_view url) { tracker_.committed(url); }

void NavigationDelegateEvents::finished() {
  // The tracker hears of the whole document, with its status, before the finish that ends the
  // load.
  tracker_.document_arrived(status_);
  tracker_.finished();
}

void NavigationDelegateEvents::failed(std::string_view domain, long code, std::string_view failing_url,
                                      bool network_available) {
  tracker_.failed(url_load_failure(domain, code, network_available), failing_url);
}

bool NavigationDelegateEvents::process_terminated() { return tracker_.process_ended(); }

}  // namespace playnook::backend_rules
