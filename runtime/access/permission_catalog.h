// The permission catalog: the command sets the host knows and their default permission sets.
// For every command C of a set there are exactly two permissions, "allow-" + C and "deny-" + C
// with C's underscores written as hyphens. The application compiles its catalog in beside the
// access table resolved from it.
#pragma once

#include <span>
#include <string_view>

namespace playnook::access {

struct SetManifest {
  std::string_view id;                            // "core:window", "shell", ...
  std::span<const std::string_view> commands;     // every command of the set
  std::span<const std::string_view> default_set;  // members of "default", in order
  // Commands the host deliberately offers no handler for; the build refuses a grant of one.
  std::span<const std::string_view> refused;
};

}  // namespace playnook::access
