// How the engine draws on this machine, decided once, before its web context exists.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>

namespace playnook::backend::gtk {

struct RenderingMode {
  WebKitHardwareAccelerationPolicy acceleration = WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
  // The engine's DMA-BUF renderer starts EGL in the UI process when the web context is created.
  bool dmabuf_renderer = false;
};

// Whether `dri` holds a GPU render node (renderD*).
bool has_gpu_render_node(const std::filesystem::path& dri = "/dev/dri");

// Accelerated compositing and the DMA-BUF renderer only where a GPU serves them; without one,
// compositing would draw through a software GL renderer at several times the CPU and memory cost
// of drawing without it, and the renderer's EGL start-up alone would cost the UI process tens of
// milliseconds on the way to the first window.
RenderingMode choose_rendering_mode(bool gpu_render_node);

// Tells the engine about `mode` where only its environment can: before the web context is created.
// A value the user set for the engine is left as it is.
void prepare_engine_renderer(const RenderingMode& mode);

}  // namespace playnook::backend::gtk
