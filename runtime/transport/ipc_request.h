// The primary host-call path: a POST on the `ipc` scheme, read into one incoming call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/base/json_text.h"
#include "runtime/commands/payload.h"

namespace playnook::transport {

// Request headers in arrival order. Names compare without regard to ASCII case; a name may repeat.
// Values are kept as the bytes received, since a value that is not text is an error the caller reports.
class Headers {
 public:
  void add(std::string name, std::string value);
  // The first value under `name`, if any.
  std::optional<std::string_view> get(std::string_view name) const;
  std::size_t count(std::string_view name) const;
  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

enum class CallPath { primary, fallback };

// How a primary-path body is to be read, chosen by its content type before it is read.
enum class BodyType { json, bytes };

// Largest body read on the primary path, JSON or raw bytes alike: the JSON limit, since a
// larger body is never wanted and each byte of it is host memory.
inline constexpr std::size_t kMaxBodyBytes = base::kMaxJsonTextBytes;

// One host call as the transport delivered it, before the invoke-key test.
struct IncomingCall {
  std::string cmd;
  commands::Payload payload;
  std::uint32_t callback = 0;  // success callback identifier
  std::uint32_t error = 0;     // error callback identifier
  std::string invoke_key;
  // Primary path: the Origin header the web view set. Fallback path: the page's own
  // __KESTREL_PAGE_ORIGIN__, which page script could forge (see Dispatcher).
  std::string origin;
  // The calling document's own token, drawn by its transport script: primary path the
  // Kestrel-Document header, fallback path __KESTREL_DOCUMENT__. Empty when the call has none.
  std::string document;
  Headers headers;         // primary path: the other request headers (never the invoke key or the token)
  nlohmann::json options;  // fallback path: the envelope's options, else null
  CallPath path = CallPath::primary;
  // Set when the payload could not be read. It is answered only after the invoke-key test,
  // so a caller without the key learns nothing from it.
  std::optional<std::string> payload_error;
  // Primary path: how take_ipc_body reads the body (set by parse_ipc_head).
  BodyType body_type = BodyType::json;
};

// A malformed primary-path request, answered at once with `status` and `message` as the body.
struct TransportError {
  int status = 400;
  std::string message;
};

// A CORS preflight (OPTIONS): answered with an empty 200 and the cross-origin headers.
struct Preflight {
  std::optional<std::string> origin;
  std::optional<std::string> requested_headers;
};

using IpcRequest = std::variant<IncomingCall, Preflight, TransportError>;

// Reads the head of one request of the `ipc` scheme (ipc://localhost/<percent-encoded command>):
// method, address, required headers and content type. A call comes back without its payload,
// so that the invoke key can be tested before any of the body is read.
IpcRequest parse_ipc_head(std::string_view method, std::string_view uri, const Headers& headers);

// Decodes the body of a call from parse_ipc_head into its payload (moved in, never copied), or
// gives the error to answer with: an unreadable JSON text, or a body over kMaxBodyBytes.
std::optional<TransportError> take_ipc_body(IncomingCall& call, std::vector<std::uint8_t> body);

// The error for a body of more than kMaxBodyBytes, which is not read to its end.
TransportError body_too_large(const IncomingCall& call);

// Head and body in one step.
IpcRequest parse_ipc_request(std::string_view method, std::string_view uri, const Headers& headers,
                             std::vector<std::uint8_t> body);

// The command a request URI names, percent-decoded; nullopt when the URI names none usable.
std::optional<std::string> command_from_ipc_uri(std::string_view uri);

// Whether a header value is usable text: valid UTF-8 without control characters (tab allowed).
bool is_header_text(std::string_view value);

}  // namespace playnook::transport
