/*
 * Feeds one AcceptedCalls object per test an ordered series of calls and checks that a window,
 * document, callback and error seen together are accepted once and then refused while remembered,
 * so each expectation depends on the calls before it.
 */
#include "runtime/transport/accepted_calls.h"

#include <gtest/gtest.h>

#include <string>

namespace playnook::transport {
namespace {

TEST(AcceptedCalls, ACallRunsOncePerDocument) {
  AcceptedCalls accepted;
  struct Case {
    const char* window;
    const char* document;
    std::uint32_t callback;
    std::uint32_t error;
    bool accept;
    const char* why;
  };
  const Case cases[] = {
      {"main", "doc-a", 1, 2, true, "first"},
      {"main", "doc-a", 1, 2, false, "the resend after a failed primary request"},
      {"main", "doc-a", 1, 3, true, "other identifiers"},
      {"main", "doc-b", 1, 2, true, "the same identifiers from the next document"},
      {"splash", "doc-a", 1, 2, true, "another window"},
      {"main", "doc-a", 1, 2, false, "the document before is still remembered"},
  };
  for (const Case& c : cases) EXPECT_EQ(accepted.accept(c.window, c.document, c.callback, c.error), c.accept) << c.why;
}

TEST(AcceptedCalls, MemoryIsBounded) {
  AcceptedCalls accepted;
  ASSERT_TRUE(accepted.accept("main", "old", 7, 8));
  // Together with "old" this makes one document more than a window keeps, which pushes out the
  // first.
  for (std::size_t i = 0; i < AcceptedCalls::kDocumentsPerWindow; ++i)
    ASSERT_TRUE(accepted.accept("main", "doc-" + std::to_string(i), 7, 8));
  EXPECT_TRUE(accepted.accept("main", "old", 7, 8)) << "the oldest document was forgotten";

  for (std::uint32_t i = 0; i < AcceptedCalls::kCallsPerDocument + 1; ++i) ASSERT_TRUE(accepted.accept("w", "d", i, 0));
  // Numbers 0 to kCallsPerDocument are one too many, so 0 is gone; accepting it again pushes out
  // 1, hence the check of 2 below.
  EXPECT_TRUE(accepted.accept("w", "d", 0, 0)) << "the oldest call was forgotten";
  EXPECT_FALSE(accepted.accept("w", "d", 2, 0));
}

}  // namespace
}  // namespace playnook::transport
