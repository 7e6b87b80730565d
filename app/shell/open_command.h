// The open-external command "plugin:shell|open": hands an address to the system opener.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/shell/open_rule.h"
#include "runtime/access/origin.h"
#include "runtime/base/expected.h"
#include "runtime/commands/payload.h"

namespace playnook::shell {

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

  // JSON null on success; otherwise the message the page's promise is rejected with. In order:
  // the arguments are decoded; `with` from a `caller` of a remote origin is refused (a page of
  // the site may open addresses, never choose the program that opens them); a path holding a
  // control character is refused; the open rule is applied; then the launch. Runs on a worker
  // thread. On Linux no launch waits for the program it starts; on macOS a `with` launch waits
  // for the system opener, which returns once the application has the address.
  Expected<nlohmann::json> run(const commands::Payload& payload, const access::Origin& caller) const;

 private:
  OpenCommand(OpenRule rule, LaunchSettings launch) : rule_(std::move(rule)), launch_(std::move(launch)) {}

  OpenRule rule_;
  LaunchSettings launch_;
};

// Decodes `path` and `with` with the messages the page sees for bad arguments.
Expected<OpenArgs> decode_open_args(const commands::Payload& payload);

// The first NUL, other C0 control character (U+0000 to U+001F) or DEL in `path`, if any. Such an
// address is never launched: a launcher may read a line feed as the end of one address and
// the start of another, and a NUL ends the argument the program receives, so what ran would
// not be what the open rule checked.
std::optional<char> control_character(std::string_view path);

}  // namespace playnook::shell
