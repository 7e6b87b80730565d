#include "app/shell/open_command.h"

#include <cstdlib>
#include <string_view>

#include "app/shell/app_table.h"
#include "runtime/transport/dispatch_args.h"
#include "app/shell/launcher.h"

namespace playnook::access {
namespace {

using nlohmann::json;

// Used when the process has no PATH at all.
constexpr std::string_view kFallbackSearchPath = "/usr/local/bin:/usr/bin:/bin";

Error invalid_args(std::string_view arg, std::string_view detail) {
  return Error{invalid_args_message(arg, "open", detail)};
}

// A payload that is not an object has no keys: every argument is missing.
const json* argument(const json& payload, const char* key) {
  if (!payload.is_object()) return nullptr;
  auto it = payload.find(key);
  return it == payload.end() ? nullptr : &*it;
}

std::string process_search_path() {
  const char* path = std::getenv("PATH");
  return path != nullptr ? std::string(path) : std::string(kFallbackSearchPath);
}

}  // namespace

Expected<OpenArgs> decode_open_args(const Payload& payload) {
  const json* arguments = std::get_if<json>(&payload);
  if (arguments == nullptr) {
    return invalid_args("path", "command open expected a value for key path but the IPC call used a bytes payload");
  }
  const json* path = argument(*arguments, "path");
  if (path == nullptr) return invalid_args("path", "command open missing required key path");
  if (!path->is_string()) return invalid_args("path", invalid_type_detail(*path, "a string"));
  OpenArgs args{path->get<std::string>()};

  const json* with = argument(*arguments, "with");
  if (with == nullptr || with->is_null()) return args;
  if (!with->is_string()) return invalid_args("with", invalid_type_detail(*with, "a string"));
  const auto& name = with->get_ref<const std::string&>();
  args.with = find_application(name);
  if (args.with == nullptr) return invalid_args("with", "unknown program " + name);
  return args;
}

Expected<OpenCommand> OpenCommand::create(const json* open_setting, LaunchSettings launch) {
  auto rule = OpenRule::from_setting(open_setting);
  if (!rule) return rule.error();
  // Read once at start-up: worker threads never touch the environment.
  if (!launch.search_path) launch.search_path = process_search_path();
  return OpenCommand(std::move(*rule), std::move(launch));
}

Expected<json> OpenCommand::run(const Payload& payload) const {
  auto args = decode_open_args(payload);
  if (!args) return args.error();
  if (!rule_.admits(args->path)) {
    return Error{"Scoped command argument at position 0 was found, but failed regex validation " + rule_.source()};
  }
  Status launched = args->with == nullptr
                        ? launch_detached(launch_.opener, args->path)
                        : launch_and_wait(application_command(*args->with, launch_.opener, args->path),
                                          *launch_.search_path);
  if (!launched) return launched.error();
  return json(nullptr);
}

}  // namespace playnook::access
