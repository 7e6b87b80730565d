#include "runtime/recovery/recovery_policy.h"

#include "runtime/recovery/load_timings.h"
#include "runtime/recovery/load_watchdog.h"
#include "runtime/recovery/retry_rule.h"
#include "runtime/recovery/retry_schedule.h"

namespace playnook::recovery {

namespace {
Notice notice_for(backend::LoadFailure failure) {
  switch (failure) {
    // The site's own name always exists: told of the site, a name not found means the name
    // service is missing; trouble() names another host as not found.
    case backend::LoadFailure::NoNetwork:
    case backend::LoadFailure::NameNotFound: return Notice::NoNetwork;
    case backend::LoadFailure::NotAnswering: return Notice::NotAnswering;
    case backend::LoadFailure::SecureConnection: return Notice::SecureConnection;
    case backend::LoadFailure::TimedOut: return Notice::TimedOut;
  }
  return Notice::NotAnswering;
}
}  // namespace

RecoveryStep RecoveryPolicy::show(const NoticeShown& notice) {
  RecoveryStep step;
  if (notice_ != notice) step.show_notice = notice;
  notice_ = notice;
  return step;
}

// The load in progress failed: the notice goes up (or stays) for its address. A GET of the site's
// own pages gets a retry timer, and every retry's load ends in a document, a failure or the
// watchdog, so retries go on for as long as the notice is up; any other load waits for the player.
RecoveryStep RecoveryPolicy::trouble(Notice notice, std::string_view failed_at) {
  const FailedLoad failed{loading_address_.empty() ? std::string_view(home_) : std::string_view(loading_address_),
                          failed_at, loading_form_};
  // A load that ended on an empty document is retried from its own address, unless that is the
  // empty document itself: then from the window's own.
  retry_address_ = is_empty_document(failed.asked) ? home_ : std::string(failed.asked);
  retry_reloads_ = failed.form_submission;
  state_ = State::Offline;
  NoticeShown shown{notice, foreign_host(home_, failed), !retries_by_itself(home_, failed)};
  if (!shown.host.empty() && notice == Notice::NoNetwork && name_not_found_) shown.reason = Notice::NotFound;
  RecoveryStep step = show(shown);
  ++ticket_;  // any retry set before is no longer wanted
  if (!shown.waits) {
    step.retry_in = retry_delay(++failures_);
    step.retry_ticket = ticket_;
  }
  return step;
}

void RecoveryPolicy::end_load(RecoveryStep& step) {
  loading_ = false;
  ++watch_ticket_;     // a pending watch is no longer wanted
  ++progress_ticket_;  // nor the progress line
  if (progress_line_) step.progress_line = false;
  progress_line_ = false;
}

RecoveryStep RecoveryPolicy::load_started(std::string_view address, Clock::time_point now, bool form_submission) {
  RecoveryStep step;
  if (loading_) end_load(step);  // replaced by this one
  loading_ = true;
  loading_address_ = address;
  loading_form_ = form_submission;
  last_progress_ = now;
  // The page shown stays while the next one is on its way, however slow: only a window with
  // nothing to show meets the short watch, which brings the notice before the reveal.
  watch_limit_ = state_ == State::Shown ? std::chrono::milliseconds(kShownPageWatch) : watchdog_limit(timeouts_in_row_);
  step.watch_in = watch_limit_;
  step.watch_ticket = ++watch_ticket_;
  if (state_ == State::Shown) {
    step.progress_in = kProgressLineDelay;
    step.progress_ticket = ++progress_ticket_;
  }
  return step;
}

void RecoveryPolicy::load_progressed(Clock::time_point now) {
  if (loading_) last_progress_ = now;
}

RecoveryStep RecoveryPolicy::load_committed() {
  RecoveryStep step;
  if (!loading_) return step;
  ++progress_ticket_;
  if (progress_line_) step.progress_line = false;
  progress_line_ = false;
  return step;
}

RecoveryStep RecoveryPolicy::progress_due(unsigned ticket) {
  RecoveryStep step;
  // A commit or the load's end moves the ticket on, so a matching ticket is a load still on its way.
  if (ticket != progress_ticket_ || progress_line_) return step;
  progress_line_ = true;
  step.progress_line = true;
  return step;
}

RecoveryStep RecoveryPolicy::document_arrived(const ArrivedDocument& document) {
  if (!loading_) return {};
  RecoveryStep ended;
  end_load(ended);
  timeouts_in_row_ = 0;
  if (state_ == State::Crashed) return ended;
  // An empty document in the window is no page: the load failed as far as the player can tell.
  if (is_empty_document(document.address) || is_site_trouble(home_, document, state_ == State::Offline)) {
    name_not_found_ = false;
    RecoveryStep step = trouble(Notice::SiteTrouble, document.address);
    step.progress_line = ended.progress_line;
    return step;
  }
  RecoveryStep step = ended;
  step.hide_notice = notice_.has_value();
  notice_.reset();
  state_ = State::Shown;
  failures_ = 0;
  ++ticket_;  // a pending retry is no longer wanted
  return step;
}

RecoveryStep RecoveryPolicy::load_failed(backend::LoadFailure failure, std::string_view address,
                                         std::string_view failed_at) {
  if (!loading_) return {};
  if (!address.empty()) loading_address_ = address;
  RecoveryStep ended;
  end_load(ended);
  timeouts_in_row_ = 0;
  // After a crash the notice stays until the user reloads.
  if (state_ == State::Crashed) return ended;
  name_not_found_ = failure == backend::LoadFailure::NameNotFound;
  RecoveryStep step = trouble(notice_for(failure), failed_at);
  step.progress_line = ended.progress_line;
  return step;
}

RecoveryStep RecoveryPolicy::load_ended_quietly() {
  if (!loading_) return {};
  RecoveryStep ended;
  end_load(ended);
  timeouts_in_row_ = 0;
  switch (state_) {
    case State::Shown:
    case State::Crashed: return ended;
    // Nothing to show: the start page's load came to nothing, or a retry did. The site answered
    // with something that is not the page.
    case State::Loading: return trouble(Notice::SiteTrouble);
    case State::Offline: return trouble(notice_ ? notice_->reason : Notice::SiteTrouble);
  }
  return ended;
}

RecoveryStep RecoveryPolicy::watchdog_due(unsigned ticket, Clock::time_point now) {
  RecoveryStep step;
  if (ticket != watch_ticket_ || !loading_) return step;
  const auto quiet = now - last_progress_;
  if (quiet < watch_limit_) {
    step.watch_in = std::chrono::ceil<std::chrono::milliseconds>(watch_limit_ - quiet);
    step.watch_ticket = ++watch_ticket_;
    return step;
  }
  RecoveryStep ended;
  end_load(ended);
  ++timeouts_in_row_;
  name_not_found_ = false;
  if (state_ != State::Crashed) step = trouble(Notice::NotAnswering);
  step.progress_line = ended.progress_line;
  step.stop_loading = true;
  return step;
}

RecoveryStep RecoveryPolicy::retry_due(unsigned ticket) {
  RecoveryStep step;
  if (ticket != ticket_ || state_ != State::Offline || waiting()) return step;
  step.load = retry_address_;
  return step;
}

RecoveryStep RecoveryPolicy::network_available() {
  RecoveryStep step;
  if (state_ != State::Offline || waiting()) return step;
  ++ticket_;  // this load replaces the one the timer would make
  step.load = retry_address_;
  return step;
}

RecoveryStep RecoveryPolicy::notice_action(NoticeAction action) {
  RecoveryStep step;
  if (action == NoticeAction::TryAgain && state_ == State::Offline) {
    ++ticket_;
    // A form is not sent again as a plain load: its page comes back, to send it again from.
    if (retry_reloads_)
      step.reload = true;
    else
      step.load = retry_address_;
  } else if (action == NoticeAction::Reload && state_ == State::Crashed) {
    state_ = State::Loading;
    step.reload = true;
  } else if (action == NoticeAction::BackToArcade) {
    ++ticket_;
    if (state_ == State::Crashed) state_ = State::Loading;
    step.load = home_;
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

RecoveryStep RecoveryPolicy::back_requested(bool can_go_back, std::string_view shown) {
  RecoveryStep step;
  if (can_go_back) {
    ++ticket_;  // the page before takes the place of any retry
    step.go_back = true;
    return step;
  }
  // No history: a page that is not the site's, or a notice for one, leads back to the arcade.
  // The site's own first page stays: Back there is not a way out of anything.
  const bool foreign = !shown.empty() && !foreign_host(home_, FailedLoad{shown, {}, false}).empty();
  const bool notice_for_other = notice_ && (!notice_->host.empty() || notice_->waits);
  if (foreign || notice_for_other || state_ == State::Crashed) return notice_action(NoticeAction::BackToArcade);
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
  RecoveryStep step;
  end_load(step);
  state_ = State::Crashed;
  ++ticket_;
  RecoveryStep shown = show(NoticeShown{Notice::Crashed, {}, false});
  shown.progress_line = step.progress_line;
  return shown;
}

}  // namespace playnook::recovery
