// Stand-in for the Linux type check only (see ../README.md): Apple's availability markup as its
// documentation writes it, API_AVAILABLE(macos(10.14)). Under the check's Apple target clang
// judges every use of a declaration so marked against the minimum system.
#pragma once

#define PN_STAND_IN_AVAILABILITY_macos(version) availability(macos, introduced = version)
#define API_AVAILABLE(platform) __attribute__((PN_STAND_IN_AVAILABILITY_##platform))
