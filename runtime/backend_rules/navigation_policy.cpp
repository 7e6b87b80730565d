/*
 * Answers the engine's questions about navigations and responses with rules that keep no state:
 * each result depends on the arguments alone. The rules are separate, and one that returns Allow
 * or false only has no objection itself. Addresses are compared by scheme and pages by origin.
 */
#include "runtime/backend_rules/navigation_policy.h"

#include <cctype>
#include <variant>

#include "runtime/access/origin.h"

namespace playnook::backend_rules {

namespace {
constexpr std::string_view kAppScheme = "kestrel";

// `lower` must already be lower case, since only `text` is folded.
bool equal_ignoring_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != lower[i]) return false;
  return true;
}

// The scheme as the engine reads it: everything before the first ':', letter case aside. Leading
// blanks are not trimmed here: the engine has already resolved the address it asks about.
bool has_scheme(std::string_view address, std::string_view lower_scheme) {
  const auto colon = address.find(':');
  // Without a colon there is no scheme and nothing matches. "TEL:123" has the scheme "tel", while
  // "telnet:x" does not, because the whole part before the colon is compared.
  return colon != std::string_view::npos && equal_ignoring_case(address.substr(0, colon), lower_scheme);
}

bool has_app_scheme(std::string_view address) { return has_scheme(address, kAppScheme); }

// "attachment" as the disposition type: the first token, before any parameter, letter case aside.
bool is_attachment(std::string_view disposition) {
  const auto begin = disposition.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return false;
  disposition.remove_prefix(begin);
  // With no parameter `end` is npos and substr takes the rest. "Attachment; filename=a.zip" gives
  // "Attachment", which matches.
  const auto end = disposition.find_first_of("; \t");
  const std::string_view type = disposition.substr(0, end);
  return equal_ignoring_case(type, "attachment");
}
}  // namespace

bool is_system_address(std::string_view address) { return has_scheme(address, "mailto") || has_scheme(address, "tel"); }

Policy decide_navigation(const NavigationRequest& request) {
  if (!request.has_target_frame || request.download_requested) return Policy::Cancel;
  return Policy::Allow;
}

Policy decide_response(const NavigationResponse& response) {
  if (!response.can_show) return Policy::Cancel;
  if (response.content_disposition && is_attachment(*response.content_disposition)) return Policy::Cancel;
  return Policy::Allow;
}

Policy decide_app_page_request(const AppPageRequest& request) {
  if (!has_app_scheme(request.target)) return Policy::Allow;
  // Both conditions are needed: an application load into a subframe still has to pass the origin
  // test below.
  if (request.by_application && request.main_frame) return Policy::Allow;
  if (std::holds_alternative<access::LocalOrigin>(access::classify_origin(request.initiator_origin)))
    return Policy::Allow;
  return Policy::Cancel;
}

bool frame_may_not_take_window(const TopNavigationAsk& ask) {
  if (ask.by_application || ask.user_gesture || ask.reload_or_history) return false;
  if (ask.initiator_origin.empty() || ask.initiator_origin == "null") return false;
  // The origins are compared as plain text, so both must be spelled the same way: a port written
  // out in only one of them makes them differ.
  return ask.initiator_origin != ask.top_origin;
}

}  // namespace playnook::backend_rules
