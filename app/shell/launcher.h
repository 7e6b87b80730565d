// Starting the program that opens an address, never through a shell: every argument is one
// argv element, so spaces, quotes and semicolons in an address mean nothing special.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/base/expected.h"

namespace playnook::shell {

struct CommandLine {
  std::string program;  // an absolute path, or a name looked up on the search path
  std::vector<std::string> args;
};

// Runs `opener` with the single argument `address`, detached: the process forks twice, the
// intermediate child exits at once and is reaped, and the launcher runs in a session of its own
// with its standard streams on /dev/null. Succeeds once the launcher has been executed; what it
// does afterwards is not seen. Failure to create or execute it gives "<description> (os error N)".
Status launch_detached(std::string_view opener, std::string_view address);

// Runs `command` detached in the same way, its program looked up on `search_path` first. A
// program missing from the search path is reported as launch_and_wait reports it; what the
// program does once it runs (a browser keeps running) is not waited for.
Status launch_program_detached(const CommandLine& command, std::string_view search_path);

// Runs the command with its standard streams on /dev/null and waits for it. A non-zero wait
// status gives "Launcher {} failed with ExitStatus(unix_wait_status({}))" naming the command
// line; a program missing from the search path is reported as such a failure with the exit
// status 127 a shell gives for a command it cannot find.
Status launch_and_wait(const CommandLine& command, std::string_view search_path);

// The absolute path of `program`: as it is when it contains a '/', otherwise the first
// executable file of that name in the colon-separated `search_path`.
std::optional<std::string> resolve_program(std::string_view program, std::string_view search_path);

// "\"program\" \"arg\" ...": each element in double quotes, quotes and backslashes escaped.
std::string describe_command_line(const CommandLine& command);

}  // namespace playnook::shell
