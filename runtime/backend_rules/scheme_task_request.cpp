/*
 * Turns the pieces of an engine's scheme task into what the host reads: method, headers and a
 * size-limited body. task_body picks the body's source and passes a stream on to drain_body;
 * either way a failure comes back as a BodyError beside an empty body, and body_error_reply makes
 * a reply of such an error. engine_dropped_body judges separately, from the method, the content
 * type and what body there is, whether the content went missing.
 */
#include "runtime/backend_rules/scheme_task_request.h"

#include <algorithm>
#include <array>

#include "runtime/host/host_calls.h"
#include "runtime/transport/reply_wire.h"

namespace playnook::backend_rules {

namespace {
BodyError too_large(std::size_t limit) {
  return BodyError{413, "request body is larger than the limit of " + std::to_string(limit) + " bytes"};
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

// "type/subtype" of a Content-Type value, without parameters and surrounding spaces.
std::string_view media_type(std::string_view content_type) {
  std::string_view type = content_type.substr(0, content_type.find(';'));
  const auto first = type.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  type.remove_prefix(first);
  // A non-blank character is known to exist here, so the backward search finds one too: "
  // application/json ; charset=utf-8" yields "application/json".
  type.remove_suffix(type.size() - type.find_last_not_of(" \t") - 1);
  return type;
}
}  // namespace

bool engine_dropped_body(std::string_view method, const transport::Headers& headers, std::size_t in_memory_size,
                         bool has_stream) {
  if (in_memory_size > 0 || has_stream || !ascii_iequals(method, "POST")) return false;
  const auto content_type = headers.get("Content-Type");
  return content_type && ascii_iequals(media_type(*content_type), "application/json");
}

BodyRead drain_body(const ChunkReader& read, std::size_t limit) {
  BodyRead result;
  std::array<std::uint8_t, std::size_t{64} * 1024> chunk{};
  for (;;) {
    const std::ptrdiff_t count = read(chunk);
    if (count == 0) return result;
    // A count above the buffer's size is treated as a failed read, because the insert below would
    // otherwise run past the end of chunk.
    if (count < 0 || static_cast<std::size_t>(count) > chunk.size()) {
      result.body.clear();
      result.error = BodyError{400, "request body could not be read"};
      return result;
    }
    const auto size = static_cast<std::size_t>(count);
    // Checked before appending, so body never holds more than limit bytes; a body of exactly limit
    // bytes passes.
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
  // An in-memory body that is present but empty still wins, and the stream is not looked at.
  if (in_memory) {
    BodyRead result;
    if (in_memory->size() > limit)
      result.error = too_large(limit);
    else
      result.body.assign(in_memory->begin(), in_memory->end());
    return result;
  }
  // An empty std::function would throw when called, so it counts as no stream.
  if (stream != nullptr && *stream) return drain_body(*stream, limit);
  return {};
}

std::string task_method(std::optional<std::string_view> engine_method) {
  if (!engine_method || engine_method->empty()) return "GET";
  return std::string(*engine_method);
}

transport::Headers task_headers(const std::vector<std::pair<std::string, std::string>>& fields) {
  transport::Headers headers;
  for (const auto& [name, value] : fields) headers.add(name, value);
  return headers;
}

backend::SchemeReply body_error_reply(const BodyError& error, std::optional<std::string_view> origin) {
  return host::to_scheme_reply(
      transport::http_response(transport::TransportError{error.status, error.message}, origin));
}

}  // namespace playnook::backend_rules
