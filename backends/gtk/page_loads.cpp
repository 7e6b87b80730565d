// A window's page loads, as the engine tells of them, translated into the window's page-load
// tracker (runtime/backend_rules/page_load_tracker.h), which decides what they mean, and page
// processes that end. This file only translates and carries out.
//
// What WebKitGTK 2.50 was measured to emit (the tracker's table test keeps these sequences):
//  - every top-level navigation is asked about ("decide-policy", a navigation action) just before
//    its "load-changed" STARTED, which still names the page shown for a page's own navigation; a
//    page's navigation that fails before its commit is named only by "load-failed";
//  - frames are asked about too, with nothing to tell them from the top frame: the last action
//    before STARTED is taken for the top frame's;
//  - a redirect is asked about again (is_redirect) and then reported as REDIRECTED;
//  - a load that fails, or ends quietly (cancelled, mailto:, a download), gets "load-failed" and
//    then FINISHED without a commit.
#include <gio/gio.h>

#include <memory>
#include <string>

#include "backends/gtk/gtk_backend_impl.h"
#include "backends/gtk/page_load_error_kind.h"
#include "runtime/base/main_thread.h"

namespace playnook::backend::gtk {

namespace {

WindowRecord& record_of(gpointer data) { return *static_cast<WindowRecord*>(data); }

bool network_available() { return g_network_monitor_get_network_available(g_network_monitor_get_default()); }

std::string_view view_uri(WebKitWebView* view) {
  const gchar* uri = webkit_web_view_get_uri(view);
  return uri != nullptr ? uri : "";
}

int status_of(WebKitWebResource* resource) {
  WebKitURIResponse* response = resource != nullptr ? webkit_web_resource_get_response(resource) : nullptr;
  return response != nullptr ? static_cast<int>(webkit_uri_response_get_status_code(response)) : 0;
}

// The main document is whole once its resource finishes without failing; the page's own
// resources (pictures, scripts) may still be coming. A failed one is told by load-failed.
void on_main_resource_finished(WebKitWebResource* resource, gpointer data) {
  WindowRecord& record = record_of(data);
  if (record.main_resource.get() == resource) record.load->document_arrived(status_of(resource));
}

void on_main_resource_failed(WebKitWebResource*, GError*, gpointer) {}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  WindowRecord& record = record_of(data);
  backend_rules::PageLoadTracker& load = *record.load;
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      record.main_resource.reset();
      load.started(view_uri(view));
      // A frame of another origin taking the window without the player: stopped before anything
      // is asked of its server (an unnamed one is refused at its response, scheme_app_page_guard.cpp).
      if (load.started_by_frame()) webkit_web_view_stop_loading(view);
      return;
    case WEBKIT_LOAD_REDIRECTED: load.redirected(view_uri(view)); return;
    case WEBKIT_LOAD_COMMITTED:
      load.committed(view_uri(view));
      record.main_resource.watch(webkit_web_view_get_main_resource(view), &record,
                                 G_CALLBACK(on_main_resource_finished), G_CALLBACK(on_main_resource_failed));
      return;
    case WEBKIT_LOAD_FINISHED:
      // Normally told when the main resource finished; this is for an engine that said nothing of it.
      if (record.main_resource.get() != nullptr) load.document_arrived(status_of(record.main_resource.get()));
      record.main_resource.reset();
      load.finished();
      return;
  }
}

// Handled, so the engine shows no error page of its own: the view keeps its background colour.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error, gpointer data) {
  WindowRecord& record = record_of(data);
  const std::string_view failing = failing_uri != nullptr ? failing_uri : "";
  const LoadEnd end = error != nullptr ? load_end_kind(error->domain, error->code, network_available(), failing)
                                       : LoadEnd{QuietEnd::Cancelled};
  record.load->failed(end, failing);
  return TRUE;
}

gboolean on_load_failed_with_tls_errors(WebKitWebView*, gchar* failing_uri, GTlsCertificate*, GTlsCertificateFlags,
                                        gpointer data) {
  WindowRecord& record = record_of(data);
  record.load->failed(LoadFailure::SecureConnection, failing_uri != nullptr ? failing_uri : "");
  return TRUE;
}

void on_load_progress(GObject*, GParamSpec*, gpointer data) { record_of(data).load->progressed(); }

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  WindowRecord& record = record_of(data);
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  record.main_resource.reset();
  if (record.load->process_ended()) webkit_web_view_reload(view);
}

}  // namespace

void note_navigation(WindowRecord& record, WebKitNavigationAction* action, std::string_view target) {
  if (webkit_navigation_action_is_redirect(action)) return;  // told as REDIRECTED
  const WebKitNavigationType type = webkit_navigation_action_get_navigation_type(action);
  const bool reload = type == WEBKIT_NAVIGATION_TYPE_RELOAD;
  const gchar* method = webkit_uri_request_get_http_method(webkit_navigation_action_get_request(action));
  const bool form = type == WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED || type == WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED ||
                    (method != nullptr && g_strcmp0(method, "GET") != 0);
  record.load->asked(target, reload ? backend_rules::LoadAsker::Reload : backend_rules::LoadAsker::Page, form);
}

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

namespace {
// A page whose process does not answer (a script stuck in a loop) would never act on a reload:
// its process is ended and the page loaded again in a new one. The engine reports that end as
// asked for, which the page-load handlers leave alone.
void reload_view(WindowRecord& record) {
  GtkBackend* backend = record.backend;
  ask_page(record.view, [backend, label = record.label, view = record.view](bool answered) {
    WindowRecord* now = backend->find(label);
    if (now == nullptr || now->view != view) return;
    if (!answered) webkit_web_view_terminate_web_process(view);
    webkit_web_view_reload(view);
  });
}
}  // namespace

void reload_page(WindowRecord& record) {
  if (record.load->reload_requested()) reload_view(record);
}

void connect_page_loads(WindowRecord& record) {
  g_signal_connect(record.view, "notify::estimated-load-progress", G_CALLBACK(on_load_progress), &record);
  g_signal_connect(record.view, "load-changed", G_CALLBACK(on_load_changed), &record);
  g_signal_connect(record.view, "load-failed", G_CALLBACK(on_load_failed), &record);
  g_signal_connect(record.view, "load-failed-with-tls-errors", G_CALLBACK(on_load_failed_with_tls_errors), &record);
  g_signal_connect(record.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &record);
}

Status GtkBackend::load_url(std::string_view label, const std::string& url) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  WindowRecord* record = find(label);
  if (!record) return Error{"window not found"};
  load_for_application(*record, url);
  return success();
}

Status GtkBackend::reload(std::string_view label) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  WindowRecord* record = find(label);
  if (!record) return Error{"window not found"};
  reload_view(*record);
  return success();
}

Status GtkBackend::go_back(std::string_view label) {
  WindowRecord* record = find(label);
  if (!record) return Error{"window not found"};
  webkit_web_view_go_back(record->view);
  return success();
}

Status GtkBackend::stop_loading(std::string_view label) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  WindowRecord* record = find(label);
  if (!record) return Error{"window not found"};
  // Given up: whatever the engine reports of this load's end is no news.
  record->load->stopped();
  record->main_resource.reset();
  webkit_web_view_stop_loading(record->view);
  return success();
}

}  // namespace playnook::backend::gtk
