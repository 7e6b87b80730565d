// An AppKit window's delegate callbacks and its web view's dragging-destination callbacks,
// translated into what the window tells its pages (host::WindowEvents). Portable, so the
// translation runs in the tests on any system; the macOS backend only reads the Objective-C
// values and calls these.
//
// How AppKit differs from GTK (by Apple's documentation of NSWindowDelegate and
// NSDraggingDestination):
//  - geometry is the window's frame and the page's rectangle in points from the bottom-left
//    corner of the primary screen, and every geometry callback (resize, move, backing
//    properties) is one report of all of it: the first report states the scale, no change;
//  - a drag's enter carries its pasteboard, so its paths come with it; no exit comes before a
//    drop (performDragOperation), so the leave's debounce only ever lets it through;
//  - the close is asked (windowShouldClose:) and then told (windowWillClose:).
#pragma once

#include <string>
#include <vector>

#include "runtime/backend_rules/screen_geometry.h"
#include "runtime/host/window_events.h"

namespace playnook::backend_rules {

// A dragging location in the web view's own coordinates (NSDraggingInfo.draggingLocation
// converted from the window), with what turns it into physical pixels from the top-left.
struct ViewPoint {
  PointPosition point;
  double view_height = 0;
  bool flipped = false;  // NSView.isFlipped: y grows downwards already
  double scale = 1;      // the window's backingScaleFactor
};

backend::PhysicalPosition view_point_physical(const ViewPoint& at);

class WindowDelegateEvents {
 public:
  explicit WindowDelegateEvents(host::WindowEvents& events) : events_(events) {}

  // windowDidResize, windowDidMove, windowDidChangeBackingProperties: the page's rectangle and
  // the window's frame on screen, the primary screen's height (points) and the backing scale.
  void geometry_changed(const PointRect& page, const PointRect& frame, double primary_height, double scale);
  void became_key() { events_.focus_gained(); }       // windowDidBecomeKey
  void resigned_key() { events_.focus_lost(); }       // windowDidResignKey
  void should_close() { events_.close_requested(); }  // windowShouldClose: (nothing vetoes)
  void will_close() { events_.destroyed(); }          // windowWillClose:
  // NSApp's effectiveAppearance changed; told to every window.
  void appearance_changed(bool dark) { events_.theme_changed(dark ? host::Theme::Dark : host::Theme::Light); }

  // NSDraggingDestination; `paths` are the pasteboard's file URLs' paths.
  void dragging_entered(const std::vector<std::string>& paths, const ViewPoint& at);
  void dragging_updated(const ViewPoint& at) { events_.drag_moved(view_point_physical(at)); }
  void dragging_exited() { events_.drag_left(); }
  void perform_drag_operation(const std::vector<std::string>& paths, const ViewPoint& at);

 private:
  host::WindowEvents& events_;
};

}  // namespace playnook::backend_rules
