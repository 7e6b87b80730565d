// A page that does not answer (a script stuck in a loop) never holds a key the window needs.
//
// Keys are lent to the page first, and a hung page never hands one back, so Escape, F11, Quit and
// Reload went nowhere. Each lent key is followed by a question to the page (a script evaluated
// behind it); a page that answers within the limit had its say on the key, one that does not is
// taken as having left it, and the key goes to the window as if the page had returned it.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>

#include "runtime/backend_rules/keys_lent_to_page.h"

namespace playnook::backend_rules {

// How long a page has to answer before it is taken as hung. Well-behaved pages answered a
// question sent behind a key in under 2 ms (a busy game included), and the longest pause of a
// live page measured was ~130 ms (a large synchronous layout); a player notices a key that does
// nothing after about half a second.
inline constexpr std::chrono::milliseconds kPageAnswerLimit{400};

// The presses given to the window because the page did not answer in time. The engine may still
// hand such a press back once the page wakes up; it has had its effect, so it is then dropped.
class KeysGivenUp {
 public:
  static constexpr std::size_t kRemembered = 64;

  // Takes `press` back from `lent` as unanswered. False when the page handed it back meanwhile
  // (it went to the window then) or it is unknown: nothing more is to be done with it.
  bool give_up(KeysLentToPage& lent, const KeyPress& press);
  // True, and forgets it, when `press` was given up earlier: its late return is dropped.
  bool returned_late(const KeyPress& press);

 private:
  std::deque<KeyPress> given_;
};

// Whether a page is known not to answer: a question to it is older than the limit. While it is,
// keys go to the window at once instead of waiting out the limit each.
class PageAnswers {
 public:
  using Clock = std::chrono::steady_clock;
  void asked(Clock::time_point when);
  void answered();
  bool hung(Clock::time_point now) const;

 private:
  // The oldest question not answered since the page last answered.
  std::optional<Clock::time_point> waiting_since_;
};

}  // namespace playnook::backend_rules
