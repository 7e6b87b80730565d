// The open-external command "plugin:shell|open": hands an address to the system opener.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "runtime/expected.h"
#include "app/shell/open_rule.h"
#include "runtime/transport/payload.h"

namespace playnook::access {

struct Application;

struct LaunchSettings {
  std::string opener = PLAYNOOK_OPENER;  // started detached when no `with` is given
  // Where the programs named by `with` are looked up; nullopt: the process's PATH when the
  // command is created.
  std::optional<std::string> search_path;
};

// The decoded arguments: `path` and the optional application of `with`.
struct OpenArgs {
  std::string path;
  const Application* with = nullptr;
};

class OpenCommand {
 public:
  // `open_setting` is the shell plug-in's `open` value, or nullptr when it has none.
  static Expected<OpenCommand> create(const nlohmann::json* open_setting, LaunchSettings launch = {});

  // JSON null on success; otherwise the message the page's promise is rejected with.
  // Runs on a worker thread and may block while a `with` launcher runs.
  Expected<nlohmann::json> run(const Payload& payload) const;

  const OpenRule& rule() const { return rule_; }

 private:
  OpenCommand(OpenRule rule, LaunchSettings launch) : rule_(std::move(rule)), launch_(std::move(launch)) {}

  OpenRule rule_;
  LaunchSettings launch_;
};

// Decodes `path` and `with` with the messages the page sees for bad arguments.
Expected<OpenArgs> decode_open_args(const Payload& payload);

}  // namespace playnook::access
