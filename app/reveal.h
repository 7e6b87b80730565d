// The reveal: show and focus the main window and close the splash, exactly once, when the site's
// page has loaded or 12 seconds after the windows were made, whichever comes first.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>

#include "runtime/backend/window_settings.h"
#include "runtime/host/app_handle.h"
#include "runtime/recovery/load_timings.h"

namespace playnook {

using RevealFlag = std::shared_ptr<std::atomic<bool>>;

// The load watchdog is set below it (load_timings.h), so a silent site is met by the notice.
inline constexpr std::chrono::seconds kRevealFallbackDelay{recovery::kRevealFallback};
// The fallback thread's stack, given explicitly: the library's default follows the stack limit
// of the shell that started the program (often 8 MiB), and the fallback needs little.
inline constexpr std::size_t kRevealFallbackStack = std::size_t{2} * 1024 * 1024;

// True for the one caller that turns the flag from false to true.
inline bool claim_reveal(std::atomic<bool>& flag) { return !flag.exchange(true, std::memory_order_seq_cst); }

// The main window's page-load handler: a finished load of any page wins or loses the race.
backend::PageLoadHandler make_page_load_handler(host::AppHandle app, RevealFlag flag);

// The fallback's work after its sleep; separate so that it can be driven without waiting.
void reveal_fallback_fire(const host::AppHandle& app, std::atomic<bool>& flag);

// Starts the detached fallback thread; it never keeps the process alive.
Status start_reveal_fallback(host::AppHandle app, RevealFlag flag,
                             std::chrono::nanoseconds delay = kRevealFallbackDelay);

}  // namespace playnook
