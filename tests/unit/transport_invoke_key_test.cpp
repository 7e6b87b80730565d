// The invoke-key test and its one standard-error line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include <string>
#include <thread>
#include <vector>

#include "runtime/transport/invoke_key_check.h"

namespace playnook::transport {
namespace {

constexpr std::string_view kKey = "Ab3.-:+=^!/*?&<>()[]";  // 20 characters of the Z85 alphabet

// A pipe whose read end collects what the check writes.
class Pipe {
 public:
  // EXPECT and not ASSERT, because ASSERT returns from the function on failure and a constructor
  // cannot do that.
  Pipe() { EXPECT_EQ(::pipe(fds_), 0); }
  ~Pipe() {
    ::close(fds_[0]);
    if (fds_[1] >= 0) ::close(fds_[1]);
  }
  int write_end() const { return fds_[1]; }
  // What was written so far: a writer may hold a descriptor of the pipe of its own, so the pipe
  // does not end when this one closes.
  std::string drain() {
    ::fcntl(fds_[0], F_SETFL, ::fcntl(fds_[0], F_GETFL) | O_NONBLOCK);
    std::string out;
    char buffer[4096];
    // With the read end non-blocking, an empty pipe gives -1 and ends the loop; a blocking read
    // would wait, as the write end is still open.
    for (ssize_t n; (n = ::read(fds_[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
    return out;
  }

 private:
  int fds_[2] = {-1, -1};
};

TEST(TransportInvokeKey, ComparesWholeKeys) {
  EXPECT_TRUE(invoke_keys_equal(kKey, kKey));
  // Empty, one character short, one too long, then different only in the first or the last
  // character: a comparison that stops at a shared prefix or skips either end fails here.
  for (const std::string_view other :
       {"", "Ab3.-:+=^!/*?&<>()[", "Ab3.-:+=^!/*?&<>()[]x", "bb3.-:+=^!/*?&<>()[]", "Ab3.-:+=^!/*?&<>()[}"}) {
    EXPECT_FALSE(invoke_keys_equal(kKey, other)) << other;
  }
}

TEST(TransportInvokeKey, MismatchLineIsRedactedEscapedAndCut) {
  const std::string prefix = "__KESTREL_INVOKE_KEY__ expected [redacted] but received ";
  struct Case {
    std::string received;
    std::string shown;
  };
  // The limit of 64 characters applies to the escaped text: 62 x and a newline make 62 + 2 = 64
  // and fit, while 63 x and a newline make 65, so the whole escape gives way to the ellipsis. The
  // string with a zero byte is given its length of 6, since it would otherwise end at that byte.
  const std::vector<Case> cases = {
      {"wrong", "wrong"},
      {"", ""},
      {"a\nb\tc\rd\\e", "a\\nb\\tc\\rd\\\\e"},
      {std::string("\x00\x1b[2J\x7f", 6), "\\x00\\x1b[2J\\x7f"},
      {"caf\xc3\xa9", "caf\\xc3\\xa9"},
      {std::string(64, 'x'), std::string(64, 'x')},
      {std::string(65, 'x'), std::string(64, 'x') + "\u2026"},
      // An escape is never split at the cut.
      {std::string(62, 'x') + "\n", std::string(62, 'x') + "\\n"},
      {std::string(63, 'x') + "\n", std::string(63, 'x') + "\u2026"},
      // The run's key never shows, even inside what was received.
      {"pre" + std::string(kKey) + "post", "pre[redacted]post"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(invoke_key_mismatch_line(kKey, c.received), prefix + c.shown + "\n");
  }
}

TEST(TransportInvokeKey, CheckWritesOneLinePerMismatchOnly) {
  // Declared before the check, so it is destroyed after it and the write end stays open for the
  // check's whole life.
  Pipe pipe;
  const InvokeKeyCheck check(std::string(kKey), pipe.write_end());
  EXPECT_TRUE(check.check(kKey));
  EXPECT_FALSE(check.check("guess"));
  // The newline must come out escaped, or one received key could pass for two lines of output.
  EXPECT_FALSE(check.check("guess\nagain"));
  const auto out = pipe.drain();
  EXPECT_EQ(out,
            "__KESTREL_INVOKE_KEY__ expected [redacted] but received guess\n"
            "__KESTREL_INVOKE_KEY__ expected [redacted] but received guess\\nagain\n");
  EXPECT_EQ(out.find(kKey), std::string::npos);
}

// The count each line stands for: 1 for a mismatch line, N for a summary of N held back.
std::size_t lines_told(const std::string& out) {
  const std::string mismatch = "__KESTREL_INVOKE_KEY__ expected [redacted] but received ";
  const std::string summary = "__KESTREL_INVOKE_KEY__ mismatch: ";
  std::size_t told = 0;
  for (std::size_t start = 0; start < out.size();) {
    const auto end = out.find('\n', start);
    EXPECT_NE(end, std::string::npos) << "a line cut short";
    // EXPECT_NE only records the failure. Without this break, npos + 1 would wrap to 0 and the
    // loop would read the same text again for ever.
    if (end == std::string::npos) break;
    const auto line = out.substr(start, end - start);
    if (line.starts_with(summary)) {
      const auto held = std::stoul(line.substr(summary.size()));
      // stoul stops at the first character that is not a digit, so the line is rebuilt from the
      // number to check the rest of its wording.
      EXPECT_EQ(line + "\n", invoke_key_summary_line(held));
      told += held;
    } else {
      EXPECT_TRUE(line.starts_with(mismatch)) << line;
      ++told;
    }
    start = end + 1;
  }
  return told;
}

TEST(TransportInvokeKey, AFloodWritesAFewLinesASecondThenOneSummaryLinePerSecond) {
  Pipe pipe;
  const InvokeKeyCheck check(std::string(kKey), pipe.write_end());
  for (int i = 0; i < 1000; ++i) EXPECT_FALSE(check.check("guess " + std::to_string(i)));
  // A time two seconds ahead makes the held count due at once, so the test need not sleep.
  check.write_summary(InvokeKeyCheck::Clock::now() + std::chrono::seconds(2));
  const auto out = pipe.drain();
  EXPECT_EQ(lines_told(out), 1000u) << "every mismatch is either written or counted";
  // Everything before the first summary, or the whole output if there is none.
  const auto first = out.substr(0, out.find("__KESTREL_INVOKE_KEY__ mismatch: "));
  std::string expected;
  for (std::size_t i = 0; i < InvokeKeyCheck::kLinesPerSecond; ++i)
    expected += invoke_key_mismatch_line(kKey, "guess " + std::to_string(i));
  EXPECT_EQ(first, expected) << "the first lines of the second are written as they are";
  // A mismatch line takes at least 64 bytes here, so 1000 of them would pass 64000; staying under
  // 2000 shows that nearly all were held back.
  EXPECT_LT(out.size(), 2000u) << out;
  EXPECT_EQ(invoke_key_summary_line(995),
            "__KESTREL_INVOKE_KEY__ mismatch: 995 more lines not written in the last second\n");
}

TEST(TransportInvokeKey, LinesFromManyThreadsDoNotInterleave) {
  Pipe pipe;
  const InvokeKeyCheck check(std::string(kKey), pipe.write_end());
  constexpr int kThreads = 8;
  constexpr int kEach = 50;
  {
    // The threads are joined when this vector goes out of scope, so the inner block ensures that
    // every check has returned before the summary is written.
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&check, t] {
        for (int i = 0; i < kEach; ++i) (void)check.check(std::string(40, static_cast<char>('a' + t)));
      });
    }
  }
  check.write_summary(InvokeKeyCheck::Clock::now() + std::chrono::seconds(2));
  // 8 threads with 50 checks each give 400, whether written or held back. Lines mixed together
  // would break the prefix or the count.
  EXPECT_EQ(lines_told(pipe.drain()), std::size_t{kThreads * kEach});
}

TEST(TransportInvokeKey, AFullStreamDropsTheLineInsteadOfWaiting) {
  Pipe pipe;
  // Fill the pipe as a reader that never reads would leave it.
  const int flags = ::fcntl(pipe.write_end(), F_GETFL);
  ASSERT_EQ(::fcntl(pipe.write_end(), F_SETFL, flags | O_NONBLOCK), 0);
  const std::string block(4096, 'z');
  // Non-blocking for the moment, so once there is no room for another block the write returns -1
  // and ends the loop instead of hanging the test.
  while (::write(pipe.write_end(), block.data(), block.size()) > 0) {
  }
  ASSERT_EQ(::fcntl(pipe.write_end(), F_SETFL, flags), 0) << "the check finds the descriptor blocking";
  const InvokeKeyCheck check(std::string(kKey), pipe.write_end());
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(check.check("guess"));  // would block here for ever
  // Catches a check that waits for a while before it gives up; one that never gave up would not
  // reach this line.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  // Status flags belong to the open pipe end and not to one descriptor number, so a change made
  // through a duplicate would show here as well.
  EXPECT_EQ(::fcntl(pipe.write_end(), F_GETFL) & O_NONBLOCK, 0) << "the shared descriptor's flags are left alone";
}

TEST(TransportInvokeKey, ClosedReportDescriptorIsHarmless) {
  // With no descriptor to write to, a wrong key must still be refused: the answer does not depend
  // on the line getting out.
  const InvokeKeyCheck check(std::string(kKey), -1);
  EXPECT_FALSE(check.check("x"));
}

}  // namespace
}  // namespace playnook::transport
