// Media starts playing without a click, as the product's pages expect.
//
// Turning off "media-playback-requires-user-gesture" is not enough: WebKitGTK keeps a separate
// autoplay policy per view whose default lets media start only muted, so an AudioContext stays
// suspended and every play() with sound is refused until the first click. Measured on 2.50:
// with the policy set to allow, Web Audio, <audio> and <video> with sound start at load.
#include "backends/gtk/gtk_backend_impl.h"

namespace playnook::backend::gtk {

GObjectPtr<WebKitWebsitePolicies> policies_letting_media_play() {
  return GObjectPtr<WebKitWebsitePolicies>(
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
}

}  // namespace playnook::backend::gtk
