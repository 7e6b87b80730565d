// The open-external command up to the launcher, never past it: argument decoding, the
// application table and the built-in open rule. Nothing here starts a program.
//
// Input: the call's arguments as JSON text; text that is not JSON is sent as a raw-bytes payload.
// The whole input is also tried as an address against the open rule.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/shell/app_table.h"
#include "app/shell/launcher.h"
#include "app/shell/open_command.h"
#include "app/shell/open_rule.h"
#include "fuzz/fuzz_check.h"
#include "runtime/base/json_text.h"

using namespace playnook;
using namespace playnook::base;
using namespace playnook::commands;
using namespace playnook::shell;

namespace {

constexpr std::array<std::string_view, 12> kAccepted = {"open",       "start",         "xdg-open", "gio",
                                                        "gnome-open", "kde-open",      "wslview",  "firefox",
                                                        "chrome",     "google chrome", "chromium", "safari"};
constexpr std::array<std::string_view, 11> kNames = {"open",          "start",    "xdg-open", "gio",
                                                     "gnome-open",    "kde-open", "wslview",  "Firefox",
                                                     "Google Chrome", "Chromium", "Safari"};
constexpr std::string_view kPathError = "invalid args `path` for command `open`: ";
constexpr std::string_view kWithError = "invalid args `with` for command `open`: ";

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return out;
}

bool is_ascii_word(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The built-in rule, spelled out: a lower-case scheme prefix, a word character, then at least
// one more character that is not a line feed. Exact for ASCII addresses.
bool default_rule_admits_ascii(std::string_view address) {
  for (const std::string_view prefix : {"mailto:", "tel:", "http://", "https://"}) {
    if (!address.starts_with(prefix)) continue;
    const std::size_t i = prefix.size();
    if (address.size() > i + 1 && is_ascii_word(address[i]) && address[i + 1] != '\n') return true;
  }
  return false;
}

bool starts_with_allowed_scheme(std::string_view address) {
  return address.starts_with("mailto:") || address.starts_with("tel:") || address.starts_with("http://") ||
         address.starts_with("https://");
}

const OpenRule& rule_for(const nlohmann::json* setting) {
  static const auto build = [](const nlohmann::json* s) {
    auto rule = OpenRule::from_setting(s);
    FUZZ_CHECK(rule.ok());
    return std::move(*rule);
  };
  static const nlohmann::json on = true;
  static const nlohmann::json off = false;
  static const OpenRule absent = build(nullptr);
  static const OpenRule enabled = build(&on);
  static const OpenRule disabled = build(&off);
  if (setting == nullptr) return absent;
  return setting->get<bool>() ? enabled : disabled;
}

void check_rule(std::string_view address) {
  const nlohmann::json on = true;
  const nlohmann::json off = false;
  const bool admitted = rule_for(nullptr).admits(address);
  FUZZ_CHECK(rule_for(&on).admits(address) == admitted);
  FUZZ_CHECK(!rule_for(&off).admits(address));
  FUZZ_CHECK(rule_for(&off).source() == OpenRule::kNonePattern);
  // Only these schemes ever reach the launcher, so an address can never pass as an option.
  if (admitted) FUZZ_CHECK(starts_with_allowed_scheme(address));
  if (!fuzz::is_utf8(address)) FUZZ_CHECK(!admitted);
  if (std::all_of(address.begin(), address.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    FUZZ_CHECK(admitted == default_rule_admits_ascii(address));
  }
}

void check_decoding(const Payload& payload) {
  const Expected<OpenArgs> args = decode_open_args(payload);
  const auto* json = std::get_if<nlohmann::json>(&payload);
  const nlohmann::json* path = nullptr;
  const nlohmann::json* with = nullptr;
  if (json != nullptr && json->is_object()) {
    if (auto it = json->find("path"); it != json->end()) path = &*it;
    if (auto it = json->find("with"); it != json->end() && !it->is_null()) with = &*it;
  }
  if (path == nullptr || !path->is_string()) {
    FUZZ_CHECK(!args && args.error().message.starts_with(kPathError));
    return;
  }
  if (with != nullptr && !with->is_string()) {
    FUZZ_CHECK(!args && args.error().message.starts_with(kWithError));
    return;
  }
  if (with != nullptr) {
    const std::string& name = with->get_ref<const std::string&>();
    const bool known = std::find(kAccepted.begin(), kAccepted.end(), ascii_lower(name)) != kAccepted.end();
    if (!known) {
      // The refusal quotes the value as the page sent it.
      FUZZ_CHECK(!args && args.error().message.starts_with(kWithError) &&
                 args.error().message.ends_with("unknown program " + name));
      return;
    }
  }
  FUZZ_CHECK(args.ok());
  FUZZ_CHECK(args->path == path->get_ref<const std::string&>());
  FUZZ_CHECK((args->with == nullptr) == (with == nullptr));
  if (args->with == nullptr) return;
  const std::string_view name = application_name(*args->with);
  FUZZ_CHECK(std::find(kNames.begin(), kNames.end(), name) != kNames.end());
  // The address is one argument of its own, whatever it holds.
  const CommandLine command = application_command(*args->with, PLAYNOOK_OPENER, args->path);
  FUZZ_CHECK(!command.program.empty());
  FUZZ_CHECK(std::count(command.args.begin(), command.args.end(), args->path) >= 1);
  (void)describe_command_line(command);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_rule(text);
  auto parsed = parse_json_bounded(text);
  if (parsed) {
    const Payload payload = std::move(*parsed);
    check_decoding(payload);
    if (const auto& json = std::get<nlohmann::json>(payload); json.is_object()) {
      if (auto it = json.find("path"); it != json.end() && it->is_string())
        check_rule(it->get_ref<const std::string&>());
    }
  } else {
    check_decoding(Payload{std::vector<std::uint8_t>(data, data + size)});
  }
  return 0;
}
