/*
 * Builds the plugin named "shell" from a name and a page script.
 */
#include "src/shell_plugin.h"

#include "web/scripts.h"

namespace playnook {

host::Plugin make_shell_plugin() {
  host::Plugin plugin;
  plugin.name = "shell";
  plugin.page_script = embedded::plugin_shell_links_js;
  return plugin;
}

}  // namespace playnook
