// The "path" command set: POSIX path arithmetic and the well-known directories.
#include <gtest/gtest.h>

#include <map>

#include "runtime/commands/path_commands.h"
#include "runtime/transport/dispatcher.h"

namespace playnook::commands {
namespace {

// Checks the path command set at two levels. The first tests call the path functions directly with
// literal strings, passing the working directory and the environment lookup as arguments, so their
// results do not depend on the machine. The last test registers the commands and calls their
// handlers with payloads, which covers argument decoding and error messages on top of the same
// functions. Path results are compared as plain text, so a trailing slash or a leading dot counts
// as a difference.
TEST(DispatchPathCommands, Normalize) {
  // A ".." cancels the name before it. With nothing left to cancel it is dropped under the root
  // but kept in a relative path: in "a/b/../../.." two of them remove b and a, and the third
  // remains as "..". A trailing slash survives, yet "/a/b/.." ends without one. Three dots are an
  // ordinary name.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "."},      {".", "."},      {"/", "/"},        {"//a//b/", "/a/b/"},    {"/a/./b/../c", "/a/c"},
      {"/..", "/"},   {"/../a", "/a"}, {"a/..", "."},     {"../a/../..", "../.."}, {"a/b/../../..", ".."},
      {"./a/", "a/"}, {"a//b", "a/b"}, {"/a/b/..", "/a"}, {"...", "..."},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(normalize_path(in), out) << in;
}

TEST(DispatchPathCommands, JoinAndResolve) {
  using V = std::vector<std::string>;
  EXPECT_EQ(join_paths(V{}), ".");
  EXPECT_EQ(join_paths(V{"", ""}), ".");
  // The pieces are joined with slashes and the result is normalized: "/a/b/../c" becomes "/a/c".
  EXPECT_EQ(join_paths(V{"/a", "b", "../c"}), "/a/c");
  // An absolute piece does not restart a join, unlike in resolve_paths below.
  EXPECT_EQ(join_paths(V{"a", "/b"}), "a/b");
  EXPECT_EQ(join_paths(V{"a/", "", "b/"}), "a/b/");

  EXPECT_EQ(resolve_paths(V{}, "/cwd"), "/cwd");
  // The working directory is put in front only while no piece is absolute, and the trailing slash
  // that join_paths would keep is removed.
  EXPECT_EQ(resolve_paths(V{"a", "b/"}, "/cwd"), "/cwd/a/b");
  EXPECT_EQ(resolve_paths(V{"/x", "/y", "z"}, "/cwd"), "/y/z");
  // The first ".." takes "/x" back to the root, the second has nothing left to remove, and "y"
  // then lands directly under it.
  EXPECT_EQ(resolve_paths(V{"/x", "..", "..", "y"}, "/cwd"), "/y");
  EXPECT_EQ(resolve_paths(V{"", "/"}, "/cwd"), "/");
}

TEST(DispatchPathCommands, NameParts) {
  struct Case {
    std::string path;
    std::string dirname;
    std::string basename;
    std::string extname;
  };
  // The extension starts at the last dot of the final name, so "c.tar.gz" gives ".gz" and the dot
  // in the directory of "a/b.c/d" does not count. A dot that opens the name starts no extension,
  // while one that ends it is an extension by itself. Trailing slashes are ignored when the final
  // name is picked.
  const std::vector<Case> cases = {
      {"/a/b/c.txt", "/a/b", "c.txt", ".txt"},
      {"/a/b/", "/a", "b", ""},
      {"c.tar.gz", ".", "c.tar.gz", ".gz"},
      {"/", "/", "", ""},
      {"", ".", "", ""},
      {".bashrc", ".", ".bashrc", ""},
      {"/a//b", "/a", "b", ""},
      {"a.", ".", "a.", "."},
      {"/a", "/", "a", ""},
      {"a/b.c/d", "a/b.c", "d", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(path_dirname(c.path), c.dirname) << c.path;
    EXPECT_EQ(path_basename(c.path), c.basename) << c.path;
    EXPECT_EQ(path_extname(c.path), c.extname) << c.path;
  }
  EXPECT_EQ(path_basename("/a/b.html", ".html"), "b");
  EXPECT_EQ(path_basename("/a/.html", ".html"), ".html");  // a hidden file, not an extension
  // A suffix equal to the whole name is not stripped, since that would leave an empty name.
  EXPECT_EQ(path_basename("/a/b.html", "b.html"), "b.html");
  EXPECT_TRUE(path_is_absolute("/x"));
  EXPECT_FALSE(path_is_absolute("x/y"));
  EXPECT_FALSE(path_is_absolute(""));
}

std::optional<std::string> fake_env(const char* name) {
  // Each entry drives one rule: the trailing slash of "/cfg/" must go, and a relative XDG value
  // must be passed over in favour of the default under HOME. Any other variable counts as unset,
  // which is how the data directory falls back to ".local/share".
  static const std::map<std::string, std::string> env = {
      {"HOME", "/home/player"}, {"XDG_CONFIG_HOME", "/cfg/"}, {"XDG_CACHE_HOME", "relative/ignored"}};
  const auto it = env.find(name);
  if (it == env.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> no_env(const char*) { return std::nullopt; }

TEST(DispatchPathCommands, BaseDirectories) {
  const std::string id = "com.playnook.desktop";
  const std::vector<std::pair<BaseDirectory, std::string>> cases = {
      {BaseDirectory::home, "/home/player"},
      {BaseDirectory::config, "/cfg"},
      {BaseDirectory::cache, "/home/player/.cache"},
      {BaseDirectory::data, "/home/player/.local/share"},
      {BaseDirectory::app_config, "/cfg/com.playnook.desktop"},
      {BaseDirectory::app_data, "/home/player/.local/share/com.playnook.desktop"},
      {BaseDirectory::app_log, "/home/player/.local/share/com.playnook.desktop/logs"},
      {BaseDirectory::temp, "/tmp"},
  };
  for (const auto& [directory, expected] : cases) {
    const auto path = resolve_base_directory(directory, id, fake_env);
    ASSERT_TRUE(path) << static_cast<int>(directory);
    EXPECT_EQ(*path, expected);
  }
  // With no value for these in the lookup, the result is an error and not a guessed default.
  for (const auto directory : {BaseDirectory::runtime, BaseDirectory::desktop, BaseDirectory::font}) {
    const auto path = resolve_base_directory(directory, id, fake_env);
    ASSERT_FALSE(path);
    EXPECT_EQ(path.error().message, "unknown path");
  }
  EXPECT_FALSE(resolve_base_directory(BaseDirectory::home, id, no_env));
}

// Through the registry, as a page calls them: argument names and the invalid-args messages.
TEST(DispatchPathCommands, CommandsDecodeTheirArguments) {
  CommandRegistry registry;
  register_path_commands(registry, "com.playnook.desktop");
  const auto run = [&](std::string_view name, Payload payload) {
    const Command* command = registry.find("plugin:path|" + std::string(name));
    EXPECT_NE(command, nullptr) << name;
    return command->handler(CommandContext{}, payload);
  };
  using nlohmann::json;
  EXPECT_EQ(std::get<json>(run("normalize", json{{"path", "/a/../b"}})->body), "/b");
  EXPECT_EQ(std::get<json>(run("join", json{{"paths", {"a", "b"}}})->body), "a/b");
  EXPECT_EQ(std::get<json>(run("basename", json{{"path", "/a/b.js"}, {"ext", ".js"}})->body), "b");
  EXPECT_EQ(std::get<json>(run("basename", json{{"path", "/a/b.js"}})->body), "b.js");
  EXPECT_EQ(std::get<json>(run("is_absolute", json{{"path", "/a"}})->body), true);
  EXPECT_EQ(std::get<json>(run("extname", json{{"path", "x.png"}})->body), ".png");
  EXPECT_EQ(std::get<json>(run("dirname", json{{"path", "/x/y"}})->body), "/x");
  EXPECT_TRUE(std::get<json>(run("resolve", json{{"paths", {"/r", "s"}}})->body) == "/r/s");
  // No lookup can be passed in through the registry, so the directory part may differ between
  // machines. Only the normalized tail is compared: "x/../y" leaves "y".
  EXPECT_TRUE(std::get<json>(run("resolve_directory", json{{"directory", 12}, {"path", "x/../y"}})->body)
                  .get<std::string>()
                  .ends_with("/y"));

  // Each message names the argument and the command, then what was found and what was expected. A
  // payload that is no JSON object is reported against the first argument read. The
  // resolve_directory rows omit "path", yet their errors concern the directory alone. 99 is
  // refused while decoding, whereas 18 decodes and fails only when the directory is looked up.
  const std::vector<std::tuple<std::string, Payload, std::string>> bad = {
      {"normalize", json{{"path", 5}},
       "invalid args `path` for command `normalize`: invalid type: integer `5`, expected a string"},
      {"normalize", json::object(), "invalid args `path` for command `normalize`: missing field `path`"},
      {"normalize", json::array(),
       "invalid args `path` for command `normalize`: invalid type: sequence, expected a map"},
      {"normalize", std::vector<std::uint8_t>{1},
       "invalid args `path` for command `normalize`: invalid type: byte array, expected a map"},
      {"join", json{{"paths", "a"}},
       "invalid args `paths` for command `join`: invalid type: string \"a\", expected a sequence"},
      {"join", json{{"paths", {"a", true}}},
       "invalid args `paths` for command `join`: invalid type: boolean `true`, expected a string"},
      {"basename", json{{"path", "a"}, {"ext", 1.5}},
       "invalid args `ext` for command `basename`: invalid type: floating point `1.5`, expected a string"},
      {"resolve_directory", json{{"directory", -1}},
       "invalid args `directory` for command `resolve_directory`: invalid type: integer `-1`, expected an unsigned "
       "integer"},
      {"resolve_directory", json{{"directory", 99}},
       "invalid args `directory` for command `resolve_directory`: invalid value: integer `99`, expected a base "
       "directory"},
      {"resolve_directory", json{{"directory", 18}}, "unknown path"},
  };
  for (const auto& [name, payload, message] : bad) {
    const auto result = run(name, payload);
    ASSERT_FALSE(result) << name;
    EXPECT_EQ(result.error().message, message);
  }
}

}  // namespace
}  // namespace playnook::commands
