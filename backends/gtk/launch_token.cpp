/*
 * Reads a launch's two tokens from the environment, blanks whichever breaks the text rules, and
 * extracts the user action's time from a startup id. Tokens sent by another process go through the
 * same filter. Reading uses up the activation token, so a second read finds none.
 */
#include "backends/gtk/launch_token.h"

#include <charconv>
#include <cstdlib>

#include "runtime/context/utf8.h"

namespace playnook::backend::gtk {

namespace {
std::string environment_value(const char* name) {
  const char* value = std::getenv(name);
  // Copied into a string, so the value survives the unsetenv calls that follow.
  return value ? value : "";
}
}  // namespace

bool acceptable_launch_token(std::string_view text) {
  if (text.size() > kMaxLaunchTokenBytes || !context::is_valid_utf8(text)) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) return false;
    // U+0080..U+009F, encoded C2 80..C2 9F (the text is known to be valid UTF-8 here).
    if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F) return false;
  }
  return true;
}

LaunchToken accepted_launch_token(LaunchToken token) {
  // Judged separately: a bad startup id leaves a good activation token usable.
  if (!acceptable_launch_token(token.startup_id)) token.startup_id.clear();
  if (!acceptable_launch_token(token.activation_token)) token.activation_token.clear();
  return token;
}

LaunchToken take_launch_token() {
  LaunchToken token = accepted_launch_token(
      LaunchToken{environment_value("DESKTOP_STARTUP_ID"), environment_value("XDG_ACTIVATION_TOKEN")});
  ::unsetenv("XDG_ACTIVATION_TOKEN");
  if (token.startup_id.empty()) ::unsetenv("DESKTOP_STARTUP_ID");
  return token;
}

std::optional<std::uint32_t> startup_id_time(std::string_view startup_id) {
  constexpr std::string_view marker = "_TIME";
  const std::size_t at = startup_id.rfind(marker);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view digits = startup_id.substr(at + marker.size());
  std::uint32_t time = 0;
  // "app_TIME4821" gives 4821; "_TIME4294967296" overflows 32 bits and "_TIME-5" does not parse as
  // unsigned, so both give nothing.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), time);
  // Time 0 is the X server's "current time", which says nothing about the user's action.
  if (error != std::errc{} || end == digits.data() || time == 0) return std::nullopt;
  return time;
}

}  // namespace playnook::backend::gtk
