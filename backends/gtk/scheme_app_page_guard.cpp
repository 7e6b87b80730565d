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

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  WebKitNavigationAction* action = navigation_action_of(decision, type);
  if (action == nullptr) return FALSE;
  const gchar* uri = target_of(action);
  if (uri == nullptr) return FALSE;
  auto& record = *static_cast<WindowRecord*>(data);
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
