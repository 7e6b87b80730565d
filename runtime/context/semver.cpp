/*
 * Parses version text strictly, prints it back and orders versions by precedence. Parsing cuts the
 * text from the right: build metadata, then the pre-release, then the three numbers, and the first
 * broken rule is returned as an error with no partial version. The comparison relies on what
 * parsing guarantees, above all that numeric pre-release identifiers carry no leading zeros; a
 * version filled in by hand has to keep the same rules.
 */
#include "runtime/context/semver.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace playnook::context {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), is_digit); }

bool is_identifier_char(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'; }

Expected<std::uint64_t> parse_number(std::string_view part, std::string_view what) {
  if (!all_digits(part)) return Error{std::string(what) + " is not a decimal number"};
  if (part.size() > 1 && part.front() == '0') return Error{std::string(what) + " has a leading zero"};
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  // The digits were checked above, so the only failure left is overflow: 18446744073709551615 is
  // the largest value accepted, and one more is refused rather than wrapped.
  if (ec != std::errc{} || end != part.data() + part.size()) {
    return Error{std::string(what) + " is too large"};
  }
  return value;
}

// Splits a dot-separated identifier list; `numeric_rule` rejects leading zeros in
// all-digit identifiers (pre-release only).
Expected<std::vector<std::string>> parse_identifiers(std::string_view text, std::string_view what, bool numeric_rule) {
  std::vector<std::string> out;
  for (;;) {
    const std::size_t dot = text.find('.');
    const std::string_view id = text.substr(0, dot);
    // Covers an empty list, a doubled dot and a trailing dot: "rc." yields "rc", then an empty
    // remainder that is refused here.
    if (id.empty()) return Error{std::string(what) + " has an empty identifier"};
    if (!std::all_of(id.begin(), id.end(), is_identifier_char)) {
      return Error{std::string(what) + " identifier \"" + std::string(id) + "\" has a character outside [0-9A-Za-z-]"};
    }
    if (numeric_rule && all_digits(id) && id.size() > 1 && id.front() == '0') {
      return Error{std::string(what) + " identifier \"" + std::string(id) + "\" has a leading zero"};
    }
    out.emplace_back(id);
    if (dot == std::string_view::npos) return out;
    text.remove_prefix(dot + 1);
  }
}

// Numeric identifiers sort numerically and below alphanumeric ones; others sort by ASCII.
std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
  const bool a_num = all_digits(a);
  const bool b_num = all_digits(b);
  if (a_num && b_num) {
    // Without leading zeros, a longer number is a larger one; this holds for any length.
    if (a.size() != b.size()) return a.size() <=> b.size();
    // Equal lengths make text order the same as numeric order, so "10" against "11" needs no
    // conversion that could overflow.
    return a.compare(b) <=> 0;
  }
  if (a_num != b_num) return a_num ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

std::string join(const std::vector<std::string>& ids) {
  std::string out;
  for (const auto& id : ids) {
    if (!out.empty()) out += '.';
    out += id;
  }
  return out;
}

}  // namespace

Expected<SemVer> SemVer::parse(std::string_view text) {
  SemVer v;
  // The plus sign is looked for first because build metadata may itself contain hyphens: in
  // "1.2.3+a-b" a search for the dash first would take "b" as a pre-release.
  const std::size_t plus = text.find('+');
  if (plus != std::string_view::npos) {
    auto build = parse_identifiers(text.substr(plus + 1), "build metadata", false);
    if (!build) return build.error();
    v.build = std::move(build.value());
    text = text.substr(0, plus);
  }
  // Only the first hyphen separates; later ones belong to the identifiers, so "1.0.0-x-y" has the
  // single identifier "x-y".
  const std::size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    auto pre = parse_identifiers(text.substr(dash + 1), "pre-release", true);
    if (!pre) return pre.error();
    v.pre_release = std::move(pre.value());
    text = text.substr(0, dash);
  }
  std::uint64_t* const fields[] = {&v.major, &v.minor, &v.patch};
  constexpr std::string_view names[] = {"major version", "minor version", "patch version"};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t dot = text.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) {
      return Error{"expected three numbers separated by \".\""};
    }
    auto number = parse_number(text.substr(0, dot), names[i]);
    if (!number) return number.error();
    *fields[i] = number.value();
    if (dot != std::string_view::npos) text.remove_prefix(dot + 1);
  }
  return v;
}

std::string SemVer::to_string() const {
  std::string out = std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch);
  if (!pre_release.empty()) out += '-' + join(pre_release);
  if (!build.empty()) out += '+' + join(build);
  return out;
}

std::weak_ordering operator<=>(const SemVer& a, const SemVer& b) {
  if (auto c = a.major <=> b.major; std::is_neq(c)) return c;
  if (auto c = a.minor <=> b.minor; std::is_neq(c)) return c;
  if (auto c = a.patch <=> b.patch; std::is_neq(c)) return c;
  // A release ranks above any of its pre-releases.
  if (a.pre_release.empty() || b.pre_release.empty()) {
    return a.pre_release.empty() <=> b.pre_release.empty();
  }
  // Shared positions decide first; if they all match, the longer list ranks higher, so 1.0.0-alpha
  // < 1.0.0-alpha.1 < 1.0.0-beta.
  const std::size_t n = std::min(a.pre_release.size(), b.pre_release.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (auto c = compare_identifier(a.pre_release[i], b.pre_release[i]); std::is_neq(c)) return c;
  }
  return a.pre_release.size() <=> b.pre_release.size();
}

std::ostream& operator<<(std::ostream& out, const SemVer& version) { return out << version.to_string(); }

}  // namespace playnook::context
