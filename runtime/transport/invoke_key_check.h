// The per-run invoke key test that every host call passes before anything else looks at it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "runtime/base/line_rate_limit.h"
#include "runtime/base/nonblocking_writer.h"

namespace playnook::transport {

// Written in place of the run's key in the mismatch line: standard error may be collected by
// anyone, and the key is what keeps pages from reaching the host.
inline constexpr std::string_view kRedactedKey = "[redacted]";
// Longest shown part of a received key, counted after escaping.
inline constexpr std::size_t kShownKeyChars = 64;

// Compares in time that depends only on the lengths, not on where the keys differ.
bool invoke_keys_equal(std::string_view expected, std::string_view received);

// "__KESTREL_INVOKE_KEY__ expected [redacted] but received <received>\n", where <received> has
// backslashes, control and non-ASCII bytes escaped (\n, \t, \r, \\, \xNN), any occurrence of
// `expected` replaced by the mask, and is cut to kShownKeyChars characters with "…" when cut.
std::string invoke_key_mismatch_line(std::string_view expected, std::string_view received);

// "__KESTREL_INVOKE_KEY__ mismatch: <count> more lines not written in the last second\n": the
// lines the rate limit held back in one interval.
std::string invoke_key_summary_line(std::size_t held_back);

class InvokeKeyCheck {
 public:
  using Clock = base::LineRateLimit::Clock;
  // Mismatch lines written per interval of a second; every further one is counted instead. A
  // page can make one per request, thousands a second.
  static constexpr std::size_t kLinesPerSecond = 5;

  // `report_fd` receives the mismatch lines; standard error unless a test redirects it.
  explicit InvokeKeyCheck(std::string key, int report_fd = 2);

  // True when `received` is the run's key. Otherwise, within the rate limit, writes the mismatch
  // line with one non-blocking write (dropped when the stream is full; lines from concurrent
  // callers never interleave), and returns false.
  bool check(std::string_view received) const;

  // Writes the summary of the lines held back in intervals that ended by `now`, if any.
  void write_summary(Clock::time_point now = Clock::now()) const;
  // Called with the delay after which write_summary is due, once per interval that held lines
  // back; without it the summary waits for the next mismatch.
  void on_summary_due(std::function<void(std::chrono::milliseconds)> schedule);

 private:
  struct Log {
    explicit Log(int fd);
    std::unique_ptr<base::NonBlockingWriter> own_writer;  // a test's descriptor
    base::NonBlockingWriter* writer = nullptr;
    std::mutex mutex;
    base::LineRateLimit limit{kLinesPerSecond, std::chrono::seconds(1)};
    std::function<void(std::chrono::milliseconds)> schedule;
  };

  std::string key_;
  std::unique_ptr<Log> log_;
};

}  // namespace playnook::transport
