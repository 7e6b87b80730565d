#include "backends/gtk/launch_app_identity.h"

#include <gdk/gdk.h>

namespace playnook::backend::gtk {

void adopt_application_id(const std::string& application_id) {
  if (application_id.empty()) return;
  g_set_prgname(application_id.c_str());
  gdk_set_program_class(application_id.c_str());
}

void name_sound_streams(const std::string& application_name, const std::string& icon_name) {
  if (!application_name.empty()) {
    // The page processes, which play the sound, take this name on for their sound streams
    // (without it they were named "com.playnook.desktop", the environment property below
    // notwithstanding). GDK also gives it to its hidden client-leader window.
    g_set_application_name(application_name.c_str());
    g_setenv("PULSE_PROP_application.name", application_name.c_str(), FALSE);
  }
  if (!icon_name.empty()) g_setenv("PULSE_PROP_application.icon_name", icon_name.c_str(), FALSE);
}

}  // namespace playnook::backend::gtk
