#include "backends/gtk/app_identity.h"

#include <gdk/gdk.h>

namespace playnook::host::gtk {

void adopt_application_id(const std::string& application_id) {
  if (application_id.empty()) return;
  g_set_prgname(application_id.c_str());
  gdk_set_program_class(application_id.c_str());
}

void name_sound_streams(const std::string& application_name, const std::string& icon_name) {
  if (!application_name.empty()) {
    g_set_application_name(application_name.c_str());
    // The page process names its sound client after its program ("com.playnook.desktop"); the
    // sound server's client library takes these properties from the environment instead.
    g_setenv("PULSE_PROP_application.name", application_name.c_str(), FALSE);
  }
  if (!icon_name.empty()) g_setenv("PULSE_PROP_application.icon_name", icon_name.c_str(), FALSE);
}

}  // namespace playnook::host::gtk
