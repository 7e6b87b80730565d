// What a window tells its pages: the rules every backend shares (changes only, the drag leave's
// wait) as a table of report sequences, then the window stories of the backend contract suite
// (tests/contract/test_backend_contract.py: resize, move, focus, a file drop, close) as AppKit
// tells them, written from Apple's documentation of NSWindowDelegate and NSDraggingDestination,
// through the macOS backend's portable translation. The GTK backend is held to the same stories
// under Xvfb by the contract suite.
#include "runtime/host/window_events.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/backend_rules/window_delegate_events.h"

namespace playnook::host {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

// One window's events with a clock of its own: timers run when the test lets time pass.
class OneWindow {
 public:
  // Both callables capture this, so a OneWindow has to stay where it was built.
  OneWindow()
      : events_(std::make_unique<WindowEvents>(
            [this](std::string_view event, const nlohmann::json& payload) {
              // An event without payload is logged as its bare name, otherwise as name, space and
              // JSON. nlohmann sorts object keys, which is why height stands before width in the
              // expected lines.
              log.push_back(payload.is_null() ? std::string(event) : std::string(event) + " " + payload.dump());
            },
            [this](milliseconds delay, std::function<void()> task) {
              // Stores the due time, not the delay. Nothing is handed back to cancel a timer with,
              // so one that has been overtaken still runs and must find that out itself.
              timers_.emplace_back(now_ + delay, std::move(task));
            })) {}

  // Not to be called after gone(), when the pointer is null.
  WindowEvents& events() { return *events_; }
  // The window is gone (its record and its events freed); its timers may still run.
  void gone() { events_.reset(); }
  // Moves the clock in one jump, then runs what is due in the order it was added, not by due time.
  // The size is read anew on each pass, so a timer added by a task is looked at as well.
  void wait(milliseconds delay) {
    now_ += delay;
    for (std::size_t i = 0; i < timers_.size(); ++i) {
      if (timers_[i].first > now_ || !timers_[i].second) continue;
      // Emptying the slot first makes the timer run once, and keeps the running task out of the
      // vector, which may reallocate if the task adds another timer.
      auto task = std::exchange(timers_[i].second, nullptr);
      task();
    }
  }

  // Public so that a case can add its own markers between events and show what came before or
  // after them.
  std::vector<std::string> log;

