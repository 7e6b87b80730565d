/*
 * Lists the quit signals and ends the process by raising one with its default action restored.
 */
#include "runtime/base/quit_signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace playnook::base {

std::array<int, 3> quit_signals() { return {SIGTERM, SIGINT, SIGHUP}; }

void end_by_signal(int signal_number) {
  // Death by a signal skips the flush of a normal exit, so buffered output would be lost.
  std::fflush(nullptr);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal_number, &fallback, nullptr);
  // A blocked signal would only stay pending after raise. Unblocking comes after the default
  // action is set, so one already pending cannot run an old handler.
  sigset_t only{};
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal_number);
  std::_Exit(128 + signal_number);  // not reached: the signal's default action ends the process
}

}  // namespace playnook::base
