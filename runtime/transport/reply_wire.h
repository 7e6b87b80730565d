// The two wire forms of a host call's reply: an HTTP response on the `ipc` scheme (primary path)
// or a script evaluated in the page (fallback path).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/commands/reply.h"
#include "runtime/transport/ipc_request.h"

namespace playnook::transport {

struct HttpResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::uint8_t> body;
};

// Primary path: status 200, the body with its content type, "Kestrel-Response" ("ok" or "error"),
// and cross-origin headers so the page can read both whatever its origin. `origin` is the request's
// Origin header (already checked to be text); without one any origin may read the reply.
HttpResponse http_response(const commands::Reply& reply, std::optional<std::string_view> origin);
// A malformed request: its status with the message as a text body and "Kestrel-Response: error".
HttpResponse http_response(const TransportError& error, std::optional<std::string_view> origin);
// An empty 200 with the headers a CORS preflight asks for.
HttpResponse http_response(const Preflight& preflight);
// A call the host does not answer (another invoke key, a call it has run already): an empty 403
// with "Kestrel-Response: dropped", which the page's transport ignores, so the page's promise
// stays pending. Finishing the request at once lets the engine free it and its body.
HttpResponse http_dropped_response(std::optional<std::string_view> origin);

// Fallback path: "window.__KESTREL_INTERNALS__.isCurrentDocument(<token>)&&
// window.__KESTREL_INTERNALS__.runCallback(<id>, <JSON>)": the script runs in whatever document the
// view holds by then, and only the one that asked (its transport's token, which no page script can
// replace) runs the callback. Text bodies become JSON strings and byte bodies arrays of byte values.
// The JSON is pure ASCII (every other character as a \u escape), so no payload or token can end
// the literal or change the script around it.
std::string fallback_reply_script(std::uint32_t callback_id, const commands::Reply& reply, std::string_view document);

// The callback a reply settles: the success identifier when ok, else the error identifier.
inline std::uint32_t reply_callback_id(const IncomingCall& call, const commands::Reply& reply) {
  return reply.ok ? call.callback : call.error;
}

}  // namespace playnook::transport
