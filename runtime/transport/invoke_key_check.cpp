#include "runtime/transport/invoke_key_check.h"

#include <unistd.h>

#include <cerrno>

namespace playnook::transport {
namespace {

std::string escape_byte(unsigned char c) {
  switch (c) {
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    case '\\': return "\\\\";
    default: break;
  }
  if (c >= 0x20 && c < 0x7F) return std::string(1, static_cast<char>(c));
  constexpr char kHex[] = "0123456789abcdef";
  return {'\\', 'x', kHex[c >> 4], kHex[c & 0x0F]};
}

}  // namespace

bool invoke_keys_equal(std::string_view expected, std::string_view received) {
  // Walk the expected key in full whatever the received length, folding every difference together.
  unsigned difference = expected.size() == received.size() ? 0u : 1u;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto r = i < received.size() ? static_cast<unsigned char>(received[i]) : 0u;
    difference |= static_cast<unsigned char>(expected[i]) ^ r;
  }
  return difference == 0;
}

std::string invoke_key_mismatch_line(std::string_view expected, std::string_view received) {
  std::string shown;
  bool cut = false;
  for (std::size_t i = 0; i < received.size();) {
    std::string piece;
    if (!expected.empty() && received.substr(i).starts_with(expected)) {
      piece = kRedactedKey;
      i += expected.size();
    } else {
      piece = escape_byte(static_cast<unsigned char>(received[i]));
      ++i;
    }
    // Never split an escape: a piece fits whole or the line is cut before it.
    if (shown.size() + piece.size() > kShownKeyChars) {
      cut = true;
      break;
    }
    shown += piece;
  }
  std::string line = "__KESTREL_INVOKE_KEY__ expected ";
  line += kRedactedKey;
  line += " but received ";
  line += shown;
  if (cut) line += "\u2026";
  line += '\n';
  return line;
}

bool InvokeKeyCheck::check(std::string_view received) const {
  if (invoke_keys_equal(key_, received)) return true;
  const std::string line = invoke_key_mismatch_line(key_, received);
  // The line is far below PIPE_BUF, so one write is atomic on pipes; a failed write is ignored
  // (standard error may be closed or a broken pipe, whose signal the process ignores).
  ssize_t written = 0;
  do {
    written = ::write(report_fd_, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  return false;
}

}  // namespace playnook::transport
