// glibc's <stdlib.h> with Darwin's availability: aligned_alloc exists from macOS 10.15.
#pragma once

#include_next <stdlib.h>

#ifdef __cplusplus
extern "C" {
#endif
void* aligned_alloc(size_t alignment, size_t size) __attribute__((availability(macos, introduced = 10.15)));
#ifdef __cplusplus
}
#endif
