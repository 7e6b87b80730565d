/*
 * Keeps page listeners by event name and delivers events by evaluating scripts in their web views.
 * A listener gets an id that the host record and the page's registry share, so an emitted event
 * needs to carry only ids to the page. Emitting runs the host's watchers first, then groups
 * matching listeners by web view. The mutex guards the listener and watcher lists and is released
 * before a watcher or script runs, so those may call back into the hub.
 */
#include "runtime/host/event_hub.h"

#include <algorithm>

namespace playnook::host {

bool valid_event_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    // Plain range tests keep the check ASCII-only and independent of the locale, unlike isalnum.
    // "a:b/c-1" passes; a name with a space or dot does not.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
           c == ':' || c == '_';
  });
}

namespace {
// ASCII-only JSON, safe to splice into a script whatever the payload holds.
std::string js_json(const nlohmann::json& value) {
  // Invalid UTF-8 is replaced instead of making dump throw.
  return value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}
}  // namespace

std::uint32_t EventHub::listen(const std::string& event, EventTarget target, std::uint32_t handler,
                               const std::string& webview_label) {
  std::uint32_t id = 0;
  {
    std::lock_guard lock(mutex_);
    // Ids count up from 1 across all events, so two listeners of different events never share one
    // until the counter wraps.
    id = next_id_++;
    listeners_[event].push_back(Listener{id, target, webview_label});
  }
  const nlohmann::json entry = {{"target", {{"kind", target.kind}, {"label", target.label}}}, {"handlerId", handler}};
  // For event "a", id 1 and handler 7, the page stores the target and handlerId 7 under r["a"][1].
  // A page without the registry object is left alone.
  evaluate_(webview_label, "(function(){var r=window.__internal_unstable_listeners_object_id__;if(!r)return;(r[" +
                               js_json(event) + "]||(r[" + js_json(event) + "]={}))[" + std::to_string(id) +
                               "]=" + js_json(entry) + ";})();");
  return id;
}

void EventHub::unlisten(const std::string& event, std::uint32_t event_id) {
  std::lock_guard lock(mutex_);
  auto it = listeners_.find(event);
  if (it == listeners_.end()) return;
  std::erase_if(it->second, [&](const Listener& l) { return l.id == event_id; });
}

void EventHub::emit(const std::string& event, const nlohmann::json& payload, std::string_view emitter,
                    std::string_view only_webview) {
  std::map<std::string, std::vector<std::uint32_t>> by_webview;
  std::vector<Watcher> watchers;
  {
    std::lock_guard lock(mutex_);
    // Watchers run from a copy, since one that calls watch or listen would otherwise deadlock on
    // the mutex.
    watchers = watchers_;
  }
  for (const Watcher& watcher : watchers) watcher(event, payload, emitter);
  {
    std::lock_guard lock(mutex_);
    auto it = listeners_.find(event);
    if (it == listeners_.end()) return;
    for (const Listener& listener : it->second) {
      if (!only_webview.empty() && listener.webview_label != only_webview) continue;
      // An empty emitter skips the target test, so even a listener bound to one label hears the
      // event.
      if (!emitter.empty() && !listener.target.matches(emitter)) continue;
      // Ids 1 and 2 in "main" and 3 in "side" make two scripts, with [1,2] and [3].
      by_webview[listener.webview_label].push_back(listener.id);
    }
  }
  const nlohmann::json message = {{"event", event}, {"payload", payload}};
  for (const auto& [webview, ids] : by_webview) {
    evaluate_(webview, "(function(){var f=window.__internal_unstable_listeners_function_id__;if(f)f(" +
                           js_json(message) + "," + js_json(ids) + ");})();");
  }
}

void EventHub::watch(Watcher watcher) {
  std::lock_guard lock(mutex_);
  watchers_.push_back(std::move(watcher));
}

void EventHub::forget_webview(std::string_view webview_label) {
  std::lock_guard lock(mutex_);
  for (auto& [event, listeners] : listeners_)
    std::erase_if(listeners, [&](const Listener& l) { return l.webview_label == webview_label; });
}

}  // namespace playnook::host
