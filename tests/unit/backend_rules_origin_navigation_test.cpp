#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/backend_rules/navigation_policy.h"
#include "runtime/backend_rules/security_origin.h"

namespace playnook::backend_rules {
namespace {

// Scheme and host are lowered, and the port is written only if it is valid and not the scheme's
// default. An empty host gives "null", except for file, whose origin has no host.
TEST(SecurityOriginText, FromProtocolHostAndPort) {
  struct Case {
    std::string_view protocol, host;
    // Zero means that no port was given.
    int port;
    std::string_view expected;
  };
  // A port above 65535 is dropped as if absent, so 70000 still yields a usable origin and not
  // "null".
  const std::vector<Case> cases = {
      {"kestrel", "localhost", 0, "kestrel://localhost"},
      {"KESTREL", "LocalHost", 0, "kestrel://localhost"},
      {"https", "playnook.example", 0, "https://playnook.example"},
      {"https", "playnook.example", 443, "https://playnook.example"},  // the default port is left out
      {"https", "playnook.example", 8443, "https://playnook.example:8443"},
      {"http", "127.0.0.1", 80, "http://127.0.0.1"},
      {"http", "127.0.0.1", 8080, "http://127.0.0.1:8080"},
      {"http", "::1", 8080, "http://[::1]:8080"},  // an IPv6 host gets its brackets
      {"http", "[::1]", 0, "http://[::1]"},
      {"", "", 0, "null"},  // opaque (a sandboxed frame, data:)
      {"https", "", 0, "null"},
      {"file", "", 0, "file://"},
      {"https", "playnook.example", 70000, "https://playnook.example"},  // not a port
  };
  for (const auto& c : cases)
    EXPECT_EQ(security_origin_text(c.protocol, c.host, c.port), c.expected)
        << c.protocol << " " << c.host << " " << c.port;
  // The report carries the same origin text, with the main-frame flag passed through.
  const transport::FrameReport report = frame_report("kestrel", "localhost", 0, true);
  EXPECT_EQ(report.origin, "kestrel://localhost");
  EXPECT_TRUE(report.main_frame);
}

// A navigation passes only with a target frame and no download request; failing either condition
// cancels it.
TEST(NavigationPolicy, NewWindowsAndDownloadsAreCancelled) {
  EXPECT_EQ(decide_navigation({.has_target_frame = true, .download_requested = false}), Policy::Allow);
  EXPECT_EQ(decide_navigation({.has_target_frame = false, .download_requested = false}), Policy::Cancel);
  EXPECT_EQ(decide_navigation({.has_target_frame = true, .download_requested = true}), Policy::Cancel);

  struct Case {
    bool can_show;
    std::optional<std::string_view> disposition;
    Policy expected;
  };
  // The disposition is compared up to the semicolon, ignoring case and surrounding spaces. "
  // Attachment; filename=..." therefore matches, while "attachments" is a different word and does
  // not. A missing or empty header leaves the decision to can_show.
  const std::vector<Case> cases = {
      {true, std::nullopt, Policy::Allow},
      {false, std::nullopt, Policy::Cancel},  // a type the engine cannot show would be saved
      {true, "inline", Policy::Allow},
      {true, "attachment", Policy::Cancel},
      {true, "  Attachment; filename=\"game.zip\"", Policy::Cancel},
      {true, "attachments", Policy::Allow},
      {true, "", Policy::Allow},
  };
  // The optional is unwrapped for the failure message alone; the function receives it as it is, so
  // absent and empty stay distinct inputs.
  for (const auto& c : cases)
    EXPECT_EQ(decide_response({c.can_show, c.disposition}), c.expected) << c.disposition.value_or("(none)");
}

TEST(NavigationPolicy, MailAndPhoneAddressesAreTheSystems) {
  const std::vector<std::pair<std::string_view, bool>> cases = {
      {"mailto:player@example.com", true},
      {"tel:5551234", true},
      {"MailTo:player@example.com", true},  // a scheme's letter case does not matter
      {"mailto:", true},                    // the open command's rule judges the rest
      {"sms:5551234", false},
      {"mailtox:a", false},
      {"https://example.org/mailto:a", false},
      {"playnook-nothing:x", false},
      {"mailto", false},
      {"", false},
  };
  for (const auto& [address, expected] : cases) EXPECT_EQ(is_system_address(address), expected) << address;
}

// A request for the kestrel scheme is allowed if the application itself loads it into the top
// frame, or if the initiator is the application's own origin. Other initiators are cancelled, and
// addresses of other schemes pass untouched.
TEST(NavigationPolicy, ApplicationPagesAreForTheApplicationOnly) {
  constexpr std::string_view site = "https://playnook.example";
  constexpr std::string_view app = "kestrel://localhost";
  struct Case {
    std::string_view what;
    // The fields are, in order, the address asked for, the initiator's origin, whether it is for
    // the main frame, and whether the application started the load.
    AppPageRequest request;
    Policy expected;
  };
  // Two pairs show the edges. "null" is allowed for the splash because the application started
  // that load, and cancelled when a page did. "KESTREL" is caught although its case differs, while
  // "kestrelx" passes because the scheme is compared whole, not as a prefix.
  const std::vector<Case> cases = {
      // The application's own loads: the splash in a new view, the notice, a reload of its page.
      {"application load, fresh view", {"kestrel://localhost/splash.html", "null", true, true}, Policy::Allow},
      {"application load over the site", {"kestrel://localhost/index.html", site, true, true}, Policy::Allow},
      {"application page opens its own page", {"kestrel://localhost/index.html", app, true, false}, Policy::Allow},
      {"application page reads its own file", {"kestrel://localhost/logo.png", app, false, false}, Policy::Allow},
      {"application page from a blob of its own",
       {"kestrel://localhost/", "blob:kestrel://localhost/1", true, false},
       Policy::Allow},
      // The site, or any page that reaches a window, by every route.
      {"site navigates the window", {"kestrel://localhost/notice.html?why=crashed", site, true, false}, Policy::Cancel},
      {"site frames an application page", {"kestrel://localhost/index.html", site, false, false}, Policy::Cancel},
      {"site reads an application page", {"kestrel://localhost/notice.html", site, false, false}, Policy::Cancel},
      {"scheme in capitals", {"KESTREL://localhost/index.html", site, true, false}, Policy::Cancel},
      {"another host of the scheme", {"kestrel://evil/index.html", site, true, false}, Policy::Cancel},
      {"opaque page (sandboxed frame, data:)", {"kestrel://localhost/", "null", true, false}, Policy::Cancel},
      {"unreadable initiator", {"kestrel://localhost/", "kestrel:localhost", true, false}, Policy::Cancel},
      {"look-alike host", {"kestrel://localhost/", "https://kestrel.localhost", true, false}, Policy::Cancel},
      // Only the top frame is the application's to load: a frame of the page asking for the same
      // address is still the page's request.
      {"application address in a frame", {"kestrel://localhost/index.html", site, false, true}, Policy::Cancel},
      // Other schemes are the other rules' business.
      {"site address", {"https://playnook.example/arcade", site, true, false}, Policy::Allow},
      {"host-call scheme", {"ipc://localhost/plugin%3Ashell%7Copen", site, false, false}, Policy::Allow},
      {"scheme name as a prefix", {"kestrelx://localhost/", site, true, false}, Policy::Allow},
      {"no scheme at all", {"kestrel", site, true, false}, Policy::Allow},
  };
  for (const auto& c : cases) EXPECT_EQ(decide_app_page_request(c.request), c.expected) << c.what;
}

}  // namespace
}  // namespace playnook::backend_rules

