// Hands a launch's token to the window that answers the launch.
#pragma once

#include <gtk/gtk.h>

#include "backends/gtk/launch_token.h"

namespace playnook::backend::gtk {

// Presents `window` on behalf of the launch: on X11 the window carries the startup id (which ends
// the launch feedback) and is activated with the launch's time; on Wayland the activation token
// asks the compositor for the focus. `to_current_desktop`: an X11 window on another workspace is
// moved to the one the user is on, not the user to it.
void present_for_launch(GtkWindow* window, const LaunchToken& token, bool to_current_desktop);

// GDK takes the startup id from the environment itself, as the library loads, and puts it on
// every window of the display: the display is given this launch's accepted id instead (none when
// it was dropped). Call once GTK is initialised.
void adopt_launch_startup_id(const LaunchToken& token);

// Ends a launch's feedback when there is no window to show for it.
void end_launch_feedback(const LaunchToken& token);

}  // namespace playnook::backend::gtk
