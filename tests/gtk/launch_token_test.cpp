// The launch time inside an X11 startup id, which the window's focus request carries.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "backends/gtk/launch_token.h"

namespace playnook::host::gtk {
namespace {

TEST(StartupIdTime, TakesTheDigitsAfterTheLastTimeMarker) {
  struct Case {
    std::string_view id;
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

}  // namespace
}  // namespace playnook::host::gtk
