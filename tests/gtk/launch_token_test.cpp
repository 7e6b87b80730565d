// What is taken of a launch's token, and the launch time inside an X11 startup id, which the
// window's focus request carries.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backends/gtk/launch_token.h"

namespace playnook::backend::gtk {
namespace {

// Covers reading the launch time from a startup id: the digits must fill everything after the last
// marker and give a number from 1 to 4294967295. In the row with semicolons the earlier numbers
// are ignored and 99 is taken.
TEST(StartupIdTime, TakesTheDigitsAfterTheLastTimeMarker) {
  struct Case {
    std::string_view id;
    // Empty when the id yields no usable time, whether the marker is missing or its number is
    // refused.
    std::optional<std::uint32_t> time;
  };
  const std::vector<Case> cases = {
      {"gnome-shell/Playnook Arcade/2208-1-host_TIME1234567", 1234567u},
      {"host;1702540000;123456;42_TIME99", 99u},
      {"_TIME42", 42u},       // a bare time, as toolkits make for focus only
      {"a_TIME1_TIME2", 2u},  // the last marker counts
      {"launcher-7_TIME4294967295", 4294967295u},
      {"launcher-7_TIME4294967296", std::nullopt},  // beyond X's 32-bit time
      {"launcher-7_TIME0", std::nullopt},           // "current time" says nothing
      {"launcher-7_TIME", std::nullopt},
      {"launcher-7_TIMEx12", std::nullopt},
      {"launcher-7", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(startup_id_time(c.id), c.time) << c.id;
}

// Covers which tokens are accepted: well-formed UTF-8 without control characters, at most
// kMaxLaunchTokenBytes long, counted in bytes. An empty token passes.
TEST(LaunchTokenText, OnlyShortPrintableUtf8IsTaken) {
  using namespace std::string_view_literals;
  struct Case {
    // Printed on failure in place of the text, which may hold control bytes or broken UTF-8.
    std::string_view what;
    std::string text;
    bool accepted;
  };
  // The NUL row needs the sv literal: a plain literal would end at the NUL and leave "id", an
  // acceptable token. U+0085 and U+00A0 lie on either side of the end of the C1 controls, U+009F.
  const std::vector<Case> cases = {
      {"a launcher's startup id", "gnome-shell/Playnook Arcade/2208-1-host_TIME1234567", true},
      {"an activation token", "a1b2c3d4-e5f6-7890-abcd-ef0123456789", true},
      {"blanks and non-ASCII letters", "Jörg's launcher/Спорт_TIME5", true},
      {"none", "", true},
      {"the longest taken", std::string(kMaxLaunchTokenBytes, 'x'), true},
      {"one byte longer", std::string(kMaxLaunchTokenBytes + 1, 'x'), false},
      {"a lone continuation byte", "id-\x80_TIME5", false},
      {"a cut sequence at the end", "id-\xC3", false},
      {"an overlong slash", "id-\xC0\xAF", false},
      {"a surrogate", "id-\xED\xA0\x80", false},
      {"beyond U+10FFFF", "id-\xF4\x90\x80\x80", false},
      {"a line feed", "id\n_TIME5", false},
      {"a NUL inside", std::string("id\0_TIME5"sv), false},
      {"an escape", "id\x1B[2J", false},
      {"DEL", "id\x7F", false},
      {"a C1 control", "id\xC2\x85", false},
      {"U+00A0 is no control", "id\xC2\xA0", true},
  };
  for (const Case& c : cases) EXPECT_EQ(acceptable_launch_token(c.text), c.accepted) << c.what;

  // The byte 0xFF never occurs in UTF-8, so the first token is refused. Each token is judged
  // alone: the refused one becomes empty and the other is kept.
  const LaunchToken mixed = accepted_launch_token({"bad\xFF", "good-token"});
  EXPECT_EQ(mixed.startup_id, "");
  EXPECT_EQ(mixed.activation_token, "good-token");
}

}  // namespace
}  // namespace playnook::backend::gtk
