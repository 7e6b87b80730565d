// Content type of a served asset: what its leading bytes show, else what its extension says.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace playnook::context {

// Recognises HTML markup, XML, SVG and common image, font and document signatures.
std::optional<std::string_view> sniff_content_type(std::span<const std::uint8_t> bytes);

// By the file extension of `path` (case-insensitive); "application/octet-stream" if unknown.
std::string_view content_type_for_extension(std::string_view path);

std::string_view content_type_of(std::span<const std::uint8_t> bytes, std::string_view path);

}  // namespace playnook::context
