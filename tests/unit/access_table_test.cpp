#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/compiled_assets.h"
#include "app/shell_plugin.h"
#include "runtime/access/access_query.h"
#include "runtime/access/access_table.h"
#include "runtime/access/permission_catalog.h"
#include "runtime/host/core_commands.h"
#include "tests/access/remote_grants.h"

namespace playnook::access {
namespace {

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

// The set's name in command keys: "core:window" -> "window", "shell" -> "shell".
std::string_view key_set_name(std::string_view set_id) {
  return set_id.starts_with("core:") ? set_id.substr(5) : set_id;
}

// The commands the running client registers: the shell plug-in's (the one plug-in the entry
// point adds) and the host's core sets, as the builder adds them.
commands::CommandRegistry client_registry() {
  auto context = context::build_context(playnook::application_data(), playnook::compiled_asset_store());
  EXPECT_TRUE(context);
  commands::CommandRegistry registry;
  host::Plugin shell = make_shell_plugin();
  registry.add_plugin(shell.name);
  shell.commands(registry);
  host::register_core_commands(registry, {}, *context);
  return registry;
}

// A catalog command with no handler would answer "Command {} not found" once granted; one
// registered without a catalog entry could never be granted. Each command is decided: it has a
// handler, or its set refuses it on purpose (with the reason, in tools/access/catalog.json).
TEST(AccessCatalog, EveryCommandIsRegisteredOrDeliberatelyRefused) {
  const commands::CommandRegistry registry = client_registry();
  std::set<std::string> catalog_keys;
  for (const SetManifest& manifest : playnook::permission_catalog()) {
    const std::set<std::string_view> refused(manifest.refused.begin(), manifest.refused.end());
    for (const std::string_view command : manifest.commands) {
      const std::string key = commands::command_key(key_set_name(manifest.id), command);
      catalog_keys.insert(key);
      const bool registered = registry.find(key) != nullptr;
      EXPECT_NE(registered, refused.contains(command))
          << key << (registered ? " has a handler but is refused" : " has no handler and is not refused");
    }
  }
  for (const std::string& key : registry.keys())
    EXPECT_TRUE(catalog_keys.contains(key)) << key << " is not in the catalog";
  // So no grant leads to a missing command.
  for (const CommandRecord& command : playnook::compiled_access_records().allowed)
    EXPECT_NE(registry.find(command.key), nullptr) << command.key << " is granted but has no handler";
  EXPECT_FALSE(playnook::compiled_access_records().app_commands);
}

// What pages of a remote origin may call is the security contract, pinned in
// tests/access/remote_grants.json: the compiled table gives them exactly those grants. Local
// grants name the client's two windows only.
TEST(AccessTable, RemoteGrantsAreThePinnedContract) {
  const AccessTableData table = make_access_table_data(playnook::compiled_access_records());
  std::vector<testing::PinnedRemoteGrant> remote;
  const Grant local{LocalContext{}, {"main", "splash"}, {}};
  for (const CommandGrants& command : table.allowed) {
    for (const Grant& grant : command.grants) {
      if (const auto* context = std::get_if<RemoteContext>(&grant.origin))
        remote.push_back({command.key, context->url_pattern, grant.windows, grant.webviews});
      else
        EXPECT_EQ(grant, local) << command.key;
    }
  }
  auto pinned = testing::pinned_remote_grants(PLAYNOOK_SOURCE_DIR "/tests/access/remote_grants.json", site_origin());
  const auto by_command = [](const auto& a, const auto& b) { return a.command < b.command; };
  std::sort(remote.begin(), remote.end(), by_command);
  std::sort(pinned.begin(), pinned.end(), by_command);
  EXPECT_EQ(remote, pinned);
}

TEST(AccessTable, KeysComeGroupedBySetInCatalogOrder) {
  std::vector<std::string_view> sets;
  for (const SetManifest& manifest : playnook::permission_catalog()) sets.push_back(key_set_name(manifest.id));
  auto next = sets.begin();
  for (const CommandRecord& command : playnook::compiled_access_records().allowed) {
    const auto parts = commands::split_command_key(command.key);
    ASSERT_TRUE(parts) << command.key;
    next = std::find(next, sets.end(), parts->plugin);
    ASSERT_NE(next, sets.end()) << command.key << " comes after a later set's keys";
  }
}

struct QueryCase {
  std::string key;
  std::string label;  // window and web view
  Origin origin;
  bool admitted;
};

TEST(AccessTable, CompiledTableAnswersQueries) {
  const std::string site = site_origin();
  const Origin local = LocalOrigin{};
  const std::vector<QueryCase> cases = {
      {"plugin:window|show", "splash", local, true},
      {"plugin:window|show", "main", local, true},
      {"plugin:window|show", "other", local, false},
      {"plugin:window|show", "splash2", local, false},
      {"plugin:window|show", "Splash", local, false},
      {"plugin:window|show", "", local, false},
      {"plugin:app|version", "main", local, true},
      {"plugin:window|set_title", "main", local, false},
      {"plugin:window|set_title", "splash", local, false},
      {"plugin:window|set_title", "main", RemoteOrigin{site}, false},
      {"plugin:shell|execute", "main", local, false},
      {"plugin:shell|spawn", "splash", local, false},
      {"plugin:shell|kill", "main", local, false},
      {"plugin:shell|stdin_write", "main", local, false},
      {"plugin:shell|execute", "main", RemoteOrigin{site}, false},
      {"plugin:window|no_such_command", "main", local, false},
      {"plugin:window|", "main", local, false},
      {"plugin:shell|open", "main", local, true},
      {"plugin:shell|open", "splash", local, true},
      {"plugin:shell|open", "main", RemoteOrigin{site}, true},
      {"plugin:shell|open", "main", RemoteOrigin{site + "/arcade/game?id=1#top"}, true},
      // The site's own blob: document, by its address on the fallback path.
      {"plugin:shell|open", "main", RemoteOrigin{"blob:" + site + "/0f1e2d3c"}, true},
      {"plugin:shell|open", "main", RemoteOrigin{"blob:https://discord.com/0f1e2d3c"}, false},
      {"plugin:shell|open", "splash", RemoteOrigin{site}, false},
      {"plugin:shell|open", "other", RemoteOrigin{site}, false},
      {"plugin:shell|open", "main", RemoteOrigin{site_on_other_port()}, false},
      {"plugin:shell|open", "main", RemoteOrigin{"https://discord.com"}, false},
      {"plugin:shell|open", "main", RemoteOrigin{"null"}, false},
      {"plugin:event|listen", "main", RemoteOrigin{site}, false},
      {"plugin:window|show", "main", RemoteOrigin{site}, false},
  };
  const AccessTable& table = playnook::compiled_access_table();
  for (const QueryCase& c : cases) {
    auto grants = table.query(c.key, CallContext{c.label, c.label, c.origin});
    SCOPED_TRACE(c.key + " from " + c.label);
    EXPECT_EQ(grants.has_value(), c.admitted);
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
