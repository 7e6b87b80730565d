// The dispatcher: key test, origin and access check, lookup, and exactly one reply per call.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "runtime/backend_rules/security_origin.h"
#include "runtime/transport/dispatcher.h"

namespace playnook::access {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kKey = "0123456789abcdefghij";

AccessTableData test_table() {
  const Grant local{LocalContext{}, {"main", "splash"}, {}};
  AccessTableData data;
  for (const char* key : {"plugin:test|sync", "plugin:test|async", "plugin:test|throws", "plugin:test|async_throws",
                          "plugin:test|fails", "plugin:test|missing", "plugin:nope|x", "plugin:shell|open"}) {
    data.allowed.push_back(CommandGrants{key, {local}});
  }
  return data;
}

// Collects replies from any thread; each test call uses its own success identifier.
class Replies {
 public:
  transport::Dispatcher::Respond respond_for(std::uint32_t id) {
    return [this, id](commands::Reply reply) {
      const std::scoped_lock lock(mutex_);
      ++count_[id];
      last_[id] = std::move(reply);
      threads_[id] = std::this_thread::get_id();
      changed_.notify_all();
    };
  }
  bool wait_for(std::size_t calls) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 5s, [&] { return count_.size() >= calls; });
  }
  int count(std::uint32_t id) {
    const std::scoped_lock lock(mutex_);
    return count_.contains(id) ? count_[id] : 0;
  }
  std::size_t calls() {
    const std::scoped_lock lock(mutex_);
    return count_.size();
  }
  commands::Reply last(std::uint32_t id) {
    const std::scoped_lock lock(mutex_);
    return last_.at(id);
  }
  std::thread::id thread(std::uint32_t id) {
    const std::scoped_lock lock(mutex_);
    return threads_.at(id);
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::uint32_t, int> count_;
  std::map<std::uint32_t, commands::Reply> last_;
  std::map<std::uint32_t, std::thread::id> threads_;
};

std::string error_text(const commands::Reply& reply) {
  EXPECT_FALSE(reply.ok);
  const auto* text = std::get_if<std::string>(&reply.body);
  return text ? *text : "(not text)";
}

class DispatchTest : public ::testing::Test {
 protected:
  DispatchTest() : table_(test_table()) {
    EXPECT_EQ(::pipe(report_), 0);
    commands::CommandRegistry registry;
    registry.add(
        "test", "sync",
        [](const commands::CommandContext& context, const commands::Payload& payload) -> Expected<commands::Reply> {
          return commands::Reply::json(
              {{"window", context.window_label}, {"payload", std::get<nlohmann::json>(payload)}});
        });
    registry.add(
        "test", "async",
        [](const commands::CommandContext&, const commands::Payload& payload) -> Expected<commands::Reply> {
          std::this_thread::sleep_for(1ms);
          return commands::Reply::json(std::get<nlohmann::json>(payload));
        },
        /*async=*/true);
    registry.add("test", "throws",
                 [](const commands::CommandContext&, const commands::Payload&) -> Expected<commands::Reply> {
                   throw std::runtime_error("boom");
                 });
    registry.add(
        "test", "async_throws",
        [](const commands::CommandContext&, const commands::Payload&) -> Expected<commands::Reply> { throw 42; },
        /*async=*/true);
    registry.add("test", "fails",
                 [](const commands::CommandContext&, const commands::Payload&) -> Expected<commands::Reply> {
                   return Error{"it failed"};
                 });
    dispatcher_.emplace(std::string(kKey), table_, std::move(registry), pool_, report_[1]);
  }
  ~DispatchTest() override {
    dispatcher_.reset();
    ::close(report_[0]);
    ::close(report_[1]);
  }

  static transport::IncomingCall call(std::string cmd, std::uint32_t id, std::string key = std::string(kKey)) {
    transport::IncomingCall c;
    c.cmd = std::move(cmd);
    c.callback = id;
    c.error = id + 1'000'000;
    c.invoke_key = std::move(key);
    c.origin = "kestrel://localhost";
    c.payload = nlohmann::json{{"n", id}};
    return c;
  }

