#include "backends/gtk/app_identity.h"

#include <gdk/gdk.h>

namespace playnook::host::gtk {

void adopt_application_id(const std::string& application_id) {
  if (application_id.empty()) return;
  g_set_prgname(application_id.c_str());
  gdk_set_program_class(application_id.c_str());
}

}  // namespace playnook::host::gtk
