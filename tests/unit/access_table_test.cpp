#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/compiled_assets.h"
#include "runtime/access/access_query.h"
#include "runtime/access/access_table.h"
#include "runtime/access/permission_catalog.h"

namespace playnook::access {
namespace {

std::string set_of(std::string_view key) {
  return std::string(key.substr(7, key.find('|') - 7));  // after "plugin:"
}

std::string site_origin() {
  std::string url = PLAYNOOK_SITE_URL;
  return url.substr(0, url.find('/', url.find("://") + 3));
}

// The same host as the site on a port the site does not use.
std::string site_on_other_port() {
  auto origin = parse_url_origin(PLAYNOOK_SITE_URL);
  int port = origin->port ? *origin->port + 1 : 8443;
  return origin->scheme + "://" + origin->host + ":" + std::to_string(port);
}

TEST(AccessCatalog, SetsHoldTheirCommandsAndDefaultSets) {
  std::map<std::string, std::size_t> commands;
  for (const SetManifest& manifest : playnook::permission_catalog())
    commands[std::string(manifest.id)] = manifest.commands.size();
  EXPECT_EQ(commands, (std::map<std::string, std::size_t>{{"core", 0},
                                                          {"core:app", 15},
                                                          {"core:event", 4},
                                                          {"core:image", 5},
                                                          {"core:menu", 22},
                                                          {"core:path", 8},
                                                          {"core:resources", 1},
                                                          {"core:tray", 12},
                                                          {"core:webview", 18},
                                                          {"core:window", 78},
                                                          {"shell", 5}}));
  const SetManifest& core = playnook::permission_catalog().front();
  EXPECT_EQ(std::vector<std::string_view>(core.default_set.begin(), core.default_set.end()),
            (std::vector<std::string_view>{"core:path:default", "core:event:default", "core:window:default",
                                           "core:webview:default", "core:app:default", "core:image:default",
                                           "core:resources:default", "core:menu:default", "core:tray:default"}));
  EXPECT_FALSE(playnook::compiled_access_records().app_commands);
}

TEST(AccessTable, ResolvedKeysComeInTableOrderWithTheirGrants) {
  AccessRecords records = playnook::compiled_access_records();
  EXPECT_TRUE(records.denied.empty());
  ASSERT_EQ(records.allowed.size(), 97u);

  // Sets are contiguous, in this order, with these many keys each.
  std::vector<std::pair<std::string, int>> runs;
  for (const CommandRecord& command : records.allowed) {
    if (runs.empty() || runs.back().first != set_of(command.key)) runs.emplace_back(set_of(command.key), 0);
    ++runs.back().second;
  }
  EXPECT_EQ(runs, (std::vector<std::pair<std::string, int>>{{"app", 8},
                                                            {"event", 4},
                                                            {"image", 5},
                                                            {"menu", 22},
                                                            {"path", 8},
                                                            {"resources", 1},
                                                            {"tray", 12},
                                                            {"webview", 4},
                                                            {"window", 32},
                                                            {"shell", 1}}));
  EXPECT_EQ(records.allowed.front().key, "plugin:app|version");
  EXPECT_EQ(records.allowed[95].key, "plugin:window|set_focus");
  EXPECT_EQ(records.allowed[27 + 64].key, "plugin:window|internal_toggle_maximize");

  AccessTableData table = make_access_table_data(records);
  const Grant local{LocalContext{}, {"main", "splash"}, {}};
  for (const CommandGrants& command : table.allowed) {
    ASSERT_FALSE(command.grants.empty());
    EXPECT_EQ(command.grants.front(), local) << command.key;
    if (command.key != "plugin:shell|open") {
      EXPECT_EQ(command.grants.size(), 1u) << command.key;
    }
  }
  const CommandGrants& open = table.allowed.back();
  ASSERT_EQ(open.key, "plugin:shell|open");
  ASSERT_EQ(open.grants.size(), 2u);
  EXPECT_EQ(open.grants[1].windows, std::vector<std::string>{"main"});
  EXPECT_TRUE(open.grants[1].webviews.empty());
  EXPECT_EQ(std::get<RemoteContext>(open.grants[1].origin).url_pattern, site_origin());
}

struct QueryCase {
  std::string key;
  std::string label;  // window and web view
  Origin origin;
  std::size_t grants;  // 0: refused
};

TEST(AccessTable, CompiledTableAnswersQueries) {
  const std::string site = site_origin();
  const Origin local = LocalOrigin{};
  const std::vector<QueryCase> cases = {
      {"plugin:window|show", "splash", local, 1},
      {"plugin:window|show", "main", local, 1},
      {"plugin:window|show", "other", local, 0},
      {"plugin:window|show", "splash2", local, 0},
      {"plugin:window|show", "Splash", local, 0},
      {"plugin:window|show", "", local, 0},
      {"plugin:app|version", "main", local, 1},
      {"plugin:window|set_title", "main", local, 0},
      {"plugin:window|set_title", "splash", local, 0},
      {"plugin:window|set_title", "main", RemoteOrigin{site}, 0},
      {"plugin:shell|execute", "main", local, 0},
      {"plugin:shell|spawn", "splash", local, 0},
      {"plugin:shell|kill", "main", local, 0},
      {"plugin:shell|stdin_write", "main", local, 0},
      {"plugin:shell|execute", "main", RemoteOrigin{site}, 0},
      {"plugin:window|no_such_command", "main", local, 0},
      {"plugin:window|", "main", local, 0},
      {"plugin:shell|open", "main", local, 1},
      {"plugin:shell|open", "splash", local, 1},
      {"plugin:shell|open", "main", RemoteOrigin{site}, 1},
      {"plugin:shell|open", "main", RemoteOrigin{site + "/arcade/game?id=1#top"}, 1},
      // The site's own blob: document, by its address on the fallback path.
      {"plugin:shell|open", "main", RemoteOrigin{"blob:" + site + "/0f1e2d3c"}, 1},
      {"plugin:shell|open", "main", RemoteOrigin{"blob:https://discord.com/0f1e2d3c"}, 0},
      {"plugin:shell|open", "splash", RemoteOrigin{site}, 0},
      {"plugin:shell|open", "other", RemoteOrigin{site}, 0},
      {"plugin:shell|open", "main", RemoteOrigin{site_on_other_port()}, 0},
      {"plugin:shell|open", "main", RemoteOrigin{"https://discord.com"}, 0},
      {"plugin:shell|open", "main", RemoteOrigin{"null"}, 0},
      {"plugin:event|listen", "main", RemoteOrigin{site}, 0},
      {"plugin:window|show", "main", RemoteOrigin{site}, 0},
  };
  const AccessTable& table = playnook::compiled_access_table();
  for (const QueryCase& c : cases) {
    auto grants = table.query(c.key, CallContext{c.label, c.label, c.origin});
    SCOPED_TRACE(c.key + " from " + c.label);
    EXPECT_EQ(grants ? grants->size() : 0u, c.grants);
  }
  // A remote call is admitted by the remote grant alone.
  auto site_grants = table.query("plugin:shell|open", "main", "main", RemoteOrigin{site});
  ASSERT_TRUE(site_grants);
  EXPECT_TRUE(std::holds_alternative<RemoteContext>(site_grants->front().origin));
}

TEST(AccessQuery, DenyWinsOnOriginAloneAndLabelsMatchWindowOrWebview) {
  const Grant local_main{LocalContext{}, {"main"}, {}};
  const Grant local_webview{LocalContext{}, {}, {"pane-*"}};
  const Grant remote_any{RemoteContext{"https://a.example", parse_url_origin("https://a.example")}, {"*"}, {}};
  AccessTableData data{
      {{"plugin:x|a", {local_main, local_webview, remote_any}}, {"plugin:x|b", {local_main}}},
      {{"plugin:x|b", {Grant{LocalContext{}, {"never-matches"}, {}}}}},
      false,
  };
  // Denied for local callers whatever their labels; remote callers are not denied by a local deny.
  EXPECT_FALSE(query_access(data, "plugin:x|b", "main", "main", LocalOrigin{}));
  // Window pattern or web-view pattern admits; the kept grants keep table order.
  EXPECT_EQ(query_access(data, "plugin:x|a", "main", "pane-1", LocalOrigin{}),
            (std::vector<Grant>{local_main, local_webview}));
  EXPECT_EQ(query_access(data, "plugin:x|a", "other", "pane-2", LocalOrigin{}), std::vector<Grant>{local_webview});
  EXPECT_FALSE(query_access(data, "plugin:x|a", "other", "other", LocalOrigin{}));
  EXPECT_EQ(query_access(data, "plugin:x|a", "other", "other", RemoteOrigin{"https://A.example:443/x"}),
            std::vector<Grant>{remote_any});
  EXPECT_FALSE(query_access(data, "plugin:x|a", "main", "main", RemoteOrigin{"https://b.example"}));
  // A pattern that cannot be read admits nobody.
  AccessTableData broken{{{"plugin:x|a", {Grant{RemoteContext{"not a url", std::nullopt}, {"*"}, {}}}}}, {}, false};
  EXPECT_FALSE(query_access(broken, "plugin:x|a", "main", "main", RemoteOrigin{"not a url"}));
}

TEST(AccessQuery, OnlyTheChannelFetchEscapesTheCheck) {
  EXPECT_FALSE(needs_access_check("plugin:__KESTREL_CHANNEL__|fetch"));
  EXPECT_TRUE(needs_access_check("plugin:__KESTREL_CHANNEL__|fetch2"));
  EXPECT_TRUE(needs_access_check("plugin:shell|open"));
  EXPECT_FALSE(needs_access_check("my_command"));
  EXPECT_TRUE(needs_access_check("my_command", true));
}

}  // namespace
}  // namespace playnook::access
