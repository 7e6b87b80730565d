// The application's notice page, shown in place of a window's page while the page cannot be shown.
//
// A web view of its own beside the page's: its content manager has no host scripts and no
// message handler, so the notice page gets no host interface and no invoke key. It goes nowhere:
// every navigation but its own load is stopped and handed to the listener (the page's buttons).
#include <string>

#include "backends/gtk/gtk_backend_impl.h"

#include "runtime/base/main_thread.h"

namespace playnook::backend::gtk {

namespace {

WindowRecord& record_of(gpointer data) { return *static_cast<WindowRecord*>(data); }

gboolean on_notice_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WindowRecord& record = record_of(data);
  std::string target;
  if (WebKitNavigationAction* action = navigation_action_of(decision, type)) {
    const gchar* uri = target_of(action);
    if (uri != nullptr && record.load->is_notice_load(uri)) return FALSE;
    if (uri != nullptr) target = uri;
  }
  webkit_policy_decision_ignore(decision);
  if (!target.empty()) record.load->notice_request(target);
  return TRUE;
}

void on_notice_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  if (record_of(data).load->notice_may_reload(recovery::CrashGuard::Clock::now())) webkit_web_view_reload(view);
}

WebKitWebView* make_notice_view(GtkBackend& backend, WindowRecord& record) {
  GObjectPtr<WebKitUserContentManager> manager(webkit_user_content_manager_new());
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", backend.web_context(), "settings",
                                            backend.web_settings(), "user-content-manager", manager.get(), nullptr));
  // The window's own colour, whatever the page under it has now (a provider's white canvas).
  GdkRGBA background{};
  if (record.view_background)
    background = to_rgba(*record.view_background);
  else
    webkit_web_view_get_background_color(record.view, &background);
  webkit_web_view_set_background_color(view, &background);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_notice_decide_policy), &record);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_notice_process_terminated), &record);
  connect_mouse_back_button(record, GTK_WIDGET(view));
  take_back_key_from_pages(record, view);
  g_signal_connect(
      view, "load-failed",
      G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer) -> gboolean { return TRUE; }),
      nullptr);
  g_signal_connect(view, "create",
                   G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* { return nullptr; }),
                   nullptr);
  g_signal_connect(view, "context-menu",
                   G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                  gpointer) -> gboolean { return TRUE; }),
                   nullptr);
  // In the page's place, below the menu bar.
  gtk_box_pack_start(GTK_BOX(gtk_widget_get_parent(GTK_WIDGET(record.view))), GTK_WIDGET(view), TRUE, TRUE, 0);
  return view;
}

}  // namespace

Status GtkBackend::show_notice(std::string_view label, const std::string& app_page) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  WindowRecord* record = find(label);
  if (!record) return Error{"window not found"};
  if (record->notice_view == nullptr) record->notice_view = make_notice_view(*this, *record);
  const std::string uri = "kestrel://localhost/" + app_page;
  if (record->load->notice_shown(uri)) webkit_web_view_load_uri(record->notice_view, uri.c_str());
  gtk_widget_hide(GTK_WIDGET(record->view));
  gtk_widget_show(GTK_WIDGET(record->notice_view));
  gtk_widget_grab_focus(GTK_WIDGET(record->notice_view));  // its button answers the keyboard
  return success();
}

Status GtkBackend::hide_notice(std::string_view label) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  WindowRecord* record = find(label);
  if (!record) return Error{"window not found"};
  if (record->notice_view == nullptr) return success();
  gtk_widget_show(GTK_WIDGET(record->view));
  // Gone with its page process: a notice is rare, and the next one is made anew. Its end is
  // not reported back into the record.
  g_signal_handlers_disconnect_by_data(record->notice_view, record);
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(record->notice_view), record);
  gtk_widget_destroy(GTK_WIDGET(record->notice_view));
  record->notice_view = nullptr;
  record->load->notice_gone();
  gtk_widget_grab_focus(GTK_WIDGET(record->view));
  return success();
}

}  // namespace playnook::backend::gtk
