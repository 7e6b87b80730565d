// The "path" command set: pure POSIX path arithmetic, and a few well-known directories.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "runtime/base/expected.h"
#include "runtime/commands/command_registry.h"

namespace playnook::commands {

// Path arithmetic with POSIX rules ("/" separator, no drive letters), as page scripts know it:
// normalize keeps a trailing "/", join and normalize give "." for an empty result, and resolve
// starts from the current directory when no argument is absolute.
std::string normalize_path(std::string_view path);
std::string join_paths(std::span<const std::string> paths);
std::string resolve_paths(std::span<const std::string> paths, std::string_view cwd);
std::string path_dirname(std::string_view path);
std::string path_extname(std::string_view path);  // with its dot: ".txt"; "" when there is none
std::string path_basename(std::string_view path, std::string_view ext = {});
bool path_is_absolute(std::string_view path);

// The `directory` numbers page scripts send to "resolve_directory" (the page-side path module
// must use the same numbers).
enum class BaseDirectory : std::uint8_t {
  audio = 1,
  cache,
  config,
  data,
  local_data,
  document,
  download,
  picture,
  public_share,
  video,
  resource,
  temp,
  app_config,
  app_data,
  app_local_data,
  app_cache,
  app_log,
  desktop,
  executable,
  font,
  home,
  runtime,
  template_dir,
};

// Where a base directory lives for this user, from HOME and the XDG base-directory variables
// (read through `getenv`, so tests can supply their own). App directories end in `identifier`.
// Directories this platform does not define here fail with "unknown path".
using EnvLookup = std::optional<std::string> (*)(const char* name);
Expected<std::string> resolve_base_directory(BaseDirectory directory, std::string_view identifier, EnvLookup getenv);

// Registers "plugin:path|resolve", "normalize", "join", "dirname", "extname", "basename",
// "is_absolute" and "resolve_directory". All run synchronously: they do no I/O.
void register_path_commands(CommandRegistry& registry, std::string identifier);

}  // namespace playnook::commands
