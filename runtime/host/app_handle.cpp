#include "runtime/host/app_handle.h"

#include "runtime/base/main_thread.h"

namespace playnook::host {

namespace {
template <class Op>
Status queue_window_op(const std::shared_ptr<HostState>& state, const std::string& label, Op op) {
  // The task owns copies of the state pointer and the label, so it stays valid after the handle is
  // gone. Success means only that the task was queued; the backend's own status is dropped.
  state->post([state, label, op] {
    if (state->has_window(label)) (void)op(state->backend(), label);
  });
  return success();
}
}  // namespace

Status WindowHandle::show() const {
  return queue_window_op(state_, label_, [](backend::Backend& b, const std::string& l) { return b.show_window(l); });
}
Status WindowHandle::set_focus() const {
  return queue_window_op(state_, label_, [](backend::Backend& b, const std::string& l) { return b.focus_window(l); });
}
Status WindowHandle::close() const {
  return queue_window_op(state_, label_, [](backend::Backend& b, const std::string& l) { return b.close_window(l); });
}

Status WindowHandle::load_url(std::string url) const {
  return queue_window_op(
      state_, label_, [url = std::move(url)](backend::Backend& b, const std::string& l) { return b.load_url(l, url); });
}
Status WindowHandle::reload() const {
  return queue_window_op(state_, label_, [](backend::Backend& b, const std::string& l) { return b.reload(l); });
}
Status WindowHandle::stop_loading() const {
  return queue_window_op(state_, label_, [](backend::Backend& b, const std::string& l) { return b.stop_loading(l); });
}
Status WindowHandle::show_notice(std::string app_page) const {
  return queue_window_op(state_, label_, [page = std::move(app_page)](backend::Backend& b, const std::string& l) {
    return b.show_notice(l, page);
  });
}
Status WindowHandle::hide_notice() const {
  return queue_window_op(state_, label_, [](backend::Backend& b, const std::string& l) { return b.hide_notice(l); });
}

Status WindowHandle::go_back() const {
  return queue_window_op(state_, label_, [](backend::Backend& b, const std::string& l) { return b.go_back(l); });
}
Status WindowHandle::show_progress_line(bool shown) const {
  return queue_window_op(state_, label_,
                         [shown](backend::Backend& b, const std::string& l) { return b.show_progress_line(l, shown); });
}

std::optional<WindowHandle> AppHandle::get_window(std::string_view label) const {
  if (!state_->has_window(label)) return std::nullopt;
  return state_->handle_for(label);
}

Status AppHandle::create_window(const backend::WindowSettings& settings) const {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  if (state_->has_window(settings.label)) return Error{"a window labelled `" + settings.label + "` already exists"};
  return state_->backend().create_window(settings);
}

void AppHandle::run_after(std::chrono::milliseconds delay, std::function<void()> task) const {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  state_->backend().run_after(delay, std::move(task));
}

void AppHandle::watch_network(std::function<void()> on_available) const {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  state_->backend().watch_network(std::move(on_available));
}

void AppHandle::exit() const {
  // Posted like the window operations, so operations issued earlier are carried out before the
  // loop is told to quit.
  state_->post([state = state_] { state->backend().quit(); });
}

}  // namespace playnook::host
