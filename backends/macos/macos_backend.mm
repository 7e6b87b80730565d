#include "backends/macos/macos_backend.h"

#import <Cocoa/Cocoa.h>
#include <Network/Network.h>
#import <WebKit/WebKit.h>
#include <dispatch/dispatch.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "backends/macos/macos_backend_impl.h"
#include "runtime/backend_rules/placement.h"
#include "runtime/backend_rules/screen_geometry.h"
#include "runtime/base/main_thread.h"
#include "runtime/base/os_specific_values.h"
#include "runtime/base/quit_signals.h"
#include "runtime/host/app_handle.h"

using playnook::backend::macos::MacosBackend;
using playnook::backend::macos::WindowRecord;

@implementation PNWindow
// A borderless window refuses to become key by default: the splash must take the keyboard.
- (BOOL)canBecomeKeyWindow {
  return YES;
}
- (BOOL)canBecomeMainWindow {
  return YES;
}
- (void)sendEvent:(NSEvent*)event {
  if (event.type == NSEventTypeLeftMouseDown) self.lastMouseDown = event;
  [super sendEvent:event];
}
@end

@implementation PNWindowBound
- (instancetype)initWithBackend:(MacosBackend*)backend label:(const std::string&)label {
  if ((self = [super init])) {
    _backend = backend;
    _label = label;
  }
  return self;
}

- (WindowRecord*)record {
  return _backend->find(_label);
}
@end

namespace {
// Marks the appearance observation as the delegate's own.
int kAppearanceContext = 0;

void end_without_unwinding() {
  if (const int number = playnook::backend::macos::signal_that_asked_to_quit(); number != 0)
    playnook::base::end_by_signal(number);
  std::fflush(nullptr);
  std::_Exit(0);
}
}  // namespace

@implementation PNApplicationDelegate {
  MacosBackend* _backend;
}
- (instancetype)initWithBackend:(MacosBackend*)backend {
  if ((self = [super init])) _backend = backend;
  return self;
}
- (void)applicationDidFinishLaunching:(NSNotification*)notification {
  if (@available(macOS 10.14, *)) {
    [NSApp addObserver:self
            forKeyPath:@"effectiveAppearance"
               options:NSKeyValueObservingOptionNew
               context:&kAppearanceContext];
  }
  _backend->finished_launching();
}
// The system's light or dark appearance changed. Other observations (of a superclass) are not ours.
- (void)observeValueForKeyPath:(NSString*)keyPath
                      ofObject:(id)object
                        change:(NSDictionary*)change
                       context:(void*)context {
  if (context != &kAppearanceContext) {
    [super observeValueForKeyPath:keyPath ofObject:object change:change context:context];
    return;
  }
  _backend->theme_changed(playnook::backend::macos::current_theme());
}
- (BOOL)applicationShouldTerminateAfterLastWindowClosed:(NSApplication*)sender {
  return YES;
}
// Quitting ends the process from inside AppKit: after this notification's other observers (the
// engine's among them, which write the last of the page's storage) `terminate:` calls exit(0).
// Like the entry point after a normal run, the process then ends at once and unwinds nothing:
// detached threads (the reveal fallback, command workers) may still be using what static
// destructors would free. A handler registered now runs first at exit.
- (void)applicationWillTerminate:(NSNotification*)notification {
  std::atexit(end_without_unwinding);
}
- (void)showAboutPanel:(id)sender {
  NSDictionary* options = @{};
  if ([sender isKindOfClass:[NSMenuItem class]]) {
    NSMenuItem* item = sender;
    id represented = item.representedObject;
    if ([represented isKindOfClass:[NSDictionary class]]) options = represented;
  }
  [NSApp orderFrontStandardAboutPanelWithOptions:options];
}
- (void)reloadKeyWindow:(id)sender {
  _backend->reload_key_window();
}
- (void)goBackKeyWindow:(id)sender {
  _backend->go_back_key_window();
}
@end

