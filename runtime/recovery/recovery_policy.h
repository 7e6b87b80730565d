// What a window does when its page cannot be shown: a load that fails before anything arrived
// is retried on a back-off (at once when the network comes back or the user asks) with a notice
// page in front of the empty view; a page whose process ends is reloaded, but not in a loop.
// Pure: the caller carries out the steps and feeds the outcomes back.
#pragma once

#include <chrono>
#include <optional>

#include "runtime/recovery/crash_guard.h"
#include "runtime/recovery/load_failure.h"

namespace playnook::host {

// The notice shown in place of a page that is not there.
enum class Notice { NoNetwork, NotAnswering, SecureConnection, TimedOut, Crashed };

// The notice page's buttons.
enum class NoticeAction { TryAgain, Reload };

struct RecoveryStep {
  std::optional<Notice> show_notice;  // put this notice in front of the page, or change it
  bool hide_notice = false;           // the page is back: take the notice away
  bool load_home = false;             // load the window's own address now
  bool reload = false;                // load the page that was shown again
  // Call retry_due(retry_ticket) after this long.
  std::optional<std::chrono::milliseconds> retry_in;
  unsigned retry_ticket = 0;

  bool operator==(const RecoveryStep&) const = default;
};

class RecoveryPolicy {
 public:
  using Clock = CrashGuard::Clock;

  // A new document of the page was committed.
  RecoveryStep committed();
  // A load failed before any document of it was committed.
  RecoveryStep load_failed(LoadFailure failure);
  // A retry asked for by an earlier step is due; stale tickets do nothing.
  RecoveryStep retry_due(unsigned ticket);
  // The system reports that the network is there (again).
  RecoveryStep network_available();
  RecoveryStep notice_action(NoticeAction action);
  // The page's process crashed or was killed.
  RecoveryStep page_process_ended(Clock::time_point now);

 private:
  enum class State {
    Loading,  // no document yet: the first load, or a reload after its process ended
    Shown,    // a document is committed
    Offline,  // loads fail; a notice is up and retries run
    Crashed,  // the page's process kept ending; a notice is up and nothing reloads by itself
  };
  RecoveryStep show(Notice notice);

  State state_ = State::Loading;
  std::optional<Notice> notice_;
  unsigned failures_ = 0;
  unsigned ticket_ = 0;
  CrashGuard crashes_;
};

}  // namespace playnook::host
