// Z85 encoding (ZeroMQ RFC 32): four bytes, read big-endian, become five base-85 digits.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace playnook::base {

// Encodes bytes whose count is a multiple of four; any other count gives nothing.
std::optional<std::string> z85_encode(std::span<const std::uint8_t> bytes);

}  // namespace playnook::base
