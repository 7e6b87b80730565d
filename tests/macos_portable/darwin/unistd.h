// glibc's <unistd.h> as Darwin's reads: getentropy is declared only in <sys/random.h> there, so a
// use with <unistd.h> alone must not compile. Until <sys/random.h> is included the name points at
// nothing, and the error names the header to include.
#pragma once

#include_next <unistd.h>

#ifndef PLAYNOOK_DARWIN_SYS_RANDOM_H
#define getentropy getentropy_is_declared_in_sys_random_h
#endif
