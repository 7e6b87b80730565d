/*
 * Turns the constant records into a table that owns its strings, and answers queries by passing
 * that data to query_access. URL patterns are parsed here, once, so a query parses only the
 * caller's address. Records are copied in order, which the order of a query's result rests on.
 */
#include "runtime/access/access_table.h"

#include "runtime/access/access_query.h"

namespace playnook::access {
namespace {

std::vector<std::string> to_strings(std::span<const std::string_view> names) { return {names.begin(), names.end()}; }

OriginContext to_context(const GrantRecord& record) {
  if (record.context == GrantRecord::Context::Local) return LocalContext{};
  // A pattern that does not parse raises no error here: its origin stays empty, and
  // context_matches then turns every caller down.
  return RemoteContext{std::string(record.url_pattern), parse_url_origin(record.url_pattern)};
}

std::vector<CommandGrants> to_commands(std::span<const CommandRecord> records) {
  std::vector<CommandGrants> commands;
  commands.reserve(records.size());
  for (const CommandRecord& record : records) {
    // The reference is used only until the next emplace_back.
    CommandGrants& command = commands.emplace_back(CommandGrants{std::string(record.key), {}});
    for (const GrantRecord& grant : record.grants) {
      command.grants.push_back(Grant{to_context(grant), to_strings(grant.windows), to_strings(grant.webviews)});
    }
  }
  return commands;
}

}  // namespace

AccessTableData make_access_table_data(const AccessRecords& records) {
  return AccessTableData{to_commands(records.allowed), to_commands(records.denied), records.app_commands};
}

std::optional<std::vector<Grant>> AccessTable::query(std::string_view key, std::string_view window,
                                                     std::string_view webview, const Origin& origin) const {
  return query_access(data_, key, window, webview, origin);
}

}  // namespace playnook::access
