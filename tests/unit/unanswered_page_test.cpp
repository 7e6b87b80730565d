#include "runtime/backend_rules/unanswered_page.h"

#include <gtest/gtest.h>

namespace playnook::backend_rules {
namespace {

using std::chrono::milliseconds;

// The answer times of live pages measured behind a key (WebKitGTK 2.50, the stand-in game): idle
// 1 ms median / 6 ms longest; busy 30 ms of every 16 ms tick, 21 / 37 ms; 120 ms tasks, 57 /
// 121 ms. Each stays an answer; a page silent for the limit is hung.
TEST(PageAnswers, ALivePageAnswersWithinTheLimitAndAHungOneDoesNot) {
  const auto t0 = PageAnswers::Clock::now();
  for (const milliseconds answered_after : {milliseconds(1), milliseconds(6), milliseconds(37), milliseconds(121)}) {
    PageAnswers page;
    page.asked(t0);
    EXPECT_FALSE(page.hung(t0 + answered_after)) << answered_after.count();
    page.answered();
    EXPECT_FALSE(page.hung(t0 + kPageAnswerLimit * 10)) << "answered: " << answered_after.count();
  }
  PageAnswers hung;
  EXPECT_FALSE(hung.hung(t0)) << "asked nothing";
  hung.asked(t0);
  EXPECT_FALSE(hung.hung(t0 + kPageAnswerLimit - milliseconds(1)));
  EXPECT_TRUE(hung.hung(t0 + kPageAnswerLimit));
}

TEST(PageAnswers, TheOldestUnansweredQuestionCounts) {
  const auto t0 = PageAnswers::Clock::now();
  PageAnswers page;
  page.asked(t0);
  // Keys pressed against a hung page keep asking; the page stays hung from the first question.
  page.asked(t0 + kPageAnswerLimit / 2);
  EXPECT_TRUE(page.hung(t0 + kPageAnswerLimit));
  page.answered();  // it woke up
  EXPECT_FALSE(page.hung(t0 + kPageAnswerLimit * 2));
  page.asked(t0 + kPageAnswerLimit * 2);
  EXPECT_FALSE(page.hung(t0 + kPageAnswerLimit * 2 + milliseconds(10)));
}

TEST(KeysGivenUp, AnUnansweredKeyGoesToTheWindowOnceAndItsLateReturnIsDropped) {
  KeysLentToPage lent;
  KeysGivenUp given_up;
  const KeyPress escape{500, 9, 0xff1b, 0};
  const KeyPress left_alone{501, 38, 'a', 0};
  EXPECT_FALSE(given_up.give_up(lent, escape)) << "never lent";
  lent.lend(escape);
  lent.lend(left_alone);
  EXPECT_TRUE(lent.take_back(left_alone)) << "the page handed it back before the limit";
  EXPECT_FALSE(given_up.give_up(lent, left_alone)) << "it went to the window already";
  EXPECT_TRUE(given_up.give_up(lent, escape));
  EXPECT_FALSE(lent.take_back(escape)) << "no longer lent";
  EXPECT_FALSE(given_up.returned_late(left_alone));
  EXPECT_TRUE(given_up.returned_late(escape)) << "the page woke up and handed it back";
  EXPECT_FALSE(given_up.returned_late(escape)) << "once";
}

}  // namespace
}  // namespace playnook::backend_rules
