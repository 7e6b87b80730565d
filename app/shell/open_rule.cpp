#include "app/shell/open_rule.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <array>
#include <nlohmann/json.hpp>

namespace playnook::shell {
namespace {

pcre2_code* as_code(void* code) { return static_cast<pcre2_code*>(code); }

const PCRE2_UCHAR* as_pcre(const char* text) { return reinterpret_cast<const PCRE2_UCHAR*>(text); }

struct CompileContextDeleter {
  void operator()(pcre2_compile_context* context) const { pcre2_compile_context_free(context); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

std::string error_text(int code) {
  std::array<PCRE2_UCHAR, 256> buffer{};
  int length = pcre2_get_error_message(code, buffer.data(), buffer.size());
  if (length < 0) return "error " + std::to_string(code);
  return std::string(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(length));
}

}  // namespace

void detail::CodeDeleter::operator()(void* code) const { pcre2_code_free(as_code(code)); }

Expected<OpenRule> OpenRule::compile(std::string source) {
  // "." stops at a line feed only, whatever newline convention the library was built with.
  std::unique_ptr<pcre2_compile_context, CompileContextDeleter> context(pcre2_compile_context_create(nullptr));
  if (!context || pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF) != 0) {
    return Error{"invalid regex " + source + ": out of memory"};
  }
  int error = 0;
  PCRE2_SIZE offset = 0;
  // "$" matches only at the very end: by default it also matches before a final line feed, so
  // "^S$" would admit S followed by one.
  pcre2_code* code = pcre2_compile(as_pcre(source.data()), source.size(), PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY,
                                   &error, &offset, context.get());
  if (code == nullptr) {
    return Error{"invalid regex " + source + ": " + error_text(error) + " at offset " + std::to_string(offset)};
  }
  return OpenRule(std::move(source), std::unique_ptr<void, detail::CodeDeleter>(code));
}

OpenRule OpenRule::none() { return OpenRule(std::string(kNonePattern), nullptr); }

Expected<OpenRule> OpenRule::from_setting(const nlohmann::json* open_setting) {
  if (open_setting == nullptr || open_setting->is_null()) return compile(std::string(kDefaultPattern));
  if (open_setting->is_boolean()) {
    return open_setting->get<bool>() ? compile(std::string(kDefaultPattern)) : Expected<OpenRule>(none());
  }
  if (open_setting->is_string()) return compile("^" + open_setting->get<std::string>() + "$");
  return Error{"invalid open setting " + open_setting->dump() + ": expected a boolean or a regular expression"};
}

bool OpenRule::admits(std::string_view address) const {
  if (!code_) return false;
  // Match data is per call, so concurrent calls share only the read-only compiled code.
  std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(
      pcre2_match_data_create_from_pattern(as_code(code_.get()), nullptr));
  if (!data) return false;
  // Invalid UTF-8 is an error result (negative), which refuses the address like no match.
  int result = pcre2_match(as_code(code_.get()), as_pcre(address.data()), address.size(), 0, 0, data.get(), nullptr);
  return result >= 0;
}

}  // namespace playnook::shell
