/*
 * Turns a backend's raw window reports into host events, remembering the last size, position and
 * scale to drop repeats. Drag reports pass through a small state machine in which a leave waits on
 * a timer and a drop or motion can cancel it. This state has no lock, so the methods that change
 * it from here check for the main thread.
 */
#include "runtime/host/window_events.h"

#include "runtime/base/main_thread.h"
#include "runtime/host/event_hub.h"

namespace playnook::host {

namespace {
using nlohmann::json;

std::string name(std::string_view event) { return std::string(event); }

json position_json(backend::PhysicalPosition at) { return {{"x", at.x}, {"y", at.y}}; }
}  // namespace

void announce_window_created(EventHub& events, std::string_view label) {
  events.emit(name(window_event::kWindowCreated), {{"label", label}});
  events.emit(name(window_event::kWebviewCreated), {{"label", label}});
}

void WindowEvents::resized_to(backend::PhysicalSize size) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  // The first report always passes, because size_ is still empty.
  if (size_ && size_->width == size.width && size_->height == size.height) return;
  size_ = size;
  emit(window_event::kResize, {{"width", size.width}, {"height", size.height}});
}

void WindowEvents::moved_to(backend::PhysicalPosition position) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  if (position_ && position_->x == position.x && position_->y == position.y) return;
  position_ = position;
  emit(window_event::kMove, position_json(position));
}

void WindowEvents::scale_known(double scale) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  // Fills only an empty scale, so a later call cannot hide a change. After scale_known(1),
  // scale_changed(1) is silent and scale_changed(2) is told.
  if (!scale_) scale_ = scale;
}

void WindowEvents::scale_changed(double scale, backend::PhysicalSize size) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  // An empty optional never equals a number, so without scale_known the first scale is told.
  if (scale_ == scale) return;
  scale_ = scale;
  emit(window_event::kScaleChange,
       {{"scaleFactor", scale}, {"size", {{"width", size.width}, {"height", size.height}}}});
}

void WindowEvents::focus_gained() {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  emit(window_event::kFocus);
}
void WindowEvents::focus_lost() {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  emit(window_event::kBlur);
}

void WindowEvents::theme_changed(Theme theme) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  emit(window_event::kThemeChanged, theme == Theme::Dark ? "dark" : "light");
}

void WindowEvents::close_requested() {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  emit(window_event::kCloseRequested);
}

void WindowEvents::destroyed() {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  // Drops a held-back leave so that no drag-leave follows the destroyed event.
  pending_leave_.reset();
  emit(window_event::kDestroyed);
}

void WindowEvents::drag_entered(const std::vector<std::string>& paths, backend::PhysicalPosition at) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  // Settling first makes pages hear the old drag's leave before the new enter. While paths are
  // awaited the leave stays pending, so it cannot precede the enter it belongs to.
  if (pending_leave_ && !awaiting_paths_) settle_leave();
  entered_ = true;
  awaiting_paths_ = false;
  emit(window_event::kDragEnter, {{"paths", paths}, {"position", position_json(at)}});
}

void WindowEvents::enter_started(backend::PhysicalPosition at) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  entered_ = awaiting_paths_ = true;
  // Kept for enter_paths, because motion before the paths arrive does not change where the enter
  // is reported.
  entered_at_ = at;
}

void WindowEvents::enter_paths(const std::vector<std::string>& paths) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  drag_entered(paths, entered_at_);
}

void WindowEvents::drag_moved(backend::PhysicalPosition at) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  pending_leave_.reset();
  emit(window_event::kDragOver, {{"position", position_json(at)}});
}

void WindowEvents::dropped(const std::vector<std::string>& paths, backend::PhysicalPosition at) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  // With a leave at 0 ms and a drop at 20 ms, this reset frees the token, and the timer at 50 ms
  // finds nothing.
  pending_leave_.reset();
  entered_ = dropping_ = awaiting_paths_ = false;
  emit(window_event::kDragDrop, {{"paths", paths}, {"position", position_json(at)}});
}

void WindowEvents::drag_left() {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  auto pending = std::make_shared<int>(0);
  // Replacing the token also cancels an earlier leave: leaves at 0 and 30 ms settle once, at 80
  // ms.
  pending_leave_ = pending;
  run_after_(kDragLeaveDebounce, [this, weak = std::weak_ptr<int>(pending)] {
    // Only the window holds the leave it still waits on: a reference that is still there is it.
    if (weak.lock()) settle_leave();
  });
}

void WindowEvents::settle_leave() {
  pending_leave_.reset();
  // A leave during a started drop, or with no drag entered, is swallowed; the pending token is
  // cleared either way.
  if (dropping_ || !entered_) return;
  entered_ = false;
  awaiting_paths_ = false;
  emit(window_event::kDragLeave);
}

}  // namespace playnook::host
