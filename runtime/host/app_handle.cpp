#include "runtime/host/app_handle.h"

#include "runtime/host/host_calls.h"

namespace playnook::host {

HostState::HostState(std::shared_ptr<Backend> backend)
    : backend_(std::move(backend)),
      queue_([this] { backend_->wake([this] { queue_.drain(); }); }),
      events_([this](const std::string& label, const std::string& script) {
        if (has_window(label)) (void)backend_->evaluate_script(label, script);
      }) {}

HostState::~HostState() = default;

void HostState::set_calls(std::unique_ptr<HostCalls> calls) { calls_ = std::move(calls); }

std::vector<std::string> HostState::window_labels() const {
  std::lock_guard lock(mutex_);
  return {labels_.begin(), labels_.end()};
}

bool HostState::has_window(std::string_view label) const {
  std::lock_guard lock(mutex_);
  return labels_.find(label) != labels_.end();
}

void HostState::window_created(std::string_view label) {
  std::lock_guard lock(mutex_);
  labels_.emplace(label);
}

void HostState::window_destroyed(std::string_view label) {
  bool none_left = false;
  {
    std::lock_guard lock(mutex_);
    if (auto it = labels_.find(label); it != labels_.end()) labels_.erase(it);
    none_left = labels_.empty();
  }
  events_.forget_webview(label);
  // The last window gone ends the run; nothing vetoes it.
  if (none_left) backend_->quit();
}

WindowHandle HostState::handle_for(std::string_view label) {
  return WindowHandle(shared_from_this(), std::string(label));
}

namespace {
template <class Op>
Status queue_window_op(const std::shared_ptr<HostState>& state, const std::string& label, Op op) {
  state->post([state, label, op] {
    if (state->has_window(label)) (void)op(state->backend(), label);
  });
  return success();
}
}  // namespace

Status WindowHandle::show() const {
  return queue_window_op(state_, label_, [](Backend& b, const std::string& l) { return b.show_window(l); });
}
Status WindowHandle::set_focus() const {
  return queue_window_op(state_, label_, [](Backend& b, const std::string& l) { return b.focus_window(l); });
}
Status WindowHandle::close() const {
  return queue_window_op(state_, label_, [](Backend& b, const std::string& l) { return b.close_window(l); });
}

Status WindowHandle::load_url(std::string url) const {
  return queue_window_op(state_, label_,
                         [url = std::move(url)](Backend& b, const std::string& l) { return b.load_url(l, url); });
}
Status WindowHandle::reload() const {
  return queue_window_op(state_, label_, [](Backend& b, const std::string& l) { return b.reload(l); });
}
Status WindowHandle::stop_loading() const {
  return queue_window_op(state_, label_, [](Backend& b, const std::string& l) { return b.stop_loading(l); });
}
Status WindowHandle::show_notice(std::string app_page) const {
  return queue_window_op(state_, label_, [page = std::move(app_page)](Backend& b, const std::string& l) {
    return b.show_notice(l, page);
  });
}
Status WindowHandle::hide_notice() const {
  return queue_window_op(state_, label_, [](Backend& b, const std::string& l) { return b.hide_notice(l); });
}

std::optional<WindowHandle> AppHandle::get_window(std::string_view label) const {
  if (!state_->has_window(label)) return std::nullopt;
  return state_->handle_for(label);
}

Status AppHandle::create_window(const WindowSettings& settings) const {
  if (state_->has_window(settings.label)) return Error{"a window labelled `" + settings.label + "` already exists"};
  return state_->backend().create_window(settings);
}

void AppHandle::run_after(std::chrono::milliseconds delay, std::function<void()> task) const {
  state_->backend().run_after(delay, std::move(task));
}

void AppHandle::watch_network(std::function<void()> on_available) const {
  state_->backend().watch_network(std::move(on_available));
}

void AppHandle::exit() const {
  state_->post([state = state_] { state->backend().quit(); });
}

}  // namespace playnook::host
