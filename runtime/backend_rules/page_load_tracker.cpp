#include "runtime/backend_rules/page_load_tracker.h"

#include "runtime/base/main_thread.h"

namespace playnook::backend_rules {

void PageLoadTracker::asked(std::string_view address, LoadAsker who) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  if (leaving_) return;
  pending_ = std::string(address);
  if (who == LoadAsker::Application) application_load_ = address;
  if (loading_) replaced_ = true;
}

void PageLoadTracker::started(std::string_view engine_address) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  if (leaving_) return;
  loading_ = true;
  redirected_ = committed_ = document_ = replaced_ = false;
  engine_address_ = engine_address;
  named_ = pending_.has_value();
  asked_ = named_ ? *pending_ : std::string(engine_address);
  pending_.reset();
  if (listening()) listener_->load_started(asked_);
}

void PageLoadTracker::redirected(std::string_view target) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  if (leaving_ || !loading_) return;
  // An engine that asks about the redirect's target as a navigation of its own: that ask was
  // this redirect, not a newer load.
  if (pending_ && *pending_ == target) {
    pending_.reset();
    replaced_ = false;
  }
  redirected_ = true;
  engine_address_ = target;
  if (listening()) listener_->load_progressed();
}

void PageLoadTracker::progressed() {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  if (loading_ && listening()) listener_->load_progressed();
}

void PageLoadTracker::committed(std::string_view address) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  // The document shown changed, whatever else is going on: host calls are classified by it.
  committed_address_ = address;
  if (leaving_ || !loading_) return;
  committed_ = true;
  engine_address_ = address;
  // A page's own navigation that the engine did not name: its commit does.
  if (!named_ && !redirected_) asked_ = address;
  named_ = true;
  if (listening()) listener_->load_progressed();
  if (on_load_) on_load_(backend::PageLoadEvent::Started, address);
}

void PageLoadTracker::document_arrived(int status) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  if (leaving_ || !loading_ || !committed_ || document_) return;
  document_ = true;
  if (listening()) listener_->document_arrived(asked_, engine_address_, status);
}

void PageLoadTracker::finished() {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  if (leaving_ || !loading_) return;
  loading_ = false;
  if (committed_) {
    // Normally told when the main document ended; this is for an engine that said nothing of it.
    if (!document_ && listening()) listener_->document_arrived(asked_, engine_address_, 0);
    if (on_load_) on_load_(backend::PageLoadEvent::Finished, committed_address_);
    return;
  }
  // Done without a commit and without an error: nothing came of the load (a download on some
  // engines).
  if (!replaced_ && listening()) listener_->load_ended_quietly();
}

void PageLoadTracker::failed(const backend::LoadEnd& end, std::string_view failing_address) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  if (leaving_ || !loading_) return;
  loading_ = false;
  if (document_) return;  // the page is there; only some of its parts are missing
  if (const auto* failure = std::get_if<backend::LoadFailure>(&end)) {
    // Without a redirect the engine's failing address is the one asked for, and names a page's
    // own navigation that nothing named before.
    if (!named_ && !redirected_ && !failing_address.empty()) asked_ = failing_address;
    if (listening()) listener_->load_failed(*failure, asked_);
    return;
  }
  if (!replaced_ && listening()) listener_->load_ended_quietly();
}

void PageLoadTracker::stopped() {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  loading_ = false;
  pending_.reset();
}

bool PageLoadTracker::process_ended() {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  if (leaving_) return false;
  loading_ = false;
  pending_.reset();
  if (!listener_) return true;
  listener_->page_process_ended();
  return false;
}

bool PageLoadTracker::reload_requested() {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  if (leaving_) return false;
  if (!listener_) return true;
  listener_->reload_requested();
  return false;
}

bool PageLoadTracker::take_application_load(std::string_view target) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  if (application_load_.empty() || application_load_ != target) return false;
  application_load_.clear();  // once: a later request is the page's
  return true;
}

bool PageLoadTracker::notice_shown(std::string_view address) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  if (notice_address_ == address) return false;
  notice_address_ = address;
  return true;
}

void PageLoadTracker::notice_request(std::string_view address) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  if (listening()) listener_->notice_request(address);
}

}  // namespace playnook::backend_rules
