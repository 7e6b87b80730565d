// The main-thread rule checks itself: every entry point that must run on the main thread stops the
// program with the fatal line naming it when another thread calls it, once the event loop's thread
// is recorded. (The backends' own entry points have the same table in tests/gtk/.)
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fake_backend.h"
#include "runtime/access/access_table.h"
#include "runtime/backend_rules/page_load_tracker.h"
#include "runtime/base/main_thread.h"
#include "runtime/host/host_state.h"
#include "runtime/host/main_thread_queue.h"
#include "runtime/transport/dispatcher.h"

namespace playnook {
namespace {

using backend_rules::LoadAsker;
using backend_rules::PageLoadTracker;

// Records the calling thread as the main one, then makes `call` on a thread of its own.
void call_from_another_thread(const std::function<void()>& call) {
  // The record lasts for the whole process, so this helper is called only inside EXPECT_DEATH,
  // where the child process takes the record with it when it ends.
  base::record_main_thread();
  // Joining keeps the captured reference valid and lets a call that wrongly survives return, which
  // the death test then reports as a failure.
  std::thread([&call] { call(); }).join();
}

// One row of the table. The function and file are pasted into the regular expression that the
// fatal line must match, so they have to agree with the text the check prints.
struct EntryPoint {
  std::string function;  // as the fatal line names it
  std::string file;      // where its check is
  std::function<void()> call;
};

// Builds the tracker on the calling thread and passes it straight to the event. The null and empty
// arguments are enough because the event is expected to stop at its thread check.
void on_tracker(const std::function<void(PageLoadTracker&)>& event) {
  PageLoadTracker tracker{nullptr, {}};
  event(tracker);
}

// attach() comes last because FakeBackend keeps a raw pointer to the state; without it, creating a
// window would go through a null pointer.
std::shared_ptr<host::HostState> fake_host() {
  auto backend = std::make_shared<testing::FakeBackend>();
  auto state = std::make_shared<host::HostState>(backend);
  backend->attach(*state);
  return state;
}

// Each row builds its own objects inside its lambda, so they come to life on the second thread and
// rows share nothing. A new main-thread entry point needs a row here to be covered.
std::vector<EntryPoint> entry_points() {
  const std::string tracker = "runtime/backend_rules/page_load_tracker.cpp";
  const std::string host = "runtime/host/";
  return {
      {"asked", tracker, [] { on_tracker([](auto& t) { t.asked("http://site/", LoadAsker::Application); }); }},
      {"started", tracker, [] { on_tracker([](auto& t) { t.started("http://site/"); }); }},
      {"redirected", tracker, [] { on_tracker([](auto& t) { t.redirected("http://site/b"); }); }},
      {"progressed", tracker, [] { on_tracker([](auto& t) { t.progressed(); }); }},
      {"committed", tracker, [] { on_tracker([](auto& t) { t.committed("http://site/"); }); }},
      {"document_arrived", tracker, [] { on_tracker([](auto& t) { t.document_arrived(200); }); }},
      {"finished", tracker, [] { on_tracker([](auto& t) { t.finished(); }); }},
      {"failed", tracker,
       [] { on_tracker([](auto& t) { t.failed(backend::LoadFailure::NotAnswering, "http://site/"); }); }},
      {"process_ended", tracker, [] { on_tracker([](auto& t) { (void)t.process_ended(); }); }},
      {"drain", host + "main_thread_queue.cpp", [] { host::MainThreadQueue([] {}).drain(); }},
      {"window_created", host + "host_state.cpp", [] { fake_host()->window_created("main"); }},
      {"window_destroyed", host + "host_state.cpp", [] { fake_host()->window_destroyed("main"); }},
      {"create_window", host + "app_handle.cpp",
       [] { (void)host::AppHandle(fake_host()).create_window(backend::WindowSettings{}); }},
      {"run_after", host + "app_handle.cpp",
       [] { host::AppHandle(fake_host()).run_after(std::chrono::milliseconds(1), [] {}); }},
      {"watch_network", host + "app_handle.cpp", [] { host::AppHandle(fake_host()).watch_network([] {}); }},
      {"dispatch", "runtime/transport/dispatcher.cpp",
       [] {
         // The table and pool are declared before the dispatcher that is given them, so they are
         // destroyed after it.
         const access::AccessTable table{access::AccessTableData{}};
         commands::WorkerPool pool(1);
         const transport::Dispatcher dispatcher("0123456789abcdefghij", table, commands::CommandRegistry{}, pool);
         dispatcher.dispatch(transport::IncomingCall{}, transport::CallSource{}, [](const commands::Reply&) {});
       }},
  };
}

TEST(MainThreadDeathTest, EveryMainThreadEntryPointStopsWhenCalledFromAnotherThread) {
  // With the checks compiled out the calls would simply return, and every EXPECT_DEATH below would
  // fail.
  if (!PLAYNOOK_THREAD_CHECKS) GTEST_SKIP() << "the main-thread checks are compiled out of this build";
  // In this style the child runs the test binary afresh up to the death statement rather than
  // continuing from a bare fork, which is unreliable once threads are involved.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const EntryPoint& entry : entry_points()) {
    SCOPED_TRACE(entry.function);
    // The [./]* part accepts a relative prefix on the path, so "failed at
    // ../runtime/host/app_handle.cpp:42: run_after called off the main thread" matches the
    // run_after row.
    EXPECT_DEATH(call_from_another_thread(entry.call),
                 "failed at [./]*" + entry.file + ":[0-9]+: " + entry.function + " called off the main thread");
  }
}

TEST(MainThreadDeathTest, TheMainThreadIsRecordedOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The helper records the test's own thread first, so the call made on the second thread is a
  // conflicting record. This test has no skip, as it expects the refusal whether or not the thread
  // checks are compiled in.
  EXPECT_DEATH(call_from_another_thread([] { base::record_main_thread(); }),
               "the main thread is already another thread");
}

TEST(MainThread, EveryThreadPassesUntilOneIsRecordedThenOnlyThatOne) {
  // Both start at the value that fails the test, so a thread that never wrote its answer cannot
  // pass by accident.
  bool before = false, after = true;
  std::thread([&] { before = base::on_main_thread(); }).join();
  EXPECT_TRUE(before);
  // Recording happens in a child process to keep this one unrecorded, which the first half of the
  // test relies on. The exit code carries the result back: 0 only if the recording thread passes
  // and the other thread does not.
  EXPECT_EXIT(
      {
        base::record_main_thread();
        base::record_main_thread();  // again from the same thread: nothing happens
        std::thread([&] { after = base::on_main_thread(); }).join();
        std::exit(base::on_main_thread() && !after ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace playnook
