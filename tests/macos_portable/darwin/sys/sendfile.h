// Linux-only: macOS has no <sys/sendfile.h>.
#error "<sys/sendfile.h> is Linux-only; macOS has no such header"
