// The application's own pages, shown only where the application puts them. The scheme is
// registered display-isolated (scheme_assets.cpp), which in this engine already stops pages of
// other schemes from navigating to it, framing it or loading it; the navigation check here keeps
// that true without relying on the registration, and tells the application's own loads from a
// page's: the engine names no initiator, so a load counts as the application's when it is the
// address the application last asked this view for.
#include <string>
#include <string_view>

#include "backends/gtk/gtk_backend_impl.h"
#include "runtime/backend_rules/navigation_policy.h"
#include "runtime/url/url.h"

namespace playnook::backend::gtk {

namespace {

std::string origin_of(std::string_view address) {
  auto url = url::parse_url(address);
  return url ? url->origin() : std::string("null");
}

// The initiator's origin as the engine tells it: the Referer it set (measured in 2.50: a frame's
// `top.location = …` carries the frame's origin there, the top document's own navigation its own
// origin or address). Empty when there is none (a no-referrer policy, the application's loads).
std::string initiator_of(WebKitURIRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  const char* referer = headers != nullptr ? soup_message_headers_get_one(headers, "Referer") : nullptr;
  return referer != nullptr ? origin_of(referer) : std::string();
}

// The top frame's main response of a navigation a frame of another origin started without the
// player (see below) is refused: the page shown stays.
gboolean on_response(WebKitPolicyDecision* decision, WindowRecord& record) {
  auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
  const gchar* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
  if (uri == nullptr || !record.load->taken_by_frame(uri)) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  auto& record = *static_cast<WindowRecord*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return on_response(decision, record);
  WebKitNavigationAction* action = navigation_action_of(decision, type);
  if (action == nullptr) return FALSE;
  const gchar* uri = target_of(action);
  if (uri == nullptr) return FALSE;
  const std::string_view target = uri;
  const bool by_application = record.load->take_application_load(target);
  // The engine says neither which frame navigates nor from where: the document now shown stands
  // for the initiator, and every navigation is taken as the top frame's (a page's frame never
  // carries the application's address, which the application asks for in the top frame only).
  const std::string initiator = origin_of(record.load->committed_address());
  if (backend_rules::decide_app_page_request({target, initiator, true, by_application}) !=
      backend_rules::Policy::Allow) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // The engine cannot say whether a frame's ask is for itself or for the window: one of another
  // origin than the top document, without the player, is remembered, and the tracker refuses it
  // if the window's load turns out to be it.
  const std::string asker = initiator_of(webkit_navigation_action_get_request(action));
  const WebKitNavigationType kind = webkit_navigation_action_get_navigation_type(action);
  const backend_rules::TopNavigationAsk ask{
      asker, initiator, webkit_navigation_action_is_user_gesture(action) != FALSE, by_application,
      kind == WEBKIT_NAVIGATION_TYPE_RELOAD || kind == WEBKIT_NAVIGATION_TYPE_BACK_FORWARD};
  if (backend_rules::frame_may_not_take_window(ask)) record.load->frame_asked(target);
  note_navigation(record, action, target);
  return FALSE;
}

}  // namespace

void connect_app_page_guard(WindowRecord& record) {
  g_signal_connect(record.view, "decide-policy", G_CALLBACK(on_decide_policy), &record);
}

void load_for_application(WindowRecord& record, const std::string& uri) {
  record.load->asked(uri, backend_rules::LoadAsker::Application);
  webkit_web_view_load_uri(record.view, uri.c_str());
}

}  // namespace playnook::backend::gtk
