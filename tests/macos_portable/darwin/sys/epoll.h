// Linux-only: macOS has no <sys/epoll.h>.
#error "<sys/epoll.h> is Linux-only; macOS has no such header"
