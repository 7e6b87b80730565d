#include "runtime/host/builder.h"

#include <algorithm>

#include "runtime/base/fatal.h"
#include "runtime/base/main_thread.h"
#include "runtime/base/os_specific_values.h"
#include "runtime/context/asset_request.h"
#include "runtime/host/core_commands.h"
#include "runtime/host/host_calls.h"
#include "runtime/host/invoke_key.h"
#include "runtime/host/startup_scripts.h"
#include "web/runtime_scripts.h"

namespace playnook::host {

Builder Builder::with_defaults() {
  auto key = draw_invoke_key();
  if (!key) base::fatal("failed to obtain system entropy for the invoke key", key.error().message);
  return Builder(std::move(key.value()));
}

Status Builder::plugin(Plugin plugin) {
  // A reserved plug-in name was refused; "valid plugin" is the fixed text for it.
  if (std::find(kReservedPluginNames.begin(), kReservedPluginNames.end(), plugin.name) != kReservedPluginNames.end())
    return Error{"valid plugin"};
  plugins_.push_back(std::move(plugin));
  return success();
}

namespace {
// What the backend needs from the context, with the context kept alive by the closures.
backend::BackendConfig backend_config(const std::shared_ptr<const context::Context>& ctx, std::string invoke_key,
                                      std::vector<std::string_view> plugin_scripts) {
  backend::BackendConfig config;
  config.application_id = std::string(ctx->manifest.identity.identifier);
  config.application_name = std::string(ctx->manifest.identity.product_name);
  config.data_directory_name = config.application_id;
  config.default_icon = backend::RgbaIcon{ctx->default_icon.rgba, static_cast<int>(ctx->default_icon.width),
                                          static_cast<int>(ctx->default_icon.height)};
  for (const context::IconImage& icon : ctx->larger_icons)
    config.larger_icons.push_back(backend::PngIcon{icon.png, static_cast<int>(icon.side)});
  // Capturing the shared context keeps the assets alive for as long as the backend can still ask
  // for them.
  config.answer_asset = [ctx](std::string_view uri, std::string_view origin) {
    context::AssetResponse response = context::answer_asset_request(ctx->assets, uri, origin);
    return backend::SchemeReply{response.status, std::move(response.content_type), std::move(response.headers),
                                std::move(response.body)};
  };
  StartupScriptSources sources;
  sources.os_name = base::os_specific::kOsName;
  sources.freeze_prototype = ctx->runtime.security.freeze_prototype;
  sources.plugin_scripts = std::move(plugin_scripts);
  if (ctx->runtime.with_global_api)
    for (const auto& script : ctx->runtime.global_api_scripts) sources.global_api_scripts.push_back(script.source);
  // The captured sources are constant inside this lambda, so each call fills in the key on its own
  // copy. The plug-in scripts are views, so the text behind each `page_script` must outlive the
  // backend.
  config.startup_scripts = [ctx, key = std::move(invoke_key), sources](std::string_view window, std::string_view view) {
    StartupScriptSources with_key = sources;
    with_key.invoke_key = key;
    return startup_scripts(with_key, window, view);
  };
  return config;
}
}  // namespace

Expected<App> Builder::build(context::Context context, const BackendFactory& make_backend) {
  if (context.access_table == nullptr) return Error{"the context has no access table"};
  auto ctx = std::make_shared<const context::Context>(std::move(context));
  commands::CommandRegistry registry;
  // The host's own plug-in scripts come first; plug-ins registered by the program follow.
  std::vector<std::string_view> plugin_scripts = {embedded::plugin_path_js, embedded::plugin_event_js,
                                                  embedded::plugin_drag_region_js, embedded::plugin_print_js};
  for (const Plugin& plugin : plugins_) {
    if (plugin.setup) {
      static const nlohmann::json none;
      const auto& all = ctx->runtime.plugins;
      // Both branches are existing constants, so the reference binds without a copy; the static
      // null stands for a plug-in with no settings entry.
      const nlohmann::json& settings = all.contains(plugin.name) ? all.at(plugin.name) : none;
      // Set-up runs before the plug-in's commands are added and before a backend exists, so a
      // refusal here leaves no window system to undo.
      if (Status status = plugin.setup(settings); !status) return status.error();
    }
    registry.add_plugin(plugin.name);
    if (plugin.commands) plugin.commands(registry);
    if (!plugin.page_script.empty()) plugin_scripts.push_back(plugin.page_script);
  }
  backend::BackendConfig config = backend_config(ctx, invoke_key_, std::move(plugin_scripts));
  // The default menu is installed while the host is built, before the set-up hook runs.
  auto menu = backend::default_menu(
      backend::AboutMetadata{ctx->package_info.name, ctx->package_info.version.to_string(), "", ""});
  if (!menu) return menu.error();
  config.menu = std::move(menu.value());
  std::shared_ptr<backend::Backend> backend = make_backend(std::move(config));
  // A factory reports failure by returning null.
  if (!backend) return Error{"the window system is not available"};
  auto state = std::make_shared<HostState>(backend);
  // Core commands must be added before the next statement, which moves the registry away.
  // Attaching comes last so that the backend receives a state whose call handler is already set.
  register_core_commands(registry, state, *ctx);
  state->set_calls(std::make_unique<HostCalls>(invoke_key_, *ctx->access_table, std::move(registry), state));
  backend->attach(*state);
  return App(std::move(state), std::move(hook_));
}

int App::run() {
  // From here on, main-thread-only calls from any other thread stop the program.
  base::record_main_thread();
  AppHandle handle(state_);
  return state_->backend().run([handle, hook = std::move(hook_)] {
    if (!hook) return;
    if (Status status = hook(handle); !status)
      base::fatal("Failed to setup app", "error encountered during setup hook: " + status.error().message);
  });
}

}  // namespace playnook::host
