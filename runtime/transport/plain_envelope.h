// The envelope as the page's own transport writes it, read without building a JSON tree.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace playnook::transport {

// Views into the text: the plain strings without their quotes, payload and options as the JSON
// text of their values.
struct PlainEnvelope {
  std::string_view cmd;
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  std::optional<std::string_view> invoke_key;
  std::optional<std::string_view> page_origin;
  std::optional<std::string_view> document;
  std::optional<std::string_view> payload;
  std::optional<std::string_view> options;
  std::optional<std::string_view> payload_type;
};

// Reads the shape the transport sends: one object whose keys are the envelope's own, each at
// most once; "cmd", the key, the page origin, the document token and "payloadType" printable ASCII strings without
// escapes ("cmd" not empty); "callback" and "error" plain decimal numbers that fit 32 bits; no
// NUL byte anywhere.
// Anything else gives nullopt, and the general reader decides, so both read every text alike.
// The payload and options texts are only delimited here: the caller parses them.
std::optional<PlainEnvelope> read_plain_envelope(std::string_view text);

}  // namespace playnook::transport
