// The applications the open-external command's `with` argument may name, and how each one is
// started on this platform.
#pragma once

#include <string_view>

#include "app/shell/launcher.h"

namespace playnook::shell {

struct Application;

// The application for a `with` value in any letter case (ASCII), or nullopt when it is not one.
const Application* find_application(std::string_view with);

// The application's name as the launcher receives it: "Firefox", "Google Chrome", "xdg-open" ...
std::string_view application_name(const Application& application);

// The command that opens `address` with the application; `opener` is the system opener.
CommandLine application_command(const Application& application, std::string_view opener, std::string_view address);

}  // namespace playnook::shell
