// A window's page when it cannot be shown: how its top-level loads go (started, progressing,
// document whole, failed before or after commit), page processes that end, and the application's
// notice page shown in place of the page meanwhile. What to do about them is decided by the
// window's trouble listener; this file only reports and carries out.
#include <gio/gio.h>

#include <memory>
#include <string>

#include "backends/gtk/gtk_backend_impl.h"
#include "backends/gtk/load_error_kind.h"

namespace playnook::host::gtk {

namespace {

WindowRecord& record_of(gpointer data) { return *static_cast<WindowRecord*>(data); }

bool network_available() { return g_network_monitor_get_network_available(g_network_monitor_get_default()); }

// Handled, so the engine shows no error page of its own: the view keeps its background colour.
// A failure after commit (the connection reset halfway through the document) counts as much as
// one before.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer data) {
  WindowRecord& record = record_of(data);
  if (record.leaving) return TRUE;  // the page is being left at exit
  if (error == nullptr) return TRUE;
  const auto kind = load_failure_kind(error->domain, error->code, network_available());
  if (!kind) return TRUE;  // stopped rather than failed: a newer load is under way
  record.load_failed = true;
  record.document_reported = true;
  if (record.on_trouble) record.on_trouble->load_failed(*kind);
  return TRUE;
}

gboolean on_load_failed_with_tls_errors(WebKitWebView*, gchar*, GTlsCertificate*, GTlsCertificateFlags, gpointer data) {
  WindowRecord& record = record_of(data);
  if (!record.on_trouble || record.leaving) return FALSE;  // load-failed follows
  record.load_failed = true;
  record.document_reported = true;
  record.on_trouble->load_failed(LoadFailure::SecureConnection);
  return TRUE;
}

// The engine names a page's own navigation (a link, a script) only a moment after its start.
void on_uri_changed(GObject*, GParamSpec*, gpointer data) {
  WindowRecord& record = record_of(data);
  if (!record.on_trouble || record.leaving || record.committed || !webkit_web_view_is_loading(record.view)) return;
  const gchar* uri = webkit_web_view_get_uri(record.view);
  if (uri != nullptr) record.on_trouble->load_address(uri);
}

void on_load_progress(GObject*, GParamSpec*, gpointer data) {
  WindowRecord& record = record_of(data);
  if (record.on_trouble && !record.leaving) record.on_trouble->load_progressed();
}

int status_of(WebKitWebResource* resource) {
  WebKitURIResponse* response = webkit_web_resource_get_response(resource);
  return response != nullptr ? static_cast<int>(webkit_uri_response_get_status_code(response)) : 0;
}

void report_document(WindowRecord& record, WebKitWebResource* resource) {
  if (record.document_reported || record.load_failed || record.leaving || !record.on_trouble) return;
  record.document_reported = true;
  const gchar* uri = resource != nullptr ? webkit_web_resource_get_uri(resource) : nullptr;
  if (uri == nullptr) uri = webkit_web_view_get_uri(record.view);
  record.on_trouble->document_arrived(uri != nullptr ? uri : "", resource != nullptr ? status_of(resource) : 0);
}

// The main document is whole once its resource finishes without failing; the page's own
// resources (pictures, scripts) may still be coming.
void on_main_resource_failed(WebKitWebResource* resource, GError*, gpointer data) {
  WindowRecord& record = record_of(data);
  if (record.main_resource.get() == resource) record.document_reported = true;  // load-failed tells why
}

void on_main_resource_finished(WebKitWebResource* resource, gpointer data) {
  WindowRecord& record = record_of(data);
  if (record.main_resource.get() == resource) report_document(record, resource);
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  WindowRecord& record = record_of(data);
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || record.leaving) return;
  record.committed = false;
  record.main_resource.reset();
  if (record.on_trouble)
    record.on_trouble->page_process_ended();
  else
    webkit_web_view_reload(view);  // a blank window helps nobody
}

// --- The notice view ------------------------------------------------------------------------
// A web view of its own beside the page's: its content manager has no host scripts and no
// message handler, so the notice page gets no host interface and no invoke key. It goes nowhere:
// every navigation but its own load is stopped and handed to the listener (the page's buttons).

gboolean on_notice_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WindowRecord& record = record_of(data);
  std::string target;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri != nullptr && record.notice_uri == uri) return FALSE;
    if (uri != nullptr) target = uri;
  }
  webkit_policy_decision_ignore(decision);
  if (!target.empty() && record.on_trouble) record.on_trouble->notice_request(target);
  return TRUE;
}

void on_notice_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  if (record_of(data).notice_crashes.allow_reload(CrashGuard::Clock::now())) webkit_web_view_reload(view);
}

WebKitWebView* make_notice_view(GtkBackend& backend, WindowRecord& record) {
  GObjectPtr<WebKitUserContentManager> manager(webkit_user_content_manager_new());
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", backend.web_context(), "settings",
                                            backend.web_settings(), "user-content-manager", manager.get(), nullptr));
  GdkRGBA background{};
  webkit_web_view_get_background_color(record.view, &background);
  webkit_web_view_set_background_color(view, &background);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_notice_decide_policy), &record);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_notice_process_terminated), &record);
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

void MainResourceWatch::watch(WebKitWebResource* resource, gpointer data, GCallback on_finished, GCallback on_failed) {
  reset();
  if (resource == nullptr) return;
  resource_ = ref(resource);
  data_ = data;
  g_signal_connect(resource, "finished", on_finished, data);
  g_signal_connect(resource, "failed", on_failed, data);
}