@implementation PNProgressLine
- (void)drawRect:(NSRect)dirtyRect {
  // The application's magenta (#d946ef), as the page overlay's bar.
  [[NSColor colorWithSRGBRed:217 / 255.0 green:70 / 255.0 blue:239 / 255.0 alpha:1] setFill];
  NSRectFill(dirtyRect);
}
// Clicks go to the page under it.
- (NSView*)hitTest:(NSPoint)point {
  return nil;
}
@end

namespace playnook::backend::macos {

namespace {

NSColor* to_color(const Color& color) {
  return [NSColor colorWithSRGBRed:color.r / 255.0 green:color.g / 255.0 blue:color.b / 255.0 alpha:color.a / 255.0];
}

NSWindowStyleMask style_for(const WindowSettings& settings) {
  if (!settings.decorations) return NSWindowStyleMaskBorderless;
  NSWindowStyleMask style = NSWindowStyleMaskTitled | NSWindowStyleMaskClosable | NSWindowStyleMaskMiniaturizable;
  if (settings.resizable) style |= NSWindowStyleMaskResizable;
  return style;
}

}  // namespace

// Before macOS 14 the application takes the front at once. From 14 activation is a request the
// system may refuse, for example when the user has turned to another application since this one
// started: the window then comes up behind it and the Dock icon bounces instead.
void activate_application() {
  if (@available(macOS 14.0, *)) {
    [NSApp activate];
  } else {
    [NSApp activateIgnoringOtherApps:YES];
  }
}

// The web view paints white until its first paint. Not drawing its own background lets the
// window's colour show instead; the key for that is not public before macOS 12, so it is set
// only where the view answers to it, and a refusal is ignored.
void keep_background(WKWebView* view, const std::optional<Color>& color) {
  if (@available(macOS 12.0, *)) {
    if (color) view.underPageBackgroundColor = to_color(*color);
  }
  @try {
    [view setValue:@NO forKey:@"drawsBackground"];
  } @catch (NSException* ignored) {
  }
}

void show_canvas(WindowRecord& record, const Color& color) {
  record.window.backgroundColor = to_color(color);
  if (@available(macOS 12.0, *)) record.view.underPageBackgroundColor = to_color(color);
}

namespace {

// "Centred on the primary display": the screen with the menu bar, whole frame, not AppKit's
// `center`, which places a window a little above the middle.
void centre_on_primary(NSWindow* window) {
  NSArray<NSScreen*>* screens = [NSScreen screens];
  if (screens.count == 0) return;
  NSScreen* primary = screens[0];
  const NSRect screen = primary.frame;
  const NSRect frame = window.frame;
  const backend_rules::PointPosition origin =
      backend_rules::centred_frame_origin({screen.origin.x, screen.origin.y, screen.size.width, screen.size.height},
                                          primary.backingScaleFactor, frame.size.width, frame.size.height);
  [window setFrameOrigin:NSMakePoint(origin.x, origin.y)];
}

NSURL* content_url(const WindowContent& content) {
  if (const auto* page = std::get_if<AppPage>(&content))
    return [NSURL URLWithString:to_ns("kestrel://localhost/" + page->path)];
  return [NSURL URLWithString:to_ns(std::get<ExternalUrl>(content).url)];
}

}  // namespace

NSString* to_ns(std::string_view text) {
  NSString* string = [[NSString alloc] initWithBytes:text.data() length:text.size() encoding:NSUTF8StringEncoding];
  return string != nil ? string : @"";
}

std::string to_std(NSString* text) {
  if (text == nil) return {};
  const char* utf8 = text.UTF8String;
  return utf8 != nullptr ? std::string(utf8) : std::string();
}

// Runs before the application's loop, which provides the autorelease pool later code runs in.
MacosBackend::MacosBackend(BackendConfig config) : config_(std::move(config)) {
  @autoreleasepool {
    set_up();
  }
}

void MacosBackend::set_up() {
  [NSApplication sharedApplication];
  [NSApp setActivationPolicy:NSApplicationActivationPolicyRegular];
  delegate_ = [[PNApplicationDelegate alloc] initWithBackend:this];
  NSApp.delegate = delegate_;
  // One page process for both windows where the system still honours a shared pool (before
  // macOS 12; later systems share on their own).
  process_pool_ = [[WKProcessPool alloc] init];
  asset_handler_ = [[PNSchemeHandler alloc] initWithBackend:this ipc:NO];
  ipc_handler_ = [[PNSchemeHandler alloc] initWithBackend:this ipc:YES];
  if (config_.menu) {
    NSApp.mainMenu = build_main_menu(*config_.menu, delegate_);
    menu_keys_first_ = backend_rules::menu_keys_first(*config_.menu);
  }
  start_network_monitor();
}

MacosBackend::~MacosBackend() { stop_network_monitor(); }

WindowRecord* MacosBackend::find(std::string_view label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

WindowRecord* MacosBackend::find(WKWebView* view) {
  for (auto& [label, record] : windows_)
    if (record->view == view) return record.get();
  return nullptr;
}

void add_top_frame_scripts(WKUserContentController* controller, const std::vector<std::string>& scripts) {
  for (const std::string& source : scripts) {
    WKUserScript* script = [[WKUserScript alloc] initWithSource:to_ns(source)
                                                  injectionTime:WKUserScriptInjectionTimeAtDocumentStart
                                               forMainFrameOnly:YES];
    [controller addUserScript:script];
  }
}

WKWebViewConfiguration* MacosBackend::make_configuration(const WindowSettings& settings) {
  WKWebViewConfiguration* configuration = [[WKWebViewConfiguration alloc] init];
  configuration.processPool = process_pool_;
  // Persistent: cookies and storage survive restarts.
  configuration.websiteDataStore = [WKWebsiteDataStore defaultDataStore];
  [configuration setURLSchemeHandler:asset_handler_ forURLScheme:@"kestrel"];
  [configuration setURLSchemeHandler:ipc_handler_ forURLScheme:@"ipc"];
  configuration.preferences.javaScriptCanOpenWindowsAutomatically = NO;
  configuration.mediaTypesRequiringUserActionForPlayback = WKAudiovisualMediaTypeNone;
  // A page's requestFullscreen() does nothing unless this is on; older systems have no switch.
  if (@available(macOS 12.3, *)) configuration.preferences.elementFullscreenEnabled = YES;
  // A window created hidden is not ordered in until the reveal, and WebKit throttles the page of a
  // view that is not visible. Its page is to load and run at full speed meanwhile: from macOS 14
  // WebKit's documented inactive scheduling policy says so (not measured here: no Mac); older
  // systems have no such switch, and the page runs throttled until the window is ordered in.
  if (!settings.visible) {
    if (@available(macOS 14.0, *)) configuration.preferences.inactiveSchedulingPolicy = WKInactiveSchedulingPolicyNone;
  }

  WKUserContentController* controller = [[WKUserContentController alloc] init];
  std::vector<std::string> scripts;
  if (config_.startup_scripts) scripts = config_.startup_scripts(settings.label, settings.label);
  scripts.insert(scripts.end(), settings.top_frame_scripts.begin(), settings.top_frame_scripts.end());
  add_top_frame_scripts(controller, scripts);
  [controller addScriptMessageHandler:[[PNScriptMessageTrampoline alloc] initWithBackend:this label:settings.label]
                                 name:@"ipc"];
  configuration.userContentController = controller;
  return configuration;
}

Status MacosBackend::create_window(const WindowSettings& settings) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  if (find(settings.label)) return Error{"a window labelled `" + settings.label + "` already exists"};
  auto record = std::make_unique<WindowRecord>();
  record->label = settings.label;
  record->always_on_top = settings.always_on_top;
  record->system_address_command = settings.system_address_command;
  record->page_canvas = settings.page_canvas;
  record->load = std::make_unique<backend_rules::PageLoadTracker>(
      settings.on_trouble,
      [this, label = settings.label, handler = settings.on_page_load](PageLoadEvent event, std::string_view address) {
        if (handler && host_ != nullptr) handler(host_->handle_for(label), std::string(address), event);
      });
  record->navigation = std::make_unique<backend_rules::NavigationDelegateEvents>(*record->load);
  record->view_background = settings.webview_background ? settings.webview_background : settings.window_background;

  const Size inner = backend_rules::clamped_inner_size(settings);
  const NSRect content = NSMakeRect(0, 0, inner.width, inner.height);
  PNWindow* window = [[PNWindow alloc] initWithContentRect:content
                                                 styleMask:style_for(settings)
                                                   backing:NSBackingStoreBuffered
                                                     defer:NO];
  // The record owns the window; AppKit must not release it a second time on close.
  window.releasedWhenClosed = NO;
  window.title = to_ns(settings.title);
  apply_title_bar_style(window, settings);
  if (settings.always_on_top) window.level = base::os_specific::kAlwaysOnTopLevel;
  if (settings.window_background) window.backgroundColor = to_color(*settings.window_background);
  record->window = window;

  // The page sits in a plain content view, so that the notice can cover it as a sibling while
  // the page is hidden; in that view, it takes the part below the title bar.
  NSView* container = [[NSView alloc] initWithFrame:content];
  container.autoresizingMask = NSViewWidthSizable | NSViewHeightSizable;
  window.contentView = container;
  apply_size_limits(window, settings);
  PNWebView* view = [[PNWebView alloc] initWithFrame:page_frame(window) configuration:make_configuration(settings)];
  [view attachToBackend:this label:settings.label];
  view.acceptsFirstMouseClick = settings.accept_first_mouse ? YES : NO;
  view.autoresizingMask = NSViewWidthSizable | NSViewHeightSizable;
  keep_background(view, record->view_background);
  [container addSubview:view];
  window.initialFirstResponder = view;  // the page takes the keyboard, not the plain view around it
  record->view = view;

  PNWindowObserver* observer = [[PNWindowObserver alloc] initWithBackend:this label:settings.label];
  window.delegate = observer;
  view.navigationDelegate = observer;
  view.UIDelegate = observer;
  // The load's progress keeps the trouble listener's watchdog from giving up on a working load.
  [view addObserver:observer forKeyPath:@"estimatedProgress" options:0 context:nullptr];
  record->observer = observer;

  if (settings.centered)
    centre_on_primary(window);
  else
    [window center];

  WindowRecord* raw = record.get();
  windows_.emplace(settings.label, std::move(record));
  if (host_) {
    host_->window_created(settings.label);
    host_->events().emit("kestrel://window-created", {{"label", settings.label}});
    host_->events().emit("kestrel://webview-created", {{"label", settings.label}});
  }

  NSURL* url = content_url(settings.content);
  if (url != nil) {
    raw->load->asked(to_std(url.absoluteString), backend_rules::LoadAsker::Application);
    [raw->view loadRequest:[NSURLRequest requestWithURL:url]];
  }
  if (settings.visible) {
    if (settings.focused) {
      activate_application();
      [raw->window makeKeyAndOrderFront:nil];
    } else {
      [raw->window orderFront:nil];
    }
  }
  return success();
}

Status MacosBackend::show_window(std::string_view label) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  WindowRecord* record = find(label);
  if (!record) return Error{"window not found"};
  [record->window orderFront:nil];
  return success();
}

