// The macOS backend's internals, shared by its Objective-C++ sources (compiled with ARC).
// Everything here runs on the main thread.
#pragma once

#import <Cocoa/Cocoa.h>
#include <Network/Network.h>
#import <WebKit/WebKit.h>
#include <dispatch/dispatch.h>

#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/backend/backend.h"
#include "runtime/backend/backend_config.h"
#include "runtime/backend_rules/menu_keys_first.h"
#include "runtime/backend_rules/navigation_delegate_events.h"
#include "runtime/backend_rules/page_load_tracker.h"
#include "runtime/base/main_thread.h"

namespace playnook::backend::macos {
class MacosBackend;
struct WindowRecord;
}  // namespace playnook::backend::macos

@class PNPageDialog;

// A window that can become key and main without a title bar (the splash), and that remembers the
// last press of the primary button, from which a page-requested window move starts.
@interface PNWindow : NSWindow
@property(nonatomic, strong) NSEvent* lastMouseDown;
@end

// The web view: claims every file drag for the host (the page never sees one), takes the click
// that activates its window when the window asks for that, and gives the menu its own key
// equivalents before the page (page_menu_keys.mm).
@interface PNWebView : WKWebView
- (void)attachToBackend:(playnook::backend::macos::MacosBackend*)backend label:(const std::string&)label;
@property(nonatomic) BOOL acceptsFirstMouseClick;
@property(nonatomic, readonly) playnook::backend::macos::MacosBackend* backend;  // nullptr until attached
@end

// An object bound to one window of the backend by its label, so that a callback arriving after
// the window has gone finds nothing and does nothing.
@interface PNWindowBound : NSObject {
 @protected
  playnook::backend::macos::MacosBackend* _backend;
  std::string _label;
}
- (instancetype)initWithBackend:(playnook::backend::macos::MacosBackend*)backend label:(const std::string&)label;
// The window's record, or nullptr once the window has gone.
- (playnook::backend::macos::WindowRecord*)record;
@end

// Window and web-view callbacks of one window, forwarded to the backend by label.
@interface PNWindowObserver : PNWindowBound <NSWindowDelegate, WKNavigationDelegate, WKUIDelegate>
@end

// The "ipc" script message handler. The content controller holds it strongly; it holds nothing of
// the window, only the backend pointer and the label.
@interface PNScriptMessageTrampoline : PNWindowBound <WKScriptMessageHandler>
@end

// The two custom schemes: "kestrel" (the application's assets) and "ipc" (host calls).
@interface PNSchemeHandler : NSObject <WKURLSchemeHandler>
- (instancetype)initWithBackend:(playnook::backend::macos::MacosBackend*)backend ipc:(BOOL)ipc;
@end

// The notice view's navigation and UI callbacks: only its own page loads; every other navigation
// is stopped and handed to the window's trouble listener. Found by label, like the window's.
@interface PNNoticeObserver : PNWindowBound <WKNavigationDelegate, WKUIDelegate>
@end

@interface PNApplicationDelegate : NSObject <NSApplicationDelegate>
- (instancetype)initWithBackend:(playnook::backend::macos::MacosBackend*)backend;
// The About item's action: the standard panel with the options the item carries.
- (void)showAboutPanel:(id)sender;
// The Reload item's action.
- (void)reloadKeyWindow:(id)sender;
// The Back item's action (Command-[).
- (void)goBackKeyWindow:(id)sender;
@end

// The thin line over the top of the page that says a navigation is under way.
@interface PNProgressLine : NSView
@end

namespace playnook::backend::macos {

struct WindowRecord {
  std::string label;
  PNWindow* window = nil;
  PNWebView* view = nil;
  PNWindowObserver* observer = nil;
  // The page's load life (what each load is, how it ended, the committed address), and the
  // navigation delegate's callbacks translated into it.
  std::unique_ptr<backend_rules::PageLoadTracker> load;
  std::unique_ptr<backend_rules::NavigationDelegateEvents> navigation;
  bool always_on_top = false;
  // Where the page's navigations to mail and phone addresses go (WindowSettings).
  std::optional<std::string> system_address_command;
  // The colour under each document, when it follows the document's origin (WindowSettings).
  std::optional<PageCanvas> page_canvas;
  // The colour shown before the first paint, for the notice view too.
  std::optional<Color> view_background;
  // The page's dialogs on screen (a sheet each), answered with their defaults when the window goes.
  NSMutableArray<PNPageDialog*>* open_dialogs = [NSMutableArray array];
  // The notice shown over the page (see Backend::show_notice); its address is the tracker's.
  WKWebView* notice_view = nil;
  // Made on first use, over the top edge of the web view.
  PNProgressLine* progress_line = nil;
  PNNoticeObserver* notice_observer = nil;
  // Last reported geometry, so that events fire on changes only.
  int last_x = INT_MIN, last_y = INT_MIN, last_width = -1, last_height = -1;
  double last_scale = 0;
};

class MacosBackend final : public Backend {
 public:
  explicit MacosBackend(BackendConfig config);
  ~MacosBackend() override;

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

