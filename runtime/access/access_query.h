// Answering one access query over the table's data.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "runtime/access/access_table.h"
#include "runtime/access/origin.h"

namespace playnook::access {

// Refused (nullopt) when a denied grant's origin context matches; otherwise the allowed grants
// of `key` whose origin context matches and that name the web view or the window, in table
// order, or refused when there are none.
std::optional<std::vector<Grant>> query_access(const AccessTableData& table, std::string_view key,
                                               std::string_view window, std::string_view webview, const Origin& origin);

// Whether the grant's origin context admits a call from `origin`.
bool context_matches(const OriginContext& context, const Origin& origin);

// Whether a call of `key` goes through the access query: every "plugin:" command except the
// host's channel-data fetch, which has no grant and is never refused for want of one; other
// commands only when the application declares command sets of its own.
bool needs_access_check(std::string_view key, bool app_commands = false);

}  // namespace playnook::access
