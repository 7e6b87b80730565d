// What a platform backend (GTK + WebKitGTK here; AppKit + WKWebView on macOS) offers the portable host.
// Every member is called on the main thread unless its comment says otherwise.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/backend/window_settings.h"
#include "runtime/base/expected.h"

namespace playnook::host {
class HostState;
}

namespace playnook::backend {

struct PhysicalPosition {
  int x = 0, y = 0;
};
struct PhysicalSize {
  int width = 0, height = 0;
};

struct MonitorInfo {
  std::string name;
  PhysicalPosition position;
  PhysicalSize size;
  PhysicalPosition work_area_position;
  PhysicalSize work_area_size;
  double scale_factor = 1;
  bool primary = false;
};

// What pages may ask about a window; sizes and positions in physical pixels.
struct WindowState {
  std::string title;
  PhysicalPosition inner_position, outer_position;
  PhysicalSize inner_size, outer_size;
  double scale_factor = 1;
  bool fullscreen = false, minimized = false, maximized = false, focused = false, decorated = true, resizable = true,
       visible = false, always_on_top = false;
  std::string theme = "light";  // "light" or "dark"
  std::optional<MonitorInfo> monitor;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Connects the backend to the host state it reports window events to; called once, before run().
  virtual void attach(host::HostState& state) = 0;

  // Runs the event loop on the calling (main) thread; `on_ready` runs once from inside it, before
  // any window exists. Returns the loop's exit status once it has ended.
  virtual int run(std::function<void()> on_ready) = 0;
  // Ends the event loop with status 0 (the user quit, or no window is left).
  virtual void quit() = 0;
  // Any thread: makes the event loop call `task` soon on the main thread.
  virtual void wake(std::function<void()> task) = 0;

  virtual Status create_window(const WindowSettings& settings) = 0;
  virtual Status show_window(std::string_view label) = 0;
  virtual Status focus_window(std::string_view label) = 0;
  virtual Status close_window(std::string_view label) = 0;
  virtual Status hide_window(std::string_view label) = 0;
  // Begins a window move with the pointer, as a press on a title bar would.
  virtual Status start_dragging(std::string_view label) = 0;
  virtual Status toggle_maximize(std::string_view label) = 0;
  // Runs a script in the main frame's main world of the window's web view; the result is ignored.
  virtual Status evaluate_script(std::string_view label, const std::string& script) = 0;
  virtual std::optional<WindowState> window_state(std::string_view label) = 0;

  // Page recovery. The defaults serve a backend without it: nothing is shown, loaded or retried.
  virtual Status load_url(std::string_view label, const std::string& url);
  virtual Status reload(std::string_view label);
  // Gives up the window's page load in progress, if any; what was shown stays.
  virtual Status stop_loading(std::string_view label);
  // Shows the application page `app_page` (e.g. "notice.html?why=x") in front of the window's
  // page, in a view of its own that gets no host scripts and no host calls; the window's page
  // goes on loading behind it. Its navigations are stopped and reported to the window's
  // PageTroubleListener::notice_request.
  virtual Status show_notice(std::string_view label, const std::string& app_page);
  // Takes the notice away and shows the window's page again.
  virtual Status hide_notice(std::string_view label);
  // Goes back one page in the window's history (the engine's back list).
  virtual Status go_back(std::string_view label);
  // Shows or takes away the thin line at the window's top edge that says a navigation is under way.
  virtual Status show_progress_line(std::string_view label, bool shown);
  // Calls `task` on the main thread once `delay` has passed (a timer of the event loop).
  virtual void run_after(std::chrono::milliseconds delay, std::function<void()> task);
  // Calls `on_available` on the main thread whenever the system reports that the network is there.
  virtual void watch_network(std::function<void()> on_available);
  virtual std::vector<MonitorInfo> monitors() = 0;
  virtual std::optional<PhysicalPosition> cursor_position() = 0;
};

}  // namespace playnook::backend
