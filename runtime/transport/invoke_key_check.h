// The per-run invoke key test that every host call passes before anything else looks at it.
#pragma once

#include <string>
#include <string_view>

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

class InvokeKeyCheck {
 public:
  // `report_fd` receives the mismatch lines; standard error unless a test redirects it.
  explicit InvokeKeyCheck(std::string key, int report_fd = 2) : key_(std::move(key)), report_fd_(report_fd) {}

  // True when `received` is the run's key. Otherwise writes the mismatch line with one write(2),
  // so lines from concurrent callers never interleave, and returns false.
  bool check(std::string_view received) const;

 private:
  std::string key_;
  int report_fd_;
};

}  // namespace playnook::transport
