#include "app/setup_hook.h"

#include <atomic>
#include <memory>
#include <utility>

#include "runtime/fatal.h"
#include "app/reveal.h"
#include "runtime/url/url.h"
#include "app/client_windows.h"
#include "web/app_scripts.h"

namespace playnook {

Expected<std::string> main_window_address(std::string_view site_url) {
  auto site = parse_url(site_url);
  if (!site) return site.error();
  return site->text();
}

Status run_setup_hook(const host::AppHandle& app) {
  if (Status built = app.create_window(splash_window_settings()); !built) return built;

  auto site = main_window_address(kSiteUrl);
  if (!site) host::fatal("valid SITE_URL", site.error().message);

  auto flag = std::make_shared<std::atomic<bool>>(false);
  if (Status built = app.create_window(
          main_window_settings(std::move(site.value()), embedded::bridge_js, make_page_load_handler(app, flag)));
      !built)
    return built;

  if (Status started = start_reveal_fallback(app, flag); !started)
    host::fatal("failed to spawn thread", started.error().message);
  return success();
}

}  // namespace playnook
