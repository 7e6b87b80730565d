#include "app/shell_plugin.h"

#include <memory>

#include "app/shell/open_command.h"
#include "runtime/commands/reply.h"
#include "web/app_scripts.h"

namespace playnook {

host::Plugin make_shell_plugin() {
  // The open rule is compiled once, when the plug-in is set up, and only read afterwards.
  auto command = std::make_shared<std::optional<shell::OpenCommand>>();
  host::Plugin plugin;
  plugin.name = "shell";
  plugin.page_script = embedded::plugin_shell_links_js;
  plugin.setup = [command](const nlohmann::json& settings) -> Status {
    const nlohmann::json* open_setting = nullptr;
    if (settings.is_object() && settings.contains("open")) open_setting = &settings["open"];
    auto created = shell::OpenCommand::create(open_setting);
    if (!created) return created.error();
    command->emplace(std::move(created.value()));
    return success();
  };
  plugin.commands = [command](commands::CommandRegistry& registry) {
    // Asynchronous: decoding and launching run on the worker pool, never on the window thread.
    registry.add(
        "shell", "open",
        [command](const commands::CommandContext& context,
                  const commands::Payload& payload) -> Expected<commands::Reply> {
          auto result = (*command)->run(payload, context.origin);
          if (!result) return result.error();
          return commands::Reply::json(std::move(result.value()));
        },
        /*async=*/true);
  };
  return plugin;
}

}  // namespace playnook
