// The host's portable part: invoke key, builder, handles, placement, start-up scripts, reveal.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>

#include "app/compiled_assets.h"
#include "app/reveal.h"
#include "fake_backend.h"
#include "runtime/backend_rules/placement.h"
#include "runtime/base/z85.h"
#include "runtime/context/context.h"
#include "runtime/host/builder.h"
#include "runtime/host/invoke_key.h"
#include "runtime/host/startup_scripts.h"

namespace playnook {
namespace {

using testing::FakeBackend;

// Leaves every field except the label at its default, as these tests tell windows apart by label
// alone.
backend::WindowSettings labelled(std::string label) {
  backend::WindowSettings settings;
  settings.label = std::move(label);
  return settings;
}

// Z85 turns four bytes into five base-85 digits, so 8 bytes give 10 characters and 32 give 40. The
// first four bytes here, 0x864FD26F, are 2253378159. Divided by 85^4 that gives 43, which is 'H'
// in the alphabet, and the remainder goes on to give 'e'.
TEST(Z85, EncodesKnownVectors) {
  const std::array<std::uint8_t, 8> hello{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(base::z85_encode(hello), "HelloWorld");
  const std::array<std::uint8_t, 32> key{0x8E, 0x0B, 0xDD, 0x69, 0x76, 0x28, 0xB9, 0x1D, 0x8F, 0x24, 0x55,
                                         0x87, 0xEE, 0x95, 0xC5, 0xB0, 0x4D, 0x48, 0x96, 0x3F, 0x79, 0x25,
                                         0x98, 0x77, 0xB4, 0x9C, 0xD9, 0x06, 0x3A, 0xEA, 0xD3, 0xB7};
  EXPECT_EQ(base::z85_encode(key), "JTKVSB%%)wK0E.X)V>+}o?pNmC{O&4W4b!Ni{Lh6");
  // Leading zero digits are kept: a zero group still fills five characters, so the length depends
  // on the byte count and not on the value.
  EXPECT_EQ(base::z85_encode(std::array<std::uint8_t, 4>{}), "00000");
  // Three bytes do not fill a group of four. The encoder returns nullopt for them and does not
  // pad.
  EXPECT_EQ(base::z85_encode(std::array<std::uint8_t, 3>{}), std::nullopt);
}

// Twenty characters stand for sixteen bytes, as 16 / 4 * 5 = 20.
TEST(InvokeKey, TwentyZ85CharactersAndNewEachDraw) {
  auto first = host::draw_invoke_key();
  auto second = host::draw_invoke_key();
  // The draw can come back without a value, so both results are checked before they are
  // dereferenced below.
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->size(), 20u);
  EXPECT_NE(*first, *second);
  // The 85 characters include neither a quote nor a backslash, so a drawn key needs no escaping
  // inside a quoted string.
  const std::string_view alphabet =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
  for (char c : *first) EXPECT_NE(alphabet.find(c), std::string_view::npos) << c;
}

// Gives the builder tests a context made from the application's own compiled data and assets. The
// check is an EXPECT because gtest's ASSERT macros return without a value, which does not compile
// in a function that returns a Context.
context::Context test_context() {
  auto built = context::build_context(playnook::application_data(), playnook::compiled_asset_store());
  EXPECT_TRUE(built);
  return std::move(built.value());
}

// Both reserved names must fail with the same message, while an ordinary name is accepted.
TEST(Builder, RefusesReservedPluginNames) {
  auto builder = host::Builder::with_defaults();
  for (const char* name : {"core", "kestrel"}) {
    Status status = builder.plugin(host::Plugin{name, {}, {}, {}});
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message, "valid plugin");
  }
  EXPECT_TRUE(builder.plugin(host::Plugin{"shell", {}, {}, {}}));
  // The count is one after three attempts, so a refused plugin leaves nothing behind in the
  // builder.
  EXPECT_EQ(builder.plugins().size(), 1u);
}

// Two records are compared. The order vector shows when the callbacks run relative to build and
// run, and the backend's log shows that the hook's window is created after "ready".
TEST(Builder, PluginsSetUpAtBuildAndHookRunsOnceWhenReadyBeforeAnyWindow) {
  std::vector<std::string> order;
  auto builder = host::Builder::with_defaults();
  ASSERT_TRUE(builder.plugin(host::Plugin{"shell",
                                          {},
                                          [&](const nlohmann::json& settings) {
                                            // The context has no settings for this plugin, so its
                                            // setup is still called, with a JSON null.
                                            order.push_back(settings.is_null() ? "plugin setup, no settings"
                                                                               : "plugin setup");
                                            return success();
                                          },
                                          {}}));
  auto backend = std::make_shared<FakeBackend>();
  builder.setup([&](const host::AppHandle& app) {
    order.push_back("hook");
    // No window exists yet when the hook starts; the splash window appears through the hook's own
    // call below.
    EXPECT_FALSE(app.get_window("splash"));
    return app.create_window(labelled("splash"));
  });
  // The factory hands back the instance created above, so the test can still read its log once the
  // app has run.
  auto app = builder.build(test_context(), [&](backend::BackendConfig) { return backend; });
  ASSERT_TRUE(app);
  // This marker separates the two phases: entries before it come from build, entries after it from
  // run.
  order.push_back("built");
  EXPECT_EQ(app->run(), 0);
  EXPECT_EQ(order, (std::vector<std::string>{"plugin setup, no settings", "built", "hook"}));
  EXPECT_EQ(backend->log, (std::vector<std::string>{"ready", "create splash"}));
}

TEST(Builder, FailingPluginSetupFailsTheBuild) {
  auto builder = host::Builder::with_defaults();
  ASSERT_TRUE(
      builder.plugin(host::Plugin{"shell", {}, [](const nlohmann::json&) { return Status(Error{"bad"}); }, {}}));
  auto app = builder.build(test_context(), [](backend::BackendConfig) { return std::make_shared<FakeBackend>(); });
  ASSERT_FALSE(app);
  // The plugin's own error comes out of build with its message unchanged.
  EXPECT_EQ(app.error().message, "bad");
}

// A host on the fake backend, with its application handle.
struct TestHost {
  // Members are initialised in the order they are declared: the state takes the backend and the
  // handle takes the state, so these three lines must stay in this order.
  std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
  std::shared_ptr<host::HostState> state = std::make_shared<host::HostState>(backend);
  host::AppHandle app{state};
  // Attaching closes the circle between backend and state. It has to wait for the constructor
  // body, when both exist.
  TestHost() { backend->attach(*state); }
};

// Windows created on the test's own thread are logged at once, while calls from another thread
// wait in a queue until drain runs them.
TEST(Handles, OperationsFromAnyThreadRunOnTheLoopInIssueOrderAndClosingTheLastWindowQuits) {
  TestHost host;
  auto& backend = host.backend;
  auto& app = host.app;
  ASSERT_TRUE(app.create_window(labelled("main")));
  ASSERT_TRUE(app.create_window(labelled("splash")));
  // A label in use is refused, and the attempt adds no entry to the log.
  EXPECT_FALSE(app.create_window(labelled("main")));
  // The thread is joined before the log is read, so its calls have all been issued by then and the
  // two threads never touch the log together.
  std::thread([&] {
    auto main_window = app.get_window("main");
    ASSERT_TRUE(main_window);
    (void)main_window->show();
    (void)main_window->set_focus();
    (void)app.get_window("splash")->close();
    EXPECT_FALSE(app.get_window("other"));
  }).join();
  EXPECT_EQ(backend->log.size(), 2u);  // nothing ran off the loop
  backend->drain();
  (void)app.get_window("main")->close();
  // Closing splash did not quit because main was still open. Closing main leaves no window, so
  // "quit" follows it.
  backend->drain();
  EXPECT_EQ(backend->log, (std::vector<std::string>{"create main", "create splash", "show main", "focus main",
                                                    "close splash", "close main", "quit"}));
}

// The window's size is scaled to physical pixels, centred in the display's bounds, and the result
// is expressed in logical units again. At scale 2, 420 becomes 840, (3840 - 840) / 2 = 1500
// physical pixels, and 1500 / 2 = 750.
TEST(Placement, CentresOnTheFullBoundsInPhysicalPixels) {
  struct Case {
    backend_rules::DisplayBounds display;
    double scale;
    double expected_x, expected_y;
  };
  // The display's origin is added after centring: 1920 + (1366 - 420) / 2 = 2393. With odd free
  // space, (1365 - 420) / 2 = 472.5 becomes 472. A display smaller than the window gives a
  // negative position, (300 - 420) / 2 = -60, which is not clamped.
  const Case cases[] = {
      {{0, 0, 1920, 1080}, 1, 750, 330},
      {{0, 0, 3840, 2160}, 2, 750, 330},     // 840 physical pixels wide, centre on the centre
      {{1920, 0, 1366, 768}, 1, 2393, 174},  // second display to the right
      {{0, 0, 1365, 767}, 1, 472, 173},      // odd free space rounds toward zero
      {{0, 0, 300, 300}, 1, -60, -60},       // larger than the display
  };
  for (const Case& c : cases) {
    const auto position = backend_rules::centre_on_display(c.display, c.scale, 420, 420);
    EXPECT_EQ(position.x, c.expected_x);
    EXPECT_EQ(position.y, c.expected_y);
  }
}

// The scripts are checked by index because their order is part of the contract: key and system
// name at 1, labels at 2, the first plugin at 4, and the API scripts last at 6 and 7.
TEST(StartupScripts, FixedOrderWithKeyAndLabelsPassedAsArguments) {
  host::StartupScriptSources sources;
  // The quote inside the key is there to test escaping: it must arrive as \" in the script, or it
  // would end the string literal early.
  sources.invoke_key = "k\"ey";
  sources.os_name = "linux";
  sources.plugin_scripts = {"PLUGIN_A", "PLUGIN_B"};
  sources.global_api_scripts = {"API_CORE", "API_SHELL"};
  const auto scripts = host::startup_scripts(sources, "main", "main");
  ASSERT_EQ(scripts.size(), 8u);
  EXPECT_NE(scripts[1].find("(\"k\\\"ey\", \"linux\", \"plugin:__KESTREL_CHANNEL__|fetch\");"), std::string::npos);
  EXPECT_NE(scripts[2].find("(\"main\", \"main\");"), std::string::npos);
  // The plugin script is wrapped in a function, which keeps its top-level declarations out of the
  // page's global scope. The API scripts below are passed on unwrapped.
  EXPECT_NE(scripts[4].find("(function () {\nPLUGIN_A\n})();"), std::string::npos);
  EXPECT_EQ(scripts[6], "API_CORE");
  EXPECT_EQ(scripts[7], "API_SHELL");
  // Calling rfind with position 0 tests for a prefix: the result is 0 if the script starts with
  // the text and npos otherwise.
  EXPECT_NE(scripts[0].rfind("Object.freeze(Object.prototype);", 0), 0u);
  sources.freeze_prototype = true;
  EXPECT_EQ(host::startup_scripts(sources, "main", "main")[0].rfind("Object.freeze(Object.prototype);", 0), 0u);
}

// The page load and the fallback timer compete for one shared flag. A single run could miss a bad
// interleaving, so the race is repeated 200 times, with a new host and flag in each round.
TEST(Reveal, BothTriggersAtOnceRevealExactlyOnce) {
  for (int round = 0; round < 200; ++round) {
    TestHost host;
    auto& backend = host.backend;
    auto& app = host.app;
    ASSERT_TRUE(app.create_window(labelled("splash")));
    ASSERT_TRUE(app.create_window(labelled("main")));
    auto flag = std::make_shared<std::atomic<bool>>(false);
    auto handler = make_page_load_handler(app, flag);
    // The fallback thread spins on this until the test thread is about to call the handler, which
    // brings the two triggers as close together as possible.
    std::atomic<bool> go{false};
    std::thread fallback([&] {
      while (!go) {
      }
      reveal_fallback_fire(app, *flag);
    });
    go = true;
    handler(*app.get_window("main"), "http://site/arcade", backend::PageLoadEvent::Finished);
    // Joining first ensures that the losing or winning fallback has finished, so drain sees
    // whatever it queued.
    fallback.join();
    backend->drain();
    const std::vector<std::string> expected{"create splash", "create main", "show main", "focus main", "close splash"};
    ASSERT_EQ(backend->log, expected) << "round " << round;
    // Later loads find the flag taken.
    handler(*app.get_window("main"), "http://site/arcade", backend::PageLoadEvent::Finished);
    backend->drain();
    ASSERT_EQ(backend->log, expected);
  }
}

TEST(Reveal, StartedEventsDoNothingAndAMissingSplashIsSkipped) {
  TestHost host;
  auto& backend = host.backend;
  auto& app = host.app;
  ASSERT_TRUE(app.create_window(labelled("main")));
  auto flag = std::make_shared<std::atomic<bool>>(false);
  auto handler = make_page_load_handler(app, flag);
  handler(*app.get_window("main"), "x", backend::PageLoadEvent::Started);
  // A Started event must leave the flag free, or the Finished event that follows could no longer
  // reveal the window.
  EXPECT_FALSE(*flag);
  handler(*app.get_window("main"), "x", backend::PageLoadEvent::Finished);
  backend->drain();
  // With no splash window there is no "close splash" entry, and showing and focusing main still
  // happen.
  EXPECT_EQ(backend->log, (std::vector<std::string>{"create main", "show main", "focus main"}));
}

TEST(Reveal, FallbackThreadFiresAfterItsDelay) {
  TestHost host;
  auto& backend = host.backend;
  auto& app = host.app;
  ASSERT_TRUE(app.create_window(labelled("main")));
  auto flag = std::make_shared<std::atomic<bool>>(false);
  ASSERT_TRUE(start_reveal_fallback(app, flag, std::chrono::milliseconds(20)));
  // Polls for at most 500 * 5 ms, about 2.5 seconds, against a delay of 20 ms, so a slow machine
  // does not fail the test.
  for (int i = 0; i < 500 && !*flag; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(*flag);
  // The flag is taken before the window is shown, so the thread gets a moment more to queue its
  // show and focus calls before drain.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  backend->drain();
  EXPECT_EQ(backend->log, (std::vector<std::string>{"create main", "show main", "focus main"}));
}

}  // namespace
}  // namespace playnook
