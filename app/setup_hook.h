// The set-up hook: splash window, then the hidden main window on the site, then the reveal fallback.
#pragma once

#include <string>
#include <string_view>

#include "runtime/base/expected.h"
#include "runtime/host/app_handle.h"

namespace playnook {

// The site's "/arcade" page, fixed when the program is built.
inline constexpr const char* kSiteUrl = PLAYNOOK_SITE_URL;

// The address the main window loads: `site_url` as parsed, written out again (scheme and host
// in lower case, a default port left out). An error when it does not parse.
Expected<std::string> main_window_address(std::string_view site_url);

Status run_setup_hook(const host::AppHandle& app);

}  // namespace playnook
