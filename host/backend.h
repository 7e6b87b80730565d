// What a platform backend (GTK + WebKitGTK here; AppKit + WKWebView on macOS) offers the portable host.
// Every member is called on the main thread unless its comment says otherwise.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "host/expected.h"
#include "host/window_settings.h"

namespace playnook::host {

class HostState;

class Backend {
 public:
  virtual ~Backend() = default;

  // Connects the backend to the host state it reports window events to; called once, before run().
  virtual void attach(HostState& state) = 0;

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
};

}  // namespace playnook::host
