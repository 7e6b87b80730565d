// The access table: which windows, web views and page origins may call which host commands.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "runtime/access/origin.h"

namespace playnook::access {

// The grant admits calls from local origins.
struct LocalContext {
  bool operator==(const LocalContext&) const = default;
};

// The grant admits calls from remote origins whose scheme, host and port equal the pattern's
// (any path). A pattern that does not parse admits nothing.
struct RemoteContext {
  std::string url_pattern;
  std::optional<UrlOrigin> origin;
  bool operator==(const RemoteContext&) const = default;
};

using OriginContext = std::variant<LocalContext, RemoteContext>;

struct Grant {
  OriginContext origin;
  std::vector<std::string> windows;   // label globs
  std::vector<std::string> webviews;  // label globs
  bool operator==(const Grant&) const = default;
};

struct CommandGrants {
  std::string key;  // "plugin:SET|COMMAND"
  std::vector<Grant> grants;
};

struct AccessTableData {
  std::vector<CommandGrants> allowed;  // table order
  std::vector<CommandGrants> denied;
  // Commands without the "plugin:" prefix are checked only when the application declares
  // command sets of its own; this one does not.
  bool app_commands = false;
};

// The resolved table as the generator writes it: constant data, no allocation.
struct GrantRecord {
  enum class Context { Local, Remote };
  Context context;
  std::string_view url_pattern;  // remote context only
  std::span<const std::string_view> windows;
  std::span<const std::string_view> webviews;
};

struct CommandRecord {
  std::string_view key;
  std::span<const GrantRecord> grants;
};

struct AccessRecords {
  std::span<const CommandRecord> allowed;
  std::span<const CommandRecord> denied;
  bool app_commands;
};

AccessTableData make_access_table_data(const AccessRecords& records);

// What the host knows about the caller of one host call.
struct CallContext {
  std::string window_label;
  std::string webview_label;
  Origin origin;
};

// The table as the host keeps it. Its data is const from construction on and a query only reads
// it (no cache, no lazy state), so queries from any number of threads need no lock.
class AccessTable {
 public:
  explicit AccessTable(AccessTableData data) : data_(std::move(data)) {}
  AccessTable(const AccessTable&) = delete;
  AccessTable& operator=(const AccessTable&) = delete;

  // The grants that admit the call, in table order, or nullopt when the call is refused.
  std::optional<std::vector<Grant>> query(std::string_view key, std::string_view window, std::string_view webview,
                                          const Origin& origin) const;
  std::optional<std::vector<Grant>> query(std::string_view key, const CallContext& caller) const {
    return query(key, caller.window_label, caller.webview_label, caller.origin);
  }

  bool app_commands() const { return data_.app_commands; }

 private:
  const AccessTableData data_;
};

}  // namespace playnook::access
