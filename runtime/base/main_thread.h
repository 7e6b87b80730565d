// The main thread, and a check that stops a main-thread-only call made from any other thread.
//
// The main thread is recorded once, where the event loop starts (host::App::run). Until then every
// thread passes: the host is built on the thread that goes on to run it, and tests of the portable
// core drive it without an event loop.
//
// PLAYNOOK_REQUIRE_MAIN_THREAD() at the top of a function stops the program with the fatal line
// ("thread '...' failed at FILE:LINE: FUNCTION called off the main thread") when it runs on another
// thread. It is compiled in where PLAYNOOK_THREAD_CHECKS is 1 (Debug, sanitizer and test builds)
// and is nothing at all in Release builds.
#pragma once

#include "runtime/base/source_place.h"

namespace playnook::base {

// Records the calling thread as the main thread. Again from the same thread it does nothing; from
// another thread it is fatal: there is one event loop per process.
void record_main_thread(SourcePlace where = SourcePlace::current());
// True on the recorded main thread, and on every thread while none is recorded.
bool on_main_thread();
// The check behind PLAYNOOK_REQUIRE_MAIN_THREAD().
void require_main_thread(const char* function, SourcePlace where = SourcePlace::current());

}  // namespace playnook::base

#if defined(PLAYNOOK_THREAD_CHECKS) && PLAYNOOK_THREAD_CHECKS
#define PLAYNOOK_REQUIRE_MAIN_THREAD() ::playnook::base::require_main_thread(static_cast<const char*>(__func__))
#else
#define PLAYNOOK_REQUIRE_MAIN_THREAD() static_cast<void>(0)
#endif
