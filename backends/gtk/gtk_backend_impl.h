// The GTK backend's internals, shared by its source files. Everything here runs on the main thread.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backends/gtk/gobject_ptr.h"
#include "backends/gtk/launch_single_instance.h"
#include "backends/gtk/launch_token.h"
#include "backends/gtk/window_menu_bar.h"
#include "runtime/backend/backend.h"
#include "runtime/backend/backend_config.h"
#include "runtime/backend_rules/page_load_tracker.h"
#include "runtime/backend_rules/window_fit.h"
#include "runtime/base/main_thread.h"

namespace playnook::backend::gtk {

class GtkBackend;
struct FullScreenHint;
struct PendingUnlock;
struct PageFirstKeys;

// The main resource of a window's load in progress, watched for its end; the handlers go with it.
class MainResourceWatch {
 public:
  MainResourceWatch() = default;
  MainResourceWatch(const MainResourceWatch&) = delete;
  MainResourceWatch& operator=(const MainResourceWatch&) = delete;
  ~MainResourceWatch() { reset(); }
  // Watches `resource` (may be null) for `data`, whose handlers get `data`; drops the one before.
  void watch(WebKitWebResource* resource, gpointer data, GCallback on_finished, GCallback on_failed);
  void reset();
  WebKitWebResource* get() const { return resource_.get(); }

 private:
  GObjectPtr<WebKitWebResource> resource_;
  gpointer data_ = nullptr;
};

// A colour as GTK takes it.
inline GdkRGBA to_rgba(const Color& color) {
  return GdkRGBA{color.r / 255.0, color.g / 255.0, color.b / 255.0, color.a / 255.0};
}

// The navigation action a "decide-policy" asks about (nullptr for any other kind of decision), and
// the address it asks for (nullptr if none).
inline WebKitNavigationAction* navigation_action_of(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return nullptr;
  return webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
}
inline const gchar* target_of(WebKitNavigationAction* action) {
  return webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
}

// One web-view window. GTK owns the widgets; the record lives until the window is destroyed.
struct WindowRecord {
  GtkBackend* backend = nullptr;
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  // The page's load life: what each load is, how it ended, the committed address, leaving.
  std::unique_ptr<backend_rules::PageLoadTracker> load;
  // Where the page's navigations to mail and phone addresses go (WindowSettings).
  std::optional<std::string> system_address_command;
  // The web view's own colour (WindowSettings::webview_background), which the notice view takes,
  // and the colour under each document, when it follows the document's origin.
  std::optional<Color> view_background;
  std::optional<PageCanvas> page_canvas;
  // The application's notice page, shown in place of the web view while there is one.
  WebKitWebView* notice_view = nullptr;
  // Order of creation among the backend's windows.
  std::uint64_t creation = 0;
  // The current load's main resource, watched for its end.
  MainResourceWatch main_resource;
  // The menu bar (null in a frameless window); hidden while the window is full screen.
  GtkWidget* menu_bar = nullptr;
  int menu_bar_height = 0;
  bool always_on_top = false;
  // The page has an element in full screen (the engine made the window full screen for it).
  bool element_full_screen = false;
  // That element full screen began while the window was already in its own full screen.
  bool element_over_window_full_screen = false;
  // A frame of the page holds the pointer lock, as the page's documents tell.
  bool pointer_locked = false;
  // The Escape that is ending element full screen while the page holds the pointer (owned here
  // until full screen has ended; see window_full_screen_escape.cpp).
  PendingUnlock* unlock_after_full_screen = nullptr;
  // The keys lent to the page and the page's answers (page_first_keys.cpp).
  std::shared_ptr<PageFirstKeys> page_first_keys;
  // The short "how to leave" note shown on entering full screen.
  FullScreenHint* full_screen_hint = nullptr;
  // The line that says a navigation is under way (made on first use).
  GtkWidget* progress_line = nullptr;
  // Last reported geometry and state, so that events fire on changes only.
  int last_x = INT32_MIN, last_y = INT32_MIN, last_width = -1, last_height = -1, last_scale = 0;
  // A file drag over the web view, claimed by the host.
  bool drag_entered = false;
  bool drag_dropping = false;
  guint drag_leave_source = 0;
};

// Runs `on_available` on the system network monitor's "network-changed" with the network there.
struct NetworkWatcher {
  std::function<void()> on_available;
  gulong handler = 0;
  NetworkWatcher() = default;
  NetworkWatcher(const NetworkWatcher&) = delete;
  NetworkWatcher& operator=(const NetworkWatcher&) = delete;
  ~NetworkWatcher();
};

// The X11 window manager's frame around a decorated window: asked for once, never waited for.
class WindowManagerFrame {
 public:
  WindowManagerFrame() = default;
  WindowManagerFrame(const WindowManagerFrame&) = delete;
  WindowManagerFrame& operator=(const WindowManagerFrame&) = delete;
  ~WindowManagerFrame();
  // Sends the request, where the window manager takes one (X11 only).
  void ask();
  // The answer if it has come, read without waiting.
  std::optional<backend_rules::FrameExtents> answer();
  // Asked, not answered yet, and still worth waiting for.
  bool pending() const;
  // No answer is waited for any more.
  void give_up() { drop_stand_in(); }

