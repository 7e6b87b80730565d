// Host events: page listeners by event name, and delivery into the web views that hold them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace playnook::host {

// Whose events a listener wants: every emitter ("Any"), or those of one label.
struct EventTarget {
  std::string kind = "Any";  // "Any", "AnyLabel", "Window", "Webview", "WebviewWindow"
  std::string label;
  bool matches(std::string_view emitter_label) const { return kind == "Any" || label == emitter_label; }
};

// Only these characters in event names: letters, digits, "-", "/", ":" and "_".
bool valid_event_name(std::string_view name);

class EventHub {
 public:
  // Runs `script` in the web view labelled `webview_label` (main thread).
  using Evaluate = std::function<void(const std::string& webview_label, const std::string& script)>;
  explicit EventHub(Evaluate evaluate) : evaluate_(std::move(evaluate)) {}

  // Records a listener of the page in `webview_label` and enters it into that page's registry.
  std::uint32_t listen(const std::string& event, EventTarget target, std::uint32_t handler,
                       const std::string& webview_label);
  void unlisten(const std::string& event, std::uint32_t event_id);
  // Delivers to every listener of `event` whose target accepts `emitter` (empty: any emitter);
  // `only_webview`, when set, restricts delivery to that web view's listeners.
  void emit(const std::string& event, const nlohmann::json& payload, std::string_view emitter = {},
            std::string_view only_webview = {});
  // Host code that hears every event as it is emitted, before the pages do (main thread).
  using Watcher =
      std::function<void(const std::string& event, const nlohmann::json& payload, std::string_view emitter)>;
  void watch(Watcher watcher);
  // A web view is gone: its listeners go with it.
  void forget_webview(std::string_view webview_label);

 private:
  struct Listener {
    std::uint32_t id;
    EventTarget target;
    std::string webview_label;
  };
  Evaluate evaluate_;
  std::mutex mutex_;
  std::uint32_t next_id_ = 1;
  std::map<std::string, std::vector<Listener>, std::less<>> listeners_;
  std::vector<Watcher> watchers_;
};

}  // namespace playnook::host
