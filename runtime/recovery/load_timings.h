// Every delay of a window's page-load life in one place: how long a silent load is given, how
// far apart retries go, how many page-process ends a minute allows, and when a window that never
// finished a load is shown anyway. They depend on each other, so they are read together.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>

namespace playnook::recovery {

using std::chrono::seconds;

// A window that never finished a load is shown this long after it was made.
inline constexpr seconds kRevealFallback{12};

// The time a load may go without any progress, after 0, 1 and then 2 or more loads in a row were
// cut for silence. Ten seconds without a byte is far beyond a working server and still covers a
// few lost packets; a slow but alive site gets longer after each cut, so it still gets in.
inline constexpr std::array<seconds, 3> kWatchdogSteps{seconds{10}, seconds{20}, seconds{30}};

// Once a page is shown, a navigation away from it may go this long without any progress: the
// page stays on screen meanwhile, so a slow step (a sign-in provider, a callback that exchanges
// its code) is waited for, not cut and replayed. Sixty seconds is WebKit's own limit on macOS
// (a URL request's default idle time-out) and the shortest of the browsers': Firefox waits 300 s
// for an answer, Chromium never gives up by itself.
inline constexpr seconds kShownPageWatch{60};

// After a navigation away from a shown page has gone this long without its next document, a
// thin progress line says that something is happening.
inline constexpr std::chrono::milliseconds kProgressLineDelay{1000};

// The wait before the n-th retry in a row (growing like the Fibonacci numbers: five tries fit
// before the reveal fallback), then every kRetryCap for good.
inline constexpr std::array<seconds, 7> kRetrySteps{seconds{1}, seconds{2},  seconds{3}, seconds{5},
                                                    seconds{8}, seconds{13}, seconds{21}};
inline constexpr seconds kRetryCap{30};

// A page whose process ends is reloaded at most kCrashReloads times within kCrashWindow.
inline constexpr std::size_t kCrashReloads = 3;
inline constexpr seconds kCrashWindow{60};

// A silent site must meet the notice at the reveal, never an empty window.
static_assert(kWatchdogSteps.front() < kRevealFallback, "the first load watch must end before the reveal fallback");
static_assert(kShownPageWatch > kWatchdogSteps.back(), "a shown page waits longer than a window with nothing shown");
static_assert(kRetrySteps.back() <= kRetryCap, "retries never wait longer than the cap");

}  // namespace playnook::recovery
