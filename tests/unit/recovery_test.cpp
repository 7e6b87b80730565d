// Recovery of a window's page: back-off schedule, load watchdog, error answers, crash counter,
// the policy's steps, and the notice page's action addresses.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "fake_backend.h"
#include "runtime/recovery/crash_guard.h"
#include "runtime/recovery/document_verdict.h"
#include "runtime/recovery/load_watchdog.h"
#include "runtime/recovery/notice_action.h"
#include "runtime/recovery/page_recovery.h"
#include "runtime/recovery/recovery_policy.h"
#include "runtime/recovery/retry_rule.h"
#include "runtime/recovery/retry_schedule.h"

namespace playnook::recovery {
namespace {

using namespace std::chrono_literals;
using Clock = CrashGuard::Clock;

// Checks the recovery code from its smallest parts upward: the plain functions for delays, limits,
// error answers and notice addresses by table, then the crash guard and the policy by sequences,
// and last the driver against a fake backend. No test waits for real time: moments are counted
// from the clock's epoch, and timers are callbacks the driver test calls itself. The policy
// answers an event with a RecoveryStep whose retry and watch carry tickets. The story runner
// remembers the newest ticket of each kind and hands it back when that timer is due, so an old
// ticket can be told from the current one.
TEST(RetrySchedule, GrowsThenStaysAtTheCap) {
  const struct {
    // 0 and 1 failures both give one second, so a caller that has not counted yet still waits. The
    // huge counts check that the schedule neither runs past its last entry nor wraps.
    unsigned failures;
    std::chrono::milliseconds delay;
  } cases[] = {{0, 1s},  {1, 1s},  {2, 2s},  {3, 3s},  {4, 5s},       {5, 8s},
               {6, 13s}, {7, 21s}, {8, 30s}, {9, 30s}, {100000, 30s}, {~0U, 30s}};
  for (const auto& c : cases) EXPECT_EQ(retry_delay(c.failures), c.delay) << c.failures;
  // Several quiet tries before the twelve-second reveal, none ever above the cap.
  std::chrono::milliseconds total{0};
  // Delays 1 + 2 + 3 + 5 make 11 seconds, and the next 8 would pass twelve, so the loop stops with
  // four tries.
  unsigned tries = 0;
  for (unsigned n = 1; total + retry_delay(n) < 12s; ++n, ++tries) total += retry_delay(n);
  EXPECT_GE(tries, 4U);
  // Goes well past the eighth failure, where the table reaches the cap.
  for (unsigned n = 1; n < 50; ++n) EXPECT_LE(retry_delay(n), kRetryDelayCap);
}

// A reload is granted while fewer than three granted ones are less than sixty seconds old. With
// ends at 0, 1 and 2, a fourth at 59 is refused, but at 60 the first is exactly a minute old and
// no longer counts. Refused ends leave no mark: after refusals at 3 and 4, the one at 60 finds
// only 1 and 2 and is granted. If refusals counted, a page that keeps crashing would keep pushing
// its own next chance away.
TEST(CrashGuard, AllowsThreeReloadsInAnyMinute) {
  const struct {
    const char* name;
    std::vector<int> seconds;  // when each page process ended
    // The expected answer for each entry of seconds, read by the same index, so both lists must be
    // equally long.
    std::vector<bool> reloaded;
  } cases[] = {
      {"four in a row", {0, 1, 2, 3}, {true, true, true, false}},
      {"stays refused within the minute", {0, 1, 2, 3, 30, 59}, {true, true, true, false, false, false}},
      {"the first drops out after a minute", {0, 1, 2, 60}, {true, true, true, true}},
      {"just under a minute", {0, 1, 2, 59}, {true, true, true, false}},
      {"refusals are not counted", {0, 1, 2, 3, 4, 60, 61, 62}, {true, true, true, false, false, true, true, true}},
      {"spread out", {0, 40, 80, 120, 160}, {true, true, true, true, true}},
      {"same instant", {5, 5, 5, 5}, {true, true, true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new guard for each case, since it remembers the reloads it granted.
    CrashGuard guard;
    // The clock's epoch, which lets the cases use small whole seconds.
    const Clock::time_point start{};
    for (std::size_t i = 0; i < c.seconds.size(); ++i)
      EXPECT_EQ(guard.allow_reload(start + std::chrono::seconds(c.seconds[i])), c.reloaded[i]) << i;
  }
}

// The match is on the whole text. An added query or slash, another scheme or host, and even
// capitals in the scheme give no action, although a URL parser would treat the capitals as equal.
TEST(NoticeAction, OnlyTheTwoExactAddresses) {
  EXPECT_EQ(notice_action_for("kestrel://localhost/notice-action/try-again"), NoticeAction::TryAgain);
  EXPECT_EQ(notice_action_for("kestrel://localhost/notice-action/reload"), NoticeAction::Reload);
  for (const char* other : {"", "kestrel://localhost/notice-action/try-again?x", "kestrel://localhost/notice-action/",
                            "KESTREL://localhost/notice-action/reload", "http://127.0.0.1/notice-action/reload",
                            "kestrel://localhost/notice.html?why=crashed", "kestrel://localhost/notice-action/reload/"})
    EXPECT_EQ(notice_action_for(other), std::nullopt) << other;
}

// The limit is ten seconds plus ten for each earlier cut, up to thirty: 10, 20, 30, 30. The
// largest unsigned value is there because adding one to it wraps to 0, which would turn the
// longest wait into none.
TEST(LoadWatchdog, LongerAfterEachCutThenCapped) {
  const struct {
    unsigned timeouts;
    std::chrono::milliseconds limit;
  } cases[] = {{0, 10s}, {1, 20s}, {2, 30s}, {3, 30s}, {~0U, 30s}};
  for (const auto& c : cases) EXPECT_EQ(watchdog_limit(c.timeouts), c.limit) << c.timeouts;
  // A silent site meets the notice before the main window is shown anyway at twelve seconds.
  EXPECT_LT(watchdog_limit(0), 12s);
}

// For the start page, 404, 410 and 500 to 599 count as trouble, while 403, 600 and 0 do not. It is
// enough that either the requested address or the final one is the start page, so a redirect in
// either direction still counts. For other pages only server errors count, and only while
// recovering; a 404 there is shown as it is. Addresses are compared without the fragment and the
// default port, but another port or a path in other letter case is another page.
TEST(SiteTrouble, ErrorAnswersForTheStartPageOnly) {
  const std::string_view home = "https://site.example/arcade";
  const std::string_view later = "https://site.example/arcade/room";
  const struct {
    const char* name;
    // What was asked for and where the answer came from; they differ after a redirect.
    std::string_view requested, address;
    int status;
    // Whether a recovery is already going on when the answer arrives, and the verdict expected.
    bool recovering, trouble;
  } cases[] = {
      {"the start page", home, home, 200, false, false},
      {"a server error for it", home, home, 500, false, true},
      {"bad gateway", home, home, 502, false, true},
      {"unavailable", home, home, 503, false, true},
      {"last server error", home, home, 599, false, true},
      {"not a status of either kind", home, home, 600, false, false},
      {"not found", home, home, 404, false, true},
      {"gone", home, home, 410, false, true},
      {"forbidden is the site's own answer", home, home, 403, false, false},
      {"not HTTP", home, home, 0, false, false},
      {"redirected from the start page", home, "https://site.example/arcade/", 503, false, true},
      {"redirected to the start page", "https://site.example/", home, 502, false, true},
      {"with a fragment and the default port", "https://site.example:443/arcade#top", later, 500, false, true},
      {"a later page's server error is shown", later, later, 500, false, false},
      {"a later page's not found is shown", later, later, 404, false, false},
      {"a later page's server error while recovering", later, later, 503, true, true},
      {"a later page's not found while recovering", later, later, 404, true, false},
      {"another port is another page", "https://site.example:8443/arcade", "https://site.example:8443/arcade", 500,
       false, false},
      {"the path differs in case", "https://site.example/Arcade", "https://site.example/Arcade", 500, false, false},
  };
  // The start page is the same for all cases, so each row varies only the document and the
  // recovering flag.
  for (const auto& c : cases)
    EXPECT_EQ(is_site_trouble(home, ArrivedDocument{c.requested, c.address, c.status}, c.recovering), c.trouble)
        << c.name;
}

// What may be tried again unasked, and which host a notice names.
TEST(RetryRule, OnlyTheSitesOwnPlainLoadsRetryByThemselves) {
  const std::string_view home = "https://site.example/arcade";
  const struct {
    const char* name;
    FailedLoad load;
    bool by_itself;
    std::string host;
  } cases[] = {
      {"the start page", {home, home, false}, true, ""},
      {"a page of the site", {"https://site.example/arcade/room", {}, false}, true, ""},
      {"the default port spelt", {"https://site.example:443/play", {}, false}, true, ""},
      {"a form of the site", {"https://site.example/api/consent", {}, true}, false, ""},
      {"a form to the start address", {home, {}, true}, false, ""},
      {"the callback with its code", {"https://site.example/api/auth/callback?code=abc&state=x", {}, false}, false, ""},
      {"the start page with a token in its fragment",
       {"https://site.example/arcade#id_token=e30", {}, false},
       true,
       ""},
      {"a token in a room's fragment", {"https://site.example/room#access_token=t", {}, false}, false, ""},
      {"a key that only looks like one", {"https://site.example/room?codec=h264&statement=1", {}, false}, true, ""},
      {"another origin", {"https://id.example/auth", {}, false}, false, "id.example"},
      {"the site over http", {"http://site.example/arcade/room", {}, false}, false, "site.example"},
      {"another port", {"https://site.example:8443/room", {}, false}, false, "site.example"},
      {"redirected to a provider",
       {"https://site.example/api/auth/discord/inline", "https://id.example/auth", false},
       false,
       "id.example"},
      {"the start page redirected away (a captive portal) is still tried",
       {home, "https://portal.example/", false},
       true,
       "portal.example"},
      {"ended on about:blank", {"https://site.example/room", "about:blank", false}, true, ""},
      {"ended on data:", {"https://site.example/room", "DATA:text/html,x", false}, true, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(retries_by_itself(home, c.load), c.by_itself) << c.name;
    EXPECT_EQ(foreign_host(home, c.load), c.host) << c.name;
  }
  for (std::string_view blank : {"about:blank", "about:blank?x", "about:blank#y", "ABOUT:BLANK", "data:,"})
    EXPECT_TRUE(is_empty_document(blank)) << blank;
  for (std::string_view page : {"about:blanket", "about:srcdoc", "https://site.example/about:blank", ""})
    EXPECT_FALSE(is_empty_document(page)) << page;
}

constexpr std::string_view kHome = "https://site.example/arcade";
constexpr std::string_view kRoom = "https://site.example/arcade/room";
constexpr std::string_view kInline = "https://site.example/api/auth/discord/inline";
constexpr std::string_view kCallback = "https://site.example/api/auth/callback/inline?code=abc&state=xyz";
constexpr std::string_view kAuthorize = "https://id.example/auth?client_id=arcade&state=xyz";

// One event fed to the policy and the step it must answer with.
struct Event {
  enum Kind {
    Start,
    Progress,
    Arrive,
    Fail,
    Quiet,
    Watch,
    Retry,
    Network,
    TryAgain,
    Reload,
    ReloadKey,
    ProcessEnded,
    Commit,
    ProgressDue,
    Back,
    BackToArcade
  } kind;
  int at_seconds = 0;                // for Start, Progress, Watch and ProcessEnded
  std::string_view address = kHome;  // for Start, Arrive and Fail (empty: as started)
  int status = 200;                  // for Arrive
  backend::LoadFailure failure = backend::LoadFailure::NotAnswering;
  unsigned ticket = 0;              // for Retry, Watch and ProgressDue: 0 = the last ticket handed out
  bool form = false;                // for Start
  std::string_view failed_at = {};  // for Fail
  bool can_go_back = false;         // for Back, with `address` the page shown
};

// The builders here fill Event by position, so moving one of its fields changes what they all
// mean.
Event start(int at = 0, std::string_view address = kHome) { return {Event::Start, at, address}; }
Event arrive(int status = 200, std::string_view address = kHome) { return {Event::Arrive, 0, address, status}; }
// The empty address stands for a failure report that names no page; the policy then retries the
// address the load started with.
Event fail(backend::LoadFailure failure = backend::LoadFailure::NotAnswering, std::string_view address = {}) {
  return {Event::Fail, 0, address, 0, failure};
}
Event at(Event::Kind kind, int seconds) { return {kind, seconds}; }
// Names a ticket outright instead of taking the newest: 1 is the first one handed out, 99 one that
// no story has reached.
Event stale(Event::Kind kind, unsigned ticket, int seconds = 0) { return {kind, seconds, kHome, 0, {}, ticket}; }

Event form(std::string_view address) {
  Event event = start(0, address);
  event.form = true;
  return event;
}
Event fail_at(std::string_view asked, std::string_view failed_at,
              backend::LoadFailure failure = backend::LoadFailure::NotAnswering) {
  Event event = fail(failure, asked);
  event.failed_at = failed_at;
  return event;
}
Event arrive_at(std::string_view asked, std::string_view ended_at) {
  Event event = arrive(0, asked);
  event.failed_at = ended_at;
  return event;
}
Event back(bool can_go_back, std::string_view shown = kHome) {
  Event event{Event::Back, 0, shown};
  event.can_go_back = can_go_back;
  return event;
}

struct Tickets {
  unsigned retry = 0, watch = 0, progress = 0;
};

RecoveryStep feed(RecoveryPolicy& policy, const Event& event, const Tickets& last) {
  const auto when = Clock::time_point{} + std::chrono::seconds(event.at_seconds);
  switch (event.kind) {
    case Event::Start: return policy.load_started(event.address, when, event.form);
    case Event::Progress: policy.load_progressed(when); return {};
    case Event::Arrive:
      return policy.document_arrived(
          ArrivedDocument{event.address, event.failed_at.empty() ? event.address : event.failed_at, event.status});
    case Event::Fail: return policy.load_failed(event.failure, event.address, event.failed_at);
    case Event::Quiet: return policy.load_ended_quietly();
    case Event::Watch: return policy.watchdog_due(event.ticket ? event.ticket : last.watch, when);
    case Event::Retry: return policy.retry_due(event.ticket ? event.ticket : last.retry);
    case Event::Network: return policy.network_available();
    case Event::TryAgain: return policy.notice_action(NoticeAction::TryAgain);
    case Event::Reload: return policy.notice_action(NoticeAction::Reload);
    case Event::ReloadKey: return policy.reload_requested();
    case Event::ProcessEnded: return policy.page_process_ended(when);
    case Event::Commit: return policy.load_committed();
    case Event::ProgressDue: return policy.progress_due(event.ticket ? event.ticket : last.progress);
    case Event::Back: return policy.back_requested(event.can_go_back, event.address);
    case Event::BackToArcade: return policy.notice_action(NoticeAction::BackToArcade);
  }
  return {};
}

NoticeShown shown(Notice n, std::string host = {}, bool waits = false) { return {n, std::move(host), waits}; }
RecoveryStep notice(Notice n) {
  RecoveryStep step;
  step.show_notice = shown(n);
  return step;
}
RecoveryStep retry(std::chrono::milliseconds in, std::optional<Notice> n = std::nullopt) {
  RecoveryStep step;
  if (n) step.show_notice = shown(*n);
  step.retry_in = in;
  return step;
}
// A notice that waits for the player: no retry timer.
RecoveryStep waits(Notice n, std::string host = {}) {
  RecoveryStep step;
  step.show_notice = shown(n, std::move(host), true);
  return step;
}
RecoveryStep line(bool on) {
  RecoveryStep step;
  step.progress_line = on;
  return step;
}
RecoveryStep cut(std::chrono::milliseconds retry_in, std::optional<Notice> n = std::nullopt) {
  RecoveryStep step = retry(retry_in, n);
  step.stop_loading = true;
  return step;
}
RecoveryStep watch(std::chrono::milliseconds in) {
  RecoveryStep step;
  step.watch_in = in;
  return step;
}
RecoveryStep load(std::string_view address = kHome) {
  RecoveryStep step;
  step.load = std::string(address);
  return step;
}
RecoveryStep with(bool RecoveryStep::*flag) {
  RecoveryStep step;
  step.*flag = true;
  return step;
}
const RecoveryStep kNothing{};
const RecoveryStep kReload = with(&RecoveryStep::reload);
const RecoveryStep kHide = with(&RecoveryStep::hide_notice);
const RecoveryStep kWatch = watch(10s);
// A navigation away from a page shown: a long watch, and the progress line after a second.
const RecoveryStep kShownWatch = [] {
  RecoveryStep step = watch(60s);
  step.progress_in = 1s;
  return step;
}();

TEST(RecoveryPolicy, StepsForEachStory) {
  using E = Event;
  const struct {
    const char* name;
    std::vector<std::pair<Event, RecoveryStep>> story;
  } cases[] = {
      {"the site loads at once: nothing to do",
       {{start(), kWatch}, {arrive(), kNothing}, {stale(E::Retry, 99), kNothing}, {{E::Network}, kNothing}}},
      {"down at first, back before anyone saw the notice",
       {{start(), kWatch},
        {fail(), retry(1s, Notice::NotAnswering)},
        {{E::Retry}, load()},
        {start(), kWatch},
        {fail(), retry(2s)},  // same notice: not shown again
        {{E::Retry}, load()},
        {start(), kWatch},
        {arrive(), kHide}}},
      {"the reason changes, the notice with it",
       {{start(), kWatch},
        {fail(), retry(1s, Notice::NotAnswering)},
        {start(), kWatch},
        {fail(backend::LoadFailure::NoNetwork), retry(2s, Notice::NoNetwork)},
        {start(), kWatch},
        {fail(backend::LoadFailure::SecureConnection), retry(3s, Notice::SecureConnection)},
        {start(), kWatch},
        {fail(backend::LoadFailure::TimedOut), retry(5s, Notice::TimedOut)},
        {start(), kWatch},
        {arrive(503), retry(8s, Notice::SiteTrouble)}}},
      {"a report without a load under way is not counted twice",
       {{start(), kWatch}, {fail(), retry(1s, Notice::NotAnswering)}, {fail(), kNothing}, {arrive(), kNothing}}},
      {"the network comes back: at once, and the pending timer is dropped",
       {{start(), kWatch},
        {fail(), retry(1s, Notice::NotAnswering)},
        {{E::Network}, load()},
        {stale(E::Retry, 1), kNothing},
        {start(), kWatch},
        {arrive(), kHide},
        {{E::Network}, kNothing}}},
      {"try again: at once; the old timer is stale",
       {{start(), kWatch},
        {fail(), retry(1s, Notice::NotAnswering)},
        {{E::TryAgain}, load()},
        {stale(E::Retry, 1), kNothing}}},
      {"buttons do nothing where they do not belong",
       {{{E::TryAgain}, kNothing},
        {{E::Reload}, kNothing},
        {start(), kWatch},
        {fail(), retry(1s, Notice::NotAnswering)},
        {{E::Reload}, kNothing}}},
      {"a silent site: each load is cut, retries go on, each try may wait longer",
       {{start(0), watch(10s)},
        {at(E::Watch, 10), cut(1s, Notice::NotAnswering)},
        {{E::Retry}, load()},
        {start(11), watch(20s)},
        {at(E::Watch, 31), cut(2s)},
        {{E::Retry}, load()},
        {start(33), watch(30s)},
        {at(E::Watch, 63), cut(3s)},
        {{E::Retry}, load()},
        {start(66), watch(30s)},
        {arrive(), kHide},
        {start(70), kShownWatch}}},
      {"progress puts the watchdog off; a late watch after the document does nothing",
       {{start(0), kWatch},
        {at(E::Progress, 4), kNothing},
        {at(E::Progress, 8), kNothing},
        {at(E::Watch, 10), watch(8s)},
        {at(E::Watch, 18), cut(1s, Notice::NotAnswering)},
        {at(E::Watch, 40), kNothing},
        {{E::Retry}, load()},
        {start(41), watch(20s)},
        {arrive(), kHide},
        {at(E::Watch, 61), kNothing}}},
      {"a silent later page: waited for a minute beside the page shown, then cut, and that page again",
       {{start(0), kWatch},
        {arrive(), kNothing},
        {start(20, kRoom), kShownWatch},
        {at(E::Progress, 25), kNothing},
        {at(E::Watch, 80), watch(5s)},
        {at(E::Watch, 85), cut(1s, Notice::NotAnswering)},
        {{E::Retry}, load(kRoom)}}},
      {"a page's own navigation, named only by its failure: that address is retried",
       {{start(), kWatch},
        {arrive(), kNothing},
        {start(), kShownWatch},  // still named after the page shown
        {fail(backend::LoadFailure::NotAnswering, kRoom), retry(1s, Notice::NotAnswering)},
        {{E::Retry}, load(kRoom)},
        {{E::ReloadKey}, load(kRoom)}}},
      {"a load that ends quietly leaves a page shown alone, and is trouble with nothing shown",
       {{start(), kWatch},
        {arrive(), kNothing},
        {start(0, "mailto:x@example.com"), kShownWatch},
        {{E::Quiet}, kNothing},
        {at(E::Watch, 60), kNothing},
        {{E::Quiet}, kNothing},  // no load under way
        {{E::ReloadKey}, kReload}}},
      {"a first load that comes to nothing: the notice, and retries of the start page",
       {{start(), kWatch},
        {{E::Quiet}, retry(1s, Notice::SiteTrouble)},
        {{E::Retry}, load()},
        {start(), kWatch},
        {fail(backend::LoadFailure::NoNetwork), retry(2s, Notice::NoNetwork)},
        {start(), kWatch},
        {{E::Quiet}, retry(3s)},  // the notice up stays
        {start(), kWatch},
        {arrive(), kHide}}},
      {"an error answer for the start page is trouble until it heals",
       {{start(), kWatch},
        {arrive(500), retry(1s, Notice::SiteTrouble)},
        {{E::Retry}, load()},
        {start(), kWatch},
        {arrive(404), retry(2s)},
        {{E::Retry}, load()},
        {start(), kWatch},
        {arrive(200), kHide}}},
      {"error pages elsewhere on the site are shown as they are",
       {{start(), kWatch},
        {arrive(), kNothing},
        {start(0, kRoom), kShownWatch},
        {arrive(500, kRoom), kNothing},
        {start(0, kRoom), kShownWatch},
        {arrive(404, kRoom), kNothing},
        {stale(E::Retry, 1), kNothing}}},
      {"trouble after the page was shown: the notice for that address, loaded again on recovery",
       {{start(), kWatch},
        {arrive(), kNothing},
        {start(0, kRoom), kShownWatch},
        {fail(), retry(1s, Notice::NotAnswering)},
        {{E::Retry}, load(kRoom)},
        {start(0, kRoom), kWatch},
        {arrive(503, kRoom), retry(2s, Notice::SiteTrouble)},
        {{E::Network}, load(kRoom)},
        {start(0, kRoom), kWatch},
        {arrive(200, kRoom), kHide}}},
      {"reload: the page, or what the notice's button does",
       {{start(), kWatch},
        {{E::ReloadKey}, load()},  // nothing shown yet: the same load again
        {arrive(), kNothing},
        {{E::ReloadKey}, kReload},
        {start(), kShownWatch},
        {fail(), retry(1s, Notice::NotAnswering)},
        {{E::ReloadKey}, load()},
        {{E::Retry}, kNothing},  // the timer's load was made at once
        {start(), kWatch},
        {arrive(), kHide}}},
      {"back-off counts again after a success",
       {{start(), kWatch},
        {fail(), retry(1s, Notice::NotAnswering)},
        {start(), kWatch},
        {fail(), retry(2s)},
        {start(), kWatch},
        {arrive(), kHide},
        {at(E::ProcessEnded, 0), kReload},
        {start(), kWatch},
        {fail(), retry(1s, Notice::NotAnswering)}}},
      {"process ends: three reloads, then the crash notice and nothing by itself",
       {{start(), kWatch},
        {arrive(), kNothing},
        {at(E::ProcessEnded, 1), kReload},
        {start(), kWatch},
        {arrive(), kNothing},
        {at(E::ProcessEnded, 2), kReload},
        {start(), kWatch},
        {arrive(), kNothing},
        {at(E::ProcessEnded, 3), kReload},
        {start(), kWatch},
        {arrive(), kNothing},
        {at(E::ProcessEnded, 4), notice(Notice::Crashed)},
        {{E::Network}, kNothing},
        {{E::TryAgain}, kNothing},
        {start(), kWatch},
        {fail(), kNothing},
        {stale(E::Retry, 1), kNothing},
        {{E::ReloadKey}, kReload},
        {start(), kWatch},
        {arrive(), kHide}}},
      {"a process that ends before anything was shown starts again from home",
       {{start(), kWatch}, {at(E::ProcessEnded, 0), load()}, {start(), kWatch}, {arrive(), kNothing}}},
      {"while offline a process end changes nothing, and the watchdog still ends the retry",
       {{start(0), kWatch},
        {fail(), retry(1s, Notice::NotAnswering)},
        {at(E::ProcessEnded, 0), kNothing},
        {{E::Retry}, load()},
        {start(5), kWatch},
        {at(E::ProcessEnded, 6), kNothing},
        {at(E::Watch, 15), cut(2s)}}},
      {"reload after the crash notice, into a dead network",
       {{start(), kWatch},
        {arrive(), kNothing},
        {at(E::ProcessEnded, 0), kReload},
        {at(E::ProcessEnded, 0), load()},
        {at(E::ProcessEnded, 0), load()},
        {at(E::ProcessEnded, 0), notice(Notice::Crashed)},
        {{E::Reload}, kReload},
        {start(), kWatch},
        {fail(backend::LoadFailure::NoNetwork), retry(1s, Notice::NoNetwork)},
        {start(), kWatch},
        {arrive(), kHide}}},
      // Slow is not broken: a page shown stays while the next one takes its time.
      {"a navigation slow to answer: the line after a second, gone at the commit, no cut at 11 s",
       {{start(0), kWatch},
        {arrive(), kNothing},
        {start(0, kAuthorize), kShownWatch},
        {{E::ProgressDue}, line(true)},
        {{E::ProgressDue}, kNothing},  // already there
        {at(E::Progress, 11), kNothing},
        {at(E::Watch, 60), watch(11s)},  // the answer began at 11 s: watched on
        {{E::Commit}, line(false)},
        {arrive(200, kAuthorize), kNothing}}},
      {"the line is not shown for a load that committed, and goes with a failure",
       {{start(0), kWatch},
        {arrive(), kNothing},
        {start(0, kRoom), kShownWatch},
        {{E::Commit}, kNothing},
        {{E::ProgressDue}, kNothing},
        {arrive(200, kRoom), kNothing},
        {start(0, kRoom), kShownWatch},
        {{E::ProgressDue}, line(true)},
        {fail(),
         [] {
           RecoveryStep step = retry(1s, Notice::NotAnswering);
           step.progress_line = false;
           return step;
         }()}}},
      {"no line and the short watch with nothing shown yet",
       {{start(0), kWatch}, {{E::ProgressDue, 0, kHome, 0, {}, 1}, kNothing}}},
      // Nothing one-shot is replayed; other origins are not chased.
      {"a form that fails waits; Try again brings its page back, Back to the Arcade the arcade",
       {{start(), kWatch},
        {arrive(), kNothing},
        {form(kRoom), kShownWatch},
        {fail(), waits(Notice::NotAnswering)},
        {{E::Network}, kNothing},
        {stale(E::Retry, 1), kNothing},
        {{E::TryAgain}, kReload},
        {{E::BackToArcade}, load()}}},
      {"a callback with a code that fails waits, and Try again is the player's own",
       {{start(), kWatch},
        {arrive(), kNothing},
        {start(0, kCallback), kShownWatch},
        {fail(), waits(Notice::NotAnswering)},
        {{E::ReloadKey}, load(kCallback)}}},
      {"the site's page redirected to a provider that refuses: the provider is named, nothing retried",
       {{start(), kWatch},
        {arrive(), kNothing},
        {start(0, kInline), kShownWatch},
        {fail_at(kInline, kAuthorize), waits(Notice::NotAnswering, "id.example")},
        {{E::Network}, kNothing},
        {{E::TryAgain}, load(kInline)}}},
      {"another host whose name is not found is named as not found; the site's is no network",
       {{start(), kWatch},
        {arrive(), kNothing},
        {start(0, kAuthorize), kShownWatch},
        {fail_at(kAuthorize, kAuthorize, backend::LoadFailure::NameNotFound), waits(Notice::NotFound, "id.example")},
        {{E::BackToArcade}, load()},
        {start(), kWatch},
        {fail(backend::LoadFailure::NameNotFound), retry(1s, Notice::NoNetwork)}}},
      {"an empty document is a failed load of what was asked; asked itself, the arcade is retried",
       {{start(), kWatch},
        {arrive(), kNothing},
        {start(0, kRoom), kShownWatch},
        {arrive_at(kRoom, "about:blank"), retry(1s, Notice::SiteTrouble)},
        {{E::Retry}, load(kRoom)},
        {start(0, "about:blank"), kWatch},
        {arrive(0, "about:blank"), retry(2s)},
        {{E::ReloadKey}, load()},
        {start(), kWatch},
        {arrive_at(kHome, "data:text/html,x"), retry(3s)}}},
      // A way back from everywhere.
      {"back: through the history when there is one, else to the arcade from a page not the site's",
       {{start(), kWatch},
        {arrive(), kNothing},
        {back(false, kHome), kNothing},
        {back(true, kHome), with(&RecoveryStep::go_back)},
        {back(false, kAuthorize), load()},
        {back(false, "about:blank"), kNothing}}},
      {"back from a notice that waits: the history, else the arcade",
       {{start(), kWatch},
        {arrive(), kNothing},
        {start(0, kAuthorize), kShownWatch},
        {fail(), waits(Notice::NotAnswering, "id.example")},
        {back(true), with(&RecoveryStep::go_back)},
        {back(false), load()}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecoveryPolicy policy{std::string(kHome)};
    Tickets last;
    for (std::size_t i = 0; i < c.story.size(); ++i) {
      RecoveryStep step = feed(policy, c.story[i].first, last);
      if (step.retry_in) {
        EXPECT_GT(step.retry_ticket, last.retry) << "each retry gets a new ticket, step " << i;
        last.retry = step.retry_ticket;
      }
      if (step.watch_in) {
        EXPECT_GT(step.watch_ticket, last.watch) << "each watch gets a new ticket, step " << i;
        last.watch = step.watch_ticket;
      }
      if (step.progress_in) last.progress = step.progress_ticket;
      step.retry_ticket = step.watch_ticket = step.progress_ticket = 0;  // compared above
      EXPECT_EQ(step, c.story[i].second) << "step " << i;
    }
  }
}

// The driver turns steps into window operations and timers, in that order.
TEST(PageRecovery, CarriesOutStepsOnTheWindow) {
  auto backend = std::make_shared<testing::FakeBackend>();
  auto state = std::make_shared<host::HostState>(backend);
  backend->attach(*state);
  host::AppHandle app(state);
  auto recovery = PageRecovery::create(app, "main", "https://site.example/arcade", [](const NoticeShown& n) {
    return "notice-" + std::to_string(static_cast<int>(n.reason)) + n.host;
  });
  ASSERT_EQ(backend->network_watchers.size(), 1U);
  backend::WindowSettings settings;
  settings.label = "main";
  ASSERT_TRUE(app.create_window(settings));
  backend->log.clear();

  recovery->load_started("https://site.example/arcade", false);
  ASSERT_EQ(backend->timers.size(), 1U);
  EXPECT_EQ(backend->timers[0].first, 10s);  // the watchdog
  recovery->load_failed(backend::LoadFailure::NoNetwork, "https://site.example/arcade", "https://site.example/arcade");
  backend->drain();
  EXPECT_EQ(backend->log, (std::vector<std::string>{"show_notice main notice-0"}));
  ASSERT_EQ(backend->timers.size(), 2U);
  EXPECT_EQ(backend->timers[1].first, 1s);

  backend->log.clear();
  backend->timers[0].second();  // the watchdog of a load that has ended
  backend->timers[1].second();  // the retry is due
  backend->drain();
  EXPECT_EQ(backend->log, (std::vector<std::string>{"load_url main https://site.example/arcade"}));

  backend->log.clear();
  recovery->notice_request("kestrel://localhost/somewhere-else");
  recovery->notice_request("kestrel://localhost/notice-action/try-again");
  backend->network_watchers[0]();
  recovery->reload_requested();
  backend->drain();
  EXPECT_EQ(backend->log, std::vector<std::string>(3, "load_url main https://site.example/arcade"));

  // The document arrives: the notice goes, and the load's watchdog, when due, does nothing.
  backend->log.clear();
  recovery->load_started("https://site.example/arcade", false);
  ASSERT_EQ(backend->timers.size(), 3U);
  recovery->document_arrived("https://site.example/arcade", "https://site.example/arcade", 200);
  backend->timers[2].second();
  backend->drain();
  EXPECT_EQ(backend->log, (std::vector<std::string>{"hide_notice main"}));

  // Reload with a page shown reloads it.
  backend->log.clear();
  recovery->reload_requested();
  backend->drain();
  EXPECT_EQ(backend->log, (std::vector<std::string>{"reload main"}));

  // A slow navigation away from the page: the progress line after its delay, gone at the commit.
  backend->log.clear();
  recovery->load_started("https://site.example/arcade/room", false);
  ASSERT_EQ(backend->timers.size(), 5U);
  EXPECT_EQ(backend->timers[3].first, 1s);
  EXPECT_EQ(backend->timers[4].first, 60s);
  backend->timers[3].second();
  recovery->load_committed();
  recovery->back_requested(true, "https://site.example/arcade/room");
  backend->drain();
  EXPECT_EQ(backend->log,
            (std::vector<std::string>{"show_progress_line main 1", "show_progress_line main 0", "go_back main"}));

  // Timers and network reports that arrive after the recovery is gone do nothing.
  auto gone = PageRecovery::create(app, "main", "https://site.example/arcade", [](const NoticeShown&) { return "n"; });
  gone->load_started("https://site.example/arcade", false);
  gone->load_failed(backend::LoadFailure::NotAnswering, "https://site.example/arcade", "");
  const std::size_t timers = backend->timers.size();
  gone.reset();
  backend->drain();
  backend->log.clear();
  backend->timers[timers - 1].second();
  backend->timers[timers - 2].second();
  backend->network_watchers[1]();
  backend->drain();
  EXPECT_TRUE(backend->log.empty());
}

}  // namespace
}  // namespace playnook::recovery
