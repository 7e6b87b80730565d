/*
 * Turns the parts of an engine's scheme request into host values: a body held whole within a
 * limit, a method, headers, and a reply for a body that failed. task_body prefers bytes already in
 * memory and otherwise drains the stream; either way an error comes with an empty body, never a
 * partial one.
 */
#include "runtime/platform/scheme_task_request.h"

#include <array>

#include "runtime/host_calls.h"
#include "runtime/transport/reply.h"

namespace playnook::host {

namespace {
BodyError too_large(std::size_t limit) {
  return BodyError{413, "request body is larger than the limit of " + std::to_string(limit) + " bytes"};
}
}  // namespace

BodyRead drain_body(const ChunkReader& read, std::size_t limit) {
  BodyRead result;
  std::array<std::uint8_t, std::size_t{64} * 1024> chunk{};
  for (;;) {
    const std::ptrdiff_t count = read(chunk);
    if (count == 0) return result;
    // A negative count is a failed read; one above the chunk's 65536 bytes would make the insert
    // below run past the array.
    if (count < 0 || static_cast<std::size_t>(count) > chunk.size()) {
      result.body.clear();
      result.error = BodyError{400, "request body could not be read"};
      return result;
    }
    const auto size = static_cast<std::size_t>(count);
    // Checked before the append, so the body never outgrows the limit: with 100000, a second full
    // chunk would make 131072 and gives 413.
    if (result.body.size() + size > limit) {
      result.body.clear();
      result.error = too_large(limit);
      return result;
    }
    result.body.insert(result.body.end(), chunk.begin(), chunk.begin() + count);
  }
}

BodyRead task_body(std::optional<std::span<const std::uint8_t>> in_memory, const ChunkReader* stream,
                   std::size_t limit) {
  if (in_memory) {
    BodyRead result;
    if (in_memory->size() > limit)
      result.error = too_large(limit);
    else
      result.body.assign(in_memory->begin(), in_memory->end());
    return result;
  }
  // A null or empty reader means no body, which is not an error.
  if (stream != nullptr && *stream) return drain_body(*stream, limit);
  return {};
}

std::string task_method(std::optional<std::string_view> engine_method) {
  if (!engine_method || engine_method->empty()) return "GET";
  return std::string(*engine_method);
}

access::Headers task_headers(const std::vector<std::pair<std::string, std::string>>& fields) {
  access::Headers headers;
  for (const auto& [name, value] : fields) headers.add(name, value);
  return headers;
}

SchemeReply body_error_reply(const BodyError& error, std::optional<std::string_view> origin) {
  return to_scheme_reply(access::http_response(access::TransportError{error.status, error.message}, origin));
}

}  // namespace playnook::host
