#include "runtime/backend_rules/url_load_error.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace playnook::backend {
namespace {

struct Case {
  std::string_view domain;
  long code;
  bool network_available;
  LoadEnd expected;
};

constexpr std::string_view kUrl = "NSURLErrorDomain";

TEST(UrlLoadFailure, MapsErrorsToWhatTheUserIsTold) {
  const Case cases[] = {
      // Stopped, not failed: a quiet end.
      {kUrl, -999, true, QuietEnd::Cancelled},
      {kUrl, -999, false, QuietEnd::Cancelled},
      {kUrl, -1002, true, QuietEnd::UnsupportedScheme},
      {"WebKitErrorDomain", 102, true, QuietEnd::Blocked},            // interrupted by a policy change
      {"WebKitErrorDomain", 100, false, QuietEnd::Download},          // a type the view cannot show
      {"WebKitErrorDomain", 101, true, QuietEnd::UnsupportedScheme},  // an address it cannot show
      {"WKErrorDomain", 2, true, QuietEnd::Cancelled},                // the page process ended
      // No network, whatever the monitor says.
      {kUrl, -1009, true, LoadFailure::NoNetwork},
      {kUrl, -1003, true, LoadFailure::NameNotFound},
      {kUrl, -1003, false, LoadFailure::NoNetwork},
      {kUrl, -1006, true, LoadFailure::NameNotFound},
      {kUrl, -1020, true, LoadFailure::NoNetwork},
      // A refusal means something answered.
      {kUrl, -1004, true, LoadFailure::NotAnswering},
      {kUrl, -1004, false, LoadFailure::NotAnswering},
      {kUrl, -1001, true, LoadFailure::TimedOut},
      {kUrl, -1001, false, LoadFailure::TimedOut},
      // The secure-connection range, both ends and one beyond each.
      {kUrl, -1200, true, LoadFailure::SecureConnection},
      {kUrl, -1202, false, LoadFailure::SecureConnection},
      {kUrl, -1206, true, LoadFailure::SecureConnection},
      {kUrl, -1199, true, LoadFailure::NotAnswering},
      {kUrl, -1207, true, LoadFailure::NotAnswering},
      // Anything else depends on the network monitor.
      {kUrl, -1005, true, LoadFailure::NotAnswering},
      {kUrl, -1005, false, LoadFailure::NoNetwork},
      {kUrl, -2000, true, LoadFailure::NotAnswering},
      {"NSPOSIXErrorDomain", 54, true, LoadFailure::NotAnswering},
      {"NSPOSIXErrorDomain", 54, false, LoadFailure::NoNetwork},
      {"WKErrorDomain", 1, false, LoadFailure::NoNetwork},
      {"", 0, true, LoadFailure::NotAnswering},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(backend_rules::url_load_failure(c.domain, c.code, c.network_available), c.expected)
        << c.domain << " " << c.code << " network " << c.network_available;
  }
}

}  // namespace
}  // namespace playnook::backend
