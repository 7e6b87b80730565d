#include "app/setup_hook.h"

#include <atomic>
#include <memory>

#include "runtime/fatal.h"
#include "app/reveal.h"
#include "runtime/url/url.h"
#include "app/client_windows.h"
#include "web/app_scripts.h"

namespace playnook {

Status run_setup_hook(const host::AppHandle& app) {
  if (Status built = app.create_window(splash_window_settings()); !built) return built;

  auto site = parse_url(kSiteUrl);
  if (!site) host::fatal("valid SITE_URL", site.error().message);

  auto flag = std::make_shared<std::atomic<bool>>(false);
  if (Status built = app.create_window(
          main_window_settings(kSiteUrl, embedded::bridge_js, make_page_load_handler(app, flag)));
      !built)
    return built;

  if (Status started = start_reveal_fallback(app, flag); !started)
    host::fatal("failed to spawn thread", started.error().message);
  return success();
}

}  // namespace playnook
