/*
 * Exercises SemVer in three steps: parsing and printing, rejection of malformed text, and
 * ordering. Parsing is strict and returns a result that must be checked before use. Ordering
 * follows semantic versioning precedence, in which a pre-release ranks below its release and build
 * metadata does not count.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/context/semver.h"

namespace playnook::context {
namespace {

TEST(SemVerTest, ParsesAndPrintsWellFormedVersions) {
  struct Case {
    std::string text;
    std::uint64_t major, minor, patch;
    std::vector<std::string> pre, build;
  };
  // Only the first hyphen starts the pre-release; later ones belong to the identifiers, so
  // "x-y-z.--" splits at the dot into "x-y-z" and "--".
  const Case cases[] = {
      {"0.5.0", 0, 5, 0, {}, {}},
      {"1.2.3", 1, 2, 3, {}, {}},
      {"10.20.30-alpha.1", 10, 20, 30, {"alpha", "1"}, {}},
      {"1.0.0-x-y-z.--", 1, 0, 0, {"x-y-z", "--"}, {}},
      {"1.0.0+build.007", 1, 0, 0, {}, {"build", "007"}},  // build ids may have leading zeros
      {"1.0.0-rc.1+exp.sha.5114f85", 1, 0, 0, {"rc", "1"}, {"exp", "sha", "5114f85"}},
      {"18446744073709551615.0.0", 18446744073709551615ULL, 0, 0, {}, {}},
  };
  for (const Case& c : cases) {
    // The checks below do not name their input, so the trace adds it to any failure.
    SCOPED_TRACE(c.text);
    const auto v = SemVer::parse(c.text);
    ASSERT_TRUE(v.ok()) << v.error().message;
    EXPECT_EQ(v->major, c.major);
    EXPECT_EQ(v->minor, c.minor);
    EXPECT_EQ(v->patch, c.patch);
    EXPECT_EQ(v->pre_release, c.pre);
    EXPECT_EQ(v->build, c.build);
    // Printing must give back the exact input, including leading zeros in build identifiers.
    EXPECT_EQ(v->to_string(), c.text);
  }
}

// Nothing is trimmed or repaired: spaces, a "v" prefix, empty identifiers and leading zeros in
// numbers are all errors. "1.2.3-01" fails although "+007" is accepted, because the leading-zero
// rule covers numeric pre-release identifiers but not build ones.
TEST(SemVerTest, RejectsMalformedVersions) {
  const char* const bad[] = {
      "",
      "1",
      "1.2",
      "1.2.3.4",
      "01.2.3",
      "1.02.3",
      "1.2.03",
      "v1.2.3",
      " 1.2.3",
      "1.2.3 ",
      "1.2.-3",
      "1..3",
      "1.2.3-",
      "1.2.3+",
      "1.2.3-a..b",
      "1.2.3-01",
      "1.2.3-a_b",
      "1.2.3+a+b",
      "1.2.3+é",
      "a.b.c",
      "18446744073709551616.0.0",  // one past the largest unsigned 64-bit value
  };
  for (const char* text : bad) {
    EXPECT_FALSE(SemVer::parse(text).ok()) << '"' << text << '"';
  }
}

TEST(SemVerTest, OrdersByPrecedenceIgnoringBuildMetadata) {
  // Each strictly below the next.
  const char* const ascending[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
                                   "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
                                   "1.0.0-rc.1",  "1.0.0",         "1.0.1",
                                   "1.1.0",       "2.0.0",         "10.0.0"};
  // Compares neighbours only. The pair beta.2 and beta.11 shows numeric comparison, as text order
  // would put "11" first.
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    const auto a = SemVer::parse(ascending[i]);
    const auto b = SemVer::parse(ascending[i + 1]);
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_LT(*a, *b) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_GT(*b, *a);
    EXPECT_NE(*a, *b);
  }
  // Numeric identifiers compare as numbers, also beyond 64 bits.
  EXPECT_LT(*SemVer::parse("1.0.0-99999999999999999999"), *SemVer::parse("1.0.0-100000000000000000000"));
  // Numeric identifiers rank below alphanumeric ones.
  EXPECT_LT(*SemVer::parse("1.0.0-999"), *SemVer::parse("1.0.0-a"));
  // Equality ignores build metadata as well, which keeps it consistent with the ordering.
  EXPECT_EQ(*SemVer::parse("1.0.0+build.1"), *SemVer::parse("1.0.0+build.2"));
  EXPECT_EQ(*SemVer::parse("1.0.0-rc.1+x"), *SemVer::parse("1.0.0-rc.1"));
}

}  // namespace
}  // namespace playnook::context
