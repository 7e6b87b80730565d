// A window's page-load life, story by story: the engines' event sequences go in, the tracker's
// verdicts (what it tells the trouble listener and the reveal) and the recovery policy's steps
// come out. The WebKitGTK sequences were recorded from WebKitGTK 2.50 with a probe program
// against the stand-in site; the WKWebView ones are written from Apple's documentation of
// WKNavigationDelegate for the same stories.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/backend_rules/navigation_delegate_events.h"
#include "runtime/backend_rules/page_load_tracker.h"
#include "runtime/recovery/recovery_policy.h"

namespace playnook::backend {
namespace {

using namespace std::chrono_literals;

// Plays engine event sequences into a PageLoadTracker whose listener, Recorder, runs a real
// RecoveryPolicy, and compares one ordered log per story. The log mixes the tracker's verdicts,
// the page-load events and, after "->", the policy's steps, so the order between them is tested
// too. WebKitGTK stories call the tracker directly; WKWebView stories go through
// NavigationDelegateEvents, which turns delegate calls into tracker calls. No page is loaded and
// no timer runs: a story fires the retry and the watchdog itself. The last test reads the
// tracker's own answers with no listener attached.
constexpr std::string_view kHome = "http://site/arcade";
constexpr std::string_view kRoom = "http://site/arcade/room";
constexpr std::string_view kDead = "http://dead/arcade";  // a host that refuses connections
constexpr std::string_view kURLDomain = "NSURLErrorDomain";
constexpr std::string_view kWebKitDomain = "WebKitErrorDomain";

// These words are part of the expected logs. The switch has no default label, so a compiler that
// warns about unhandled enumerators can point at a new one; "?" is left for a value that no case
// names.
std::string text(LoadFailure failure) {
  switch (failure) {
    case LoadFailure::NoNetwork: return "no-network";
    case LoadFailure::NameNotFound: return "name-not-found";
    case LoadFailure::NotAnswering: return "not-answering";
    case LoadFailure::SecureConnection: return "secure-connection";
    case LoadFailure::TimedOut: return "timed-out";
  }
  return "?";
}

// Separate from the overload above because the policy chooses the notice itself: a 503 gives
// "site-trouble" although no LoadFailure was ever reported.
std::string text(recovery::Notice notice) {
  switch (notice) {
    case recovery::Notice::NoNetwork: return "no-network";
    case recovery::Notice::NotAnswering: return "not-answering";
    case recovery::Notice::SecureConnection: return "secure-connection";
    case recovery::Notice::TimedOut: return "timed-out";
    case recovery::Notice::SiteTrouble: return "site-trouble";
    case recovery::Notice::Crashed: return "crashed";
    case recovery::Notice::NotFound: return "not-found";
  }
  return "?";
}

// The trouble listener of the application, with its policy: logs each verdict and each step.
class Recorder final : public PageTroubleListener {
 public:
  // Written from three places: the listener calls below, note for the policy's steps, and the
  // page-load callback that Trial gives the tracker. Sharing one list is what lets a story fix
  // their relative order.
  std::vector<std::string> log;

  // The verdict is logged before the policy is asked, so a "->" line stands after the event that
  // caused it. The other logging calls keep the same order.
  void load_started(std::string_view address, bool form_submission) override {
    log.push_back("start " + std::string(address) + (form_submission ? " (form)" : ""));
    note(policy_.load_started(address, now_, form_submission));
  }
  // Progress leaves no line in the log. It only hands the policy the current made-up time, so its
  // effect can show up no earlier than a later watchdog call.
  void load_progressed() override { policy_.load_progressed(now_); }
  // A commit adds no verdict line of its own; the address that is now shown gets its "shows" line
  // from the callback in Trial.
  void load_committed() override { note(policy_.load_committed()); }
  void document_arrived(std::string_view requested, std::string_view address, int status) override {
    log.push_back("document " + std::string(requested) + " from " + std::string(address) + " " +
                  std::to_string(status));
    note(policy_.document_arrived({requested, address, status}));
  }
  void load_failed(LoadFailure failure, std::string_view address, std::string_view failed_at) override {
    log.push_back("failed " + text(failure) + " " + std::string(address) +
                  (failed_at != address ? " at " + std::string(failed_at) : ""));
    note(policy_.load_failed(failure, address, failed_at));
  }
  void load_ended_quietly() override {
    log.emplace_back("quiet");
    note(policy_.load_ended_quietly());
  }
  void page_process_ended() override {
    log.emplace_back("process ended");
    note(policy_.page_process_ended(now_));
  }
  void notice_request(std::string_view) override {}
  // A call here would leave no trace in the log, so the story of the leaving page checks the value
  // the tracker returns instead.
  void reload_requested() override {}
  void back_requested(bool can_go_back, std::string_view shown) override {
    log.push_back("back " + std::string(can_go_back ? "in history" : "without history") + " from " +
                  std::string(shown));
    note(policy_.back_requested(can_go_back, shown));
  }

