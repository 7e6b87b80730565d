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
  host::Notice notice;
  std::string_view why;      // the page's `why=` key
  std::string_view heading;  // the page's heading for it
  std::string_view button;   // its one button's label
  std::string_view action;   // the address that button goes to
};

inline constexpr std::array<NoticeEntry, 6> kNoticeTable{{
    {host::Notice::NoNetwork, "no-network", "No network connection", "Try again", host::kTryAgainAddress},
    {host::Notice::NotAnswering, "not-answering", "The arcade isn't answering", "Try again", host::kTryAgainAddress},
    {host::Notice::SecureConnection, "secure-connection", "The secure connection failed", "Try again",
     host::kTryAgainAddress},
    {host::Notice::TimedOut, "timed-out", "The arcade is taking too long", "Try again", host::kTryAgainAddress},
    {host::Notice::SiteTrouble, "site-trouble", "The arcade is having trouble", "Try again", host::kTryAgainAddress},
    {host::Notice::Crashed, "crashed", "The arcade stopped unexpectedly", "Reload", host::kReloadAddress},
}};

// "notice.html?why=KEY" for the notice.
std::string notice_page(host::Notice notice);

}  // namespace playnook