 private:
  void drop_stand_in();
  // The window the question is about, from the question to its answer.
  GtkWidget* stand_in_ = nullptr;
  bool asked_ = false;
  std::optional<backend_rules::FrameExtents> answer_;
};

class GtkBackend final : public Backend {
 public:
  // `launch` is this launch's token, read before GTK opened the display.
  GtkBackend(BackendConfig config, LaunchToken launch);
  ~GtkBackend() override;

  void attach(host::HostState& state) override {
    PLAYNOOK_REQUIRE_MAIN_THREAD();
    host_ = &state;
  }
  int run(std::function<void()> on_ready) override;
  void quit() override;
  void wake(std::function<void()> task) override;

  Status create_window(const WindowSettings& settings) override;
  Status show_window(std::string_view label) override;
  Status focus_window(std::string_view label) override;
  Status close_window(std::string_view label) override;
  Status hide_window(std::string_view label) override;
  Status start_dragging(std::string_view label) override;
  Status toggle_maximize(std::string_view label) override;
  Status evaluate_script(std::string_view label, const std::string& script) override;
  std::optional<WindowState> window_state(std::string_view label) override;
  Status load_url(std::string_view label, const std::string& url) override;
  Status reload(std::string_view label) override;
  Status stop_loading(std::string_view label) override;
  Status show_notice(std::string_view label, const std::string& app_page) override;
  Status hide_notice(std::string_view label) override;
  Status go_back(std::string_view label) override;
  Status show_progress_line(std::string_view label, bool shown) override;
  void run_after(std::chrono::milliseconds delay, std::function<void()> task) override;
  void watch_network(std::function<void()> on_available) override;
  std::vector<MonitorInfo> monitors() override;
  std::optional<PhysicalPosition> cursor_position() override;

  // Engine and window-system signals, translated into host calls.
  void window_destroyed(WindowRecord* record);
  // Another launch of the application was handed over to this one.
  void bring_forward(const LaunchToken& token);
  // A close request of a window (false: let it close now).
  bool close_requested(WindowRecord& record);
  void emit_window_event(const WindowRecord& record, const std::string& event, const nlohmann::json& payload);
  host::HostState* host() const { return host_; }
  WindowRecord* find(std::string_view label);
  WindowRecord* find(WebKitWebView* view);

  const BackendConfig& config() const { return config_; }
  // Created on first use (the first window's view), with the settings every view shares.
  WebKitWebContext* web_context();
  WebKitSettings* web_settings();
  WindowManagerFrame& window_manager_frame() { return frame_; }

 private:
  MenuActions make_menu_actions();
  void set_default_icon();
  void create_web_context();

