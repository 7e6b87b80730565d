// Where the page sits in its window. A window with the full-size content view has a content view
// that spans the whole window, the area under its opaque title bar included; the page is laid out
// in the window's content layout rectangle, below the title bar. A page under the title bar would
// have its top hidden there (a site's own header, a game's score line): the title bar is opaque
// and takes the clicks there, and a page cannot know how tall it is.
#import <Cocoa/Cocoa.h>
#import <WebKit/WebKit.h>

#include "backends/macos/macos_backend_impl.h"

namespace playnook::backend::macos {

namespace {

bool full_size_content(const WindowSettings& settings) {
  return settings.decorations && settings.title_bar_style == TitleBarStyle::VisibleFullSizeContent;
}

// The content view's size that leaves the page `page`: the content view also holds what the title
// bar covers.
NSSize content_size_for_page(NSWindow* window, const Size& page) {
  NSView* content = window.contentView;
  const NSSize view = content.frame.size;
  const NSRect layout = window.contentLayoutRect;
  return NSMakeSize(page.width + (view.width - layout.size.width), page.height + (view.height - layout.size.height));
}

}  // namespace

void apply_title_bar_style(NSWindow* window, const WindowSettings& settings) {
  if (!full_size_content(settings)) return;
  // Turned on after the window was made for its content size, so the window keeps the frame that
  // gives the page that size below the title bar.
  window.styleMask = window.styleMask | NSWindowStyleMaskFullSizeContentView;
  window.titleVisibility = NSWindowTitleVisible;
  window.titlebarAppearsTransparent = NO;
}

void apply_size_limits(NSWindow* window, const WindowSettings& settings) {
  if (settings.min_inner_size) window.contentMinSize = content_size_for_page(window, *settings.min_inner_size);
  if (settings.max_inner_size) window.contentMaxSize = content_size_for_page(window, *settings.max_inner_size);
}

NSRect page_frame(NSWindow* window) {
  NSView* content = window.contentView;
  return content != nil ? [content convertRect:window.contentLayoutRect fromView:nil] : NSZeroRect;
}

NSRect page_rect_on_screen(NSWindow* window) { return [window convertRectToScreen:window.contentLayoutRect]; }

void lay_out_page(WindowRecord& record) {
  const NSRect frame = page_frame(record.window);
  if (!NSEqualRects(record.view.frame, frame)) record.view.frame = frame;
  if (record.notice_view != nil && !NSEqualRects(record.notice_view.frame, frame)) record.notice_view.frame = frame;
}

}  // namespace playnook::backend::macos
