/*
 * Builds one line from the calling thread's stored name, the place, the message and the cause,
 * tries once to write it to standard error, and aborts whether or not it was written.
 */
#include "runtime/base/fatal.h"

#include <cstdlib>

#include "runtime/base/nonblocking_writer.h"
#include "runtime/base/os_thread_name.h"

namespace playnook::base {

namespace {
// One copy per thread, so it needs no lock; empty until the thread is named.
thread_local std::string t_thread_name;
}  // namespace

void name_thread_for_messages(std::string_view name) { t_thread_name.assign(name); }

void name_current_thread(std::string_view name) {
  name_thread_for_messages(name);
  set_os_thread_name(name);
}

const std::string& current_thread_name() {
  // Static, because the function returns a reference to it.
  static const std::string unnamed = "<unnamed>";
  return t_thread_name.empty() ? unnamed : t_thread_name;
}

std::string fatal_line(std::string_view message, std::string_view cause, const SourcePlace& where) {
  std::string line = "thread '" + current_thread_name() + "' failed at " + where.file_name() + ":" +
                     std::to_string(where.line()) + ": ";
  line.append(message);
  // Without a cause the line ends after the message, with no trailing colon.
  if (!cause.empty()) {
    line += ": ";
    line.append(cause);
  }
  line += '\n';
  return line;
}

void fatal(std::string_view message, std::string_view cause, SourcePlace where) {
  // Never waits: a process that is ending must not hang on a standard error nobody reads.
  (void)standard_error().write_line(fatal_line(message, cause, where));
  std::abort();
}

}  // namespace playnook::base
