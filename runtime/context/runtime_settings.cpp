/*
 * Pairs each fixed script name with the caller's source at the same index, leaving every other
 * setting at its default.
 */
#include "runtime/context/runtime_settings.h"

namespace playnook::context {

RuntimeSettings make_runtime_settings(const std::array<std::string_view, 2>& global_api_sources) {
  RuntimeSettings settings;
  for (std::size_t i = 0; i < kGlobalApiScriptNames.size(); ++i) {
    settings.global_api_scripts.push_back({kGlobalApiScriptNames[i], global_api_sources[i]});
  }
  return settings;
}

}  // namespace playnook::context
