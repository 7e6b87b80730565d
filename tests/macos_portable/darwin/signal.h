// glibc's <signal.h> with the signal-set calls that Darwin's <signal.h> defines as function-like
// macros (sigemptyset(set) is `(*(set) = 0, 0)` there): a call qualified as ::sigemptyset does not
// compile on a Mac ("expected unqualified-id"), so here it must not either. The macros forward to
// glibc's functions; the parenthesised name is not expanded again.
#pragma once

#include_next <signal.h>

#define sigemptyset(set) (sigemptyset)(set)
#define sigfillset(set) (sigfillset)(set)
#define sigaddset(set, signal) (sigaddset)(set, signal)
#define sigdelset(set, signal) (sigdelset)(set, signal)
#define sigismember(set, signal) (sigismember)(set, signal)