  // Application callbacks.
  void finished_launching();
  // The Reload item: the key window's page, or its notice's button.
  void reload_key_window();
  // The Back item: the key window's page before, or the arcade (the window's recovery decides).
  void go_back_key_window();
  // Engine and window callbacks, translated into host calls.
  void page_process_ended(WindowRecord& record);
  void close_requested(WindowRecord& record);
  void window_closing(std::string_view label);
  void geometry_changed(WindowRecord& record);
  void theme_changed(std::string_view theme);
  void emit_window_event(const WindowRecord& record, const std::string& event, const nlohmann::json& payload);
  // The menu's key equivalents that reach the menu before the page.
  const std::vector<backend_rules::MenuKey>& menu_keys_first() const { return menu_keys_first_; }
  // What the system's network monitor last said (true until it has said anything).
  bool network_available() const { return network_->available; }

  host::HostState* host() const { return host_; }
  const BackendConfig& config() const { return config_; }
  WindowRecord* find(std::string_view label);
  WindowRecord* find(WKWebView* view);

 private:
  void set_up();
  WKWebViewConfiguration* make_configuration(const WindowSettings& settings);
  WKWebView* make_notice_view(WindowRecord& record);
  void start_network_monitor();
  void stop_network_monitor();
  void take_quit_signals();

  // Shared with the monitor's handler, which may be queued when the backend goes.
  struct NetworkState {
    bool available = true;
    bool reported = false;  // the first report is the state at start, not a change
    std::vector<std::function<void()>> watchers;
  };

  BackendConfig config_;
  host::HostState* host_ = nullptr;
  PNApplicationDelegate* delegate_ = nil;
  WKProcessPool* process_pool_ = nil;
  PNSchemeHandler* asset_handler_ = nil;
  PNSchemeHandler* ipc_handler_ = nil;
  std::map<std::string, std::unique_ptr<WindowRecord>, std::less<>> windows_;
  std::function<void()> on_ready_;
  std::vector<backend_rules::MenuKey> menu_keys_first_;
  std::shared_ptr<NetworkState> network_ = std::make_shared<NetworkState>();
  // The system's path monitor (macOS 10.14 and later), nil before.
  id network_monitor_ = nil;
  bool quit_requested_ = false;
  // The dispatch sources that turn SIGTERM, SIGINT and SIGHUP into quit(); kept for the run.
  std::vector<dispatch_source_t> quit_signal_sources_;
};

// The signal whose quit ended the run (0: none), so that the process ends as that signal.
int signal_that_asked_to_quit();

// The application's main menu from the portable menu model.
NSMenu* build_main_menu(const Menu& menu, id aboutTarget);

// Adds `scripts` to the controller, each run at document start in the top frame only.
void add_top_frame_scripts(WKUserContentController* controller, const std::vector<std::string>& scripts);

// Takes the window's notice away for good (its window is closing, or it is hidden).
void drop_notice(WindowRecord& record);

// Answers the window's open page dialogs as if cancelled and takes their sheets away.
void dismiss_dialogs(WindowRecord& record);

// The title bar of `settings` (window_layout.mm): with the full-size content view, the content
// view spans the window, title bar included, and the page sits below the title bar.
void apply_title_bar_style(NSWindow* window, const WindowSettings& settings);
// The page's smallest and largest size as the window's content limits; after the content view is set.
void apply_size_limits(NSWindow* window, const WindowSettings& settings);
// The page's place: the window's content layout rectangle, in content-view or screen coordinates.
NSRect page_frame(NSWindow* window);
NSRect page_rect_on_screen(NSWindow* window);
// Puts the page (and its notice) in that place again; after the window's size changed.
void lay_out_page(WindowRecord& record);

// Brings the application to the front; from macOS 14 a request the system may refuse.
void activate_application();

// The window's colour shows until the view's first paint.
void keep_background(WKWebView* view, const std::optional<Color>& color);
// `color` under the window's document from now on: the view draws no background of its own, so
// the window's colour is the page's canvas.
void show_canvas(WindowRecord& record, const Color& color);

// "light" or "dark", the system's appearance.
std::string current_theme();

// Conversions between the host's strings and Foundation's.
NSString* to_ns(std::string_view text);
std::string to_std(NSString* text);  // "" for nil

}  // namespace playnook::backend::macos
