// The file and line a call is written at, taken where the call is made. Built on the compiler's
// builtins rather than std::source_location, which the clang used for fuzzing and tooling (14)
// does not offer together with this standard library.
#pragma once

#include <cstdint>

namespace playnook::base {

struct SourcePlace {
  const char* file = "";
  std::uint_least32_t line_number = 0;

  static constexpr SourcePlace current(const char* file = __builtin_FILE(),
                                       std::uint_least32_t line = __builtin_LINE()) noexcept {
    return SourcePlace{file, line};
  }
  constexpr const char* file_name() const noexcept { return file; }
  constexpr std::uint_least32_t line() const noexcept { return line_number; }
};

}  // namespace playnook::base