 private:
  milliseconds now_{0};
  std::vector<std::pair<milliseconds, std::function<void()>>> timers_;
  // Declared last, so the log, clock and timers exist before the events are built and outlive them
  // on destruction.
  std::unique_ptr<WindowEvents> events_;
};

using Lines = std::vector<std::string>;
// The enter is at (5,6) and the motion and drop at (7,8), so a position taken from the wrong step
// shows in the log.
const std::vector<std::string> kFiles = {"/home/player/save.dat"};
const std::string kEnter = R"(kestrel://drag-enter {"paths":["/home/player/save.dat"],"position":{"x":5,"y":6}})";
const std::string kOver = R"(kestrel://drag-over {"position":{"x":7,"y":8}})";
const std::string kDrop = R"(kestrel://drag-drop {"paths":["/home/player/save.dat"],"position":{"x":7,"y":8}})";

TEST(WindowEvents, ChangesOnlyAndTheDragLeavesWait) {
  struct Case {
    std::string what;
    std::function<void(OneWindow&)> steps;
    Lines expected;
  };
  const Case cases[] = {
      {"the same size again is no resize",
       [](OneWindow& r) {
         r.events().resized_to({800, 600});
         r.events().resized_to({800, 600});
         // One changed side is enough for a resize.
         r.events().resized_to({801, 600});
       },
       {R"(kestrel://resize {"height":600,"width":800})", R"(kestrel://resize {"height":600,"width":801})"}},
      {"the first position is news, the same one again is not",
       [](OneWindow& r) {
         // The origin is a valid first position and must not be mistaken for "nothing reported
         // yet".
         r.events().moved_to({0, 0});
         r.events().moved_to({0, 0});
         // A resize in between must not make the window forget its position.
         r.events().resized_to({10, 10});
         r.events().moved_to({0, 0});
       },
       {R"(kestrel://move {"x":0,"y":0})", R"(kestrel://resize {"height":10,"width":10})"}},
      {"a scale change is news once (GTK tells of changes only)",
       [](OneWindow& r) {
         r.events().scale_changed(2, {2560, 1600});
         r.events().scale_changed(2, {2560, 1600});
       },
       {R"(kestrel://scale-change {"scaleFactor":2.0,"size":{"height":1600,"width":2560}})"}},
      {"a scale stated without a change is no news (AppKit's first report)",
       [](OneWindow& r) {
         // Sets the starting scale silently, so the change to 1 says nothing and the change to 2
         // is sent.
         r.events().scale_known(1);
         r.events().scale_changed(1, {1280, 800});
         r.events().scale_changed(2, {2560, 1600});
         // Stating 1 again must not replace the 2 already known, or the next line would send the
         // same change twice.
         r.events().scale_known(1);
         r.events().scale_changed(2, {2560, 1600});
       },
       {R"(kestrel://scale-change {"scaleFactor":2.0,"size":{"height":1600,"width":2560}})"}},
      {"focus, theme and the close carry what they always did",
       [](OneWindow& r) {
         r.events().focus_gained();
         r.events().focus_lost();
         r.events().theme_changed(Theme::Dark);
         r.events().theme_changed(Theme::Light);
         r.events().close_requested();
         r.events().destroyed();
       },
       {"kestrel://focus", "kestrel://blur", R"(kestrel://theme-changed "dark")", R"(kestrel://theme-changed "light")",
        "kestrel://close-requested", "kestrel://destroyed"}},
      {"a leave counts once its wait is over, not a moment before",
       [](OneWindow& r) {
         r.events().drag_entered(kFiles, {5, 6});
         r.events().drag_moved({7, 8});
         r.events().drag_left();
         r.wait(kDragLeaveDebounce - 1ms);
         r.log.emplace_back("(almost)");
         r.wait(1ms);
       },
       {kEnter, kOver, "(almost)", "kestrel://drag-leave"}},
      {"the leave GTK sends just before a drop is no leave",
       [](OneWindow& r) {
         r.events().drag_entered(kFiles, {5, 6});
         r.events().drag_left();
         // From here on the waiting leave is void, even though the drop itself is sent only when
         // its paths arrive.
         r.events().drop_started();
         r.wait(10ms);  // the paths come with the data
         r.events().dropped(kFiles, {7, 8});
         r.wait(200ms);
       },
       {kEnter, kDrop}},
      {"a drop whose paths come after the wait: still no leave",
       [](OneWindow& r) {
         r.events().drag_entered(kFiles, {5, 6});
         r.events().drag_left();
         r.events().drop_started();
         // Longer than the leave's wait, so its timer has run out before the paths come.
         r.wait(200ms);
         r.events().dropped(kFiles, {7, 8});
       },
       {kEnter, kDrop}},
      {"motion during the wait makes the leave none; the next leave counts",
       [](OneWindow& r) {
         r.events().drag_entered(kFiles, {5, 6});
         r.events().drag_left();
         r.wait(20ms);
         // Calls off the leave but not the drag: the old timer passes in silence, and the later
         // drag_left can still start a new wait.
         r.events().drag_moved({7, 8});
         r.wait(200ms);
         r.events().drag_left();
         r.wait(kDragLeaveDebounce);
       },
       {kEnter, kOver, "kestrel://drag-leave"}},
      {"a leave told again waits again, and counts once",
       [](OneWindow& r) {
         r.events().drag_entered(kFiles, {5, 6});
         r.events().drag_left();
         r.wait(30ms);
         // The wait counts from this second leave. At the marker 60 ms have passed since the first
         // leave but only 30 ms since this one, so nothing may be sent yet. Afterwards both timers
         // have run, and just one leave may come of them.
         r.events().drag_left();
         r.wait(30ms);
         r.log.emplace_back("(waiting)");
         r.wait(200ms);
       },
       {kEnter, "(waiting)", "kestrel://drag-leave"}},
      {"paths that come later: the enter where the drag came in, motion meanwhile is motion",
       [](OneWindow& r) {
         // The position is kept until the paths arrive: the enter is sent after the motion to
         // (7,8) but still says (5,6). The drag counts as under way before the page has heard of
         // it.
         r.events().enter_started({5, 6});
         EXPECT_TRUE(r.events().dragging());
         r.events().drag_moved({7, 8});
         r.events().enter_paths(kFiles);
       },
       {kOver, kEnter}},
      {"a new enter while a leave waits: the drag before it left first",
       [](OneWindow& r) {
         r.events().drag_entered(kFiles, {5, 6});
         r.events().drag_left();
         // The pending leave is sent at once, so the page never sees two enters in a row; its
         // timer must not send it again later.
         r.events().drag_entered(kFiles, {5, 6});
         r.wait(200ms);
       },
       {kEnter, "kestrel://drag-leave", kEnter}},
      {"a leave without a drag is nothing",
       [](OneWindow& r) {
         r.events().drag_left();
         r.wait(200ms);
         EXPECT_FALSE(r.events().dragging());
       },
       {}},
      {"the window destroyed while a leave waits: no leave after it",
       [](OneWindow& r) {
         r.events().drag_entered(kFiles, {5, 6});
         r.events().drag_left();
         r.events().destroyed();
         r.wait(200ms);
       },
       {kEnter, "kestrel://destroyed"}},
      {"the window's record freed while a leave waits: its timer finds nothing",
       [](OneWindow& r) {
         r.events().drag_entered(kFiles, {5, 6});
         r.events().drag_left();
         // The timer lives in the test's clock and outlives the events object, so its task has to
         // notice that the object is gone before touching it.
         r.gone();
         r.wait(200ms);
       },
       {kEnter}},
  };
  for (const Case& c : cases) {
    OneWindow run;
    c.steps(run);
    EXPECT_EQ(run.log, c.expected) << c.what;
  }
}

// --- The contract's window stories as AppKit tells them --------------------------------------

using backend_rules::PointRect;
using backend_rules::ViewPoint;
using backend_rules::WindowDelegateEvents;

// AppKit measures y upwards from the bottom of the primary screen, so its height is needed to turn
// a frame into a distance from the top.
constexpr double kPrimaryHeight = 1080;  // points
constexpr double kMenuBar = 28;          // the title bar over the page, points

// A window whose page is 1280 by 800 points, its frame's bottom-left at (100, 200).
struct AppKitWindow {
  PointRect frame{100, 200, 1280, 800 + kMenuBar};
  double scale = 2;
  // The title bar is at the top and y grows upwards, so the page shares the frame's origin and
  // only loses 28 points of height: 828 becomes 800.
  PointRect page() const { return {frame.x, frame.y, frame.width, frame.height - kMenuBar}; }
  void report(WindowDelegateEvents& delegate) const { delegate.geometry_changed(page(), frame, kPrimaryHeight, scale); }
};

// A dragging location in the 800-point-high web view (not flipped: y grows upwards).
ViewPoint in_view(double x, double y) { return {{x, y}, 800, false, 2}; }

TEST(WindowEvents, ContractStoriesThroughTheAppKitTranslation) {
  struct Story {
    std::string what;
    std::function<void(OneWindow&, WindowDelegateEvents&, AppKitWindow&)> steps;
    Lines expected;
  };
  const Story stories[] = {
      {"resize: a live resize from the bottom-right corner is one resize per new size, no move",
       [](OneWindow&, WindowDelegateEvents& d, AppKitWindow& w) {
         // The frame's top-left stays: its bottom-left origin rises as it shrinks.
         w.frame = {100, 400, 900, 600 + kMenuBar};
         // The top edge was 200 + 828 = 1028 and is now 400 + 628 = 1028, so there is no move. The
         // page of 900 by 600 points is 1800 by 1200 pixels.
         w.report(d);  // windowDidResize
         w.report(d);  // windowDidResize again at the end of the live resize
         w.report(d);  // windowDidChangeBackingProperties, nothing changed
       },
       {R"(kestrel://resize {"height":1200,"width":1800})"}},
      {"move: one move to the frame's top-left in physical pixels from the top",
       [](OneWindow&, WindowDelegateEvents& d, AppKitWindow& w) {
         w.frame.x = 130;
         w.frame.y = 150;
         w.report(d);  // windowDidMove
         w.report(d);
       },
       // (1080 - 150 - 828) * 2 = 204
       {R"(kestrel://move {"x":260,"y":204})"}},
      {"focus: lost to another application, gained back",
       [](OneWindow&, WindowDelegateEvents& d, AppKitWindow&) {
         d.resigned_key();
         d.became_key();
       },
       {"kestrel://blur", "kestrel://focus"}},
      {"a file drop: enter and drop with the paths and the position, no leave",
       [](OneWindow& r, WindowDelegateEvents& d, AppKitWindow&) {
         d.dragging_entered(kFiles, in_view(150, 700));
         d.dragging_updated(in_view(154, 700));
         d.perform_drag_operation(kFiles, in_view(154, 700));  // no exit before it
         r.wait(200ms);
       },
       {R"(kestrel://drag-enter {"paths":["/home/player/save.dat"],"position":{"x":300,"y":200}})",
        R"(kestrel://drag-over {"position":{"x":308,"y":200}})",
        R"(kestrel://drag-drop {"paths":["/home/player/save.dat"],"position":{"x":308,"y":200}})"}},
      {"a drag that leaves: told once the wait is over",
       [](OneWindow& r, WindowDelegateEvents& d, AppKitWindow&) {
         // A drag without files is still announced, with an empty list of paths.
         d.dragging_entered({}, in_view(150, 700));
         d.dragging_exited();
         r.wait(kDragLeaveDebounce);
       },
       {R"(kestrel://drag-enter {"paths":[],"position":{"x":300,"y":200}})", "kestrel://drag-leave"}},
      {"close: asked, then gone",
       [](OneWindow&, WindowDelegateEvents& d, AppKitWindow&) {
         d.should_close();
         d.will_close();
       },
       {"kestrel://close-requested", "kestrel://destroyed"}},
      {"onto a screen of scale 1: the page's size in pixels and the scale change",
       [](OneWindow&, WindowDelegateEvents& d, AppKitWindow& w) {
         // The frame in points is unchanged, but sizes and positions are sent in physical pixels,
         // so both are news: the page drops from 2560 by 1600 to 1280 by 800, and the top-left
         // goes from (200, 104) to (100, 52).
         w.scale = 1;
         w.report(d);  // windowDidChangeBackingProperties
       },
       {R"(kestrel://resize {"height":800,"width":1280})", R"(kestrel://move {"x":100,"y":52})",
        R"(kestrel://scale-change {"scaleFactor":1.0,"size":{"height":800,"width":1280}})"}},
      {"the appearance turns dark",
       [](OneWindow&, WindowDelegateEvents& d, AppKitWindow&) { d.appearance_changed(true); },
       {R"(kestrel://theme-changed "dark")"}},
  };
  for (const Story& story : stories) {
    OneWindow run;
    WindowDelegateEvents delegate(run.events());
    AppKitWindow window;
    window.report(delegate);  // the window's first geometry report, as it is shown
    // Every story builds on this state, so a mismatch ends the test here. The y is (1080 - 200 -
    // 828) * 2 = 104.
    ASSERT_EQ(run.log,
              (Lines{R"(kestrel://resize {"height":1600,"width":2560})", R"(kestrel://move {"x":200,"y":104})"}))
        << "the first report states size and position, not the scale";
    // Leaves only the story's own events to compare; the delegate and the events keep what they
    // learned from the first report.
    run.log.clear();
    story.steps(run, delegate, window);
    EXPECT_EQ(run.log, story.expected) << story.what;
  }
}

TEST(WindowEvents, DragPositionsFromTheViewsTopLeftInPhysicalPixels) {
  // Not flipped, so y is turned over first: (800 - 790) * 2 = 20. In the flipped view below, 10 *
  // 2 gives the same.
  EXPECT_EQ(backend_rules::view_point_physical({{10, 790}, 800, false, 2}).y, 20);
  EXPECT_EQ(backend_rules::view_point_physical({{10, 10}, 800, true, 2}).y, 20);  // a flipped view
  // Fractions of a pixel are cut off, not rounded: 10.75 becomes 10.
  EXPECT_EQ(backend_rules::view_point_physical({{10.75, 10}, 800, true, 1}).x, 10);
}

}  // namespace
}  // namespace playnook::host
