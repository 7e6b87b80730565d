// Mail and phone addresses a window's page navigates to go to the window's open command, as a
// host call from the page shown; the engine, which cannot show them, never sees them.
// Measured (WebKitGTK 2.50): a plain mailto: or tel: link, a script's `location = "mailto:…"` and
// a site redirect to one are each asked about as a navigation action naming the address, and,
// allowed, end in a policy error ("The URL can't be shown") with the page left as it was. The
// engine says not which frame navigates: every navigation counts as the page's own, as for the
// application page guard.
#include <string>
#include <string_view>

#include "backends/gtk/gtk_backend_impl.h"
#include "runtime/backend_rules/navigation_policy.h"
#include "runtime/host/host_calls.h"
#include "runtime/host/host_state.h"

namespace playnook::backend::gtk {

namespace {

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  WebKitNavigationAction* action = navigation_action_of(decision, type);
  if (action == nullptr) return FALSE;
  const gchar* uri = target_of(action);
  if (uri == nullptr || !backend_rules::is_system_address(uri)) return FALSE;
  auto& record = *static_cast<WindowRecord*>(data);
  webkit_policy_decision_ignore(decision);
  host::HostState* host = record.backend->host();
  if (host != nullptr && host->calls() != nullptr)
    host->calls()->on_system_address(*record.system_address_command, uri, record.label,
                                     record.load->committed_address());
  return TRUE;
}

}  // namespace

void connect_system_addresses(WindowRecord& record) {
  if (!record.system_address_command) return;
  g_signal_connect(record.view, "decide-policy", G_CALLBACK(on_decide_policy), &record);
}

}  // namespace playnook::backend::gtk
