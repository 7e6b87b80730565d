// The last steps of a forked child that becomes another program: every descriptor the host had
// open is closed except the standard streams, and the report descriptor stays open only until
// the program runs. Prepared in the parent, since preparing may allocate; after fork the child
// makes only async-signal-safe calls.
#pragma once

#include <memory>

#include "runtime/base/expected.h"

namespace playnook::shell {

class ChildExec {
 public:
  static Expected<ChildExec> prepare();
  ChildExec(ChildExec&&) noexcept;
  ChildExec& operator=(ChildExec&&) noexcept;
  ~ChildExec();

  // In the child, with the standard streams in place: closes the host's other descriptors,
  // keeping `report` (close-on-exec), which may be moved to another number. The errno of a
  // failure, or 0.
  int close_inherited(int& report) const;
  // In the child: runs `path` with `argv` and the host's environment. Returns only on failure,
  // with its errno; `report` is closed once the program runs.
  int exec(const char* path, char* const argv[]) const;

 private:
  struct Settings;
  explicit ChildExec(std::unique_ptr<Settings> settings);
  std::unique_ptr<Settings> settings_;
};

}  // namespace playnook::shell
