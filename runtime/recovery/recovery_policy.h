// What a window does when its page cannot be shown: a load that fails, goes silent, or brings
// the site's error page for the start address is retried on a back-off (at once when the network
// comes back or the user asks) with a notice page in front of the view; a page whose process
// ends is reloaded, but not in a loop. Pure: the caller carries out the steps and feeds the
// outcomes back.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/backend/load_failure.h"
#include "runtime/recovery/crash_guard.h"
#include "runtime/recovery/document_verdict.h"

namespace playnook::recovery {

// The notice shown in place of a page that is not there. NotFound is only ever told of another
// host: the site's name always exists, so when it does not resolve the network is missing.
enum class Notice { NoNetwork, NotAnswering, SecureConnection, TimedOut, SiteTrouble, Crashed, NotFound };

// The notice page's buttons.
enum class NoticeAction { TryAgain, Reload, BackToArcade };

// A notice as the window shows it.
struct NoticeShown {
  Notice reason = Notice::NotAnswering;
  // The host that failed when it is not the site's (the notice names it, and blames no arcade).
  std::string host;
  // Nothing is tried again by itself: the player chooses "Try again" or "Back to the Arcade".
  bool waits = false;
  bool operator==(const NoticeShown&) const = default;
};

struct RecoveryStep {
  bool stop_loading = false;               // give up the page's load in progress
  std::optional<NoticeShown> show_notice;  // put this notice in front of the page, or change it
  bool hide_notice = false;                // the page is back: take the notice away
  std::optional<std::string> load;         // load this address now
  bool reload = false;                     // load the page that was shown again
  bool go_back = false;                    // go back in the window's history
  // Show (true) or take away (false) the thin line that says a navigation is under way.
  std::optional<bool> progress_line;
  // Call progress_due(progress_ticket) after this long.
  std::optional<std::chrono::milliseconds> progress_in;
  unsigned progress_ticket = 0;
  // Call retry_due(retry_ticket) after this long.
  std::optional<std::chrono::milliseconds> retry_in;
  unsigned retry_ticket = 0;
  // Call watchdog_due(watch_ticket) after this long.
  std::optional<std::chrono::milliseconds> watch_in;
  unsigned watch_ticket = 0;

  bool operator==(const RecoveryStep&) const = default;
};

class RecoveryPolicy {
 public:
  using Clock = CrashGuard::Clock;

  // For a window whose own (start) address is `home`.
  explicit RecoveryPolicy(std::string home) : home_(std::move(home)) {}

  // A top-level load of `address` began (`form_submission`: it sends a form); it is watched
  // until it ends.
  RecoveryStep load_started(std::string_view address, Clock::time_point now, bool form_submission = false);
  // Something of the load in progress arrived (a redirect, a commit, part of the document).
  void load_progressed(Clock::time_point now);
  // The load's document was committed: it replaces the page shown.
  RecoveryStep load_committed();
  // The load's main document arrived whole.
  RecoveryStep document_arrived(const ArrivedDocument& document);
  // The load failed, before or after a document of it was committed; `address` is the address it
  // was asked for as known by now (empty: as it was started), `failed_at` where the engine was
  // (a redirect's target; empty: the same).
  RecoveryStep load_failed(backend::LoadFailure failure, std::string_view address = {},
                           std::string_view failed_at = {});
  // The load ended without a document and without trouble worth a notice (cancelled, refused,
  // a download): a page shown stays as it is; with nothing shown it is still trouble.
  RecoveryStep load_ended_quietly();
  // A watch asked for by an earlier step is due; stale tickets do nothing.
  RecoveryStep watchdog_due(unsigned ticket, Clock::time_point now);
  // A retry asked for by an earlier step is due; stale tickets do nothing.
  RecoveryStep retry_due(unsigned ticket);
  // The progress line asked for by an earlier step is due; stale tickets do nothing.
  RecoveryStep progress_due(unsigned ticket);
  // The player asked to go back: in the window's history when it has one (`can_go_back`), else
  // to the arcade when the page `shown` is not the site's (or a notice stands in for it).
  RecoveryStep back_requested(bool can_go_back, std::string_view shown);
  // The system reports that the network is there (again).
  RecoveryStep network_available();
  RecoveryStep notice_action(NoticeAction action);
  // The user asked to reload the window: on a notice, its button; otherwise the page again.
  RecoveryStep reload_requested();
  // The page's process crashed or was killed.
  RecoveryStep page_process_ended(Clock::time_point now);

 private:
  enum class State {
    Loading,  // no page shown yet: the first load, or a load after its process ended
    Shown,    // a page is shown
    Offline,  // loads fail; a notice is up and retries run
    Crashed,  // the page's process kept ending; a notice is up and nothing reloads by itself
  };
  RecoveryStep show(const NoticeShown& notice);
  RecoveryStep trouble(Notice notice, std::string_view failed_at = {});
  void end_load(RecoveryStep& step);

  std::string home_;
  State state_ = State::Loading;
  std::optional<NoticeShown> notice_;
  // The notice waits for the player: no timer, no network news loads anything.
  bool waiting() const { return notice_ && notice_->waits; }
  // The load that failed last could not find its host's name.
  bool name_not_found_ = false;
  unsigned failures_ = 0;
  unsigned ticket_ = 0;
  CrashGuard crashes_;
  // The load in progress, if any, and the address that a retry loads.
  bool loading_ = false;
  std::string loading_address_;
  bool loading_form_ = false;
  std::string retry_address_;
  // What "Try again" does for a load that waits: a form is sent again from its page.
  bool retry_reloads_ = false;
  bool progress_line_ = false;
  unsigned progress_ticket_ = 0;
  std::chrono::milliseconds watch_limit_{0};
  Clock::time_point last_progress_{};
  unsigned watch_ticket_ = 0;
  unsigned timeouts_in_row_ = 0;
};

}  // namespace playnook::recovery
