// Darwin's <sys/random.h>: getentropy alone (macOS 10.12). glibc's header of the same name adds
// getrandom, which is Linux-only, so glibc's is not included.
#pragma once

#include <stddef.h>

#define PLAYNOOK_DARWIN_SYS_RANDOM_H 1
#undef getentropy

#ifdef __cplusplus
extern "C" {
#endif
int getentropy(void* buffer, size_t size) __attribute__((availability(macos, introduced = 10.12)));
#ifdef __cplusplus
}
#endif

#pragma GCC poison getrandom
