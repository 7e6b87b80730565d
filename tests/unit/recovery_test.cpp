// Recovery of a window's page: back-off schedule, crash counter, the policy's steps, and the
// notice page's action addresses.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "fake_backend.h"
#include "runtime/recovery/crash_guard.h"
#include "runtime/recovery/notice_action.h"
#include "runtime/recovery/page_recovery.h"
#include "runtime/recovery/recovery_policy.h"
#include "runtime/recovery/retry_schedule.h"

namespace playnook::host {
namespace {

using namespace std::chrono_literals;
using Clock = CrashGuard::Clock;

TEST(RetrySchedule, GrowsThenStaysAtTheCap) {
  const struct {
    unsigned failures;
    std::chrono::milliseconds delay;
  } cases[] = {{0, 1s},  {1, 1s},  {2, 2s},  {3, 3s},  {4, 5s},       {5, 8s},
               {6, 13s}, {7, 21s}, {8, 30s}, {9, 30s}, {100000, 30s}, {~0U, 30s}};
  for (const auto& c : cases) EXPECT_EQ(retry_delay(c.failures), c.delay) << c.failures;
  // Several quiet tries before the twelve-second reveal, none ever above the cap.
  std::chrono::milliseconds total{0};
  unsigned tries = 0;
  for (unsigned n = 1; total + retry_delay(n) < 12s; ++n, ++tries) total += retry_delay(n);
  EXPECT_GE(tries, 4U);
  for (unsigned n = 1; n < 50; ++n) EXPECT_LE(retry_delay(n), kRetryDelayCap);
}

TEST(CrashGuard, AllowsThreeReloadsInAnyMinute) {
  const struct {
    const char* name;
    std::vector<int> seconds;  // when each page process ended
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
    CrashGuard guard;
    const Clock::time_point start{};
    for (std::size_t i = 0; i < c.seconds.size(); ++i)
      EXPECT_EQ(guard.allow_reload(start + std::chrono::seconds(c.seconds[i])), c.reloaded[i]) << i;
  }
}

TEST(NoticeAction, OnlyTheTwoExactAddresses) {
  EXPECT_EQ(notice_action_for("kestrel://localhost/notice-action/try-again"), NoticeAction::TryAgain);
  EXPECT_EQ(notice_action_for("kestrel://localhost/notice-action/reload"), NoticeAction::Reload);
  for (const char* other : {"", "kestrel://localhost/notice-action/try-again?x", "kestrel://localhost/notice-action/",
                            "KESTREL://localhost/notice-action/reload", "http://127.0.0.1/notice-action/reload",
                            "kestrel://localhost/notice.html?why=crashed", "kestrel://localhost/notice-action/reload/"})
    EXPECT_EQ(notice_action_for(other), std::nullopt) << other;
}

// One event fed to the policy and the step it must answer with.
struct Event {
  enum Kind { Commit, Fail, Retry, Network, TryAgain, Reload, ProcessEnded } kind;
  LoadFailure failure = LoadFailure::NotAnswering;
  unsigned ticket = 0;  // for Retry: 0 = the last ticket handed out
  int at_seconds = 0;   // for ProcessEnded
};

RecoveryStep feed(RecoveryPolicy& policy, const Event& event, unsigned last_ticket) {
  switch (event.kind) {
    case Event::Commit: return policy.committed();
    case Event::Fail: return policy.load_failed(event.failure);
    case Event::Retry: return policy.retry_due(event.ticket ? event.ticket : last_ticket);
    case Event::Network: return policy.network_available();
    case Event::TryAgain: return policy.notice_action(NoticeAction::TryAgain);
    case Event::Reload: return policy.notice_action(NoticeAction::Reload);
    case Event::ProcessEnded:
      return policy.page_process_ended(Clock::time_point{} + std::chrono::seconds(event.at_seconds));
  }
  return {};
}

RecoveryStep notice(Notice n) {
  RecoveryStep step;
  step.show_notice = n;
  return step;
}
RecoveryStep retry(std::chrono::milliseconds in, std::optional<Notice> n = std::nullopt) {
  RecoveryStep step;
  step.show_notice = n;
  step.retry_in = in;
  return step;
}
RecoveryStep with(bool RecoveryStep::*flag) {
  RecoveryStep step;
  step.*flag = true;
  return step;
}
const RecoveryStep kNothing{};
const RecoveryStep kLoadHome = with(&RecoveryStep::load_home);
const RecoveryStep kReload = with(&RecoveryStep::reload);
const RecoveryStep kHide = with(&RecoveryStep::hide_notice);

TEST(RecoveryPolicy, StepsForEachStory) {
  using E = Event;
  const E fail{E::Fail, LoadFailure::NotAnswering};
  const struct {
    const char* name;
    std::vector<std::pair<Event, RecoveryStep>> story;
  } cases[] = {
      {"the site loads at once: nothing to do",
       {{{E::Commit}, kNothing}, {{E::Retry, {}, 99}, kNothing}, {{E::Network}, kNothing}}},
      {"down at first, back before anyone saw the notice",
       {{fail, retry(1s, Notice::NotAnswering)},
        {{E::Retry}, kLoadHome},
        {fail, retry(2s)},  // same notice: not shown again
        {{E::Retry}, kLoadHome},
        {{E::Commit}, kHide}}},
      {"the reason changes, the notice with it",
       {{fail, retry(1s, Notice::NotAnswering)},
        {{E::Fail, LoadFailure::NoNetwork}, retry(2s, Notice::NoNetwork)},
        {{E::Fail, LoadFailure::SecureConnection}, retry(3s, Notice::SecureConnection)},
        {{E::Fail, LoadFailure::TimedOut}, retry(5s, Notice::TimedOut)}}},
      {"the network comes back: at once, and the pending timer is dropped",
       {{fail, retry(1s, Notice::NotAnswering)},
        {{E::Network}, kLoadHome},
        {{E::Retry, {}, 1}, kNothing},
        {{E::Commit}, kHide},
        {{E::Network}, kNothing}}},
      {"try again: at once; the old timer is stale",
       {{fail, retry(1s, Notice::NotAnswering)}, {{E::TryAgain}, kLoadHome}, {{E::Retry, {}, 1}, kNothing}}},
      {"buttons do nothing where they do not belong",
       {{{E::TryAgain}, kNothing},
        {{E::Reload}, kNothing},
        {fail, retry(1s, Notice::NotAnswering)},
        {{E::Reload}, kNothing}}},
      {"back-off counts again after a success",
       {{fail, retry(1s, Notice::NotAnswering)},
        {fail, retry(2s)},
        {{E::Commit}, kHide},
        {{E::ProcessEnded, {}, 0, 0}, kReload},
        {fail, retry(1s, Notice::NotAnswering)}}},
      {"a failed navigation away from a shown page leaves it",
       {{{E::Commit}, kNothing}, {fail, kNothing}, {{E::Retry, {}, 1}, kNothing}}},
      {"process ends: three reloads, then the crash notice and nothing by itself",
       {{{E::Commit}, kNothing},
        {{E::ProcessEnded, {}, 0, 1}, kReload},
        {{E::Commit}, kNothing},
        {{E::ProcessEnded, {}, 0, 2}, kReload},
        {{E::Commit}, kNothing},
        {{E::ProcessEnded, {}, 0, 3}, kReload},
        {{E::Commit}, kNothing},
        {{E::ProcessEnded, {}, 0, 4}, notice(Notice::Crashed)},
        {{E::Network}, kNothing},
        {{E::TryAgain}, kNothing},
        {fail, kNothing},
        {{E::Retry, {}, 1}, kNothing},
        {{E::Reload}, kReload},
        {{E::Commit}, kHide}}},
      {"a process that ends before its first commit starts again from home",
       {{{E::ProcessEnded, {}, 0, 0}, kLoadHome}, {{E::Commit}, kNothing}}},
      {"while offline a process end changes nothing",
       {{fail, retry(1s, Notice::NotAnswering)}, {{E::ProcessEnded, {}, 0, 0}, kNothing}, {{E::Retry}, kLoadHome}}},
      {"reload after the crash notice, into a dead network",
       {{{E::Commit}, kNothing},
        {{E::ProcessEnded, {}, 0, 0}, kReload},
        {{E::ProcessEnded, {}, 0, 0}, kLoadHome},
        {{E::ProcessEnded, {}, 0, 0}, kLoadHome},
        {{E::ProcessEnded, {}, 0, 0}, notice(Notice::Crashed)},
        {{E::Reload}, kReload},
        {{E::Fail, LoadFailure::NoNetwork}, retry(1s, Notice::NoNetwork)},
        {{E::Commit}, kHide}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecoveryPolicy policy;
    unsigned last_ticket = 0;
    for (std::size_t i = 0; i < c.story.size(); ++i) {
      RecoveryStep step = feed(policy, c.story[i].first, last_ticket);
      if (step.retry_in) {
        EXPECT_GT(step.retry_ticket, last_ticket) << "each retry gets a new ticket, step " << i;
        last_ticket = step.retry_ticket;
      }
      step.retry_ticket = 0;  // compared above
      EXPECT_EQ(step, c.story[i].second) << "step " << i;
    }
  }
}

// The driver turns steps into window operations and timers, in that order.
TEST(PageRecovery, CarriesOutStepsOnTheWindow) {
  auto backend = std::make_shared<testing::FakeBackend>();
  auto state = std::make_shared<HostState>(backend);
  backend->attach(*state);
  AppHandle app(state);
  auto recovery = PageRecovery::create(app, "main", "https://site.example/arcade",
                                       [](Notice n) { return "notice-" + std::to_string(static_cast<int>(n)); });
  ASSERT_EQ(backend->network_watchers.size(), 1U);
  WindowSettings settings;
  settings.label = "main";
  ASSERT_TRUE(app.create_window(settings));
  backend->log.clear();

  recovery->load_failed(LoadFailure::NoNetwork);
  backend->drain();
  EXPECT_EQ(backend->log, (std::vector<std::string>{"show_notice main notice-0"}));
  ASSERT_EQ(backend->timers.size(), 1U);
  EXPECT_EQ(backend->timers[0].first, 1s);

  backend->log.clear();
  backend->timers[0].second();  // the retry is due
  backend->drain();
  EXPECT_EQ(backend->log, (std::vector<std::string>{"load_url main https://site.example/arcade"}));

  backend->log.clear();
  recovery->notice_request("kestrel://localhost/somewhere-else");
  recovery->notice_request("kestrel://localhost/notice-action/try-again");
  backend->network_watchers[0]();
  backend->drain();
  EXPECT_EQ(backend->log, (std::vector<std::string>{"load_url main https://site.example/arcade",
                                                    "load_url main https://site.example/arcade"}));

  backend->log.clear();
  recovery->committed();
  backend->drain();
  EXPECT_EQ(backend->log, (std::vector<std::string>{"hide_notice main"}));

  // Timers and network reports that arrive after the recovery is gone do nothing.
  auto gone = PageRecovery::create(app, "main", "https://site.example/arcade", [](Notice) { return "n"; });
  gone->load_failed(LoadFailure::NotAnswering);
  ASSERT_EQ(backend->timers.size(), 2U);
  gone.reset();
  backend->drain();
  backend->log.clear();
  backend->timers[1].second();
  backend->network_watchers[1]();
  backend->drain();
  EXPECT_TRUE(backend->log.empty());
}

}  // namespace
}  // namespace playnook::host
