// The origin text of an engine-reported security origin, given as its three parts.
#pragma once

#include <string>
#include <string_view>

#include "runtime/transport/dispatcher.h"

namespace playnook::backend_rules {

// "scheme://host[:port]" as the host compares origins: scheme and host in lower case, an IPv6 host
// in brackets, and the port left out when it is 0 (the engine's "none") or the scheme's default
// (80 for http/ws, 443 for https/wss). "null" for an opaque origin (no scheme, or no host for a
// scheme that needs one: anything but file).
std::string security_origin_text(std::string_view protocol, std::string_view host, int port);

// The engine's report of a posting frame, for the fallback path's origin check.
transport::FrameReport frame_report(std::string_view protocol, std::string_view host, int port, bool main_frame);

}  // namespace playnook::backend_rules
