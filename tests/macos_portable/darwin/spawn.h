// glibc's <spawn.h> plus Darwin's additions the portable code uses.
#pragma once

#include_next <spawn.h>

// Attribute flags: replace the calling process instead of making a new one, and close every
// descriptor the file actions do not name.
#define POSIX_SPAWN_SETEXEC 0x0040
#define POSIX_SPAWN_CLOEXEC_DEFAULT 0x4000

#ifdef __cplusplus
extern "C" {
#endif
// Keeps `fd` open in the new program despite POSIX_SPAWN_CLOEXEC_DEFAULT.
int posix_spawn_file_actions_addinherit_np(posix_spawn_file_actions_t* actions, int fd);
#ifdef __cplusplus
}
#endif
