// The icon the host gives any window that does not set its own: 32 by 32 straight (not
// premultiplied) RGBA, rows top to bottom, compiled in by the application.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace playnook::context {

inline constexpr std::uint32_t kDefaultIconSide = 32;
inline constexpr std::size_t kDefaultIconBytes = std::size_t{kDefaultIconSide} * kDefaultIconSide * 4;

// The same icon drawn at a larger size, for docks, panels and the About panel at a high scale.
// Kept as its PNG file (a tenth of the raw pixels' size); the backend decodes it.
struct IconImage {
  std::string_view png;    // compiled-in; never copied
  std::uint32_t side = 0;  // square, this many pixels
};

struct WindowIcon {
  std::span<const std::uint8_t, kDefaultIconBytes> rgba;  // compiled-in; never copied
  std::uint32_t width = kDefaultIconSide;
  std::uint32_t height = kDefaultIconSide;
};

}  // namespace playnook::context
