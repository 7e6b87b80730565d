// The host commands pages can name: "plugin:<set>|<command>" to a handler.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/access/access_table.h"
#include "runtime/access/origin.h"
#include "runtime/base/expected.h"
#include "runtime/commands/payload.h"
#include "runtime/commands/reply.h"

namespace playnook::commands {

// What a command learns about its call. A copy travels with asynchronous commands, so it owns
// everything it holds.
struct CommandContext {
  std::string key;      // "plugin:shell|open"
  std::string plugin;   // "shell"
  std::string command;  // "open"
  std::string window_label;
  std::string webview_label;
  access::Origin origin;
  std::vector<access::Grant> grants;  // the grants that admitted the call; empty for unchecked commands
  nlohmann::json options;             // the call's options (fallback path), else null
};

// A handler returns the reply, or an error whose message becomes the rejection string.
// Synchronous handlers run on the window thread; asynchronous ones on a worker-pool thread.
using CommandHandler = std::function<Expected<Reply>(const CommandContext&, const Payload&)>;

struct Command {
  std::string plugin;
  std::string name;
  CommandHandler handler;
  bool async = false;
};

// Filled once while the host is built, then only read.
class CommandRegistry {
 public:
  // Adds (or replaces) the command `plugin`|`name` and makes the plug-in known.
  void add(std::string plugin, std::string name, CommandHandler handler, bool async = false);
  // Makes a plug-in known without commands (its calls then fail with "Command {} not found").
  void add_plugin(std::string plugin);

  bool has_plugin(std::string_view plugin) const;
  const Command* find(std::string_view key) const;
  // The key of every command, in key order.
  std::vector<std::string> keys() const;

  // The command for `key`, or "plugin {} not found" (the set name) or "Command {} not found"
  // (the full key: the set alone would not say which command is missing).
  Expected<const Command*> lookup(std::string_view key) const;

 private:
  std::set<std::string, std::less<>> plugins_;
  std::map<std::string, Command, std::less<>> commands_;
};

// "plugin:" + plugin + "|" + command.
std::string command_key(std::string_view plugin, std::string_view command);

// The set and command names of a "plugin:" key ("plugin:shell|open" → "shell", "open");
// nullopt for keys without the prefix. A key without "|" has an empty command name.
struct KeyParts {
  std::string_view plugin;
  std::string_view command;
};
std::optional<KeyParts> split_command_key(std::string_view key);

}  // namespace playnook::commands
