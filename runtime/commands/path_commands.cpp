/*
 * Does path arithmetic on text alone and registers it as the commands of the `path` set. Joining
 * and resolving first build one string and then pass it through `normalize_path`. Only the working
 * directory and environment variables are read from the system; nothing checks that a path exists
 * or follows symbolic links. The handlers read their arguments with `ArgumentReader`, return its
 * error unchanged if that fails, and wrap the result as a JSON reply.
 */
#include "runtime/commands/path_commands.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "runtime/commands/argument_reader.h"

namespace playnook::commands {
namespace {

// Splits at slashes and drops empty pieces, so `/a//b/` gives `a` and `b`. The pieces are views
// into `path`.
std::vector<std::string_view> segments(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    // After the last slash the piece ends at the path's size, which puts `start` one past it and
    // ends the loop.
    const auto end = std::min(path.find('/', start), path.size());
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Leaves a lone slash, so the root does not become an empty path.
std::string_view strip_trailing_slashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

// Tells an unset variable (nullopt) from one set to nothing (an empty string).
std::optional<std::string> system_env(const char* name) {
  const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): read-only use
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// The working directory, or "/" when it cannot be read (removed, or out of reach).
std::string current_directory() {
  std::string buffer(256, '\0');
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      // getcwd ends the path with a null byte, and the unused rest of the buffer is cut off there.
      buffer.resize(buffer.find('\0'));
      return buffer;
    }
    // Only ERANGE means that the buffer was too small; growing it would not help against another
    // error.
    if (errno != ERANGE) return "/";
    buffer.resize(buffer.size() * 2);  // a longer path than the buffer holds: grow and ask again
  }
}

}  // namespace

bool path_is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

// Resolves `.` and `..` and joins the rest with single slashes, keeping one trailing slash if the
// input had any: `/a/./b/../c/` gives `/a/c/`.
std::string normalize_path(std::string_view path) {
  if (path.empty()) return ".";
  const bool absolute = path_is_absolute(path);
  const bool trailing = path.back() == '/';
  std::vector<std::string_view> kept;
  for (const auto part : segments(path)) {
    if (part == ".") continue;
    if (part == "..") {
      // A `..` takes back the last real segment, but not a `..` that was kept: `a/../../b` gives
      // `../b`.
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (!absolute) {
        kept.push_back(part);  // a relative path may climb above its start; "/.." is "/"
      }
      continue;
    }
    kept.push_back(part);
  }
  std::string result = absolute ? "/" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) result += '/';
    result += kept[i];
  }
  // A relative path can cancel out to nothing, as `a/..` does, and becomes `.`.
  if (result.empty()) return absolute ? "/" : ".";
  if (trailing && result != "/") result += '/';
  return result;
}

// Empty parts are skipped, so an empty first part followed by `a` gives `a` and not `/a`. A later
// absolute part is appended like any other: `/a` and `/b` give `/a/b`.
std::string join_paths(std::span<const std::string> paths) {
  std::string joined;
  for (const auto& part : paths) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  return normalize_path(joined);
}

// Goes from the last path backwards, putting each in front, and stops once the result is absolute,
// so earlier paths no longer matter: `/a`, `/b` and `c` give `/b/c`.
std::string resolve_paths(std::span<const std::string> paths, std::string_view cwd) {
  std::string resolved;
  for (auto it = paths.rbegin(); it != paths.rend() && !path_is_absolute(resolved); ++it) {
    if (it->empty()) continue;
    resolved = resolved.empty() ? *it : *it + "/" + resolved;
  }
  // No path was absolute, so `cwd` goes in front; with no path left at all, it is the result
  // itself.
  if (!path_is_absolute(resolved)) resolved = std::string(cwd) + (resolved.empty() ? "" : "/" + resolved);
  // The stripped view points into the temporary string from `normalize_path`, so it must be copied
  // within this statement.
  return std::string(strip_trailing_slashes(normalize_path(resolved)));
}

// Cuts at the last slash, trailing ones aside, without normalizing: `/a/b/` gives `/a`, `/a` gives
// `/`, and `a` gives `.`.
std::string path_dirname(std::string_view path) {
  if (path.empty()) return ".";
  const auto trimmed = strip_trailing_slashes(path);
  if (trimmed == "/") return "/";
  const auto slash = trimmed.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  // Doubled slashes before the last name go too: `a//b` gives `a`, not `a/`.
  return std::string(strip_trailing_slashes(trimmed.substr(0, slash)));
}

std::string path_basename(std::string_view path, std::string_view ext) {
  auto trimmed = strip_trailing_slashes(path);
  if (trimmed == "/") return "";
  const auto slash = trimmed.rfind('/');
  auto base = slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
  // The suffix goes only if something remains: with `.txt`, `a.txt` becomes `a`, but `.txt` stays
  // whole.
  if (!ext.empty() && base != ext && base.ends_with(ext)) base.remove_suffix(ext.size());
  return std::string(base);
}

std::string path_extname(std::string_view path) {
  const auto base = path_basename(path);
  const auto dot = base.rfind('.');
  // A leading dot names a hidden file, not an extension: ".bashrc" has none.
  if (dot == std::string::npos || dot == 0) return "";
  // Only the last dot counts, and it is part of the result: `a.tar.gz` gives `.gz`, and `a.` gives
  // `.`.
  return base.substr(dot);
}

