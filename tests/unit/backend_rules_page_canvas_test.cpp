#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "app/client_windows.h"
#include "runtime/backend_rules/page_canvas.h"

namespace playnook::backend_rules {
namespace {

bool same(const backend::Color& a, const backend::Color& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// The main window's canvas as the application builds it, for the site compiled into the tests.
TEST(PageCanvas, TheSiteAndTheApplicationKeepTheirColourOtherOriginsGetWhite) {
  const backend::PageCanvas canvas = *main_window_settings(PLAYNOOK_SITE_URL, "", {}).page_canvas;
  ASSERT_EQ(canvas.own_origins.size(), 1U);
  const std::string site = canvas.own_origins[0];  // http://127.0.0.1:PORT
  struct Case {
    std::string address;
    bool own;
  };
  const std::vector<Case> cases = {
      {"", true},  // nothing committed yet
      {"about:blank", true},
      {"kestrel://localhost/notice.html?why=offline", true},
      {site + "/arcade", true},
      {site + "/api/auth/callback?code=1", true},
      {"blob:" + site + "/0b6f", true},      // a blob the site made is the site's
      {"http://127.0.0.1:1/arcade", false},  // the site's host on another port is another origin
      {"https://discord.com/oauth2/authorize", false},
      {"https" + site.substr(4) + "/arcade", false},  // the same host and port over https
      {"file:///tmp/page.html", false},
      {"not an address", false},
  };
  for (const auto& c : cases) {
    const backend::Color got = canvas_for(canvas, c.address);
    EXPECT_TRUE(same(got, c.own ? kBackground : backend::Color{255, 255, 255, 255})) << c.address;
  }
}

}  // namespace
}  // namespace playnook::backend_rules
