#include "runtime/backend_rules/page_load_tracker.h"

#include <algorithm>

#include "runtime/base/main_thread.h"

namespace playnook::backend_rules {

void PageLoadTracker::drop_stale_ask(std::chrono::steady_clock::time_point now, std::chrono::milliseconds limit) {
  if (pending_ && !pending_->by_application && now - pending_->at > limit) {
    pending_.reset();
    ambiguous_ = false;
  }
}

void PageLoadTracker::frame_asked(std::string_view address, std::chrono::steady_clock::time_point at) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  if (leaving_) return;
  std::erase_if(frame_asks_, [at](const FrameAsk& ask) { return at - ask.at > kAskStartsWithin; });
  constexpr std::size_t kKept = 16;  // a page could ask endlessly; the start follows in milliseconds
  if (frame_asks_.size() >= kKept) frame_asks_.erase(frame_asks_.begin());
  frame_asks_.push_back({std::string(address), at});
}

bool PageLoadTracker::taken_by_frame(std::string_view address) const {
  if (!loading_) return false;
  auto asked_by_frame = [this](std::string_view candidate) {
    return std::ranges::find(load_frame_asks_, candidate) != load_frame_asks_.end();
  };
  // Named by an ask: that ask decides. Unnamed: the address the engine is answered from does.
  return named_ ? asked_by_frame(asked_) : asked_by_frame(address);
}

void PageLoadTracker::asked(std::string_view address, LoadAsker who, bool form,
                            std::chrono::steady_clock::time_point at) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  if (leaving_) return;
  drop_stale_ask(at, kAskReplacedAfter);
  if (who == LoadAsker::Application) {
    application_load_ = address;
    pending_ = Pending{std::string(address), true, form, at};
    ambiguous_ = false;
  } else if (!pending_) {
    pending_ = Pending{std::string(address), false, form, at};
  } else if (pending_->address != address) {
    // The engine's own check of an application load is the same address; any other page ask
    // beside a pending one may be a frame's.
    if (!pending_->by_application) ambiguous_ = true;
  }
  if (loading_) replaced_ = true;
}

void PageLoadTracker::started(std::string_view engine_address, std::chrono::steady_clock::time_point at) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  if (leaving_) return;
  drop_stale_ask(at, kAskStartsWithin);
  loading_ = true;
  redirected_ = committed_ = document_ = replaced_ = false;
  engine_address_ = engine_address;
  named_ = pending_.has_value() && !ambiguous_;
  asked_ = named_ ? pending_->address : std::string(engine_address);
  form_ = named_ && pending_->form;
  pending_.reset();
  ambiguous_ = false;
  load_frame_asks_.clear();
  for (const FrameAsk& ask : frame_asks_)
    if (at - ask.at <= kAskStartsWithin) load_frame_asks_.push_back(ask.address);
  frame_asks_.clear();
  if (listening()) listener_->load_started(asked_, form_);
}

void PageLoadTracker::redirected(std::string_view target) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  if (leaving_ || !loading_) return;
  // An engine that asks about the redirect's target as a navigation of its own: that ask was
  // this redirect, not a newer load.
  if (pending_ && pending_->address == target) {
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
  if (listening()) {
    listener_->load_progressed();
    listener_->load_committed();
  }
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
  // The page's frames have loaded with it: page asks that started nothing were theirs.
  if (pending_ && !pending_->by_application) {
    pending_.reset();
    ambiguous_ = false;
  }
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
  const bool by_frame = taken_by_frame(failing_address.empty() ? engine_address_ : failing_address);
  loading_ = false;
  if (document_) return;  // the page is there; only some of its parts are missing
  const auto* failure = std::get_if<backend::LoadFailure>(&end);
  // A frame's navigation of the window, refused or failed, is no trouble of the page shown.
  if (failure != nullptr && !by_frame) {
    // Without a redirect the engine's failing address is the one asked for, and names a page's
    // own navigation that nothing named before.
    if (!named_ && !redirected_ && !failing_address.empty()) asked_ = failing_address;
    if (listening())
      listener_->load_failed(*failure, asked_, failing_address.empty() ? engine_address_ : failing_address);
    return;
  }
  if (!replaced_ && listening()) listener_->load_ended_quietly();
}

void PageLoadTracker::stopped() {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  loading_ = false;
  pending_.reset();
  ambiguous_ = false;
}

bool PageLoadTracker::process_ended() {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  if (leaving_) return false;
  loading_ = false;
  pending_.reset();
  ambiguous_ = false;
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

bool PageLoadTracker::back_requested(bool can_go_back) {
  if (leaving_) return false;
  if (!listener_) return can_go_back;
  listener_->back_requested(can_go_back, committed_address_);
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