// Reads variables only through `getenv`, so the caller decides where they come from.
Expected<std::string> resolve_base_directory(BaseDirectory directory, std::string_view identifier, EnvLookup getenv) {
  const auto absolute_env = [&](const char* name) -> std::optional<std::string> {
    auto value = getenv(name);
    // The XDG rules ignore relative values.
    if (!value || !path_is_absolute(*value)) return std::nullopt;
    return value;
  };
  // A missing home is no failure yet: an absolute XDG variable or the temp folder does without it.
  const auto home = absolute_env("HOME");
  // An absolute variable wins; otherwise the fallback goes below home, so `/home/u` and `.cache`
  // give `/home/u/.cache`.
  const auto xdg = [&](const char* name, std::string_view fallback) -> std::optional<std::string> {
    if (auto value = absolute_env(name)) return value;
    if (!home) return std::nullopt;
    return *home + "/" + std::string(fallback);
  };
  // Adds the application's own folder, named by `identifier`; a base that was not found stays not
  // found.
  const auto in_app = [&](std::optional<std::string> base) -> std::optional<std::string> {
    if (!base) return std::nullopt;
    return *base + "/" + std::string(identifier);
  };

  std::optional<std::string> found;
  switch (directory) {
    case BaseDirectory::home: found = home; break;
    case BaseDirectory::cache: found = xdg("XDG_CACHE_HOME", ".cache"); break;
    case BaseDirectory::config: found = xdg("XDG_CONFIG_HOME", ".config"); break;
    case BaseDirectory::data:
    case BaseDirectory::local_data: found = xdg("XDG_DATA_HOME", ".local/share"); break;
    case BaseDirectory::temp: found = absolute_env("TMPDIR").value_or("/tmp"); break;
    case BaseDirectory::runtime: found = absolute_env("XDG_RUNTIME_DIR"); break;
    case BaseDirectory::app_config: found = in_app(xdg("XDG_CONFIG_HOME", ".config")); break;
    case BaseDirectory::app_data:
    case BaseDirectory::app_local_data: found = in_app(xdg("XDG_DATA_HOME", ".local/share")); break;
    case BaseDirectory::app_cache: found = in_app(xdg("XDG_CACHE_HOME", ".cache")); break;
    case BaseDirectory::app_log: {
      auto data = in_app(xdg("XDG_DATA_HOME", ".local/share"));
      if (data) found = *data + "/logs";
      break;
    }
    default: break;  // user folders, resources, fonts, executables: not provided on this platform
  }
  // Covers both the folders without a case and those whose variables gave no absolute path.
  if (!found) return Error{"unknown path"};
  return std::string(strip_trailing_slashes(normalize_path(*found)));
}

void register_path_commands(CommandRegistry& registry, std::string identifier) {
  // Makes a handler from a function of one path. The closure keeps `command` as a view, so the
  // name must outlive the registry, as the string literals below do.
  const auto with_path = [](std::string_view command, auto compute) {
    return [command, compute](const CommandContext&, const Payload& payload) -> Expected<Reply> {
      auto path = ArgumentReader(command, payload).string("path");
      if (!path) return path.error();
      return Reply::json(compute(*path));
    };
  };
  const auto with_paths = [](std::string_view command, auto compute) {
    return [command, compute](const CommandContext&, const Payload& payload) -> Expected<Reply> {
      auto paths = ArgumentReader(command, payload).strings("paths");
      if (!paths) return paths.error();
      return Reply::json(compute(*paths));
    };
  };

  registry.add("path", "normalize", with_path("normalize", [](const std::string& p) { return normalize_path(p); }));
  registry.add("path", "dirname", with_path("dirname", [](const std::string& p) { return path_dirname(p); }));
  registry.add("path", "extname", with_path("extname", [](const std::string& p) { return path_extname(p); }));
  registry.add("path", "is_absolute",
               with_path("is_absolute", [](const std::string& p) { return path_is_absolute(p); }));
  registry.add("path", "join", with_paths("join", [](const std::vector<std::string>& p) { return join_paths(p); }));
  registry.add("path", "resolve", with_paths("resolve", [](const std::vector<std::string>& p) {
                 // Read on every call, since the working directory can change while the process
                 // runs.
                 return resolve_paths(p, current_directory());
               }));
  // Written out because it takes a second, optional argument, which the two wrappers do not read.
  registry.add("path", "basename", [](const CommandContext&, const Payload& payload) -> Expected<Reply> {
    const ArgumentReader args("basename", payload);
    auto path = args.string("path");
    if (!path) return path.error();
    auto ext = args.optional_string("ext");
    if (!ext) return ext.error();
    return Reply::json(path_basename(*path, ext->value_or("")));
  });
  // The handler owns its copy of `identifier`, as it can be called after this function has
  // returned.
  registry.add("path", "resolve_directory",
               [identifier = std::move(identifier)](const CommandContext&, const Payload& payload) -> Expected<Reply> {
                 const ArgumentReader args("resolve_directory", payload);
                 auto number = args.unsigned_number("directory");
                 if (!number) return number.error();
                 // Checked before the number is cast to the enum; a number in range that names no
                 // provided folder ends as `unknown path`.
                 if (*number < 1 || *number > static_cast<std::uint64_t>(BaseDirectory::template_dir)) {
                   return Error{invalid_args_message(
                       "directory", "resolve_directory",
                       "invalid value: integer `" + std::to_string(*number) + "`, expected a base directory")};
                 }
                 auto path = args.optional_string("path");
                 if (!path) return path.error();
                 auto base = resolve_base_directory(static_cast<BaseDirectory>(*number), identifier, system_env);
                 if (!base) return base.error();
                 // Absent, null and empty all mean the base directory itself.
                 if (!*path || (*path)->empty()) return Reply::json(*base);
                 const std::string parts[] = {*base, **path};
                 // Joined, not resolved, so a leading slash does not replace the base: `/d` and
                 // `/x` give `/d/x`.
                 return Reply::json(join_paths(parts));
               });
}

}  // namespace playnook::commands
