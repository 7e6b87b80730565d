// glibc's <stdio.h> with Darwin's markup: sprintf is deprecated there (macOS 13 SDK and later), so
// with warnings as errors a use does not compile; snprintf is the call to make.
#pragma once

#include_next <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif
int sprintf(char* __restrict buffer, const char* __restrict format, ...)
    __attribute__((deprecated("sprintf is deprecated on macOS: use snprintf")));
int vsprintf(char* __restrict buffer, const char* __restrict format, __builtin_va_list arguments)
    __attribute__((deprecated("vsprintf is deprecated on macOS: use vsnprintf")));
#ifdef __cplusplus
}
#endif
