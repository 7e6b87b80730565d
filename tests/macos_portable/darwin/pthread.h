// glibc's <pthread.h> plus Darwin's thread naming, which takes the name alone and names the
// calling thread (glibc's two-argument form is hidden without GNU extensions, as on a Mac).
#pragma once

#include_next <pthread.h>

#ifdef __cplusplus
extern "C" {
#endif
int pthread_setname_np(const char* name);
#ifdef __cplusplus
}
#endif
