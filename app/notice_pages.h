// The application's notice page for each recovery notice: one embedded page ("/notice.html"),
// told the reason by the `why=` key of its address; its wording lives in the page. This table is
// the one list of reasons, keys, headings and buttons, and a test holds the page to it.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "runtime/recovery/notice_action.h"
#include "runtime/recovery/recovery_policy.h"

namespace playnook {

struct NoticeEntry {
  recovery::Notice notice;
  std::string_view why;      // the page's `why=` key
  std::string_view heading;  // the page's heading for it
  std::string_view button;   // its one button's label
  std::string_view action;   // the address that button goes to
};

inline constexpr std::array<NoticeEntry, 6> kNoticeTable{{
    {recovery::Notice::NoNetwork, "no-network", "No network connection", "Try again", recovery::kTryAgainAddress},
    {recovery::Notice::NotAnswering, "not-answering", "The arcade isn't answering", "Try again",
     recovery::kTryAgainAddress},
    {recovery::Notice::SecureConnection, "secure-connection", "The secure connection failed", "Try again",
     recovery::kTryAgainAddress},
    {recovery::Notice::TimedOut, "timed-out", "The arcade is taking too long", "Try again", recovery::kTryAgainAddress},
    {recovery::Notice::SiteTrouble, "site-trouble", "The arcade is having trouble", "Try again",
     recovery::kTryAgainAddress},
    {recovery::Notice::Crashed, "crashed", "The arcade stopped unexpectedly", "Reload", recovery::kReloadAddress},
}};

// "notice.html?why=KEY" for the notice.
std::string notice_page(recovery::Notice notice);

}  // namespace playnook