  // The policy's timers, as if they were due.
  void retry_due() { note(policy_.retry_due(retry_ticket_)); }
  // Moves the made-up clock 61 seconds on with no progress reported, then fires the latest watch.
  // A first load that never commits answers with "-> stop, notice not-answering, retry in 1000ms";
  // a story whose load has already ended calls this to show that nothing more happens.
  void watchdog_due() {
    now_ += 61s;
    note(policy_.watchdog_due(watch_ticket_, now_));
  }
  // Some time passes with bytes of the load arriving.
  void time_passes(std::chrono::seconds span, bool progressing) {
    now_ += span;
    if (progressing) policy_.load_progressed(now_);
    note(policy_.watchdog_due(watch_ticket_, now_));
  }

 private:
  // A ticket is replaced only when the step arms that timer. A step without one leaves the old
  // ticket in place, so a story can fire a timer that is out of date and expect the policy to
  // ignore it. A step that asks for nothing adds no line.
  void note(const recovery::RecoveryStep& step) {
    if (step.watch_in) watch_ticket_ = step.watch_ticket;
    if (step.retry_in) retry_ticket_ = step.retry_ticket;
    std::string out;
    // The first part gets "-> " and later ones ", ", as in "-> stop, notice not-answering, retry
    // in 1000ms". The parts follow the order of the checks below, so the order inside one line
    // says nothing about the policy; only the order of whole lines does.
    auto add = [&out](const std::string& part) { out += (out.empty() ? "-> " : ", ") + part; };
    if (step.stop_loading) add("stop");
    if (step.show_notice) {
      // The host is printed only when the policy supplies one: in these stories a failure at the
      // start page's own host reads "notice not-answering", and one at the dead host "notice
      // not-answering of dead".
      std::string shown = "notice " + text(step.show_notice->reason);
      if (!step.show_notice->host.empty()) shown += " of " + step.show_notice->host;
      if (step.show_notice->waits) shown += " (waits)";
      add(shown);
    }
    if (step.hide_notice) add("hide notice");
    if (step.load) add("load " + *step.load);
    if (step.reload) add("reload");
    if (step.go_back) add("go back");
    if (step.retry_in) add("retry in " + std::to_string(step.retry_in->count()) + "ms");
    if (!out.empty()) log.push_back(out);
  }