Status MacosBackend::focus_window(std::string_view label) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  WindowRecord* record = find(label);
  if (!record) return Error{"window not found"};
  activate_application();
  [record->window makeKeyAndOrderFront:nil];
  return success();
}

Status MacosBackend::close_window(std::string_view label) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  WindowRecord* record = find(label);
  if (!record) return Error{"window not found"};
  // As a user's close request, also for a window without a close button (where performClose:
  // would only beep): the close-requested event, then the close (nothing vetoes it).
  close_requested(*record);
  [record->window close];
  return success();
}

Status MacosBackend::hide_window(std::string_view label) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  WindowRecord* record = find(label);
  if (!record) return Error{"window not found"};
  [record->window orderOut:nil];
  return success();
}

Status MacosBackend::start_dragging(std::string_view label) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  WindowRecord* record = find(label);
  if (!record) return Error{"window not found"};
  // The move follows a press in this window, only while the button is still down. The page asks
  // a little after the press, when the pointer may have moved: the drag starts from where the
  // pointer is now, or the window would jump by the distance already moved.
  PNWindow* window = record->window;
  NSEvent* press = window.lastMouseDown;
  if (press == nil || ([NSEvent pressedMouseButtons] & 1) == 0) return success();
  NSEvent* now = [NSEvent mouseEventWithType:NSEventTypeLeftMouseDown
                                    location:window.mouseLocationOutsideOfEventStream
                               modifierFlags:press.modifierFlags
                                   timestamp:press.timestamp
                                windowNumber:window.windowNumber
                                     context:nil
                                 eventNumber:press.eventNumber
                                  clickCount:press.clickCount
                                    pressure:press.pressure];
  [window performWindowDragWithEvent:now != nil ? now : press];
  return success();
}

