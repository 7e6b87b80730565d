/*
 * Keeps the host commands in a sorted map under one text key made of plug-in and command name,
 * beside a set of the known plug-ins. The set is separate so that a plug-in without commands still
 * counts as known, which decides between the two errors of `lookup`.
 */
#include "runtime/commands/command_registry.h"

#include <utility>

namespace playnook::commands {

namespace {
constexpr std::string_view kPluginPrefix = "plugin:";
}

std::string command_key(std::string_view plugin, std::string_view command) {
  std::string key(kPluginPrefix);
  key += plugin;
  key += '|';
  key += command;
  return key;
}

// Both parts are views into `key`, which must outlive them.
std::optional<KeyParts> split_command_key(std::string_view key) {
  if (!key.starts_with(kPluginPrefix)) return std::nullopt;
  const auto rest = key.substr(kPluginPrefix.size());
  // The first bar splits: `plugin:a|b|c` gives `a` and `b|c`.
  const auto bar = rest.find('|');
  if (bar == std::string_view::npos) return KeyParts{rest, {}};
  return KeyParts{rest.substr(0, bar), rest.substr(bar + 1)};
}

void CommandRegistry::add(std::string plugin, std::string name, CommandHandler handler, bool async) {
  // The key and the set's copy are made before both names are moved into the command.
  auto key = command_key(plugin, name);
  plugins_.insert(plugin);
  commands_.insert_or_assign(std::move(key), Command{std::move(plugin), std::move(name), std::move(handler), async});
}

void CommandRegistry::add_plugin(std::string plugin) { plugins_.insert(std::move(plugin)); }

bool CommandRegistry::has_plugin(std::string_view plugin) const { return plugins_.contains(plugin); }

const Command* CommandRegistry::find(std::string_view key) const {
  const auto it = commands_.find(key);
  return it == commands_.end() ? nullptr : &it->second;
}

std::vector<std::string> CommandRegistry::keys() const {
  std::vector<std::string> keys;
  keys.reserve(commands_.size());
  for (const auto& entry : commands_) keys.push_back(entry.first);
  return keys;
}

Expected<const Command*> CommandRegistry::lookup(std::string_view key) const {
  // A key without the prefix skips the plug-in check and goes straight to the search.
  if (const auto parts = split_command_key(key); parts && !has_plugin(parts->plugin)) {
    return Error{"plugin " + std::string(parts->plugin) + " not found"};
  }
  if (const Command* command = find(key)) return command;
  return Error{"Command " + std::string(key) + " not found"};
}

}  // namespace playnook::commands
