// Linux-only: macOS has no <sys/inotify.h>.
#error "<sys/inotify.h> is Linux-only; macOS has no such header"
