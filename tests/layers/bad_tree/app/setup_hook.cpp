#include "backends/gtk/gtk_backend.h"
