#include "app/shell/app_table.h"

#include <algorithm>
#include <array>

namespace playnook::shell {

// One row per application. On macOS the system opener starts any of them by name:
// "/usr/bin/open" ADDRESS "-a" NAME. Linux has no such opener, so each name runs its own
// program with the address as its last argument:
//
//   with value                 name            Linux command
//   open                       open            open ADDRESS
//   start                      start           start ADDRESS
//   xdg-open                   xdg-open        xdg-open ADDRESS
//   gio                        gio             gio open ADDRESS
//   gnome-open                 gnome-open      gnome-open ADDRESS
//   kde-open                   kde-open        kde-open ADDRESS
//   wslview                    wslview         wslview ADDRESS
//   firefox                    Firefox         firefox ADDRESS
//   chrome, google chrome      Google Chrome   google-chrome ADDRESS
//   chromium                   Chromium        chromium ADDRESS
//   safari                     Safari          safari ADDRESS (no such program: the launch fails)
//
// A program that is not installed fails in the launcher, as the macOS opener fails for an
// application it cannot find.
struct Application {
  std::array<std::string_view, 2> accepted;  // lower case; the second may be empty
  std::string_view name;
  std::string_view linux_program;
  std::string_view linux_subcommand;  // placed before the address when not empty
};

namespace {

constexpr std::array<Application, 11> kApplications{{
    {{"open", ""}, "open", "open", ""},
    {{"start", ""}, "start", "start", ""},
    {{"xdg-open", ""}, "xdg-open", "xdg-open", ""},
    {{"gio", ""}, "gio", "gio", "open"},
    {{"gnome-open", ""}, "gnome-open", "gnome-open", ""},
    {{"kde-open", ""}, "kde-open", "kde-open", ""},
    {{"wslview", ""}, "wslview", "wslview", ""},
    {{"firefox", ""}, "Firefox", "firefox", ""},
    {{"chrome", "google chrome"}, "Google Chrome", "google-chrome", ""},
    {{"chromium", ""}, "Chromium", "chromium", ""},
    {{"safari", ""}, "Safari", "safari", ""},
}};

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ignoring_case(std::string_view lower_name, std::string_view text) {
  return !lower_name.empty() && lower_name.size() == text.size() &&
         std::equal(lower_name.begin(), lower_name.end(), text.begin(),
                    [](char expected, char c) { return expected == ascii_lower(c); });
}

}  // namespace

const Application* find_application(std::string_view with) {
  auto it = std::find_if(kApplications.begin(), kApplications.end(), [with](const Application& app) {
    return std::any_of(app.accepted.begin(), app.accepted.end(),
                       [with](std::string_view name) { return equals_ignoring_case(name, with); });
  });
  return it == kApplications.end() ? nullptr : &*it;
}

std::string_view application_name(const Application& application) { return application.name; }

CommandLine application_command(const Application& application, [[maybe_unused]] std::string_view opener,
                                std::string_view address) {
#ifdef __APPLE__
  return CommandLine{std::string(opener), {std::string(address), "-a", std::string(application.name)}};
#else
  CommandLine command{std::string(application.linux_program), {}};
  if (!application.linux_subcommand.empty()) command.args.emplace_back(application.linux_subcommand);
  command.args.emplace_back(address);
  return command;
#endif
}

}  // namespace playnook::shell
