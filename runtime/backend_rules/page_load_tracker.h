// One window's page-load life, whatever the engine: the backend translates its engine's signals
// into the events below, and the tracker keeps the load's state (the address asked for against
// the engine's current one, commit, document, how it ended, the committed address, leaving) and
// tells the window's trouble listener and page-load handler what they mean. Main thread only.
//
// The rules it holds:
//  - The address a load was asked for is the load's address for good: a redirect's target is
//    only where the engine went, and a failure there is the asked-for address's failure.
//  - A load that ends without a document and without a failure worth a notice (QuietEnd, or a
//    finish without a commit) ends the watch quietly and leaves the page shown as it is.
//  - A load replaced by a newer one (asked for while it ran) ends without a word: the newer
//    load's start takes over.
//  - A load is named only by an ask that can only be the top frame's: the application's own, or
//    the one page ask before the engine's start. An engine that asks about frames' navigations
//    in the same way (WebKitGTK names no frame) may put a frame's ask beside the top frame's;
//    with two different page asks pending, the load is named by the top frame's own signals
//    instead (its commit, its failure), never by a guess that may be a frame's address. A page
//    ask that no start followed within kAskStartsWithin was a frame's and is forgotten.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/backend/load_end.h"
#include "runtime/backend/window_settings.h"
#include "runtime/recovery/crash_guard.h"

namespace playnook::backend_rules {

// The engine starts a top-level load a few milliseconds after it asked about it (measured: 10 ms
// in WebKitGTK 2.50). A page ask older than kAskReplacedAfter when the next page ask comes was a
// frame's (frames start nothing the tracker sees) and is forgotten rather than counted beside
// it; at the start, only an ask older than kAskStartsWithin is (a slow engine still names its load).
inline constexpr std::chrono::milliseconds kAskReplacedAfter{250};
inline constexpr std::chrono::milliseconds kAskStartsWithin{2000};

// Who asked for a top-level load.
enum class LoadAsker {
  Application,  // the application or the runtime on its behalf (a retry): Backend::load_url
  Page,         // the page itself: a link, a script, a form
  Reload,       // a reload of the page shown
};

class PageLoadTracker {
 public:
  // Told when a load committed (Started) and when a committed load finished whole (Finished),
  // with the address the engine shows.
  using LoadHandler = std::function<void(backend::PageLoadEvent, std::string_view address)>;

  PageLoadTracker(std::shared_ptr<backend::PageTroubleListener> listener, LoadHandler on_load)
      : listener_(std::move(listener)), on_load_(std::move(on_load)) {}

  // --- Engine events, as the backend translates them --------------------------------------
  // A navigation of `address` is asked for (before the engine starts it); `form`: it sends a
  // form. On an engine that cannot tell, it may be a frame's.
  void asked(std::string_view address, LoadAsker who, bool form = false,
             std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now());
  // The engine started a top-level load; `engine_address` is what it names it now (on some
  // engines still the page shown, for a page's own navigation).
  void started(std::string_view engine_address,
               std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now());
  // The load was redirected to `target`.
  void redirected(std::string_view target);
  // Bytes of the load arrived (its answer's head, part of its document).
  void progressed();
  // A document from `address` was committed: the page shown changes (the committed address
  // follows every commit, even of a load that no longer counts).
  void committed(std::string_view address);
  // The load's main document arrived whole, with its HTTP `status` (0 when not HTTP).
  void document_arrived(int status);
  // The engine is done with the load.
  void finished();
  // The load ended early; `failing_address` is the address the engine names for it (may be empty).
  void failed(const backend::LoadEnd& end, std::string_view failing_address);
  // A navigation of `address` was asked for by a document of another origin than the top one,
  // without the player's activation (frame_may_not_take_window): if it is the top frame's, it
  // must not take the window.
  void frame_asked(std::string_view address,
                   std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now());
  // The load in progress, whose main response comes from `address`, is such a navigation: the
  // backend refuses its response, and its failure is no news.
  bool taken_by_frame(std::string_view address) const;
  // The load just started is named by such an ask: the backend stops it at once.
  bool started_by_frame() const { return named_ && taken_by_frame(asked_); }
  // The host gave the load up (Backend::stop_loading): what the engine reports of it next is no news.
  void stopped();
  // The page's process ended (not at the host's request). True when nobody listens and the
  // backend should load the page again itself: a blank window helps nobody.
  [[nodiscard]] bool process_ended();
  // The user asked to reload the window. True when nobody listens and the backend reloads itself.
  [[nodiscard]] bool reload_requested();
  // The user asked to go back (`can_go_back`: the engine has a page before this one). True when
  // nobody listens and the backend goes back itself.
  [[nodiscard]] bool back_requested(bool can_go_back);
  // The window's page is being let go (exit, close): nothing that follows counts.
  void leave() { leaving_ = true; }

  // --- What backends ask -------------------------------------------------------------------
  bool leaving() const { return leaving_; }
  // The address of the document now shown, as of its commit; the engine's current address moves
  // on as soon as a navigation starts. Empty before the first commit.
  const std::string& committed_address() const { return committed_address_; }
  // True once, for the navigation to the address the application last asked this view for.
  bool take_application_load(std::string_view target);

  // --- The notice page shown in place of the page ------------------------------------------
  // True when `address` is not the notice's address already (the backend loads it).
  bool notice_shown(std::string_view address);
  void notice_gone() { notice_address_.clear(); }
  // The notice view's own load, which is let through; every other navigation of it is stopped.
  bool is_notice_load(std::string_view address) const { return !address.empty() && address == notice_address_; }
  // The notice's button (or another navigation of the notice view) asked for `address`.
  void notice_request(std::string_view address);
  // The notice page's process ended: true when it may be loaded again (not in a loop).
  bool notice_may_reload(recovery::CrashGuard::Clock::time_point now) { return notice_crashes_.allow_reload(now); }

 private:
  bool listening() const { return listener_ != nullptr && !leaving_; }

  std::shared_ptr<backend::PageTroubleListener> listener_;
  LoadHandler on_load_;
  // The next load's address, until the engine starts it.
  struct Pending {
    std::string address;
    bool by_application = false;
    bool form = false;
    std::chrono::steady_clock::time_point at;
  };
  // Forgets a page ask older than `limit` that no start followed (a frame's).
  void drop_stale_ask(std::chrono::steady_clock::time_point now, std::chrono::milliseconds limit);
  // Frames' asks for the window, recent ones only; those of the load in progress, from its start.
  struct FrameAsk {
    std::string address;
    std::chrono::steady_clock::time_point at;
  };
  std::vector<FrameAsk> frame_asks_;
  std::vector<std::string> load_frame_asks_;
  std::optional<Pending> pending_;
  // Two different page asks came before the start: one of them may be a frame's.
  bool ambiguous_ = false;
  // The load in progress.
  bool loading_ = false;
  std::string asked_;   // its address as asked for
  bool named_ = false;  // asked_ came from an ask, not from the engine's guess
  bool form_ = false;   // it sends a form
  std::string engine_address_;
  bool redirected_ = false;
  bool committed_ = false;
  bool document_ = false;  // its document was reported whole
  bool replaced_ = false;  // a newer load was asked for while it ran
  std::string committed_address_;
  std::string application_load_;
  bool leaving_ = false;
  std::string notice_address_;
  recovery::CrashGuard notice_crashes_;
};

}  // namespace playnook::backend_rules
