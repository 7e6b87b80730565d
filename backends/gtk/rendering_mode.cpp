/*
 * Picks WebKit's acceleration policy by looking for a render node on each call.
 */
#include "backends/gtk/rendering_mode.h"

#include <filesystem>

namespace playnook::backend::gtk {

namespace {
bool has_gpu_render_node() {
  std::error_code error;
  // With `error` passed, a missing directory yields an empty range, not an exception.
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    // "renderD128" matches; "card0" does not.
    if (entry.path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}
}  // namespace

WebKitHardwareAccelerationPolicy choose_acceleration_policy() {
  return has_gpu_render_node() ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
}

}  // namespace playnook::backend::gtk
