#include "runtime/recovery/recovery_policy.h"

#include "runtime/recovery/retry_schedule.h"

namespace playnook::host {

namespace {
Notice notice_for(LoadFailure failure) {
  switch (failure) {
    case LoadFailure::NoNetwork: return Notice::NoNetwork;
    case LoadFailure::NotAnswering: return Notice::NotAnswering;
    case LoadFailure::SecureConnection: return Notice::SecureConnection;
    case LoadFailure::TimedOut: return Notice::TimedOut;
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

RecoveryStep RecoveryPolicy::committed() {
  RecoveryStep step;
  step.hide_notice = notice_.has_value();
  notice_.reset();
  state_ = State::Shown;
  failures_ = 0;
  ++ticket_;  // a pending retry is no longer wanted
  return step;
}

RecoveryStep RecoveryPolicy::load_failed(LoadFailure failure) {
  // A failed navigation away from a shown page leaves that page in place; after a crash the
  // notice stays until the user reloads.
  if (state_ == State::Shown || state_ == State::Crashed) return {};
  state_ = State::Offline;
  RecoveryStep step = show(notice_for(failure));
  step.retry_in = retry_delay(++failures_);
  step.retry_ticket = ++ticket_;
  return step;
}

RecoveryStep RecoveryPolicy::retry_due(unsigned ticket) {
  RecoveryStep step;
  if (ticket != ticket_ || state_ != State::Offline) return step;
  step.load_home = true;
  return step;
}

RecoveryStep RecoveryPolicy::network_available() {
  RecoveryStep step;
  if (state_ != State::Offline) return step;
  ++ticket_;  // this load replaces the one the timer would make
  step.load_home = true;
  return step;
}

RecoveryStep RecoveryPolicy::notice_action(NoticeAction action) {
  RecoveryStep step;
  if (action == NoticeAction::TryAgain && state_ == State::Offline) {
    ++ticket_;
    step.load_home = true;
  } else if (action == NoticeAction::Reload && state_ == State::Crashed) {
    state_ = State::Loading;
    step.reload = true;
  }
  return step;
}

RecoveryStep RecoveryPolicy::page_process_ended(Clock::time_point now) {
  // While offline there is no document to lose; the retries go on in a new process.
  if (state_ == State::Offline || state_ == State::Crashed) return {};
  if (crashes_.allow_reload(now)) {
    RecoveryStep step;
    // Before any commit there is nothing to reload: start from the window's own address.
    (state_ == State::Shown ? step.reload : step.load_home) = true;
    state_ = State::Loading;
    return step;
  }
  state_ = State::Crashed;
  ++ticket_;
  return show(Notice::Crashed);
}

}  // namespace playnook::host
