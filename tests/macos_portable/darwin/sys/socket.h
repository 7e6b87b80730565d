// glibc's <sys/socket.h> without what only Linux has: the socket-type flags SOCK_CLOEXEC and
// SOCK_NONBLOCK, the send flag MSG_NOSIGNAL (a Mac sets SO_NOSIGPIPE on the socket instead), and
// accept4. Any later use of these names is an error.
#pragma once

#include_next <sys/socket.h>

#undef SOCK_CLOEXEC
#undef SOCK_NONBLOCK
#undef MSG_NOSIGNAL
#pragma GCC poison SOCK_CLOEXEC SOCK_NONBLOCK MSG_NOSIGNAL accept4
