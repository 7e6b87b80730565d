#include "runtime/recovery/page_recovery.h"

#include "runtime/recovery/notice_action.h"

namespace playnook::host {

std::shared_ptr<PageRecovery> PageRecovery::create(const AppHandle& app, std::string label, std::string home,
                                                   NoticePage notice_page) {
  auto recovery = std::make_shared<PageRecovery>(Key{}, app, std::move(label), std::move(home), std::move(notice_page));
  app.watch_network([weak = std::weak_ptr<PageRecovery>(recovery)] {
    if (auto self = weak.lock()) self->apply(self->policy_.network_available());
  });
  return recovery;
}

void PageRecovery::committed() { apply(policy_.committed()); }

void PageRecovery::load_failed(LoadFailure failure) { apply(policy_.load_failed(failure)); }

void PageRecovery::page_process_ended() { apply(policy_.page_process_ended(RecoveryPolicy::Clock::now())); }

void PageRecovery::notice_request(std::string_view address) {
  if (auto action = notice_action_for(address)) apply(policy_.notice_action(*action));
}

void PageRecovery::apply(const RecoveryStep& step) {
  auto window = app_.get_window(label_);
  if (!window) return;
  // Window operations are queued and carried out in this order on the main thread; failures are
  // left alone: the next event tries again.
  if (step.show_notice) (void)window->show_notice(notice_page_(*step.show_notice));
  if (step.hide_notice) (void)window->hide_notice();
  if (step.load_home) (void)window->load_url(home_);
  if (step.reload) (void)window->reload();
  if (step.retry_in) {
    app_.run_after(*step.retry_in, [weak = weak_from_this(), ticket = step.retry_ticket] {
      if (auto self = weak.lock()) self->apply(self->policy_.retry_due(ticket));
    });
  }
}

}  // namespace playnook::host