  recovery::RecoveryPolicy policy_{std::string(kHome)};
  // Begins at the clock's epoch and moves only in the timer helpers above, so the policy's
  // decisions do not depend on how long the test takes. The tracker's time is separate: some
  // stories pass it explicit times for asks and starts.
  recovery::RecoveryPolicy::Clock::time_point now_{};
  unsigned retry_ticket_ = 0, watch_ticket_ = 0;
};

// One story: the engine's events (as the backend translates them) on a fresh window, which may
// first have shown the start page; what the tracker and the policy make of them.
struct Story {
  const char* name;
  // When set, check plays a complete load of the start page first and drops its log lines, so
  // expected holds only what the story itself causes.
  bool shown_first;
  std::function<void(backend_rules::PageLoadTracker&, Recorder&)> events;
  std::vector<std::string> expected;
};

// The order of the members matters: the tracker's initializer passes recorder on, so recorder must
// be constructed first. The callback captures this, so a Trial has to stay where it was built.
struct Trial {
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  backend_rules::PageLoadTracker tracker{
      recorder, [this](PageLoadEvent event, std::string_view address) {
        // PageLoadEvent::Started is logged as "shows" because the tracker sends it at the commit,
        // not when the load begins. A load refused before its commit therefore has a "start" line
        // but no "shows" line.
        recorder->log.push_back(std::string(event == PageLoadEvent::Started ? "shows " : "done ") +
                                std::string(address));
      }};
};

// The start page, loaded and shown (the plain story on WebKitGTK).
void show_home(backend_rules::PageLoadTracker& t) {
  // The two asks and the start below add up to a single load: the plain story expects exactly one
  // "start" line for them.
  t.asked(kHome, backend_rules::LoadAsker::Application);
  t.asked(kHome, backend_rules::LoadAsker::Page);  // the navigation check sees the application's load too
  t.started(kHome);
  t.progressed();
  t.committed(kHome);
  t.document_arrived(200);
  t.finished();
}

// Clearing the log keeps the state of the tracker and the policy, and stories with shown_first
// rest on that: a page that has been shown can stay or be reloaded. The whole log is compared, so
// an extra line fails a story just as a missing one does.
void check(const Story& story, const std::function<void(backend_rules::PageLoadTracker&)>& first) {
  SCOPED_TRACE(story.name);
  Trial run;
  if (story.shown_first) {
    first(run.tracker);
    run.recorder->log.clear();
  }
  story.events(run.tracker, *run.recorder);
  EXPECT_EQ(run.recorder->log, story.expected);
}

// Strings rather than views, because the expected lines are joined with +, which std::string_view
// does not offer with a literal. They are built from constexpr views, so the order of static
// initialization cannot leave them empty.
const std::string H(kHome), R(kRoom), D(kDead);

TEST(PageLoadTracker, WebKitGtkStories) {
  using T = backend_rules::PageLoadTracker;
  using A = backend_rules::LoadAsker;
  // Where a story calls finished after failed, it is because the engine reports both; the expected
  // log then has no "done" line, since a failed load must not also count as finished.
  const Story stories[] = {
      {"a plain load",
       false,
       [](T& t, Recorder&) { show_home(t); },
       {"start " + H, "shows " + H, "document " + H + " from " + H + " 200", "done " + H}},
      {"a redirect: the asked-for address stays the load's",
       false,
       [](T& t, Recorder&) {
         // The redirect brings no second "start" line. The address that commits goes into "shows",
         // while the document line keeps both addresses so that the policy can tell what was asked
         // for.
         t.asked("http://site/", A::Application);
         t.started("http://site/");
         t.redirected(kHome);  // the engine asks about the target again (is_redirect) first
         t.committed(kHome);
         t.document_arrived(200);
         t.finished();
       },
       {"start http://site/", "shows " + H, "document http://site/ from " + H + " 200", "done " + H}},
      {"a redirect to a refused host is the start page's failure; the retry asks for the start page",
       false,
       [](T& t, Recorder& r) {
         // The two addresses serve different ends: the failing one supplies the host in the notice
         // ("of dead"), and the one first asked for is what the retry loads.
         t.asked(kHome, A::Application);
         t.started(kHome);
         t.redirected(kDead);
         t.failed(LoadFailure::NotAnswering, kDead);  // g-io-error 39, failing address the target
         t.finished();                                // FINISHED without a commit
         r.retry_due();
       },
       {"start " + H, "failed not-answering " + H + " at " + D, "-> notice not-answering of dead, retry in 1000ms",
        "-> load " + H}},
      {"a refused connection",
       false,
       [](T& t, Recorder&) {
         // Here the dead host itself was asked for, not reached from the start page, so in
         // contrast to the story above no retry is armed and the notice waits.
         t.asked(kDead, A::Application);
         t.started(kDead);
         t.failed(LoadFailure::NotAnswering, kDead);
         t.finished();
       },
       {"start " + D, "failed not-answering " + D, "-> notice not-answering of dead (waits)"}},
      {"a reset before the commit (g-io-error 44)",
       false,
       [](T& t, Recorder&) {
         t.asked(kHome, A::Application);
         t.started(kHome);
         t.failed(LoadFailure::NotAnswering, kHome);
         t.finished();
       },
       {"start " + H, "failed not-answering " + H, "-> notice not-answering, retry in 1000ms"}},
      {"a reset after the commit: shown, never done",
       false,
       [](T& t, Recorder&) {
         // Without document_arrived there is no status to judge, so the failure alone brings the
         // notice and the retry, even though the page has already been shown.
         t.asked(kHome, A::Application);
         t.started(kHome);
         t.committed(kHome);
         t.failed(LoadFailure::NotAnswering, kHome);  // the main resource fails first: not whole
         t.finished();
       },
       {"start " + H, "shows " + H, "failed not-answering " + H, "-> notice not-answering, retry in 1000ms"}},
      {"a 503 for the start page",
       false,
       [](T& t, Recorder&) {
         // "done" still follows the notice: it reports that the engine finished the load, not that
         // the answer was a good one.
         t.asked(kHome, A::Application);
         t.started(kHome);
         t.committed(kHome);
         t.document_arrived(503);
         t.finished();
       },
       {"start " + H, "shows " + H, "document " + H + " from " + H + " 503", "-> notice site-trouble, retry in 1000ms",
        "done " + H}},
      {"a mailto: link: STARTED still names the page shown, then a policy error; the page stays",
       true,
       [](T& t, Recorder& r) {
         // The "start" line names the mailto: address from the ask, not the address passed to
         // started. The watchdog fired at the end adds no line, which shows that the quiet end
         // also settled the watch on this load.
         t.asked("mailto:x@example.com", A::Page);
         t.started(kHome);
         t.failed(QuietEnd::UnsupportedScheme, "mailto:x@example.com");  // WebKitPolicyError 101
         t.finished();
         r.watchdog_due();
       },
       {"start mailto:x@example.com", "quiet"}},
      {"location = 'foo://bar'",
       true,
       [](T& t, Recorder& r) {
         t.asked("foo://bar", A::Page);
         t.started(kHome);
         t.failed(QuietEnd::UnsupportedScheme, "foo://bar");
         t.finished();
         r.watchdog_due();
       },
       {"start foo://bar", "quiet"}},
      {"a link answered as a file to save: download-started, then WebKitPolicyError 102",
       true,
       [](T& t, Recorder& r) {
         t.asked("http://site/download", A::Page);
         t.started(kHome);
         t.progressed();
         t.failed(QuietEnd::Download, "http://site/download");
         t.finished();
         r.watchdog_due();
       },
       {"start http://site/download", "quiet"}},
      {"the site redirects a link to the application's scheme (an error of no domain)",
       true,
       [](T& t, Recorder& r) {
         // The redirect target does not appear in the log: "start" keeps the address of the link,
         // and a quiet end carries no address.
         t.asked("http://site/moved", A::Page);
         t.started(kHome);
         t.redirected("kestrel://localhost/x");
         t.failed(QuietEnd::UnsupportedScheme, "kestrel://localhost/x");
         t.finished();
         r.watchdog_due();
       },
       {"start http://site/moved", "quiet"}},
      {"a navigation the navigation check ignored starts nothing", true, [](T&, Recorder&) {}, {}},
      {"window.stop() during a page's navigation (WebKitNetworkError 302)",
       true,
       [](T& t, Recorder& r) {
         t.asked("http://site/slow", A::Page);
         t.started(kHome);
         t.failed(QuietEnd::Cancelled, "http://site/slow");
         t.finished();
         r.watchdog_due();
       },
       {"start http://site/slow", "quiet"}},
      // A killed page process is told by web-process-terminated (CRASHED) alone: no load-failed,
      // no FINISHED, even with a load under way (is-loading just drops to false), and the view's
      // address reads empty afterwards.
      {"the page process dies under a shown page: reloaded",
       true,
       [](T& t, Recorder& r) {
         // False means the tracker's listener has dealt with it, so the backend must not reload by
         // itself; the reload comes as the policy's step. With no listener attached the answer is
         // true, as the last test checks.
         EXPECT_FALSE(t.process_ended());
         r.watchdog_due();
       },
       {"process ended", "-> reload"}},
      {"the page process dies while the start page's body comes: the start page is loaded",
       false,
       [](T& t, Recorder& r) {
         // The page has committed but no document_arrived came, and the expected step is a load by
         // address. The completed start page in the story above gets a plain reload instead.
         t.asked(kHome, A::Application);
         t.started(kHome);
         t.committed(kHome);
         EXPECT_FALSE(t.process_ended());
         r.watchdog_due();
       },
       // The load that replaces it is watched like any other.
       {"start " + H, "shows " + H, "process ended", "-> load " + H, "-> stop, notice not-answering, retry in 1000ms"}},
      // The engine's own reload after such a death loads nothing: no page was committed.
      {"the page process dies before the start page's commit: the start page is loaded",
       false,
       [](T& t, Recorder&) {
         t.asked(kHome, A::Application);
         t.started(kHome);
         EXPECT_FALSE(t.process_ended());
       },
       {"start " + H, "process ended", "-> load " + H}},
      // The engine's reload brings back the page that was shown (the navigation never committed).
      {"the page process dies during a page's navigation: the page shown is reloaded",
       true,
       [](T& t, Recorder&) {
         // The room was asked for but never committed, so its address is dropped: the step is a
         // reload without an address, not a load of the room.
         t.asked(kRoom, A::Page);
         t.started(kHome);
         EXPECT_FALSE(t.process_ended());
       },
       {"start " + R, "process ended", "-> reload"}},
      {"a page's navigation while the site is down: that address is retried",
       true,
       [](T& t, Recorder& r) {
         // The engine's start names the page still shown, but the single recent ask names the
         // load, so the "start" line, the failure and the retry all carry the room's address.
         t.asked(kRoom, A::Page);
         t.started(kHome);
         t.failed(LoadFailure::NotAnswering, kRoom);
         t.finished();
         r.retry_due();
       },
       {"start " + R, "failed not-answering " + R, "-> notice not-answering, retry in 1000ms", "-> load " + R}},
      {"a navigation nothing named before it failed is named by its failure",
       true,
       [](T& t, Recorder& r) {
         // With no ask to go by, "start" can only repeat the address passed to started. The
         // failure then replaces it completely: the line has no " at " part, and the retry loads
         // the room.
         t.started(kHome);
         t.failed(LoadFailure::NotAnswering, kRoom);
         r.retry_due();
       },
       {"start " + H, "failed not-answering " + R, "-> notice not-answering, retry in 1000ms", "-> load " + R}},
      {"a link redirected within the site",
       true,
       [](T& t, Recorder&) {
         t.asked("http://site/moved", A::Page);
         t.started(kHome);
         t.redirected(kRoom);
         t.committed(kRoom);
         t.document_arrived(200);
         t.finished();
       },
       {"start http://site/moved", "shows " + R, "document http://site/moved from " + R + " 200", "done " + R}},
      {"a load replaced by a newer one ends without a word",
       false,
       [](T& t, Recorder&) {
         // The cancellation and the first finish belong to the load of the start page, yet arrive
         // after the room was asked for. Charged to the newer load, they would end it and put a
         // "quiet" line before "shows".
         t.asked(kHome, A::Application);
         t.started(kHome);
         t.asked(kRoom, A::Application);
         t.failed(QuietEnd::Cancelled, kHome);
         t.finished();
         t.started(kHome);
         t.committed(kRoom);
         t.document_arrived(200);
       },
       {"start " + H, "start " + R, "shows " + R, "document " + R + " from " + R + " 200"}},
      {"a first load that comes to nothing is trouble: there is nothing to show",
       false,
       [](T& t, Recorder& r) {
         // The same Download end under a page already shown is only "quiet". Here nothing has been
         // shown yet, so the policy turns it into a site-trouble notice and tries the start page
         // again.
         t.asked(kHome, A::Application);
         t.started(kHome);
         t.failed(QuietEnd::Download, kHome);
         t.finished();
         r.retry_due();
       },
       {"start " + H, "quiet", "-> notice site-trouble, retry in 1000ms", "-> load " + H}},
      {"a load the host gave up: what the engine says of it next is no news",
       false,
       [](T& t, Recorder& r) {
         // The watchdog step asks for a stop, and stopped tells the tracker that the host has
         // carried it out. The cancellation that follows then adds no line, whereas the same
         // cancellation caused by window.stop() is logged as "quiet".
         t.asked(kHome, A::Application);
         t.started(kHome);
         r.watchdog_due();
         t.stopped();
         t.failed(QuietEnd::Cancelled, kHome);
         t.finished();
       },
       {"start " + H, "-> stop, notice not-answering, retry in 1000ms"}},
      // Measured: frames added while the top frame's navigation is asked about are asked about
      // the same way, before or after it, all before the one STARTED; no frame name tells them apart.
      {"frames asked about beside a failing top navigation: the load is named by its failure, never by a frame",
       true,
       [](T& t, Recorder& r) {
         // Three recent asks from the page leave no way to pick one, so "start" falls back to the
         // address the engine gave. Taking the latest ask would have named frame1, and the retry
         // would then have put a frame's address in the window. The failure's address settles it.
         t.asked("http://site/frame0", A::Page);
         t.asked(kRoom, A::Page);
         t.asked("http://site/frame1", A::Page);
         t.started(kHome);  // names the page shown
         t.failed(LoadFailure::NotAnswering, kRoom);
         t.finished();
         r.retry_due();
       },
       {"start " + H, "failed not-answering " + R, "-> notice not-answering, retry in 1000ms", "-> load " + R}},
      {"a frame's ask long before the page's own navigation is forgotten: the page's names the load",
       true,
       [](T& t, Recorder&) {
         // Explicit times stand in for waiting. At the first start the frame's ask is 5 seconds
         // old and no longer counts, which leaves the mailto: ask as the only candidate. At the
         // second start the ads ask is 3 seconds old and does not count either, so the engine's
         // address is used. The age limit therefore cannot be longer than 3 seconds.
         const auto now = std::chrono::steady_clock::now();
         t.asked("http://site/frame.html", A::Page, false, now - 5s);  // the lobby's frame, when it loaded
         t.asked("mailto:x@example.com", A::Page, false, now);
         t.started(kHome, now);
         t.failed(QuietEnd::UnsupportedScheme, "mailto:x@example.com");
         t.asked("http://ads/frame", A::Page, false, now);
         t.started(kHome, now + 3s);  // a start no recent ask stands for
       },
       {"start mailto:x@example.com", "quiet", "start " + H}},
      {"the frames of a page loaded with it: their asks are gone with its finish",
       false,
       [](T& t, Recorder&) {
         // These calls run moments apart, so age cannot remove the frame's ask; the finish has to.
         // If it were left over, the mailto: ask would be one of two candidates and its "start"
         // line would name the start page.
         t.asked(kHome, A::Application);
         t.started(kHome);
         t.committed(kHome);
         t.asked("http://site/frame.html", A::Page);  // the lobby's frame, loading with it
         t.document_arrived(200);
         t.finished();
         t.asked("mailto:x@example.com", A::Page);  // at once after: a click, a test's script
         t.started(kHome);
         t.failed(QuietEnd::UnsupportedScheme, "mailto:x@example.com");
       },
       {"start " + H, "shows " + H, "document " + H + " from " + H + " 200", "done " + H, "start mailto:x@example.com",
        "quiet"}},
      {"frames beside a top navigation that commits: the commit names it",
       true,
       [](T& t, Recorder&) {
         // Two asks are ambiguous again, but this costs only the "start" line: after the commit
         // the room is both the requested and the shown address in the document line.
         t.asked(kRoom, A::Page);
         t.asked("http://ads/frame", A::Page);
         t.started(kHome);
         t.committed(kRoom);
         t.document_arrived(200);
       },
       {"start " + H, "shows " + R, "document " + R + " from " + R + " 200"}},
      {"the application's load is its own, whatever frames are asked about meanwhile",
       false,
       [](T& t, Recorder& r) {
         // An ask by the application outranks one by the page, even a later one, so this pair is
         // not ambiguous in the way two page asks are.
         t.asked(kHome, A::Application);
         t.asked("http://site/frame0", A::Page);
         t.started(kHome);
         t.failed(LoadFailure::NotAnswering, kHome);
         r.retry_due();
       },
       {"start " + H, "failed not-answering " + H, "-> notice not-answering, retry in 1000ms", "-> load " + H}},
      // Measured: location.replace('about:blank') from the site's page is asked about, STARTED
      // (naming the page shown), COMMITTED and FINISHED like any page; a server's redirect to
      // about:blank or data: fails instead (WebKitPolicyError 103) and the page shown stays.
      {"the window's page ends on about:blank: trouble, and the site's page comes back",
       true,
       [](T& t, Recorder& r) {
         // This navigation succeeds as far as the engine is concerned, so the trouble is found
         // when the document arrives, with status 0. The retry goes to the start page, not to the
         // address that was asked for.
         t.asked("about:blank", A::Page);
         t.started(kHome);
         t.committed("about:blank");
         t.document_arrived(0);
         t.finished();
         r.retry_due();
       },
       {"start about:blank", "shows about:blank", "document about:blank from about:blank 0",
        "-> notice site-trouble, retry in 1000ms", "done about:blank", "-> load " + H}},
      {"a form sent from the page that fails: the notice waits for the player",
       true,
       [](T& t, Recorder& r) {
         // The third argument marks a form submission, logged as "(form)". Without it a failure at
         // the site's own host is retried, as with the room above; with it no retry is armed, and
         // firing retry_due with the initial ticket 0 must do nothing.
         t.asked("http://site/api/auth/consent", A::Page, true);
         t.started(kHome);
         t.failed(LoadFailure::NotAnswering, "http://site/api/auth/consent");
         r.retry_due();
       },
       {"start http://site/api/auth/consent (form)", "failed not-answering http://site/api/auth/consent",
        "-> notice not-answering (waits)"}},
      {"back with no history from a page of another host: the arcade",
       true,
       [](T& t, Recorder&) {
         // The argument says whether the view has history to go back to. Asked twice on the same
         // page, the policy loads the start page for false and goes back for true.
         t.asked(kDead, A::Page);
         t.started(kHome);
         t.committed(kDead);
         t.document_arrived(200);
         EXPECT_FALSE(t.back_requested(false));
         EXPECT_FALSE(t.back_requested(true));
       },
       {"start " + D, "shows " + D, "document " + D + " from " + D + " 200", "back without history from " + D,
        "-> load " + H, "back in history from " + D, "-> go back"}},
      // Measured: a cross-origin frame's `top.location = X` is asked about like the frame's own
      // navigations (Referer: the frame's origin, no gesture), then STARTED names the page shown.
      {"a frame of another origin takes the window without the player: its answer is refused, the page stays",
       true,
       [](T& t, Recorder& r) {
         // The window's load is tied to the frame by address: frame_asked reports it first, then
         // the ordinary ask repeats it. taken_by_frame answers true for that address, and the
         // backend acts on the answer when the response comes.
         t.frame_asked("http://phish/login");
         t.asked("http://phish/login", A::Page);
         t.started(kHome);
         EXPECT_TRUE(t.taken_by_frame("http://phish/login"));  // the backend ignores the response
         t.failed(QuietEnd::Download, "http://phish/login");   // WebKitPolicyError 102 follows
         t.finished();
         r.watchdog_due();
       },
       {"start http://phish/login", "quiet"}},
      {"the same to a dead host: no notice, no retries of an address the site never asked for",
       true,
       [](T& t, Recorder& r) {
         // The failure is NotAnswering, which elsewhere brings a notice. Because a frame asked for
         // this address, the tracker reports a quiet end instead, so the policy is never told of a
         // failure and retry_due finds nothing to do.
         t.frame_asked(kDead);
         t.asked(kDead, A::Page);
         t.asked("http://ads/next", A::Page);  // the frame's own navigations beside it
         t.started(kHome);
         t.failed(LoadFailure::NotAnswering, kDead);
         r.retry_due();
       },
       {"start " + H, "quiet"}},
      {"a frame's navigation of itself is no load of the window, and the page's own load after it counts",
       true,
       [](T& t, Recorder&) {
         // Both the frame's report and its ask are 3 seconds old when the load starts, so the room
         // is the only recent ask and names the load. A frame's request for one address must not
         // taint the load of another.
         const auto now = std::chrono::steady_clock::now();
         t.frame_asked("http://ads/next", now - 3s);
         t.asked("http://ads/next", A::Page, false, now - 3s);
         t.asked(kRoom, A::Page, false, now);
         t.started(kHome, now);
         EXPECT_FALSE(t.taken_by_frame(kRoom));
         t.committed(kRoom);
         t.document_arrived(200);
       },
       {"start " + R, "shows " + R, "document " + R + " from " + R + " 200"}},
      {"a page that is leaving reports nothing",
       true,
       [](T& t, Recorder&) {
         // After leave, neither a start nor a failure nor the end of the process adds a line, and
         // the two false answers keep the backend from reloading a page that is going away.
         t.leave();
         t.asked("about:blank", backend_rules::LoadAsker::Page);
         t.started("about:blank");
         t.failed(LoadFailure::NotAnswering, "about:blank");
         EXPECT_FALSE(t.process_ended());
         EXPECT_FALSE(t.reload_requested());
       },
       {}},
  };
  for (const Story& story : stories) check(story, show_home);
}

// The start page as WKWebView tells of it.
void show_home_wk(backend_rules::NavigationDelegateEvents& n, backend_rules::PageLoadTracker& t) {
  t.asked(kHome, backend_rules::LoadAsker::Application);
  // The first flag is true for the window's own navigation and false for a frame's; the last is
  // false when the backend refused it. The story of the refused navigation below uses both.
  n.action_decided(kHome, true, false, true);
  n.provisional_started(kHome);
  // The status is known only here, while the document is reported at finished, which takes no
  // arguments. It has to be remembered across the commit in between.
  n.main_response(200);
  n.committed(kHome);
  n.finished();
}

TEST(PageLoadTracker, WKNavigationDelegateStories) {
  using N = backend_rules::NavigationDelegateEvents;
  using T = backend_rules::PageLoadTracker;
  // Differs from Story in the extra first parameter: engine events go to the delegate translator,
  // while the application's own asks still go straight to the tracker.
  struct WkStory {
    const char* name;
    bool shown_first;
    std::function<void(N&, T&, Recorder&)> events;
    std::vector<std::string> expected;
  };
  const WkStory stories[] = {
      {"a plain load: didFinishNavigation stands for the document, with the response's status",
       false,
       [](N& n, T& t, Recorder&) { show_home_wk(n, t); },
       {"start " + H, "shows " + H, "document " + H + " from " + H + " 200", "done " + H}},
      {"a redirect to a refused host: the redirect is asked about first, and the failure is the start page's",
       false,
       [](N& n, T& t, Recorder& r) {
         // The second action_decided belongs to the redirect of a load already under way. It must
         // not open a new one, so the log has a single "start" line and the retry still asks for
         // the start page.
         t.asked(kHome, backend_rules::LoadAsker::Application);
         n.action_decided(kHome, true, false, true);
         n.provisional_started(kHome);
         n.action_decided(kDead, true, false, true);
         n.redirected(kDead);
         n.failed(kURLDomain, -1004, kDead, true);  // cannot connect to host
         r.retry_due();
       },
       {"start " + H, "failed not-answering " + H + " at " + D, "-> notice not-answering of dead, retry in 1000ms",
        "-> load " + H}},
      {"a refused connection",
       false,
       [](N& n, T& t, Recorder&) {
         t.asked(kDead, backend_rules::LoadAsker::Application);
         n.action_decided(kDead, true, false, true);
         n.provisional_started(kDead);
         n.failed(kURLDomain, -1004, kDead, true);
       },
       {"start " + D, "failed not-answering " + D, "-> notice not-answering of dead (waits)"}},
      {"a reset after the commit: didFailNavigation, no finish",
       false,
       [](N& n, T& t, Recorder&) {
         // The 200 response is already known, but without finished the document did not arrive
         // whole, so no "document" line may appear.
         t.asked(kHome, backend_rules::LoadAsker::Application);
         n.action_decided(kHome, true, false, true);
         n.provisional_started(kHome);
         n.main_response(200);
         n.committed(kHome);
         n.failed(kURLDomain, -1005, kHome, true);  // the network connection was lost
       },
       {"start " + H, "shows " + H, "failed not-answering " + H, "-> notice not-answering, retry in 1000ms"}},
      {"a 404 for the start page",
       false,
       [](N& n, T& t, Recorder&) {
         // The finish stands for two things, and their order is fixed: first the document with its
         // 404, which brings the notice, and then "done".
         t.asked(kHome, backend_rules::LoadAsker::Application);
         n.action_decided(kHome, true, false, true);
         n.provisional_started(kHome);
         n.main_response(404);
         n.committed(kHome);
         n.finished();
       },
       {"start " + H, "shows " + H, "document " + H + " from " + H + " 404", "-> notice site-trouble, retry in 1000ms",
        "done " + H}},
      // Apple documents WebKitErrorCannotShowURL without saying whether a provisional start comes
      // first: without one, the failure finds no load and nothing happens either.
      {"a mailto: link: WebKitErrorDomain 101, the page stays",
       true,
       [](N& n, T&, Recorder& r) {
         n.action_decided("mailto:x@example.com", true, false, true);
         n.provisional_started("mailto:x@example.com");
         n.failed(kWebKitDomain, 101, "mailto:x@example.com", true);
         r.watchdog_due();
       },
       {"start mailto:x@example.com", "quiet"}},
      {"an answer to save: the response is refused, WebKitErrorDomain 102",
       true,
       [](N& n, T&, Recorder& r) {
         // The response had status 200, but the refused load is never finished, so that status
         // must not surface as a document.
         n.action_decided("http://site/download", true, false, true);
         n.provisional_started("http://site/download");
         n.main_response(200);
         n.failed(kWebKitDomain, 102, "http://site/download", true);
         r.watchdog_due();
       },
       {"start http://site/download", "quiet"}},
      {"a navigation the backend refused starts nothing; a frame's never names the load",
       true,
       [](N& n, T&, Recorder&) {
         // Neither decision is followed by a provisional start, and a decision alone must leave no
         // line in the log.
         n.action_decided("kestrel://localhost/notice.html", true, false, false);
         n.action_decided("http://ads/frame", false, false, true);
       },
       {}},
      {"window.stop(): NSURLErrorCancelled",
       true,
       [](N& n, T&, Recorder& r) {
         n.action_decided("http://site/slow", true, false, true);
         n.provisional_started("http://site/slow");
         n.failed(kURLDomain, -999, "http://site/slow", true);
         r.watchdog_due();
       },
       {"start http://site/slow", "quiet"}},
      {"the page process ends; its navigation's WKErrorWebContentProcessTerminated is no news",
       true,
       [](N& n, T&, Recorder&) {
         // The engine reports one death twice, as a termination and as a failed navigation. The
         // second report must add nothing, or the reload would be joined by a failure of the same
         // load.
         EXPECT_FALSE(n.process_terminated());
         n.failed("WKErrorDomain", 2, kHome, true);
       },
       {"process ended", "-> reload"}},
      {"a page's navigation while the site is down: that address is retried",
       true,
       [](N& n, T&, Recorder& r) {
         n.action_decided(kRoom, true, false, true);
         n.provisional_started(kRoom);
         n.failed(kURLDomain, -1004, kRoom, true);
         r.retry_due();
       },
       {"start " + R, "failed not-answering " + R, "-> notice not-answering, retry in 1000ms", "-> load " + R}},
  };
  for (const WkStory& story : stories) {
    SCOPED_TRACE(story.name);
    Trial run;
    // Declared after run, so it is destroyed before the tracker it was given. The same object
    // plays the start page and the story, so whatever it remembers from the first load is still
    // there when the second begins.
    backend_rules::NavigationDelegateEvents navigation(run.tracker);
    if (story.shown_first) {
      show_home_wk(navigation, run.tracker);
      run.recorder->log.clear();
    }
    story.events(navigation, run.tracker, *run.recorder);
    EXPECT_EQ(run.recorder->log, story.expected);
  }
}

// What backends read of the tracker besides the verdicts.
TEST(PageLoadTracker, CommittedAddressApplicationLoadAndNotice) {
  // Both the listener and the page-load callback are absent here, so the calls below also check
  // that the tracker manages without them.
  backend_rules::PageLoadTracker tracker(nullptr, nullptr);
  EXPECT_EQ(tracker.committed_address(), "");
  tracker.asked("kestrel://localhost/splash.html", backend_rules::LoadAsker::Application);
  // Asking about a different address neither succeeds nor uses up the pending load; the matching
  // address succeeds once, and a repeat is refused. The backend can so tell the application's own
  // load from a page that navigates to the same address later.
  EXPECT_FALSE(tracker.take_application_load("kestrel://localhost/notice.html"));
  EXPECT_TRUE(tracker.take_application_load("kestrel://localhost/splash.html"));
  EXPECT_FALSE(tracker.take_application_load("kestrel://localhost/splash.html")) << "only once";
  tracker.started("kestrel://localhost/splash.html");
  tracker.committed("kestrel://localhost/splash.html");
  tracker.started(kHome);  // a navigation under way does not move the committed address
  EXPECT_EQ(tracker.committed_address(), "kestrel://localhost/splash.html");
  EXPECT_TRUE(tracker.process_ended()) << "without a listener the backend reloads";
  EXPECT_TRUE(tracker.reload_requested());
  tracker.leave();
  tracker.committed("about:blank");  // a commit always does, even of a load that no longer counts
  EXPECT_EQ(tracker.committed_address(), "about:blank");

  // True means the notice still has to be loaded. Repeating the same address gives false until
  // notice_gone clears it, after which the same notice has to be loaded afresh.
  EXPECT_TRUE(tracker.notice_shown("kestrel://localhost/notice.html?why=a"));
  EXPECT_FALSE(tracker.notice_shown("kestrel://localhost/notice.html?why=a")) << "already loaded";
  EXPECT_TRUE(tracker.is_notice_load("kestrel://localhost/notice.html?why=a"));
  EXPECT_FALSE(tracker.is_notice_load(""));
  tracker.notice_gone();
  EXPECT_TRUE(tracker.notice_shown("kestrel://localhost/notice.html?why=a"));
}

}  // namespace
}  // namespace playnook::backend
