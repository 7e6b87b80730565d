// Semantic version (major.minor.patch[-pre.release][+build.meta]) with its precedence order.
#pragma once

#include <compare>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/base/expected.h"

namespace playnook::context {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // identifiers between "-" and "+", in order
  std::vector<std::string> build;        // identifiers after "+", in order; never affect precedence

  // Strict form: numbers without leading zeros, non-empty identifiers of [0-9A-Za-z-],
  // numeric pre-release identifiers without leading zeros.
  static Expected<SemVer> parse(std::string_view text);

  std::string to_string() const;

  // Precedence: build metadata is ignored, so two versions that differ only there are
  // equivalent (and compare equal).
  friend std::weak_ordering operator<=>(const SemVer& a, const SemVer& b);
  friend bool operator==(const SemVer& a, const SemVer& b) { return std::is_eq(a <=> b); }
};

std::ostream& operator<<(std::ostream& out, const SemVer& version);

}  // namespace playnook::context
