#include "runtime/base/line_rate_limit.h"

#include <gtest/gtest.h>

#include <vector>

namespace playnook::base {
namespace {

using std::chrono::milliseconds;

TEST(LineRateLimit, AFewLinesPerIntervalThenOneSummaryOfTheRest) {
  LineRateLimit limit(2, milliseconds(1000));
  const auto t0 = LineRateLimit::Clock::now();
  struct Step {
    int at_ms;
    bool write;
    std::size_t summary;  // told before the line
    bool summary_due;     // the first held back of its interval
  };
  const std::vector<Step> steps = {
      {0, true, 0, false},
      {10, true, 0, false},
      {20, false, 0, true},
      {30, false, 0, false},
      {999, false, 0, false},
      // A new interval: the three held back are told first, then the line is written.
      {1000, true, 3, false},
      {1001, true, 0, false},
      {1002, false, 0, true},
      // Quiet for long: the one held back is told with the next line.
      {5000, true, 1, false},
  };
  for (const Step& step : steps) {
    const auto decision = limit.admit(t0 + milliseconds(step.at_ms));
    EXPECT_EQ(decision.write, step.write) << step.at_ms;
    EXPECT_EQ(decision.summary, step.summary) << step.at_ms;
    EXPECT_EQ(decision.summary_due.has_value(), step.summary_due) << step.at_ms;
  }
}

TEST(LineRateLimit, TheSummaryIsDueAtTheIntervalsEndAndToldOnce) {
  LineRateLimit limit(1, milliseconds(1000));
  const auto t0 = LineRateLimit::Clock::now();
  EXPECT_TRUE(limit.admit(t0).write);
  const auto held = limit.admit(t0 + milliseconds(100));
  ASSERT_TRUE(held.summary_due.has_value());
  EXPECT_EQ(*held.summary_due, t0 + milliseconds(1000));
  (void)limit.admit(t0 + milliseconds(200));
  EXPECT_EQ(limit.take_summary(t0 + milliseconds(999)), 0u) << "the interval is still running";
  EXPECT_EQ(limit.take_summary(t0 + milliseconds(1000)), 2u);
  EXPECT_EQ(limit.take_summary(t0 + milliseconds(1001)), 0u) << "once";
  const auto next = limit.admit(t0 + milliseconds(1100));
  EXPECT_TRUE(next.write) << "a new interval";
  EXPECT_EQ(next.summary, 0u);
}

}  // namespace
}  // namespace playnook::base
