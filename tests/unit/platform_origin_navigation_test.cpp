/*
 * Checks the pure decision functions of the runtime's platform layer with tables of inputs and
 * expected answers, without an engine or a window. One test turns a protocol, host and port into
 * origin text, then checks that a frame report carries it. The other covers the two moments a
 * navigation can be cancelled: before the request, and once the response's type and disposition
 * are known.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/platform/navigation_policy.h"
#include "runtime/platform/security_origin.h"

namespace playnook::host {
namespace {

TEST(SecurityOriginText, FromProtocolHostAndPort) {
  struct Case {
    std::string_view protocol, host;
    int port;
    std::string_view expected;
  };
  // Port 0 means none was given. A port is written only if it is valid and not the protocol's
  // default: 443 disappears from https, 8443 stays, and 70000 is dropped for exceeding 65535.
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
  const access::FrameReport report = frame_report("kestrel", "localhost", 0, true);
  EXPECT_EQ(report.origin, "kestrel://localhost");
  EXPECT_TRUE(report.main_frame);
}

TEST(NavigationPolicy, NewWindowsAndDownloadsAreCancelled) {
  EXPECT_EQ(decide_navigation({.has_target_frame = true, .download_requested = false}), Policy::Allow);
  EXPECT_EQ(decide_navigation({.has_target_frame = false, .download_requested = false}), Policy::Cancel);
  EXPECT_EQ(decide_navigation({.has_target_frame = true, .download_requested = true}), Policy::Cancel);

  struct Case {
    bool can_show;
    // No header and an empty header are separate inputs, though both are allowed when the type can
    // be shown.
    std::optional<std::string_view> disposition;
    Policy expected;
  };
  // The disposition's first word is compared whole, ignoring case and leading spaces, so
  // "attachments" does not count as "attachment".
  const std::vector<Case> cases = {
      {true, std::nullopt, Policy::Allow},
      {false, std::nullopt, Policy::Cancel},  // a type the engine cannot show would be saved
      {true, "inline", Policy::Allow},
      {true, "attachment", Policy::Cancel},
      {true, "  Attachment; filename=\"game.zip\"", Policy::Cancel},
      {true, "attachments", Policy::Allow},
      {true, "", Policy::Allow},
  };
  for (const auto& c : cases)
    EXPECT_EQ(decide_response({c.can_show, c.disposition}), c.expected) << c.disposition.value_or("(none)");
}

}  // namespace
}  // namespace playnook::host
