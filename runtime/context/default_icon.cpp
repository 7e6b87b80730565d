#include "src/context/default_icon.h"

namespace playnook::generated {
// Written by tools/png_to_rgba.cpp from icons/32x32.png.
extern const std::uint8_t default_icon_rgba[playnook::context::kDefaultIconBytes];
}  // namespace playnook::generated

namespace playnook::context {

WindowIcon default_window_icon() { return WindowIcon{.rgba = std::span(generated::default_icon_rgba)}; }

}  // namespace playnook::context
