#include "app/manifest.h"
