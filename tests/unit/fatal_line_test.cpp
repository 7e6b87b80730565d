#include <gtest/gtest.h>

#include <string>

#include "runtime/base/fatal.h"

namespace {

using playnook::base::fatal_line;
using playnook::base::SourcePlace;

// Stands for fatal(): the place is taken from its default argument, at the caller.
std::string line_here(SourcePlace where = SourcePlace::current()) { return fatal_line("boom", "why", where); }

TEST(FatalLine, NamesTheCallersFileAndLine) {
  const std::string expected_place = std::string(__FILE__) + ":" + std::to_string(__LINE__ + 1) + ": boom: why";
  const std::string line = line_here();
  EXPECT_NE(line.find(expected_place), std::string::npos) << line;
  EXPECT_EQ(line.rfind("thread '", 0), 0U) << line;
}

}  // namespace