  void dispatch(transport::IncomingCall c, std::string window = "main") {
    const std::uint32_t id = c.callback;
    dispatcher_->dispatch(std::move(c), transport::CallSource{window, window, "kestrel://localhost/"},
                          replies_.respond_for(id));
  }

  // What was written so far (the check holds a descriptor of the pipe of its own, so the pipe
  // never reaches its end while the dispatcher lives).
  std::string stderr_lines() {
    ::fcntl(report_[0], F_SETFL, ::fcntl(report_[0], F_GETFL) | O_NONBLOCK);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(report_[0], buffer, sizeof buffer)) > 0;)
      out.append(buffer, static_cast<std::size_t>(n));
    return out;
  }

  int report_[2] = {-1, -1};
  AccessTable table_;
  commands::WorkerPool pool_{3};
  Replies replies_;
  std::optional<transport::Dispatcher> dispatcher_;
};

TEST_F(DispatchTest, SyncCommandRepliesInlineOnce) {
  dispatch(call("plugin:test|sync", 1));
  EXPECT_EQ(replies_.count(1), 1);  // before dispatch returned
  const auto reply = replies_.last(1);
  EXPECT_TRUE(reply.ok);
  EXPECT_EQ(std::get<nlohmann::json>(reply.body), (nlohmann::json{{"window", "main"}, {"payload", {{"n", 1}}}}));
  EXPECT_EQ(replies_.thread(1), std::this_thread::get_id());
}

TEST_F(DispatchTest, AsyncCommandRepliesFromThePool) {
  dispatch(call("plugin:test|async", 2));
  ASSERT_TRUE(replies_.wait_for(1));
  EXPECT_EQ(replies_.count(2), 1);
  EXPECT_TRUE(replies_.last(2).ok);
  EXPECT_NE(replies_.thread(2), std::this_thread::get_id());
}

TEST_F(DispatchTest, SixtyFourConcurrentCallsAreEachAnsweredOnce) {
  constexpr std::uint32_t kCalls = 64;
  for (std::uint32_t id = 100; id < 100 + kCalls; ++id) dispatch(call("plugin:test|async", id));
  ASSERT_TRUE(replies_.wait_for(kCalls));
  std::this_thread::sleep_for(20ms);  // room for any duplicate to show up
  for (std::uint32_t id = 100; id < 100 + kCalls; ++id) {
    EXPECT_EQ(replies_.count(id), 1) << id;
    EXPECT_EQ(std::get<nlohmann::json>(replies_.last(id).body), (nlohmann::json{{"n", id}}));
  }
  EXPECT_EQ(replies_.calls(), kCalls);
}

TEST_F(DispatchTest, RefusalsAndFailuresAreOneErrorReplyEach) {
  struct Case {
    std::string cmd;
    std::string window;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"plugin:shell|open", "other", "Command plugin:shell|open not allowed by ACL"},
      // Not in the table: the access check refuses before anyone looks for the command.
      {"plugin:window|no_such_command", "main", "Command plugin:window|no_such_command not allowed by ACL"},
      {"plugin:shell|execute", "main", "Command plugin:shell|execute not allowed by ACL"},
      {"plugin:nope|x", "main", "plugin nope not found"},
      {"plugin:test|missing", "splash", "Command plugin:test|missing not found"},
      // Exempt from the access check, so it reaches the lookup.
      {"plugin:__KESTREL_CHANNEL__|fetch", "other", "plugin __KESTREL_CHANNEL__ not found"},
      {"not_a_plugin_command", "main", "Command not_a_plugin_command not found"},
      {"plugin:test|fails", "main", "it failed"},
      {"plugin:test|throws", "main", "Command plugin:test|throws failed: boom"},
  };
  std::uint32_t id = 10;
  for (const auto& c : cases) {
    dispatch(call(c.cmd, id), c.window);
    ASSERT_EQ(replies_.count(id), 1) << c.cmd;
    EXPECT_EQ(error_text(replies_.last(id)), c.message);
    ++id;
  }
}

