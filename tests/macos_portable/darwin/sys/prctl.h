// Linux-only: macOS has no <sys/prctl.h>.
#error "<sys/prctl.h> is Linux-only; macOS has no such header"
