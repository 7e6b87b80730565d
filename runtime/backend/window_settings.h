// Everything a web-view window is built from. Plain data: the backend translates it for its toolkit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runtime/backend/load_failure.h"

namespace playnook::host {
class WindowHandle;
}

namespace playnook::backend {

// Four bytes, red, green, blue, alpha; toolkits take each channel divided by 255.
struct Color {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// The colour under a page's own background (the canvas), chosen by the origin of each document
// the window commits (backend_rules::canvas_for).
struct PageCanvas {
  // The window's own documents: the application's pages, the origins below, a blank document,
  // and the moment before any document paints.
  Color own;
  // Every other document: what browsers give a page that sets no background of its own.
  Color foreign{255, 255, 255, 255};
  // Origins as written ("https://playnook.example", default ports left out) whose pages are the
  // window's own.
  std::vector<std::string> own_origins;
};

struct Size {
  double width = 0;
  double height = 0;
};

// A page served from the embedded assets under the application address, e.g. "splash.html".
struct AppPage {
  std::string path;
};
// An address loaded from the network.
struct ExternalUrl {
  std::string url;
};
using WindowContent = std::variant<AppPage, ExternalUrl>;

enum class PageLoadEvent { Started, Finished };

// Called on the main thread for each top-level page load of the web view: Started once the new
// document has been committed, Finished when its load has completed. A load that fails before
// anything was committed reports neither.
using PageLoadHandler = std::function<void(const host::WindowHandle& window, const std::string& url, PageLoadEvent)>;

// Told, on the main thread, how a window's top-level loads go and what goes wrong with its page,
// so that it can recover.
class PageTroubleListener {
 public:
  virtual ~PageTroubleListener() = default;
  // A top-level load of `address`, the address it was asked for, began (a navigation, a reload, a
  // retry; `form_submission`: it sends a form). Redirects never change it.
  virtual void load_started(std::string_view address, bool form_submission) = 0;
  // Something of that load arrived: a redirect, its commit, part of its document.
  virtual void load_progressed() = 0;
  // Its document was committed: it now stands in the window in place of the page before.
  virtual void load_committed() = 0;
  // Its main document arrived whole, from `address` (where redirects took it), for the load of
  // `requested`, with the HTTP `status` (0 if not HTTP).
  virtual void document_arrived(std::string_view requested, std::string_view address, int status) = 0;
  // It failed, before or after its document was committed; `address` is the address it was asked
  // for, as best known by now (a page's own navigation may be named only by its failure), and
  // `failed_at` where the engine was when it failed (a redirect's target, or the same).
  virtual void load_failed(LoadFailure failure, std::string_view address, std::string_view failed_at) = 0;
  // It ended without a document and without trouble worth a notice: it was cancelled, refused
  // by a rule, turned into a download, or went to an address nothing handles.
  virtual void load_ended_quietly() = 0;
  // The page's process crashed or was killed.
  virtual void page_process_ended() = 0;
  // The notice page (see Backend::show_notice) asked to go to `address`; it does not go there.
  virtual void notice_request(std::string_view address) = 0;
  // The user asked to reload the window (a menu item or its key).
  virtual void reload_requested() = 0;
  // The user asked to go back (a menu item, its key, the mouse's back button); `can_go_back`: the
  // window's history has a page before this one; `shown` is the address of the document shown.
  virtual void back_requested(bool can_go_back, std::string_view shown) = 0;
};

// How a decorated window's title bar sits over its content.
enum class TitleBarStyle {
  Default,  // the toolkit's own: the content view starts below the title bar
  // The standard visible style, set explicitly: an opaque title bar that shows the title, over a
  // content view that spans the whole window, the area under the title bar included. The page
  // itself is still laid out below the title bar, so that none of it is hidden there.
  VisibleFullSizeContent,
};

struct WindowSettings {
  std::string label;
  WindowContent content;
  std::string title;
  Size inner_size{800, 600};
  std::optional<Size> min_inner_size;
  std::optional<Size> max_inner_size;
  bool resizable = true;
  bool visible = true;
  bool focused = true;
  bool decorations = true;
  TitleBarStyle title_bar_style = TitleBarStyle::Default;
  bool always_on_top = false;
  bool centered = false;
  std::optional<Color> window_background;
  std::optional<Color> webview_background;
  // Without one the web view's background stays `webview_background` under every document.
  std::optional<PageCanvas> page_canvas;
  // When the window is inactive, the click that activates it also reaches the page.
  bool accept_first_mouse = false;
  // The host command a top-frame navigation to a mail or phone address is handed to, with the
  // address as `path`, as a host call from the page shown, under the same access rules (see
  // backend_rules::is_system_address). Without one such a navigation is left to the engine, which
  // cancels it quietly.
  std::optional<std::string> system_address_command;
  // Scripts run at document start in the top-level frame only, after the host's own scripts.
  std::vector<std::string> top_frame_scripts;
  PageLoadHandler on_page_load;
  // Without one, a page whose process ends is simply loaded again, every time.
  std::shared_ptr<PageTroubleListener> on_trouble;
};

}  // namespace playnook::backend
