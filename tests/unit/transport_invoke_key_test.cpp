// The invoke-key test and its one standard-error line.
#include <gtest/gtest.h>
#include <unistd.h>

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
  Pipe() { EXPECT_EQ(::pipe(fds_), 0); }
  ~Pipe() {
    ::close(fds_[0]);
    if (fds_[1] >= 0) ::close(fds_[1]);
  }
  int write_end() const { return fds_[1]; }
  std::string drain() {
    ::close(fds_[1]);
    // Marks the write end as closed so the destructor does not close it a second time, when the
    // number might already belong to another descriptor.
    fds_[1] = -1;
    std::string out;
    char buffer[4096];
    // With the write end closed, read returns 0 once the pipe is empty, which ends the loop; an
    // error (-1) ends it too.
    for (ssize_t n; (n = ::read(fds_[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
    return out;
  }

 private:
  int fds_[2] = {-1, -1};
};

TEST(TransportInvokeKey, ComparesWholeKeys) {
  EXPECT_TRUE(invoke_keys_equal(kKey, kKey));
  // In order: empty, one character short, one too long, first character changed, last character
  // changed. A comparison that stops at the shorter length or skips an end would fail here.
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
  // The cut counts shown characters, not received ones. 62 x's and a newline show as 62 + 2 = 64
  // and fit; 63 x's and a newline would need 65, so the whole escape gives way to the ellipsis,
  // which comes on top of the limit.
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
  Pipe pipe;
  const InvokeKeyCheck check(std::string(kKey), pipe.write_end());
  EXPECT_TRUE(check.check(kKey));
  EXPECT_FALSE(check.check("guess"));
  EXPECT_FALSE(check.check("guess\nagain"));
  // Draining closes the descriptor that check was given, so it has to follow the last call.
  const auto out = pipe.drain();
  EXPECT_EQ(out,
            "__KESTREL_INVOKE_KEY__ expected [redacted] but received guess\n"
            "__KESTREL_INVOKE_KEY__ expected [redacted] but received guess\\nagain\n");
  EXPECT_EQ(out.find(kKey), std::string::npos);
}

TEST(TransportInvokeKey, LinesFromManyThreadsDoNotInterleave) {
  Pipe pipe;
  const InvokeKeyCheck check(std::string(kKey), pipe.write_end());
  constexpr int kThreads = 8;
  constexpr int kEach = 50;
  {
    // The jthreads join when the vector leaves this scope, so the writing is over before drain
    // closes the pipe.
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&check, t] {
        for (int i = 0; i < kEach; ++i) (void)check.check(std::string(40, static_cast<char>('a' + t)));
      });
    }
  }
  const auto out = pipe.drain();
  std::size_t lines = 0;
  for (std::size_t start = 0; start < out.size(); ++lines) {
    const auto end = out.find('\n', start);
    // Leaves the test on an unfinished line; otherwise npos + 1 would wrap to 0 and the loop would
    // start over without end.
    ASSERT_NE(end, std::string::npos);
    const auto line = out.substr(start, end - start);
    // Each thread sends 40 copies of its own letter, so a line holding a second letter was mixed
    // from two threads.
    const char c = line.back();
    EXPECT_EQ(line, "__KESTREL_INVOKE_KEY__ expected [redacted] but received " + std::string(40, c));
    start = end + 1;
  }
  EXPECT_EQ(lines, std::size_t{kThreads * kEach});
}

TEST(TransportInvokeKey, ClosedReportDescriptorIsHarmless) {
  const InvokeKeyCheck check(std::string(kKey), -1);
  EXPECT_FALSE(check.check("x"));
}

}  // namespace
}  // namespace playnook::transport
