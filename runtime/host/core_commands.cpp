/*
 * Fills the command registry with the host's built-in sets: windows, web views, events,
 * application facts, paths, and refusals for sets that are not offered. Registration happens while
 * the host is built; the handlers run later, when pages call. Handlers that need the host go
 * through one wrapper that checks it is still there, then read their arguments, ask the backend or
 * the event hub, and answer with JSON or an error. Handlers that act on one window share a rule
 * for choosing it: an explicit label, else the caller's own window.
 */
#include "runtime/host/core_commands.h"

#include "runtime/commands/argument_reader.h"
#include "runtime/commands/path_commands.h"
#include "runtime/commands/reply.h"
#include "runtime/host/event_hub.h"
#include "runtime/host/host_state.h"

namespace playnook::host {

namespace {
using commands::ArgumentReader;
using commands::CommandContext;
using commands::Payload;
using commands::Reply;
using nlohmann::json;

using Handler = std::function<Expected<Reply>(HostState&, const CommandContext&, const Payload&)>;

// Wraps a handler that needs the host; the host outlives every call, but a weak reference keeps
// a call that races the end of the run harmless.
commands::CommandHandler with_host(std::weak_ptr<HostState> state, Handler handler) {
  // A strong pointer here would form a cycle: `Builder::build` moves the registry into the
  // `HostCalls` object that it then stores in this same state, so neither could ever be freed.
  return [state = std::move(state), handler = std::move(handler)](const CommandContext& ctx,
                                                                  const Payload& payload) -> Expected<Reply> {
    // The locked pointer is held until the handler returns, so the host cannot be destroyed
    // halfway through a call.
    auto host = state.lock();
    if (!host) return Error{"the application is shutting down"};
    return handler(*host, ctx, payload);
  };
}

// The window a window command names: its `label` argument, else the calling window.
Expected<std::string> target_label(const CommandContext& ctx, const Payload& payload) {
  ArgumentReader args(ctx.command, payload);
  // Only a JSON object can carry a label. With any other payload, or an object without one, the
  // command applies to the window that sent it; a label that cannot be read is an error and does
  // not fall back to the caller.
  if (std::holds_alternative<json>(payload) && std::get<json>(payload).is_object()) {
    auto label = args.optional_string("label");
    if (!label) return label.error();
    if (label.value()) return **label;
  }
  return ctx.window_label;
}

// These keys are the shape pages receive, and `monitor` nests the same two shapes, so a renamed
// key changes the replies of several commands at once.
json position(const backend::PhysicalPosition& p) { return {{"x", p.x}, {"y", p.y}}; }
json size(const backend::PhysicalSize& s) { return {{"width", s.width}, {"height", s.height}}; }
json monitor(const backend::MonitorInfo& m) {
  return {{"name", m.name},
          {"position", position(m.position)},
          {"size", size(m.size)},
          {"workArea", {{"position", position(m.work_area_position)}, {"size", size(m.work_area_size)}}},
          {"scaleFactor", m.scale_factor}};
}

void register_window_queries(commands::CommandRegistry& registry, const std::weak_ptr<HostState>& state) {
  using Query = std::function<json(const backend::WindowState&)>;
  // Some rows do not read a flag of their own: `is_maximizable` answers from `resizable`, and
  // `is_minimizable`, `is_closable` and `is_enabled` are constantly true. `current_monitor`
  // answers null when the window state carries no monitor.
  const std::pair<const char*, Query> queries[] = {
      {"scale_factor", [](const backend::WindowState& w) { return json(w.scale_factor); }},
      {"inner_position", [](const backend::WindowState& w) { return position(w.inner_position); }},
      {"outer_position", [](const backend::WindowState& w) { return position(w.outer_position); }},
      {"inner_size", [](const backend::WindowState& w) { return size(w.inner_size); }},
      {"outer_size", [](const backend::WindowState& w) { return size(w.outer_size); }},
      {"is_fullscreen", [](const backend::WindowState& w) { return json(w.fullscreen); }},
      {"is_minimized", [](const backend::WindowState& w) { return json(w.minimized); }},
      {"is_maximized", [](const backend::WindowState& w) { return json(w.maximized); }},
      {"is_focused", [](const backend::WindowState& w) { return json(w.focused); }},
      {"is_decorated", [](const backend::WindowState& w) { return json(w.decorated); }},
      {"is_resizable", [](const backend::WindowState& w) { return json(w.resizable); }},
      {"is_maximizable", [](const backend::WindowState& w) { return json(w.resizable); }},
      {"is_minimizable", [](const backend::WindowState&) { return json(true); }},
      {"is_closable", [](const backend::WindowState&) { return json(true); }},
      {"is_visible", [](const backend::WindowState& w) { return json(w.visible); }},
      {"is_enabled", [](const backend::WindowState&) { return json(true); }},
      {"title", [](const backend::WindowState& w) { return json(w.title); }},
      {"theme", [](const backend::WindowState& w) { return json(w.theme); }},
      {"is_always_on_top", [](const backend::WindowState& w) { return json(w.always_on_top); }},
      {"current_monitor",
       [](const backend::WindowState& w) { return w.monitor ? monitor(*w.monitor) : json(nullptr); }},
  };
  for (const auto& [name, query] : queries) {
    // The query is copied into the handler because the table is a local that is gone by the time a
    // page calls.
    registry.add(
        "window", name,
        with_host(state,
                  [query = query](HostState& host, const CommandContext& ctx, const Payload& p) -> Expected<Reply> {
                    auto label = target_label(ctx, p);
                    if (!label) return label.error();
                    // The lookup comes before the query, so even a constant answer such as
                    // `is_closable` becomes an error when the label has no window state.
                    auto window = host.backend().window_state(*label);
                    if (!window) return Error{"window not found"};
                    return Reply::json(query(*window));
                  }));
  }
  registry.add("window", "get_all_windows",
               with_host(state, [](HostState& host, const CommandContext&, const Payload&) -> Expected<Reply> {
                 return Reply::json(json(host.window_labels()));
               }));
  // The picker builds JSON from the list while the list is still alive, so nothing in the reply
  // refers to it afterwards.
  auto monitors = [](HostState& host, const std::function<json(const std::vector<backend::MonitorInfo>&)>& pick) {
    return pick(host.backend().monitors());
  };
  registry.add("window", "primary_monitor",
               with_host(state, [monitors](HostState& host, const CommandContext&, const Payload&) -> Expected<Reply> {
                 // The first monitor flagged primary wins; if none is flagged the first in the
                 // list stands in, and an empty list gives null.
                 return Reply::json(monitors(host, [](const std::vector<backend::MonitorInfo>& all) {
                   for (const auto& m : all)
                     if (m.primary) return monitor(m);
                   return all.empty() ? json(nullptr) : monitor(all.front());
                 }));
               }));
  registry.add("window", "available_monitors",
               with_host(state, [monitors](HostState& host, const CommandContext&, const Payload&) -> Expected<Reply> {
                 return Reply::json(monitors(host, [](const std::vector<backend::MonitorInfo>& all) {
                   // Starting from an explicit array makes an empty monitor list answer `[]`; a
                   // default JSON value would answer null.
                   json list = json::array();
                   for (const auto& m : all) list.push_back(monitor(m));
                   return list;
                 }));
               }));
  registry.add("window", "monitor_from_point",
               with_host(state, [](HostState& host, const CommandContext& ctx, const Payload& p) -> Expected<Reply> {
                 const json* args = std::get_if<json>(&p);
                 // The order of these tests matters: indexing a constant JSON object with an
                 // absent key is undefined, so presence is checked before type.
                 if (!args || !args->is_object() || !args->contains("x") || !args->contains("y") ||
                     !(*args)["x"].is_number() || !(*args)["y"].is_number())
                   return Error{commands::invalid_args_message("x", ctx.command, "expected numbers `x` and `y`")};
                 const double x = (*args)["x"].get<double>(), y = (*args)["y"].get<double>();
                 // The left and top edges belong to a monitor, the right and bottom do not, so
                 // neighbours sharing an edge never both match. With two 1920 by 1080 monitors at
                 // (0, 0) and (1920, 0), the point (1920, 10) falls to the second. If monitors
                 // overlap, the first in the list wins.
                 for (const auto& m : host.backend().monitors())
                   if (x >= m.position.x && y >= m.position.y && x < m.position.x + m.size.width &&
                       y < m.position.y + m.size.height)
                     return Reply::json(monitor(m));
                 return Reply::json(nullptr);
               }));
  registry.add("window", "cursor_position",
               with_host(state, [](HostState& host, const CommandContext&, const Payload&) -> Expected<Reply> {
                 auto cursor = host.backend().cursor_position();
                 // The backend may have no cursor position to give; that is an error to the page,
                 // unlike a point outside every monitor, which answers null.
                 if (!cursor) return Error{"the cursor position is not available"};
                 return Reply::json(position(*cursor));
               }));
  // Mobile-only notions: there is no activity or scene on a desktop.
  for (const char* name : {"activity_name", "scene_identifier"})
    registry.add("window", name, [](const CommandContext& ctx, const Payload&) -> Expected<Reply> {
      return Error{ctx.command + " is not available on this platform"};
    });
}

void register_window_actions(commands::CommandRegistry& registry, const std::weak_ptr<HostState>& state) {
  using Action = Status (backend::Backend::*)(std::string_view);
  // Member pointers let one handler body serve every action; each must take a label and return a
  // status.
  const std::pair<const char*, Action> actions[] = {
      {"show", &backend::Backend::show_window},
      {"hide", &backend::Backend::hide_window},
      {"close", &backend::Backend::close_window},
      {"set_focus", &backend::Backend::focus_window},
      {"start_dragging", &backend::Backend::start_dragging},
      {"internal_toggle_maximize", &backend::Backend::toggle_maximize},
  };
  for (const auto& [name, action] : actions) {
    registry.add(
        "window", name,
        with_host(state,
                  [action = action](HostState& host, const CommandContext& ctx, const Payload& p) -> Expected<Reply> {
                    auto label = target_label(ctx, p);
                    if (!label) return label.error();
                    if (!host.has_window(*label)) return Error{"window not found"};
                    // Called directly, not queued, so the backend's error reaches the page;
                    // `WindowHandle` posts its operations and drops their status.
                    if (Status done = (host.backend().*action)(*label); !done) return done.error();
                    return Reply::json(nullptr);
                  }));
  }
}

void register_webview_commands(commands::CommandRegistry& registry, const std::weak_ptr<HostState>& state) {
  registry.add("webview", "get_all_webviews",
               with_host(state, [](HostState& host, const CommandContext&, const Payload&) -> Expected<Reply> {
                 json list = json::array();
                 // A web view has no label of its own here: both fields repeat the window's label.
                 for (const auto& label : host.window_labels())
                   list.push_back({{"windowLabel", label}, {"label", label}});
                 return Reply::json(list);
               }));
  // Each window holds one web view that fills it below the menu bar.
  const std::pair<const char*, bool> geometry[] = {{"webview_position", true}, {"webview_size", false}};
  for (const auto& [name, is_position] : geometry) {
    registry.add(
        "webview", name,
        with_host(state,
                  [is_position = is_position](HostState& host, const CommandContext& ctx,
                                              const Payload& p) -> Expected<Reply> {
                    auto label = target_label(ctx, p);
                    if (!label) return label.error();
                    auto window = host.backend().window_state(*label);
                    if (!window) return Error{"webview not found"};
                    // Both answers come from the window's inner area, not from a measurement of
                    // the web view.
                    return Reply::json(is_position ? position(window->inner_position) : size(window->inner_size));
                  }));
  }
  // The web inspector is never enabled in this application.
  registry.add("webview", "internal_toggle_devtools",
               [](const CommandContext&, const Payload&) -> Expected<Reply> { return Reply::json(nullptr); });
}

void register_event_commands(commands::CommandRegistry& registry, const std::weak_ptr<HostState>& state) {
  // Every event command starts with this check, so an event name that is missing or has other
  // characters is refused before the hub is touched.
  auto event_name = [](const CommandContext& ctx, const Payload& p) -> Expected<std::string> {
    auto name = ArgumentReader(ctx.command, p).string("event");
    if (!name) return name.error();
    if (!valid_event_name(*name))
      return Error{commands::invalid_args_message(
          "event", ctx.command, "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.")};
    return name;
  };
  // Never fails: a field that is absent or not a string keeps the default of `EventTarget`. For
  // example `{"kind": "Window", "label": 5}` gives kind "Window" with the default label.
  auto target_of = [](const json& value) {
    EventTarget target;
    if (value.is_object()) {
      if (value.contains("kind") && value["kind"].is_string()) target.kind = value["kind"].get<std::string>();
      if (value.contains("label") && value["label"].is_string()) target.label = value["label"].get<std::string>();
    }
    return target;
  };
  registry.add(
      "event", "listen",
      with_host(
          state,
          [event_name, target_of](HostState& host, const CommandContext& ctx, const Payload& p) -> Expected<Reply> {
            auto name = event_name(ctx, p);
            if (!name) return name.error();
            auto handler = ArgumentReader(ctx.command, p).unsigned_number("handler");
            if (!handler) return handler.error();
            // `std::get` throws if the payload is not JSON, so this must stay after the reads
            // above, which return an error first when an argument cannot be read.
            const json& args = std::get<json>(p);
            const EventTarget target = args.contains("target") ? target_of(args["target"]) : EventTarget{};
            // The listener is registered under the calling web view's label, and the reply is the
            // value the hub returns for it.
            return Reply::json(
                host.events().listen(*name, target, static_cast<std::uint32_t>(*handler), ctx.webview_label));
          }));
  registry.add(
      "event", "unlisten",
      with_host(state, [event_name](HostState& host, const CommandContext& ctx, const Payload& p) -> Expected<Reply> {
        auto name = event_name(ctx, p);
        if (!name) return name.error();
        auto id = ArgumentReader(ctx.command, p).unsigned_number("eventId");
        if (!id) return id.error();
        // The hub gets both the name and the id, and the page is answered null whatever the hub
        // did with them.
        host.events().unlisten(*name, static_cast<std::uint32_t>(*id));
        return Reply::json(nullptr);
      }));
  registry.add(
      "event", "emit",
      with_host(state, [event_name](HostState& host, const CommandContext& ctx, const Payload& p) -> Expected<Reply> {
        auto name = event_name(ctx, p);
        if (!name) return name.error();
        const json& args = std::get<json>(p);
        // An event without a payload is sent with null in its place.
        host.events().emit(*name, args.contains("payload") ? args["payload"] : json(nullptr));
        return Reply::json(nullptr);
      }));
  registry.add(
      "event", "emit_to",
      with_host(
          state,
          [event_name, target_of](HostState& host, const CommandContext& ctx, const Payload& p) -> Expected<Reply> {
            auto name = event_name(ctx, p);
            if (!name) return name.error();
            const json& args = std::get<json>(p);
            const EventTarget target = args.contains("target") ? target_of(args["target"]) : EventTarget{};
            const json payload = args.contains("payload") ? args["payload"] : json(nullptr);
            // Only the kind "Any" is special. Other kinds are treated alike and narrowed by label:
            // `{"kind": "Window", "label": "main"}` and `{"kind": "Webview", "label": "main"}`
            // both pass "main" to the hub. Without a target, the defaults of `EventTarget` decide
            // the branch.
            if (target.kind == "Any")
              host.events().emit(*name, payload);
            else
              host.events().emit(*name, payload, {}, target.label);
            return Reply::json(nullptr);
          }));
}

void register_app_commands(commands::CommandRegistry& registry, const context::Context& context) {
  // Held as JSON because the values differ in type. They are read once here and copied into the
  // handlers, so the answers stay fixed for the run.
  const json values[][2] = {
      {"version", context.package_info.version.to_string()},
      {"name", context.package_info.name},
      {"kestrel_version", std::string(kHostVersion)},
      {"identifier", std::string(context.manifest.identity.identifier)},
      {"supports_multiple_windows", true},
  };
  for (const auto& [name, value] : values)
    registry.add(
        "app", name.get<std::string>(),
        [value = value](const CommandContext&, const Payload&) -> Expected<Reply> { return Reply::json(value); });
  // How the running program was installed; a build run from its build tree has no bundle.
  registry.add("app", "bundle_type",
               [](const CommandContext&, const Payload&) -> Expected<Reply> { return Reply::json(nullptr); });
  // Application-level listeners need no host bookkeeping here: the host emits no app events.
  for (const char* name : {"register_listener", "remove_listener"})
    registry.add("app", name,
                 [](const CommandContext&, const Payload&) -> Expected<Reply> { return Reply::json(nullptr); });
}

// Sets whose objects pages cannot create in this application: a clear refusal for each command.
void register_unsupported(commands::CommandRegistry& registry) {
  const std::pair<const char*, std::vector<const char*>> sets[] = {
      {"menu",
       {"new",
        "append",
        "prepend",
        "insert",
        "remove",
        "remove_at",
        "items",
        "get",
        "popup",
        "create_default",
        "set_as_app_menu",
        "set_as_window_menu",
        "text",
        "set_text",
        "is_enabled",
        "set_enabled",
        "set_accelerator",
        "set_as_windows_menu_for_nsapp",
        "set_as_help_menu_for_nsapp",
        "is_checked",
        "set_checked",
        "set_icon"}},
      {"tray",
       {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title", "set_visible",
        "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template", "set_show_menu_on_left_click"}},
      {"image", {"new", "from_bytes", "from_path", "rgba", "size"}},
  };
  // Registering every refused name gives the page a specific message; for `tray` it ends with
  // "this application offers no tray objects to pages".
  for (const auto& [set, names] : sets)
    for (const char* name : names)
      registry.add(set, name, [set = std::string(set)](const CommandContext& ctx, const Payload&) -> Expected<Reply> {
        return Error{ctx.key + " is not available: this application offers no " + set + " objects to pages"};
      });
  // No table of resources is consulted: a readable `rid` of 7 always answers "resource id 7 not
  // found", and an unreadable one returns the reader's error.
  registry.add("resources", "close", [](const CommandContext& ctx, const Payload& p) -> Expected<Reply> {
    auto rid = ArgumentReader(ctx.command, p).unsigned_number("rid");
    if (!rid) return rid.error();
    return Error{"resource id " + std::to_string(*rid) + " not found"};
  });
}
}  // namespace

void register_core_commands(commands::CommandRegistry& registry, const std::weak_ptr<HostState>& state,
                            const context::Context& context) {
  // The first four groups need the live host and get the weak pointer. The others receive no
  // state; the application facts are copied out of the context, so those handlers do not depend on
  // its lifetime.
  register_window_queries(registry, state);
  register_window_actions(registry, state);
  register_webview_commands(registry, state);
  register_event_commands(registry, state);
  register_app_commands(registry, context);
  register_unsupported(registry);
  commands::register_path_commands(registry, std::string(context.manifest.identity.identifier));
}

}  // namespace playnook::host
