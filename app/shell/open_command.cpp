#include "app/shell/open_command.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <variant>

#include "app/shell/app_table.h"
#include "app/shell/launcher.h"
#include "runtime/commands/argument_reader.h"

namespace playnook::shell {
namespace {

using nlohmann::json;

// Used when the process has no PATH at all.
constexpr std::string_view kFallbackSearchPath = "/usr/local/bin:/usr/bin:/bin";

Error invalid_args(std::string_view arg, std::string_view detail) {
  return Error{commands::invalid_args_message(arg, "open", detail)};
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

std::string code_point(char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto value = static_cast<unsigned char>(c);
  return std::string("U+00") + kHex[value >> 4] + kHex[value & 0x0F];
}

}  // namespace

std::optional<char> control_character(std::string_view path) {
  auto it = std::find_if(path.begin(), path.end(), [](char c) {
    const auto value = static_cast<unsigned char>(c);
    return value < 0x20 || value == 0x7F;
  });
  return it == path.end() ? std::nullopt : std::optional<char>(*it);
}

Expected<OpenArgs> decode_open_args(const commands::Payload& payload) {
  const json* arguments = std::get_if<json>(&payload);
  if (arguments == nullptr) {
    return invalid_args("path", "command open expected a value for key path but the IPC call used a bytes payload");
  }
  const json* path = argument(*arguments, "path");
  if (path == nullptr) return invalid_args("path", "command open missing required key path");
  if (!path->is_string()) return invalid_args("path", commands::invalid_type_detail(*path, "a string"));
  OpenArgs args{path->get<std::string>()};

  const json* with = argument(*arguments, "with");
  if (with == nullptr || with->is_null()) return args;
  if (!with->is_string()) return invalid_args("with", commands::invalid_type_detail(*with, "a string"));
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

Expected<json> OpenCommand::run(const commands::Payload& payload, const access::Origin& caller) const {
  auto args = decode_open_args(payload);
  if (!args) return args.error();
  if (args->with != nullptr && !std::holds_alternative<access::LocalOrigin>(caller)) {
    return invalid_args("with",
                        "a page of a remote origin may not choose the program that opens an address; leave `with` "
                        "out to use the system's default opener");
  }
  if (auto control = control_character(args->path)) {
    return Error{"Scoped command argument at position 0 was refused: it holds the control character " +
                 code_point(*control)};
  }
  if (!rule_.admits(args->path)) {
    return Error{"Scoped command argument at position 0 was found, but failed regex validation " + rule_.source()};
  }
  if (args->with == nullptr) {
    Status launched = launch_detached(launch_.opener, args->path);
    if (!launched) return launched.error();
    return json(nullptr);
  }
  const CommandLine command = application_command(*args->with, launch_.opener, args->path);
#ifdef __APPLE__
  // The system opener hands the address to the application and returns: its status is the answer.
  Status launched = launch_and_wait(command, *launch_.search_path);
#else
  // Here `with` runs the program itself, and a browser keeps running until the user quits it:
  // waiting for it would hold a worker of the pool for that long.
  Status launched = launch_program_detached(command, *launch_.search_path);
#endif
  if (!launched) return launched.error();
  return json(nullptr);
}

}  // namespace playnook::shell
