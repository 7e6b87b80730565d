#include "backends/gtk/launch_token.h"

#include <charconv>
#include <cstdlib>

namespace playnook::host::gtk {

namespace {
std::string environment_value(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}
}  // namespace

LaunchToken take_launch_token() {
  LaunchToken token{environment_value("DESKTOP_STARTUP_ID"), environment_value("XDG_ACTIVATION_TOKEN")};
  ::unsetenv("XDG_ACTIVATION_TOKEN");
  return token;
}

std::optional<std::uint32_t> startup_id_time(std::string_view startup_id) {
  constexpr std::string_view marker = "_TIME";
  const std::size_t at = startup_id.rfind(marker);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view digits = startup_id.substr(at + marker.size());
  std::uint32_t time = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), time);
  // Time 0 is the X server's "current time", which says nothing about the user's action.
  if (error != std::errc{} || end == digits.data() || time == 0) return std::nullopt;
  return time;
}

}  // namespace playnook::host::gtk