  BackendConfig config_;
  MenuActions menu_actions_;
  host::HostState* host_ = nullptr;
  GObjectPtr<WebKitWebContext> web_context_;
  GObjectPtr<WebKitSettings> settings_;
  std::map<std::string, std::unique_ptr<WindowRecord>, std::less<>> windows_;
  std::function<void()> on_ready_;
  bool running_ = false;
  bool quit_requested_ = false;
  // Pages are leaving before the run ends.
  bool ending_ = false;
  // The signal that asked the run to end (0: none); the run ends as that signal once pages left.
  int ended_by_signal_ = 0;
  std::vector<std::unique_ptr<NetworkWatcher>> network_watchers_;
  std::uint64_t windows_created_ = 0;
  // This launch's token until the first focus request hands it to a window.
  std::optional<LaunchToken> launch_;
  SingleInstance instance_;
  WindowManagerFrame frame_;
};

// The `ipc` scheme (primary path) and the "ipc" script message handler (fallback).
void register_ipc_scheme(GtkBackend& backend, WebKitWebContext* context);
void connect_script_messages(WindowRecord& record, WebKitUserContentManager* manager);

// The application's own pages stay out of other pages' reach; the application's own loads go
// through load_for_application.
void connect_app_page_guard(WindowRecord& record);
// Mail and phone addresses the page navigates to go to the window's open command, if it has one.
void connect_system_addresses(WindowRecord& record);
// The colour under each document follows its origin, if the window asks for that.
void follow_page_canvas(WindowRecord& record);
void load_for_application(WindowRecord& record, const std::string& uri);

// The window leaves full screen, and the page's lock is forgotten, when its page process ends.
void leave_full_screen_when_page_process_ends(WindowRecord& record);

// Failed loads and ended page processes, told to the window's page-load tracker.
void connect_page_loads(WindowRecord& record);
// A top-level navigation the view's navigation check let through.
void note_navigation(WindowRecord& record, WebKitNavigationAction* action, std::string_view target);
// The Reload command for the window's page.
void reload_page(WindowRecord& record);
// The Back command for the window's page, and the mouse's back button as the same command.
void go_back_in_page(WindowRecord& record);
void connect_mouse_back_button(WindowRecord& record, GtkWidget* view);
// Alt+Left as Back for the pages of `view` (the window's, or its notice's), after the page.
void take_back_key_from_pages(WindowRecord& record, WebKitWebView* view);

// Asks the view's page to answer behind everything sent to it before; `done` is told once, true
// when the page answered within the page answer limit, false when it did not.
void ask_page(WebKitWebView* view, std::function<void(bool answered)> done);

// Every print request of the view's pages, from any frame, is answered without printing.
void refuse_printing(WebKitWebView* view);

// The focused web view's page sees each key before the window's shortcuts (connected before the
// window's other key handlers); a page that does not answer in time leaves the key to the window
// (connected to the view once it exists).
void give_page_first_look_at_keys(WindowRecord& record);
void ask_page_behind_keys(WindowRecord& record);

// The policies every page's view is built with, so media plays without a click.
GObjectPtr<WebKitWebsitePolicies> policies_letting_media_play();

// Lets the pages of `records` run their exit handlers and the engine keep what they wrote, then
// calls `done` (within a bounded time, and at once for no records).
void bid_pages_farewell(const std::vector<WindowRecord*>& records, std::function<void()> done);
// Every top-level document of views built with `manager` can take part in that farewell.
void prepare_pages_leaving(WebKitUserContentManager* manager);

// Window-system signals as host events.
void connect_window_events(WindowRecord& record);

// File drags over the web view, claimed by the host.
void connect_file_drops(WindowRecord& record);

// The page area a decorated, resizable window starts with: `wanted`, or less where the window
// with its menu bar and frame would not fit the monitor it opens on.
Size first_window_size(GtkWindow* window, const Size& wanted, const std::optional<Size>& minimum, int menu_bar_height,
                       WindowManagerFrame& frame);
// Where the window manager had not answered yet, the window labelled `label` is fitted again when
// it does, as long as the window is not shown.
void fit_again_when_the_frame_is_known(GtkBackend& backend, std::string label, Size wanted, std::optional<Size> minimum,
                                       int menu_bar_height);

// A window created hidden gets its content size at once.
void lay_out_hidden_window(GtkWindow* window);
// The view of a window created hidden runs its page as a visible one, the window still unmapped.
void run_hidden_view_as_visible(WindowRecord& record);
// The view of a window shown at creation appears once its first page has committed.
void show_view_once_committed(WindowRecord& record);

// The view keeps showing new frames once a page has locked the pointer.
void keep_repainting_after_pointer_lock(WebKitWebView* view);

// In element full screen f and F reach the page; only Escape leaves.
void keep_letter_f_in_element_full_screen(WindowRecord& record);

// Escape that leaves element full screen also ends the page's pointer lock.
void let_escape_end_pointer_lock_too(WindowRecord& record);
// Drops an Escape still waiting to end a pointer lock (the window goes, or its page process ended).
void forget_pending_unlock(WindowRecord& record);

// `content` in an overlay that can show how to leave full screen, on entering it (`element`: a
// page's full screen, left with Escape; else the window's, F11).
GtkWidget* with_full_screen_hint(WindowRecord& record, GtkWidget* content);
void show_full_screen_hint(WindowRecord& record, bool element);
void hide_full_screen_hint(WindowRecord& record);
// Any short note in the same place and style, fading the same way.
void show_window_note(WindowRecord& record, const char* text);
// The Escape note also for a page's full screen begun in the window's own.
void show_hint_over_window_full_screen(WindowRecord& record);

}  // namespace playnook::backend::gtk
