// The application's notice page for each recovery notice: one embedded page ("/notice.html"),
// told the reason by the `why=` key of its address, the failing host (when it is not the site's)
// by `host=`, and by `wait=1` that nothing is retried by itself; its wording lives in the page.
// This table is the one list of reasons, keys, headings and buttons, and a test holds the page to it.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "runtime/recovery/notice_action.h"
#include "runtime/recovery/recovery_policy.h"

namespace playnook {

struct NoticeEntry {
  recovery::Notice notice;
  std::string_view why;              // the page's `why=` key
  std::string_view heading;          // the page's heading for it, when the site failed
  std::string_view button;           // its first button's label
  std::string_view action;           // the address that button goes to
  std::string_view foreign_heading;  // the heading when another host failed ("{host}" is its name)
};

inline constexpr std::array<NoticeEntry, 7> kNoticeTable{{
    {recovery::Notice::NoNetwork, "no-network", "No network connection", "Try again", recovery::kTryAgainAddress,
     "No network connection"},
    {recovery::Notice::NotAnswering, "not-answering", "The arcade isn't answering", "Try again",
     recovery::kTryAgainAddress, "{host} isn't answering"},
    {recovery::Notice::SecureConnection, "secure-connection", "The secure connection failed", "Try again",
     recovery::kTryAgainAddress, "The secure connection to {host} failed"},
    {recovery::Notice::TimedOut, "timed-out", "The arcade is taking too long", "Try again", recovery::kTryAgainAddress,
     "{host} is taking too long"},
    {recovery::Notice::SiteTrouble, "site-trouble", "The arcade is having trouble", "Try again",
     recovery::kTryAgainAddress, "{host} is having trouble"},
    {recovery::Notice::Crashed, "crashed", "The arcade stopped unexpectedly", "Reload", recovery::kReloadAddress,
     "The arcade stopped unexpectedly"},
    {recovery::Notice::NotFound, "not-found", "The address could not be found", "Try again", recovery::kTryAgainAddress,
     "{host} could not be found"},
}};

// The second button of a notice that waits for the player (and of every notice about another host).
inline constexpr std::string_view kBackToArcadeButton = "Back to the Arcade";

// "notice.html?why=KEY[&host=HOST][&wait=1]" for the notice.
std::string notice_page(const recovery::NoticeShown& notice);

}  // namespace playnook
