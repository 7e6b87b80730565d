#include "runtime/recovery/recovery_policy.h"

#include "runtime/recovery/load_watchdog.h"
#include "runtime/recovery/retry_schedule.h"

namespace playnook::recovery {

namespace {
Notice notice_for(backend::LoadFailure failure) {
  switch (failure) {
    case backend::LoadFailure::NoNetwork: return Notice::NoNetwork;
    case backend::LoadFailure::NotAnswering: return Notice::NotAnswering;
    case backend::LoadFailure::SecureConnection: return Notice::SecureConnection;
    case backend::LoadFailure::TimedOut: return Notice::TimedOut;
  }
  return Notice::NotAnswering;
}
}  // namespace

RecoveryStep RecoveryPolicy::show(Notice notice) {
  RecoveryStep step;
  if (notice_ != notice) step.show_notice = notice;
  notice_ = notice;
  return step;
}

// The load in progress failed: the notice goes up (or stays) for its address, and a retry is
// set. Every retry's load ends in a document, a failure or the watchdog, so retries go on for
// as long as the notice is up.
RecoveryStep RecoveryPolicy::trouble(Notice notice) {
  retry_address_ = loading_address_.empty() ? home_ : loading_address_;
  state_ = State::Offline;
  RecoveryStep step = show(notice);
  step.retry_in = retry_delay(++failures_);
  step.retry_ticket = ++ticket_;
  return step;
}

void RecoveryPolicy::end_load() {
  loading_ = false;
  ++watch_ticket_;  // a pending watch is no longer wanted
}

RecoveryStep RecoveryPolicy::load_started(std::string_view address, Clock::time_point now) {
  loading_ = true;
  loading_address_ = address;
  last_progress_ = now;
  RecoveryStep step;
  step.watch_in = watchdog_limit(timeouts_in_row_);
  step.watch_ticket = ++watch_ticket_;
  return step;
}

void RecoveryPolicy::load_progressed(Clock::time_point now) {
  if (loading_) last_progress_ = now;
}

RecoveryStep RecoveryPolicy::document_arrived(const ArrivedDocument& document) {
  if (!loading_) return {};
  end_load();
  timeouts_in_row_ = 0;
  if (state_ == State::Crashed) return {};
  if (is_site_trouble(home_, document, state_ == State::Offline)) return trouble(Notice::SiteTrouble);
  RecoveryStep step;
  step.hide_notice = notice_.has_value();
  notice_.reset();
  state_ = State::Shown;
  failures_ = 0;
  ++ticket_;  // a pending retry is no longer wanted
  return step;
}

RecoveryStep RecoveryPolicy::load_failed(backend::LoadFailure failure, std::string_view address) {
  if (!loading_) return {};
  if (!address.empty()) loading_address_ = address;
  end_load();
  timeouts_in_row_ = 0;
  // After a crash the notice stays until the user reloads.
  if (state_ == State::Crashed) return {};
  return trouble(notice_for(failure));
}

RecoveryStep RecoveryPolicy::load_ended_quietly() {
  if (!loading_) return {};
  end_load();
  timeouts_in_row_ = 0;
  switch (state_) {
    case State::Shown:
    case State::Crashed: return {};
    // Nothing to show: the start page's load came to nothing, or a retry did. The site answered
    // with something that is not the page.
    case State::Loading: return trouble(Notice::SiteTrouble);
    case State::Offline: return trouble(notice_.value_or(Notice::SiteTrouble));
  }
  return {};
}

RecoveryStep RecoveryPolicy::watchdog_due(unsigned ticket, Clock::time_point now) {
  RecoveryStep step;
  if (ticket != watch_ticket_ || !loading_) return step;
  const auto limit = watchdog_limit(timeouts_in_row_);
  const auto quiet = now - last_progress_;
  if (quiet < limit) {
    step.watch_in = std::chrono::ceil<std::chrono::milliseconds>(limit - quiet);
    step.watch_ticket = ++watch_ticket_;
    return step;
  }
  end_load();
  ++timeouts_in_row_;
  if (state_ != State::Crashed) step = trouble(Notice::NotAnswering);
  step.stop_loading = true;
  return step;
}

RecoveryStep RecoveryPolicy::retry_due(unsigned ticket) {
  RecoveryStep step;
  if (ticket != ticket_ || state_ != State::Offline) return step;
  step.load = retry_address_;
  return step;
}

RecoveryStep RecoveryPolicy::network_available() {
  RecoveryStep step;
  if (state_ != State::Offline) return step;
  ++ticket_;  // this load replaces the one the timer would make
  step.load = retry_address_;
  return step;
}

RecoveryStep RecoveryPolicy::notice_action(NoticeAction action) {
  RecoveryStep step;
  if (action == NoticeAction::TryAgain && state_ == State::Offline) {
    ++ticket_;
    step.load = retry_address_;
  } else if (action == NoticeAction::Reload && state_ == State::Crashed) {
    state_ = State::Loading;
    step.reload = true;
  }
  return step;
}

RecoveryStep RecoveryPolicy::reload_requested() {
  switch (state_) {
    case State::Offline: return notice_action(NoticeAction::TryAgain);
    case State::Crashed: return notice_action(NoticeAction::Reload);
    case State::Loading: {
      // Nothing shown yet to reload: the load under way starts over.
      RecoveryStep step;
      step.load = loading_address_.empty() ? home_ : loading_address_;
      return step;
    }
    case State::Shown: break;
  }
  RecoveryStep step;
  step.reload = true;
  return step;
}

RecoveryStep RecoveryPolicy::page_process_ended(Clock::time_point now) {
  // While offline there is no document to lose; the retries go on in a new process (a retry
  // that dies with it is ended by the watchdog).
  if (state_ == State::Offline || state_ == State::Crashed) return {};
  if (crashes_.allow_reload(now)) {
    RecoveryStep step;
    // Before any page was shown there is nothing to reload: start from the window's own address.
    if (state_ == State::Shown)
      step.reload = true;
    else
      step.load = home_;
    state_ = State::Loading;
    return step;
  }
  end_load();
  state_ = State::Crashed;
  ++ticket_;
  return show(Notice::Crashed);
}

}  // namespace playnook::recovery
