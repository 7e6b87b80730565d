// Which key presses were handed to a page and may come back to the window unhandled.
//
// A web view hands each key to its page asynchronously and delivers the ones the page did not
// consume to its window a second time. The window tells the two deliveries apart by the press
// itself: a press it lent to the page earlier and sees again is the page's "not mine".
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace playnook::backend_rules {

// One press as the window system reports it; two deliveries of the same press agree on all of it.
struct KeyPress {
  std::uint32_t time = 0;
  std::uint32_t keycode = 0;
  std::uint32_t keyval = 0;
  std::uint32_t modifiers = 0;
  friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

class KeysLentToPage {
 public:
  // Presses a page consumed never come back; the oldest are forgotten beyond this many.
  static constexpr std::size_t kRemembered = 64;

  void lend(const KeyPress& press);
  // True, and forgets it, when `press` was lent and not yet returned.
  bool take_back(const KeyPress& press);

 private:
  std::deque<KeyPress> lent_;
};

}  // namespace playnook::backend_rules
