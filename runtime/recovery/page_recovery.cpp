/*
 * Passes page events to the recovery policy and carries out the step that comes back, so decisions
 * stay in the policy and effects in apply(). Timers close the circle: a callback asks the policy
 * again and applies its answer, which may set the next timer. Nothing locks the policy here, so
 * events, timers and network news must not overlap.
 */
#include "runtime/recovery/page_recovery.h"

#include "runtime/recovery/notice_action.h"

namespace playnook::recovery {

std::shared_ptr<PageRecovery> PageRecovery::create(const host::AppHandle& app, std::string label, std::string home,
                                                   NoticePage notice_page) {
  auto recovery = std::make_shared<PageRecovery>(Key{}, app, std::move(label), std::move(home), std::move(notice_page));
  // Holding only a weak pointer, the network watch does not keep the recovery alive.
  app.watch_network([weak = std::weak_ptr<PageRecovery>(recovery)] {
    if (auto self = weak.lock()) self->apply(self->policy_.network_available());
  });
  return recovery;
}

void PageRecovery::load_started(std::string_view address, bool form_submission) {
  apply(policy_.load_started(address, RecoveryPolicy::Clock::now(), form_submission));
}

// Progress sets no new timer; the pending watch measures the quiet when it fires. With a 10 s
// limit and progress at 4 s, it finds 6 s of quiet and sets another watch for 4 s.
void PageRecovery::load_progressed() { policy_.load_progressed(RecoveryPolicy::Clock::now()); }

void PageRecovery::load_committed() { apply(policy_.load_committed()); }

void PageRecovery::document_arrived(std::string_view requested, std::string_view address, int status) {
  apply(policy_.document_arrived(ArrivedDocument{requested, address, status}));
}

void PageRecovery::load_failed(backend::LoadFailure failure, std::string_view address, std::string_view failed_at) {
  apply(policy_.load_failed(failure, address, failed_at));
}

void PageRecovery::load_ended_quietly() { apply(policy_.load_ended_quietly()); }

void PageRecovery::page_process_ended() { apply(policy_.page_process_ended(RecoveryPolicy::Clock::now())); }

void PageRecovery::notice_request(std::string_view address) {
  if (auto action = notice_action_for(address)) apply(policy_.notice_action(*action));
}

void PageRecovery::reload_requested() { apply(policy_.reload_requested()); }

void PageRecovery::back_requested(bool can_go_back, std::string_view shown) {
  apply(policy_.back_requested(can_go_back, shown));
}

void PageRecovery::apply(const RecoveryStep& step) {
  // Window operations are queued and carried out in this order on the main thread; failures are
  // left alone: the next event tries again. The timers are set even while the window is not
  // there yet (its first load may start before it is registered), so no watch is ever lost.
  if (auto window = app_.get_window(label_)) {
    // The policy has already ended this load, so a failure the stop may report finds none in
    // progress and changes nothing.
    if (step.stop_loading) (void)window->stop_loading();
    if (step.show_notice) (void)window->show_notice(notice_page_(*step.show_notice));
    if (step.hide_notice) (void)window->hide_notice();
    if (step.load) (void)window->load_url(*step.load);
    if (step.reload) (void)window->reload();
    if (step.go_back) (void)window->go_back();
    // Tests for presence, not truth: a held false must still reach the window to take the line
    // away.
    if (step.progress_line) (void)window->show_progress_line(*step.progress_line);
  }
  if (step.progress_in) {
    app_.run_after(*step.progress_in, [weak = weak_from_this(), ticket = step.progress_ticket] {
      if (auto self = weak.lock()) self->apply(self->policy_.progress_due(ticket));
    });
  }
  if (step.retry_in) {
    // Timers are not cancelled here: the captured ticket lets the policy ignore one overtaken by a
    // later event.
    app_.run_after(*step.retry_in, [weak = weak_from_this(), ticket = step.retry_ticket] {
      if (auto self = weak.lock()) self->apply(self->policy_.retry_due(ticket));
    });
  }
  if (step.watch_in) {
    app_.run_after(*step.watch_in, [weak = weak_from_this(), ticket = step.watch_ticket] {
      if (auto self = weak.lock()) self->apply(self->policy_.watchdog_due(ticket, RecoveryPolicy::Clock::now()));
    });
  }
}

}  // namespace playnook::recovery
