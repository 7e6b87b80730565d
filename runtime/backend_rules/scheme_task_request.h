// A custom-scheme request as a task-based engine hands it over (method, address, headers, and a
// body that is either in memory or only in a stream), read into one `ipc` scheme request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/backend/backend_config.h"
#include "runtime/base/expected.h"
#include "runtime/transport/ipc_request.h"

namespace playnook::backend_rules {

// The largest body read: the host-call JSON limit (32 MiB). A larger body is refused before it is
// read to the end, whatever its content type.
inline constexpr std::size_t kMaxSchemeBodyBytes = std::size_t{32} * 1024 * 1024;

// Reads the next chunk of a body stream into `buffer`: the count read, 0 at the end, or a negative
// number when the stream failed.
using ChunkReader = std::function<std::ptrdiff_t(std::span<std::uint8_t> buffer)>;

// A body that could not be read: answered at once with this status and message.
struct BodyError {
  int status = 400;
  std::string message;
};

struct BodyRead {
  std::vector<std::uint8_t> body;
  std::optional<BodyError> error;
};

// Drains a body stream, stopping as soon as it holds more than `limit` bytes (413) or fails (400).
BodyRead drain_body(const ChunkReader& read, std::size_t limit = kMaxSchemeBodyBytes);

// The body of a task: the in-memory body when the engine gave one, else the stream drained, else
// none. The in-memory body is held to the same limit.
BodyRead task_body(std::optional<std::span<const std::uint8_t>> in_memory, const ChunkReader* stream,
                   std::size_t limit = kMaxSchemeBodyBytes);

// Whether the engine lost a host call's body on the way. The page sends every JSON call with a
// body (at least "{}"), so a JSON POST that arrives with neither a body in memory (an empty one
// counts as none) nor a body stream was emptied by the engine: the WebKit of macOS 10.13 is
// reported to do this to custom-scheme tasks. Such a task is failed rather than answered, so the
// page's fetch rejects and the page sends the call again on its fallback path.
bool engine_dropped_body(std::string_view method, const transport::Headers& headers, std::size_t in_memory_size,
                         bool has_stream);

// The method as the host reads it: the engine's, or "GET" when it named none.
std::string task_method(std::optional<std::string_view> engine_method);

// The request's headers in the host's form. The engine hands a dictionary, so each name comes once.
transport::Headers task_headers(const std::vector<std::pair<std::string, std::string>>& fields);

// The reply to a body that could not be read, with the cross-origin headers for `origin`.
backend::SchemeReply body_error_reply(const BodyError& error, std::optional<std::string_view> origin);

}  // namespace playnook::backend_rules
