#include "backends/gtk/rendering_mode.h"

#include <cstdlib>

namespace playnook::backend::gtk {

bool has_gpu_render_node(const std::filesystem::path& dri) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dri, error)) {
    if (entry.path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

RenderingMode choose_rendering_mode(bool gpu_render_node) {
  if (gpu_render_node) return {WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS, true};
  return {WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, false};
}

void prepare_engine_renderer(const RenderingMode& mode) {
  // The engine reads this when its first web context is created; there is no API for it.
  if (!mode.dmabuf_renderer) setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
}

}  // namespace playnook::backend::gtk
