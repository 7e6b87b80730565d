/*
 * Two stateless checks turn what the engine reports about a navigation or a response into allow or
 * cancel; each tests its reasons to refuse and allows whatever is left.
 */
#include "runtime/platform/navigation_policy.h"

#include <cctype>

namespace playnook::host {

namespace {
// "attachment" as the disposition type: the first token, before any parameter, letter case aside.
bool is_attachment(std::string_view disposition) {
  const auto begin = disposition.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return false;
  disposition.remove_prefix(begin);
  // With no delimiter, end is npos and substr takes the rest, so "attachment" and "Attachment;
  // filename=x" both yield a ten-character type.
  const auto end = disposition.find_first_of("; \t");
  const std::string_view type = disposition.substr(0, end);
  constexpr std::string_view kAttachment = "attachment";
  if (type.size() != kAttachment.size()) return false;
  for (std::size_t i = 0; i < type.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(type[i])) != kAttachment[i]) return false;
  return true;
}
}  // namespace

Policy decide_navigation(const NavigationRequest& request) {
  if (!request.has_target_frame || request.download_requested) return Policy::Cancel;
  return Policy::Allow;
}

Policy decide_response(const NavigationResponse& response) {
  if (!response.can_show) return Policy::Cancel;
  // The optional is tested before it is read; a response without the header is allowed.
  if (response.content_disposition && is_attachment(*response.content_disposition)) return Policy::Cancel;
  return Policy::Allow;
}

}  // namespace playnook::host
