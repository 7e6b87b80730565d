// What a window tells its pages, whatever the window system: a backend reports what happened to
// one window in plain terms (resized to, moved to, focus gained, a drag entered at, ...) and this
// decides which host event that is, with which payload, and whether it is news at all. Sizes and
// positions are physical pixels, positions from the top-left corner. Main thread only.
//
// The rules it holds:
//  - Geometry and scale are told on changes only: a report of the size, position or scale the
//    pages last heard of says nothing. The first scale a window system states without a change
//    (scale_known) is no news either.
//  - A drag is entered once until it is dropped or has left; a leave is held back for
//    kDragLeaveDebounce and counts only if no drop and no new motion came meanwhile (GTK sends
//    a leave just before every drop).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/backend/backend.h"

namespace playnook::host {

class EventHub;

namespace window_event {
inline constexpr std::string_view kResize = "kestrel://resize";
inline constexpr std::string_view kMove = "kestrel://move";
inline constexpr std::string_view kCloseRequested = "kestrel://close-requested";
inline constexpr std::string_view kDestroyed = "kestrel://destroyed";
inline constexpr std::string_view kFocus = "kestrel://focus";
inline constexpr std::string_view kBlur = "kestrel://blur";
inline constexpr std::string_view kScaleChange = "kestrel://scale-change";
inline constexpr std::string_view kThemeChanged = "kestrel://theme-changed";
inline constexpr std::string_view kDragEnter = "kestrel://drag-enter";
inline constexpr std::string_view kDragOver = "kestrel://drag-over";
inline constexpr std::string_view kDragDrop = "kestrel://drag-drop";
inline constexpr std::string_view kDragLeave = "kestrel://drag-leave";
inline constexpr std::string_view kWindowCreated = "kestrel://window-created";
inline constexpr std::string_view kWebviewCreated = "kestrel://webview-created";
}  // namespace window_event

// How long a drag's leave waits for a drop (or new motion) that would make it no leave.
inline constexpr std::chrono::milliseconds kDragLeaveDebounce{50};

enum class Theme { Light, Dark };

// A new window and its web view, announced to every listener (no emitter).
void announce_window_created(EventHub& events, std::string_view label);

class WindowEvents {
 public:
  // Hands one host event of this window to its listeners.
  using Emit = std::function<void(std::string_view event, const nlohmann::json& payload)>;
  // Runs a task once after a delay on the main thread (Backend::run_after).
  using RunAfter = std::function<void(std::chrono::milliseconds, std::function<void()>)>;

  WindowEvents(Emit emit, RunAfter run_after) : emit_(std::move(emit)), run_after_(std::move(run_after)) {}
  WindowEvents(const WindowEvents&) = delete;
  WindowEvents& operator=(const WindowEvents&) = delete;

  // --- The window ---------------------------------------------------------------------------
  void resized_to(backend::PhysicalSize size);
  void moved_to(backend::PhysicalPosition position);
  // The window system states the scale without a change (a first geometry report).
  void scale_known(double scale);
  // The scale may have changed; `size` is the window's size at the new scale.
  void scale_changed(double scale, backend::PhysicalSize size);
  void focus_gained();
  void focus_lost();
  void theme_changed(Theme theme);
  void close_requested();
  void destroyed();

  // --- A file drag over the web view --------------------------------------------------------
  // True while a drag is over the view, from its enter until its drop or leave: a window system
  // that tells of an enter only as the first motion asks this.
  bool dragging() const { return entered_; }
  // A drag came over the view carrying `paths` (files only; may be empty). A leave still held
  // back from an earlier drag counts now: that drag is over.
  void drag_entered(const std::vector<std::string>& paths, backend::PhysicalPosition at);
  // A drag came over the view at `at`, its paths still to come: its enter is told, with this
  // position, once they do (enter_paths). Motion meanwhile is the drag's motion.
  void enter_started(backend::PhysicalPosition at);
  void enter_paths(const std::vector<std::string>& paths);
  void drag_moved(backend::PhysicalPosition at);
  // A drop began whose paths come later (dropped follows): a leave told meanwhile is none.
  void drop_started() { dropping_ = true; }
  bool dropping() const { return dropping_; }
  void dropped(const std::vector<std::string>& paths, backend::PhysicalPosition at);
  void drag_left();

 private:
  void emit(std::string_view event, const nlohmann::json& payload = nullptr) const { emit_(event, payload); }
  void settle_leave();

  Emit emit_;
  RunAfter run_after_;
  std::optional<backend::PhysicalSize> size_;
  std::optional<backend::PhysicalPosition> position_;
  std::optional<double> scale_;
  bool entered_ = false;
  bool dropping_ = false;
  bool awaiting_paths_ = false;  // entered, its enter told once the paths come
  backend::PhysicalPosition entered_at_;
  // The leave waiting out the debounce; reset when something makes it no leave. Its timer holds
  // only a weak reference, so it finds nothing once the window is gone.
  std::shared_ptr<int> pending_leave_;
};

}  // namespace playnook::host
