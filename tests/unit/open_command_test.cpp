/*
 * Checks how the open command decodes its arguments, which requests it refuses and with which
 * exact message. A payload passes through the decoding of path and with, the limits on remote
 * callers, and the test of the address, and only then reaches the launcher. The launch settings
 * name an opener and a search directory that do not exist, so no program is started and an
 * operating system error shows that a request passed every check.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/shell/app_table.h"
#include "app/shell/open_command.h"

namespace playnook::shell {
namespace {

using nlohmann::json;

// Reduces a run to one string. A call that succeeds unexpectedly returns a marker that matches no
// expected message, so it shows up as an ordinary mismatch.
std::string run_error(const OpenCommand& command, const commands::Payload& payload,
                      const access::Origin& caller = access::LocalOrigin{}) {
  auto result = command.run(payload, caller);
  return result ? "(succeeded)" : result.error().message;
}

// Passing nullptr as the setting selects the built-in address rule, whose pattern is quoted in the
// refusals.
TEST(OpenCommand, RefusesBadArgumentsWithTheirMessages) {
  auto command = OpenCommand::create(nullptr, LaunchSettings{"/nonexistent/opener", "/nonexistent"});
  ASSERT_TRUE(command);
  const std::string pattern = R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";
  struct Case {
    commands::Payload payload;
    std::string message;
  };
  // The rows also fix which error wins. A wrong type for path is reported before an unknown
  // program in with, and an array payload counts as lacking the key. Program names are not
  // trimmed, so "SAFARI " with its trailing space is unknown and is repeated unchanged in the
  // message.
  const std::vector<Case> cases = {
      {json::object(), "invalid args `path` for command `open`: command open missing required key path"},
      {json::array({"https://example.com"}),
       "invalid args `path` for command `open`: command open missing required key path"},
      {json{{"with", "firefox"}}, "invalid args `path` for command `open`: command open missing required key path"},
      {json{{"path", 5}}, "invalid args `path` for command `open`: invalid type: integer `5`, expected a string"},
      {json{{"path", nullptr}}, "invalid args `path` for command `open`: invalid type: null, expected a string"},
      {json{{"path", json::array()}},
       "invalid args `path` for command `open`: invalid type: sequence, expected a string"},
      {json{{"path", 5}, {"with", "nope"}},
       "invalid args `path` for command `open`: invalid type: integer `5`, expected a string"},
      {json{{"path", "https://example.com"}, {"with", true}},
       "invalid args `with` for command `open`: invalid type: boolean `true`, expected a string"},
      {json{{"path", "https://example.com"}, {"with", 1.5}},
       "invalid args `with` for command `open`: invalid type: floating point `1.5`, expected a string"},
      {json{{"path", "https://example.com"}, {"with", json::object()}},
       "invalid args `with` for command `open`: invalid type: map, expected a string"},
      {std::vector<std::uint8_t>{1, 2, 3},
       "invalid args `path` for command `open`: command open expected a value for key path but the IPC call used "
       "a bytes payload"},
      {json{{"path", "https://example.com"}, {"with", "Opera"}},
       "invalid args `with` for command `open`: unknown program Opera"},
      {json{{"path", "https://example.com"}, {"with", "SAFARI "}},
       "invalid args `with` for command `open`: unknown program SAFARI "},
      {json{{"path", "file:///etc/passwd"}},
       "Scoped command argument at position 0 was found, but failed regex validation " + pattern},
      {json{{"path", "javascript:alert(1)"}, {"with", "firefox"}},
       "Scoped command argument at position 0 was found, but failed regex validation " + pattern},
  };
  for (const Case& c : cases) EXPECT_EQ(run_error(*command, c.payload), c.message);

  // The setting false closes the command: even a plain https address, which the built-in rule
  // accepts, is refused.
  const json off = false;
  auto closed = OpenCommand::create(&off, LaunchSettings{"/nonexistent/opener", "/nonexistent"});
  ASSERT_TRUE(closed);
  EXPECT_EQ(run_error(*closed, json{{"path", "https://example.com"}}),
            "Scoped command argument at position 0 was found, but failed regex validation kestrel^");

  // A string setting is used as the rule itself and anchored at both ends, so "[" becomes "^[$".
  // That is no valid regex, and the error comes from create, before any call is made.
  const json broken = "[";
  auto invalid = OpenCommand::create(&broken);
  ASSERT_FALSE(invalid);
  // Only the start of the message is compared; what follows the colon is left open.
  EXPECT_EQ(invalid.error().message.rfind("invalid regex ^[$: ", 0), 0u);
}

TEST(OpenCommand, RefusesBeforeLaunchingWhatTheSiteMayNotAsk) {
  // The opener does not exist: a call that got as far as launching would fail with an OS error.
  auto command = OpenCommand::create(nullptr, LaunchSettings{"/nonexistent/opener", "/nonexistent"});
  ASSERT_TRUE(command);
  // The caller's origin is part of the decision: the same arguments can be allowed to local code
  // and refused to a remote page.
  const access::Origin site = access::RemoteOrigin{"https://playnook.example/arcade"};
  const std::string remote_with =
      "invalid args `with` for command `open`: a page of a remote origin may not choose the program that opens an "
      "address; leave `with` out to use the system's default opener";
  const std::string pattern = R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";
  // Unlike the table in the test above, each row here names its caller too.
  struct Case {
    json args;
    access::Origin caller;
    std::string message;
  };
  // The order of checks can be read from the rows. The file address with "chromium" is refused for
  // its program, not its address, so with is judged first. The javascript address with a newline
  // is refused for U+000A, so control characters are looked for before the pattern is tried. With
  // "\r\n" the first one found, U+000D, is reported. The NUL row gives its length, 15, to keep the
  // characters after the NUL.
  const std::vector<Case> cases = {
      // The site may open addresses, never choose the program: every `with` value is refused.
      {json{{"path", "https://example.com"}, {"with", "firefox"}}, site, remote_with},
      {json{{"path", "https://example.com"}, {"with", "GIO"}}, site, remote_with},
      {json{{"path", "https://example.com"}, {"with", "open"}}, access::RemoteOrigin{""}, remote_with},
      {json{{"path", "file:///etc/passwd"}, {"with", "chromium"}}, site, remote_with},
      // An unknown name is still an unknown name, and a null `with` is no `with`.
      {json{{"path", "https://example.com"}, {"with", "opera"}}, site,
       "invalid args `with` for command `open`: unknown program opera"},
      {json{{"path", "https://example.com"}, {"with", nullptr}}, site, "No such file or directory (os error 2)"},
      {json{{"path", "https://example.com"}}, site, "No such file or directory (os error 2)"},
      // Control characters, even where the rule's prefix test would pass.
      {json{{"path", "https://ab\nfile:///etc/passwd"}}, access::LocalOrigin{},
       "Scoped command argument at position 0 was refused: it holds the control character U+000A"},
      {json{{"path", std::string("https://ab\0 --x", 15)}}, site,
       "Scoped command argument at position 0 was refused: it holds the control character U+0000"},
      {json{{"path", "https://ab\r\n"}}, site,
       "Scoped command argument at position 0 was refused: it holds the control character U+000D"},
      {json{{"path", "https://ab/\tx"}}, site,
       "Scoped command argument at position 0 was refused: it holds the control character U+0009"},
      {json{{"path", "https://ab/\x1fx"}}, site,
       "Scoped command argument at position 0 was refused: it holds the control character U+001F"},
      {json{{"path", "https://ab/\x7f"}}, site,
       "Scoped command argument at position 0 was refused: it holds the control character U+007F"},
      {json{{"path", "javascript:\nalert(1)"}}, site,
       "Scoped command argument at position 0 was refused: it holds the control character U+000A"},
      // Printable and non-ASCII characters are no control characters.
      {json{{"path", "https://ab/ ~\u00e9\u0085"}}, site, "No such file or directory (os error 2)"},
  };
  for (const Case& c : cases) EXPECT_EQ(run_error(*command, c.args, c.caller), c.message) << c.args.dump();
}

// Decoding is tested on its own here, without running the command, so real program names can be
// used.
TEST(OpenCommand, WithNamesAnApplicationInAnyLetterCase) {
  struct Case {
    // Held as JSON so that a row can also pass null, which decodes to no application.
    json with;
    std::string name;  // empty: no application
  };
  // The result is the table's own spelling and not the caller's. "chrome" and "Google CHROME" are
  // two names for one application and give the same result.
  const std::vector<Case> cases = {
      {nullptr, ""},
      {"SAFARI", "Safari"},
      {"FireFox", "Firefox"},
      {"chrome", "Google Chrome"},
      {"Google CHROME", "Google Chrome"},
      {"chromium", "Chromium"},
      {"gio", "gio"},
      {"XDG-Open", "xdg-open"},
      {"wslview", "wslview"},
  };
  for (const Case& c : cases) {
    auto args = decode_open_args(json{{"path", "https://example.com"}, {"with", c.with}});
    ASSERT_TRUE(args) << args.error().message;
    EXPECT_EQ(args->path, "https://example.com");
    // The decoded value is a pointer to the application, null when none was named, so it is tested
    // before its name is read.
    EXPECT_EQ(args->with ? std::string(application_name(*args->with)) : "", c.name) << c.with;
  }
  // Leaving the key out gives the same null pointer as passing null explicitly.
  EXPECT_EQ(decode_open_args(json{{"path", "x"}})->with, nullptr);
}

}  // namespace
}  // namespace playnook::shell
