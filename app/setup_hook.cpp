#include "app/setup_hook.h"

#include <atomic>
#include <memory>
#include <utility>

#include "app/client_windows.h"
#include "app/notice_pages.h"
#include "app/reveal.h"
#include "runtime/base/fatal.h"
#include "runtime/recovery/page_recovery.h"
#include "runtime/url/url.h"
#include "web/app_scripts.h"

namespace playnook {

Expected<std::string> main_window_address(std::string_view site_url) {
  auto site = url::parse_url(site_url);
  if (!site) return site.error();
  return site->text();
}

Status run_setup_hook(const host::AppHandle& app) {
  if (Status built = app.create_window(splash_window_settings()); !built) return built;

  auto site = main_window_address(kSiteUrl);
  if (!site) base::fatal("valid SITE_URL", site.error().message);

  auto flag = std::make_shared<std::atomic<bool>>(false);
  const std::string address = std::move(site.value());
  backend::WindowSettings main_settings =
      main_window_settings(address, embedded::bridge_js, make_page_load_handler(app, flag));
  // A site that cannot be reached is retried behind a notice page; the notice's own loads are
  // not the page's, so they never touch the reveal.
  main_settings.on_trouble = recovery::PageRecovery::create(app, main_settings.label, address, notice_page);
  if (Status built = app.create_window(main_settings); !built) return built;

  if (Status started = start_reveal_fallback(app, flag); !started)
    base::fatal("failed to spawn thread", started.error().message);
  return success();
}

}  // namespace playnook