Status MacosBackend::toggle_maximize(std::string_view label) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  WindowRecord* record = find(label);
  if (!record) return Error{"window not found"};
  [record->window zoom:nil];
  return success();
}

Status MacosBackend::evaluate_script(std::string_view label, const std::string& script) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  WindowRecord* record = find(label);
  if (!record) return Error{"window not found"};
  [record->view evaluateJavaScript:to_ns(script) completionHandler:nil];
  return success();
}

// A crashed or killed page process would leave the window blank: the tracker's listener
// decides; without one the page is loaded again.
void MacosBackend::page_process_ended(WindowRecord& record) {
  if (record.navigation->process_terminated()) [record.view reload];
}

void MacosBackend::reload_key_window() {
  for (auto& [label, record] : windows_) {
    if (record->window != NSApp.keyWindow) continue;
    if (record->load->reload_requested()) [record->view reload];
    return;
  }
}

void MacosBackend::go_back_key_window() {
  for (auto& [label, record] : windows_) {
    if (record->window != NSApp.keyWindow) continue;
    if (record->load->back_requested(record->view.canGoBack)) [record->view goBack];
    return;
  }
}

void MacosBackend::close_requested(WindowRecord& record) {
  emit_window_event(record, "kestrel://close-requested", nullptr);
}