namespace playnook::backend_rules {
namespace {

// Measured (WebKitGTK 2.50, bare program): a cross-origin frame's `top.location = X` is asked about
// with the frame's origin as Referer ("http://localhost:38212/") and no user gesture; the top
// document's own navigation carries its own origin or address.
TEST(FrameTakingTheWindow, RefusedWithoutThePlayer) {
  const std::string_view site = "https://site.example";
  const struct {
    const char* name;
    TopNavigationAsk ask;
    bool refused;
  } cases[] = {
      {"a frame of another origin, no activation", {"https://ads.example", site, false, false}, true},
      {"the same frame after a click in it", {"https://ads.example", site, true, false}, false},
      {"the top document's own script", {site, site, false, false}, false},
      {"a frame of the site's own origin", {site, site, false, false}, false},
      {"the site on another port is another origin", {"https://site.example:8443", site, false, false}, true},
      {"no initiator named (no Referer)", {"", site, false, false}, false},
      {"an opaque initiator", {"null", site, false, false}, false},
      {"the application's own load", {"https://ads.example", site, false, true}, false},
      {"F5 on a page a provider redirected to (its Referer)", {"https://id.example", site, false, false, true}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(frame_may_not_take_window(c.ask), c.refused) << c.name;
}

}  // namespace
}  // namespace playnook::backend_rules