void MainResourceWatch::reset() {
  if (resource_) g_signal_handlers_disconnect_by_data(resource_.get(), data_);
  resource_.reset();
  data_ = nullptr;
}

void report_load_event(WindowRecord& record, WebKitLoadEvent event) {
  switch (event) {
    case WEBKIT_LOAD_STARTED: {
      record.document_reported = false;
      record.main_resource.reset();
      if (!record.on_trouble) return;
      const gchar* uri = webkit_web_view_get_uri(record.view);
      record.on_trouble->load_started(uri != nullptr ? uri : "");
      return;
    }
    case WEBKIT_LOAD_REDIRECTED:
      if (record.on_trouble) record.on_trouble->load_progressed();
      return;
    case WEBKIT_LOAD_COMMITTED:
      if (!record.on_trouble) return;
      record.on_trouble->load_progressed();
      record.main_resource.watch(webkit_web_view_get_main_resource(record.view), &record,
                                 G_CALLBACK(on_main_resource_finished), G_CALLBACK(on_main_resource_failed));
      return;
    case WEBKIT_LOAD_FINISHED:
      // Normally reported when the main resource finished; this is for an engine that said
      // nothing of it.
      if (record.committed) report_document(record, record.main_resource.get());
      record.main_resource.reset();
      return;
  }
}

void reload_page(WindowRecord& record) {
  if (record.on_trouble)
    record.on_trouble->reload_requested();
  else
    webkit_web_view_reload(record.view);
}

void connect_page_trouble(WindowRecord& record) {
  g_signal_connect(record.view, "notify::estimated-load-progress", G_CALLBACK(on_load_progress), &record);
  g_signal_connect(record.view, "notify::uri", G_CALLBACK(on_uri_changed), &record);
  g_signal_connect(record.view, "load-failed", G_CALLBACK(on_load_failed), &record);
  g_signal_connect(record.view, "load-failed-with-tls-errors", G_CALLBACK(on_load_failed_with_tls_errors), &record);
  g_signal_connect(record.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &record);
}

Status GtkBackend::load_url(std::string_view label, const std::string& url) {
  WindowRecord* record = find(label);
  if (!record) return Error{"window not found"};
  load_for_application(*record, url);
  return success();
}

Status GtkBackend::reload(std::string_view label) {
  WindowRecord* record = find(label);
  if (!record) return Error{"window not found"};
  webkit_web_view_reload(record->view);
  return success();
}

Status GtkBackend::stop_loading(std::string_view label) {
  WindowRecord* record = find(label);
  if (!record) return Error{"window not found"};
  // Given up: whatever the engine reports of this load's end is no finished page.
  record->load_failed = true;
  record->document_reported = true;
  webkit_web_view_stop_loading(record->view);
  return success();
}

Status GtkBackend::show_notice(std::string_view label, const std::string& app_page) {
  WindowRecord* record = find(label);
  if (!record) return Error{"window not found"};
  if (record->notice_view == nullptr) record->notice_view = make_notice_view(*this, *record);
  const std::string uri = "kestrel://localhost/" + app_page;
  if (record->notice_uri != uri) {
    record->notice_uri = uri;
    webkit_web_view_load_uri(record->notice_view, uri.c_str());
  }
  gtk_widget_hide(GTK_WIDGET(record->view));
  gtk_widget_show(GTK_WIDGET(record->notice_view));
  gtk_widget_grab_focus(GTK_WIDGET(record->notice_view));  // its button answers the keyboard
  return success();
}

Status GtkBackend::hide_notice(std::string_view label) {
  WindowRecord* record = find(label);
  if (!record) return Error{"window not found"};
  if (record->notice_view == nullptr) return success();
  gtk_widget_show(GTK_WIDGET(record->view));
  // Gone with its page process: a notice is rare, and the next one is made anew. Its end is
  // not reported back into the record.
  g_signal_handlers_disconnect_by_data(record->notice_view, record);
  gtk_widget_destroy(GTK_WIDGET(record->notice_view));
  record->notice_view = nullptr;
  record->notice_uri.clear();
  gtk_widget_grab_focus(GTK_WIDGET(record->view));
  return success();
}

void GtkBackend::run_after(std::chrono::milliseconds delay, std::function<void()> task) {
  using Task = std::function<void()>;
  auto owned = std::make_unique<Task>(std::move(task));
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()),
      [](gpointer data) -> gboolean {
        (*static_cast<Task*>(data))();
        return G_SOURCE_REMOVE;
      },
      owned.release(), [](gpointer data) { std::unique_ptr<Task>(static_cast<Task*>(data)).reset(); });
}

void GtkBackend::watch_network(std::function<void()> on_available) {
  auto& watcher = network_watchers_.emplace_back(std::make_unique<NetworkWatcher>());
  watcher->on_available = std::move(on_available);
  watcher->handler = g_signal_connect(g_network_monitor_get_default(), "network-changed",
                                      G_CALLBACK(+[](GNetworkMonitor*, gboolean available, gpointer data) {
                                        if (available) static_cast<NetworkWatcher*>(data)->on_available();
                                      }),
                                      watcher.get());
}

NetworkWatcher::~NetworkWatcher() {
  if (handler != 0) g_signal_handler_disconnect(g_network_monitor_get_default(), handler);
}

}  // namespace playnook::host::gtk