TEST_F(DispatchTest, AsyncHandlerThatThrowsStillReplies) {
  dispatch(call("plugin:test|async_throws", 3));
  ASSERT_TRUE(replies_.wait_for(1));
  EXPECT_EQ(error_text(replies_.last(3)), "Command plugin:test|async_throws failed");
}

TEST_F(DispatchTest, WrongKeyGetsNoReplyAndOneLine) {
  dispatch(call("plugin:test|sync", 4, "wrong key"));
  dispatch(call("plugin:test|async", 5, std::string(kKey) + " "));
  auto unreadable = call("plugin:test|sync", 6, "");
  unreadable.payload_error = "invalid bytes payload";
  dispatch(std::move(unreadable));
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(replies_.calls(), 0u);
  const auto lines = stderr_lines();
  EXPECT_EQ(lines,
            "__KESTREL_INVOKE_KEY__ expected [redacted] but received wrong key\n"
            "__KESTREL_INVOKE_KEY__ expected [redacted] but received [redacted] \n"
            "__KESTREL_INVOKE_KEY__ expected [redacted] but received \n");
}

TEST_F(DispatchTest, UnreadablePayloadIsRejectedAfterTheChecks) {
  auto refused = call("plugin:shell|open", 7);
  refused.payload_error = "invalid bytes payload";
  dispatch(std::move(refused), "other");
  EXPECT_EQ(error_text(replies_.last(7)), "Command plugin:shell|open not allowed by ACL");
  auto admitted = call("plugin:test|sync", 8);
  admitted.payload_error = "invalid bytes payload";
  dispatch(std::move(admitted));
  EXPECT_EQ(error_text(replies_.last(8)), "invalid bytes payload");
}

TEST_F(DispatchTest, RemotePageIsRefused) {
  auto remote = call("plugin:shell|open", 9);
  remote.origin = "https://playnook.example";
  dispatch(std::move(remote));
  EXPECT_EQ(error_text(replies_.last(9)), "Command plugin:shell|open not allowed by ACL");
}

// The open command as this program grants it: the application's pages, and the site's own
// pages in window "main".
AccessTable open_grant_table() {
  AccessTableData data;
  data.allowed.push_back(CommandGrants{
      "plugin:shell|open",
      {Grant{LocalContext{}, {"main", "splash"}, {}},
       Grant{RemoteContext{"https://playnook.example", parse_url_origin("https://playnook.example")}, {"main"}, {}}}});
  return AccessTable(std::move(data));
}

// Whether a call of the open command in window "main" passes the access check on a path.
bool open_admitted(const AccessTable& table, const transport::IncomingCall& call, const transport::CallSource& source) {
  return table.query("plugin:shell|open", "main", "main", transport::classify_call_origin(call, source)).has_value();
}

// The primary path as the engine delivers a call: the Origin header of the calling document,
// read by the transport before the dispatcher sees it.
bool primary_admitted(const AccessTable& table, const std::string& origin_header, const std::string& committed) {
  transport::Headers headers;
  headers.add("Kestrel-Invoke-Key", std::string(kKey));
  headers.add("Origin", origin_header);
  headers.add("Kestrel-Callback", "1");
  headers.add("Kestrel-Error", "2");
  headers.add("Content-Type", "application/json");
  auto request = transport::parse_ipc_head("POST", "ipc://localhost/plugin%3Ashell%7Copen", headers);
  const auto* call = std::get_if<transport::IncomingCall>(&request);
  return call != nullptr && open_admitted(table, *call, transport::CallSource{"main", "main", committed});
}

// The fallback path: the origin the transport script read through the window's `origin` getter.
bool fallback_admitted(const AccessTable& table, const std::string& reported, const std::string& committed) {
  transport::IncomingCall call;
  call.path = transport::CallPath::fallback;
  call.origin = reported;
  return open_admitted(table, call, transport::CallSource{"main", "main", committed});
}