void MacosBackend::window_closing(std::string_view label) {
  auto it = windows_.find(label);
  if (it == windows_.end()) return;
  WindowRecord& record = *it->second;
  // Callbacks that may still arrive must find nothing; the controller's handler holds nothing of
  // the window, but is removed so the page's messages stop here.
  [record.view.configuration.userContentController removeScriptMessageHandlerForName:@"ipc"];
  [record.view stopLoading];
  [record.view removeObserver:record.observer forKeyPath:@"estimatedProgress"];
  record.view.navigationDelegate = nil;
  record.view.UIDelegate = nil;
  record.window.delegate = nil;
  drop_notice(record);
  dismiss_dialogs(record);
  emit_window_event(record, "kestrel://destroyed", nullptr);
  // AppKit is still closing the window, and this runs inside its delegate: the three objects are
  // released on the next turn of the loop, not here.
  PNWindow* window = record.window;
  PNWebView* view = record.view;
  PNWindowObserver* observer = record.observer;
  dispatch_async(dispatch_get_main_queue(), ^{
    (void)window;
    (void)view;
    (void)observer;
  });
  const std::string name = record.label;
  windows_.erase(it);
  if (host_) host_->window_destroyed(name);
}

void MacosBackend::theme_changed(std::string_view theme) {
  for (const auto& [label, record] : windows_) emit_window_event(*record, "kestrel://theme-changed", theme);
}

void MacosBackend::emit_window_event(const WindowRecord& record, const std::string& event,
                                     const nlohmann::json& payload) {
  if (host_) host_->events().emit(event, payload, record.label);
}

std::shared_ptr<Backend> make_macos_backend(BackendConfig config) {
  return std::make_shared<MacosBackend>(std::move(config));
}

}  // namespace playnook::backend::macos
