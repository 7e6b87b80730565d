// The open rule: which addresses the open-external command hands to the launcher.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "runtime/base/expected.h"

namespace playnook::shell {

namespace detail {
struct CodeDeleter {
  void operator()(void* code) const;
};
}  // namespace detail

// One compiled PCRE2 expression (UTF-8, Unicode properties for \w and friends), or none.
// Built once and then only read: matching from several threads at once is safe.
class OpenRule {
 public:
  // Built-in rule: mailto:, tel:, http:// or https:// (lower case), a word character, and more.
  static constexpr std::string_view kDefaultPattern = R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";
  // Named in refusals when the rule is switched off; it matches nothing.
  static constexpr std::string_view kNonePattern = "kestrel^";

  // From the shell plug-in's `open` setting: absent (nullptr), null or true give the built-in
  // rule, false none, a string S the expression "^S$". A string that does not compile, or a
  // setting of another type, is an error. "$" matches only at the end of the address, never
  // before a final line feed.
  static Expected<OpenRule> from_setting(const nlohmann::json* open_setting);
  static Expected<OpenRule> compile(std::string source);
  static OpenRule none();

  // Search semantics: some match anywhere in `address` admits it (the rules anchor themselves).
  bool admits(std::string_view address) const;
  // The expression's text, as named in refusals.
  const std::string& source() const { return source_; }

 private:
  OpenRule(std::string source, std::unique_ptr<void, detail::CodeDeleter> code)
      : source_(std::move(source)), code_(std::move(code)) {}

  std::string source_;
  std::unique_ptr<void, detail::CodeDeleter> code_;  // pcre2_code_8; null: admits nothing
};

}  // namespace playnook::shell
