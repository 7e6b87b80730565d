#include "runtime/transport/invoke_key_check.h"

#include <unistd.h>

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

std::string invoke_key_summary_line(std::size_t held_back) {
  return "__KESTREL_INVOKE_KEY__ mismatch: " + std::to_string(held_back) +
         (held_back == 1 ? " more line" : " more lines") + " not written in the last second\n";
}

InvokeKeyCheck::Log::Log(int fd) {
  if (fd == STDERR_FILENO) {
    writer = &base::standard_error();
  } else {
    own_writer = std::make_unique<base::NonBlockingWriter>(fd);
    writer = own_writer.get();
  }
}

InvokeKeyCheck::InvokeKeyCheck(std::string key, int report_fd)
    : key_(std::move(key)), log_(std::make_unique<Log>(report_fd)) {}

bool InvokeKeyCheck::check(std::string_view received) const {
  if (invoke_keys_equal(key_, received)) return true;
  std::function<void(std::chrono::milliseconds)> schedule;
  std::chrono::milliseconds due_in{0};
  {
    const std::lock_guard lock(log_->mutex);
    const Clock::time_point now = Clock::now();
    const auto decision = log_->limit.admit(now);
    if (decision.summary > 0) (void)log_->writer->write_line(invoke_key_summary_line(decision.summary));
    // The line is far below PIPE_BUF, so one write is atomic on pipes; a line the stream cannot
    // take now is dropped (standard error may be full, closed or a broken pipe, whose signal the
    // process ignores).
    if (decision.write) (void)log_->writer->write_line(invoke_key_mismatch_line(key_, received));
    if (decision.summary_due && log_->schedule) {
      schedule = log_->schedule;
      // A little after the interval's end, so the timer never finds it still running.
      due_in = std::chrono::ceil<std::chrono::milliseconds>(*decision.summary_due - now) + std::chrono::milliseconds(5);
    }
  }
  if (schedule) schedule(due_in);
  return false;
}

void InvokeKeyCheck::write_summary(Clock::time_point now) const {
  const std::lock_guard lock(log_->mutex);
  if (const std::size_t held = log_->limit.take_summary(now); held > 0)
    (void)log_->writer->write_line(invoke_key_summary_line(held));
}

void InvokeKeyCheck::on_summary_due(std::function<void(std::chrono::milliseconds)> schedule) {
  const std::lock_guard lock(log_->mutex);
  log_->schedule = std::move(schedule);
}

}  // namespace playnook::transport
