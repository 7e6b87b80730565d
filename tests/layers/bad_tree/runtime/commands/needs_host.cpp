#include "runtime/commands/command_registry.h"
#include "runtime/host/app_handle.h"
