// LD_PRELOAD shim for measuring the client with the engine's accelerated compositing on, on a
// machine where its own rule turns it off: whatever policy is asked for, "always" is set.
#include <dlfcn.h>
#include <webkit2/webkit2.h>

extern "C" void webkit_settings_set_hardware_acceleration_policy(WebKitSettings* settings,
                                                                 WebKitHardwareAccelerationPolicy) {
  using Setter = void (*)(WebKitSettings*, WebKitHardwareAccelerationPolicy);
  static const auto real =
      reinterpret_cast<Setter>(dlsym(RTLD_NEXT, "webkit_settings_set_hardware_acceleration_policy"));
  if (real != nullptr) real(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
}
