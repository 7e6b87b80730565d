#include "backends/macos/window.h"