TEST(DispatchOrigin, BothPathsGiveADocumentTheRightsOfItsOrigin) {
  const AccessTable table = open_grant_table();
  // What each path sees of one document, as WebKitGTK reports it (window.origin, the Origin
  // header and the web view's committed address), and whether it may open a link.
  struct Case {
    const char* document;
    std::string origin;  // the document's origin: Origin header and reported origin alike
    std::string committed;
    bool admitted;
  };
  const std::vector<Case> cases = {
      {"the site itself", "https://playnook.example", "https://playnook.example/arcade", true},
      {"a sandboxed document of the site", "null", "https://playnook.example/uploads/game.html", false},
      {"a blob: document of the site", "https://playnook.example", "blob:https://playnook.example/6d1f0c4e", true},
      {"a blob: document made by a sandboxed one", "null", "blob:null/6d1f0c4e", false},
      // A child frame has no transport of its own: it calls through its parent's, which reads
      // the parent's origin; the child inherits it anyway.
      {"an about:blank child of the site", "https://playnook.example", "https://playnook.example/arcade", true},
      {"an about:blank child of a sandboxed document", "null", "https://playnook.example/uploads/game.html", false},
      {"a top-level about:blank the site went to", "null", "about:blank", false},
      {"the site on another port", "https://playnook.example:8443", "https://playnook.example:8443/arcade", false},
      {"another site", "https://evil.example", "https://evil.example/", false},
      {"an application page", "kestrel://localhost", "kestrel://localhost/splash.html", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(primary_admitted(table, c.origin, c.committed), c.admitted) << c.document << " (primary)";
    EXPECT_EQ(fallback_admitted(table, c.origin, c.committed), c.admitted) << c.document << " (fallback)";
  }
}

TEST(DispatchOrigin, FallbackTakesOnlyAReportedOriginThatTheWebViewConfirms) {
  struct Case {
    std::string reported;
    std::string committed;
    Origin expected;
  };
  const Origin refused = unreadable_origin();
  const std::vector<Case> cases = {
      {"kestrel://localhost", "kestrel://localhost/splash.html", LocalOrigin{}},
      {"https://playnook.example", "https://playnook.example/arcade?x=1#y", RemoteOrigin{"https://playnook.example"}},
      {"http://127.0.0.1:18765", "http://127.0.0.1:18765/arcade", RemoteOrigin{"http://127.0.0.1:18765"}},
      {"http://[::1]:8080", "http://[::1]:8080/", RemoteOrigin{"http://[::1]:8080"}},
      // A site page claiming the application's origin, or another site's: the web view disagrees.
      {"kestrel://localhost", "https://playnook.example/arcade", refused},
      {"https://playnook.example", "https://evil.example/", refused},
      // The web view still shows the application's page while the next document posts, or the reverse.
      {"https://evil.example", "kestrel://localhost/", refused},
      {"kestrel://localhost", "", refused},
      // Only an origin as the engine writes one: no address, no default port, no upper case.
      {"https://playnook.example/arcade", "https://playnook.example/arcade", refused},
      {"https://playnook.example/", "https://playnook.example/arcade", refused},
      {"https://playnook.example:443", "https://playnook.example/arcade", refused},
      {"HTTPS://playnook.example", "https://playnook.example/arcade", refused},
      {"https://user@playnook.example", "https://playnook.example/arcade", refused},
      {"kestrel://localhost/", "kestrel://localhost/", refused},
      {"blob:kestrel://localhost/0f1e", "blob:kestrel://localhost/0f1e", refused},
      {"null", "https://playnook.example/arcade", refused},
      {"", "kestrel://localhost/", refused},
  };
  for (const auto& c : cases) {
    transport::IncomingCall call;
    call.path = transport::CallPath::fallback;
    call.origin = c.reported;
    EXPECT_EQ(transport::classify_call_origin(call, transport::CallSource{"main", "main", c.committed}), c.expected)
        << c.reported << " / " << c.committed;
  }
  // The primary path takes the engine's Origin header as it is.
  transport::IncomingCall primary;
  primary.origin = "https://playnook.example";
  EXPECT_EQ(transport::classify_call_origin(primary, transport::CallSource{"main", "main", "kestrel://localhost/"}),
            Origin{RemoteOrigin{"https://playnook.example"}});
}

TEST(DispatchOrigin, MacFrameReportGivesAnOpaqueOriginNoRights) {
  const AccessTable table = open_grant_table();
  // The parts of WKFrameInfo.securityOrigin (protocol, host, port) and isMainFrame. An opaque
  // origin is expected with an empty protocol and host; one with a protocol and no host is opaque too.
  struct Case {
    std::string_view protocol, host;
    int port;
    bool main_frame;
    bool admitted;
  };
  const std::vector<Case> cases = {
      {"https", "playnook.example", 0, true, true},
      {"https", "playnook.example", 443, true, true},
      {"https", "playnook.example", 0, false, true},  // a child frame of the site: the engine's own origin
      {"", "", 0, true, false},                       // a sandboxed document
      {"", "", 0, false, false},
      {"https", "", 0, true, false},
      {"file", "", 0, true, false},
      {"https", "playnook.example", 8443, true, false},
      {"kestrel", "localhost", 0, true, true},
      {"kestrel", "localhost", 0, false, false},  // an application page framed inside the site
  };
  for (const auto& c : cases) {
    transport::IncomingCall call;
    call.path = transport::CallPath::fallback;
    call.origin = "https://playnook.example";  // whatever the page claims
    const transport::CallSource source{"main", "main", "https://playnook.example/arcade",
                                       backend_rules::frame_report(c.protocol, c.host, c.port, c.main_frame)};
    EXPECT_EQ(open_admitted(table, call, source), c.admitted)
        << c.protocol << "://" << c.host << ":" << c.port << " main=" << c.main_frame;
  }
}

TEST(DispatchOrigin, FallbackWithEngineFrameReportIgnoresThePageClaim) {
  struct Case {
    std::string claimed;
    transport::FrameReport frame;
    Origin expected;
  };
  const std::vector<Case> cases = {
      {"kestrel://localhost/", {"kestrel://localhost", true}, LocalOrigin{}},
      // A forged claim changes nothing: the engine says the site's top frame posted.
      {"kestrel://localhost/", {"https://playnook.example", true}, RemoteOrigin{"https://playnook.example"}},
      {"https://playnook.example/arcade", {"kestrel://localhost", true}, LocalOrigin{}},
      // A frame inside the page is never local, even one showing an application page.
      {"kestrel://localhost/", {"kestrel://localhost", false}, RemoteOrigin{"kestrel://localhost"}},
      {"", {"null", true}, RemoteOrigin{"null"}},
  };
  for (const auto& c : cases) {
    transport::IncomingCall call;
    call.path = transport::CallPath::fallback;
    call.origin = c.claimed;
    EXPECT_EQ(
        transport::classify_call_origin(call, transport::CallSource{"main", "main", "kestrel://localhost/", c.frame}),
        c.expected)
        << c.claimed << " / " << c.frame.origin << " main=" << c.frame.main_frame;
  }
}

TEST(DispatchWorkerPool, RunsTasksAndStopsCleanly) {
  std::atomic<int> ran{0};
  {
    commands::WorkerPool pool(2);
    EXPECT_EQ(pool.size(), 2u);
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(pool.submit([&ran] { ++ran; }));
    EXPECT_TRUE(pool.submit([] { throw std::runtime_error("escaped"); }));
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (ran < 100 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    // A long task in hand does not keep destruction waiting for the queue behind it.
    EXPECT_TRUE(pool.submit([] { std::this_thread::sleep_for(50ms); }));
    for (int i = 0; i < 1000; ++i) (void)pool.submit([] { std::this_thread::sleep_for(50ms); });
  }
  EXPECT_EQ(ran, 100);
}

}  // namespace
}  // namespace playnook::access
