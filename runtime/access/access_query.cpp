/*
 * Decides whether a command may be called, by lookups over table data that the caller passes in.
 * The denied list is searched first and ends the query on a hit; only then are the allowed grants
 * filtered by origin and label. Both passes judge the origin through context_matches, so a grant's
 * context means the same in each. Nothing is kept between calls.
 */
#include "runtime/access/access_query.h"

#include <algorithm>

#include "runtime/access/glob.h"

namespace playnook::access {
namespace {

const CommandGrants* find(const std::vector<CommandGrants>& commands, std::string_view key) {
  // Takes the first entry with the key, so grants in a second entry of the same key would not be
  // seen.
  auto it = std::find_if(commands.begin(), commands.end(), [key](const CommandGrants& c) { return c.key == key; });
  return it == commands.end() ? nullptr : &*it;
}

bool any_matches(const std::vector<std::string>& patterns, std::string_view label) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [label](const std::string& pattern) { return glob_match(pattern, label); });
}

}  // namespace

bool context_matches(const OriginContext& context, const Origin& origin) {
  if (std::holds_alternative<LocalContext>(context)) return std::holds_alternative<LocalOrigin>(origin);
  const auto* remote = std::get_if<RemoteOrigin>(&origin);
  const auto& pattern = std::get<RemoteContext>(context).origin;
  // The test of `pattern` matters because two empty optionals compare equal: without it, a pattern
  // that did not parse would match an address that did not parse.
  return remote != nullptr && pattern && document_origin(remote->url) == pattern;
}

std::optional<std::vector<Grant>> query_access(const AccessTableData& table, std::string_view key,
                                               std::string_view window, std::string_view webview,
                                               const Origin& origin) {
  // A deny wins on the origin alone: its label patterns are not consulted.
  if (const CommandGrants* denied = find(table.denied, key);
      denied && std::any_of(denied->grants.begin(), denied->grants.end(),
                            [&](const Grant& grant) { return context_matches(grant.origin, origin); })) {
    return std::nullopt;
  }
  const CommandGrants* allowed = find(table.allowed, key);
  if (allowed == nullptr) return std::nullopt;
  std::vector<Grant> admitting;
  for (const Grant& grant : allowed->grants) {
    // One label is enough: a grant that names the window admits a call from whichever web view is
    // given with it.
    if (context_matches(grant.origin, origin) &&
        (any_matches(grant.webviews, webview) || any_matches(grant.windows, window))) {
      admitting.push_back(grant);
    }
  }
  if (admitting.empty()) return std::nullopt;
  return admitting;
}

bool needs_access_check(std::string_view key, bool app_commands) {
  if (!key.starts_with("plugin:")) return app_commands;
  return key != "plugin:__KESTREL_CHANNEL__|fetch";
}

}  // namespace playnook::access
