// What pages may ask about windows and screens, and the geometry events, read from AppKit and
// turned into top-left physical pixels by the portable screen arithmetic.
#import <Cocoa/Cocoa.h>

#include "backends/macos/macos_backend_impl.h"
#include "runtime/backend_rules/screen_geometry.h"
#include "runtime/base/main_thread.h"

namespace playnook::backend::macos {

namespace {

backend_rules::PointRect to_rect(NSRect rect) {
  return {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
}

// Heights are measured from the primary screen (the one with the menu bar), where AppKit's
// coordinates start.
double primary_height() {
  NSArray<NSScreen*>* screens = [NSScreen screens];
  return screens.count > 0 ? screens[0].frame.size.height : 0;
}

std::string screen_name(NSScreen* screen) {
  if (@available(macOS 10.15, *)) return to_std(screen.localizedName);
  return {};
}

MonitorInfo describe(NSScreen* screen, bool primary) {
  return backend_rules::monitor_info(
      {screen_name(screen), to_rect(screen.frame), to_rect(screen.visibleFrame), screen.backingScaleFactor},
      primary_height(), primary);
}

}  // namespace

std::string current_theme() {
  if (@available(macOS 10.14, *)) {
    NSAppearanceName match = [NSApp.effectiveAppearance
        bestMatchFromAppearancesWithNames:@[ NSAppearanceNameAqua, NSAppearanceNameDarkAqua ]];
    if ([match isEqualToString:NSAppearanceNameDarkAqua]) return "dark";
  }
  return "light";
}

std::vector<MonitorInfo> MacosBackend::monitors() {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  std::vector<MonitorInfo> all;
  NSArray<NSScreen*>* screens = [NSScreen screens];
  for (NSUInteger i = 0; i < screens.count; ++i) all.push_back(describe(screens[i], i == 0));
  return all;
}

std::optional<PhysicalPosition> MacosBackend::cursor_position() {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  const NSPoint location = [NSEvent mouseLocation];
  double scale = 1;
  for (NSScreen* screen in [NSScreen screens]) {
    if (NSPointInRect(location, screen.frame)) {
      scale = screen.backingScaleFactor;
      break;
    }
  }
  return backend_rules::point_physical({location.x, location.y}, primary_height(), scale);
}

std::optional<WindowState> MacosBackend::window_state(std::string_view label) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  WindowRecord* record = find(label);
  if (record == nullptr) return std::nullopt;
  NSWindow* window = record->window;
  WindowState state;
  state.title = to_std(window.title);
  const double scale = window.backingScaleFactor;
  state.scale_factor = scale;
  const NSRect frame = window.frame;
  const NSRect content = page_rect_on_screen(window);  // the page's area, below the title bar
  const double height = primary_height();
  state.outer_position = backend_rules::top_left_physical(to_rect(frame), height, scale);
  state.outer_size = backend_rules::physical_size(to_rect(frame), scale);
  state.inner_position = backend_rules::top_left_physical(to_rect(content), height, scale);
  state.inner_size = backend_rules::physical_size(to_rect(content), scale);
  const NSWindowStyleMask style = window.styleMask;
  state.fullscreen = (style & NSWindowStyleMaskFullScreen) != 0;
  state.minimized = window.isMiniaturized;
  state.maximized = window.isZoomed;
  state.focused = window.isKeyWindow;
  state.decorated = (style & NSWindowStyleMaskTitled) != 0;
  state.resizable = (style & NSWindowStyleMaskResizable) != 0;
  state.visible = window.isVisible;
  state.always_on_top = record->always_on_top;
  state.theme = current_theme();
  if (window.screen != nil) state.monitor = describe(window.screen, window.screen == [NSScreen screens].firstObject);
  return state;
}

void MacosBackend::geometry_changed(WindowRecord& record) {
  NSWindow* window = record.window;
  const double scale = window.backingScaleFactor;
  const NSRect frame = window.frame;
  const NSRect content = page_rect_on_screen(window);
  const PhysicalSize size = backend_rules::physical_size(to_rect(content), scale);
  const PhysicalPosition position = backend_rules::top_left_physical(to_rect(frame), primary_height(), scale);
  if (size.width != record.last_width || size.height != record.last_height) {
    record.last_width = size.width;
    record.last_height = size.height;
    emit_window_event(record, "kestrel://resize", {{"width", size.width}, {"height", size.height}});
  }
  if (position.x != record.last_x || position.y != record.last_y) {
    record.last_x = position.x;
    record.last_y = position.y;
    emit_window_event(record, "kestrel://move", {{"x", position.x}, {"y", position.y}});
  }
  if (scale != record.last_scale) {
    const bool first = record.last_scale == 0;
    record.last_scale = scale;
    if (!first)
      emit_window_event(record, "kestrel://scale-change",
                        {{"scaleFactor", scale}, {"size", {{"width", size.width}, {"height", size.height}}}});
  }
}

}  // namespace playnook::backend::macos
