/*
 * Remembers presses already given to the window, and times the page's silence from its oldest open
 * question.
 */
#include "runtime/backend_rules/unanswered_page.h"

#include <algorithm>

namespace playnook::backend_rules {

bool KeysGivenUp::give_up(KeysLentToPage& lent, const KeyPress& press) {
  if (!lent.take_back(press)) return false;
  if (given_.size() == kRemembered) given_.pop_front();
  given_.push_back(press);
  return true;
}

bool KeysGivenUp::returned_late(const KeyPress& press) {
  const auto found = std::find(given_.begin(), given_.end(), press);
  if (found == given_.end()) return false;
  // Erases one entry only, so a press given up twice is recognised for two late returns.
  given_.erase(found);
  return true;
}

void PageAnswers::asked(Clock::time_point when) {
  // Later questions keep the first time: asked at 0 and 300 ms, the page counts as hung at 400,
  // not 700.
  if (!waiting_since_) waiting_since_ = when;
}

void PageAnswers::answered() { waiting_since_.reset(); }

bool PageAnswers::hung(Clock::time_point now) const {
  return waiting_since_ && now - *waiting_since_ >= kPageAnswerLimit;
}

}  // namespace playnook::backend_rules
