// The application's page for each recovery notice: one embedded page, told the reason by its
// address; its wording lives in the page.
#pragma once

#include <string>

#include "runtime/recovery/recovery_policy.h"

namespace playnook {

std::string notice_page(host::Notice notice);

}  // namespace playnook
