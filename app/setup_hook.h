// The set-up hook: splash window, then the hidden main window on the site, then the reveal fallback.
#pragma once

#include "runtime/app_handle.h"
#include "runtime/expected.h"

namespace playnook {

// The site's "/arcade" page, fixed when the program is built.
inline constexpr const char* kSiteUrl = PLAYNOOK_SITE_URL;

Status run_setup_hook(const host::AppHandle& app);

}  // namespace playnook
