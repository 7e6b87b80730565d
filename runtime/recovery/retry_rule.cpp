#include "runtime/recovery/retry_rule.h"

#include <array>
#include <cctype>

#include "runtime/recovery/document_verdict.h"
#include "runtime/url/url.h"

namespace playnook::recovery {

namespace {

// OAuth 2.0's authorization response (code, state; tokens in the implicit and hybrid flows) and
// OAuth 1.0a's callback (oauth_token, oauth_verifier).
constexpr std::array<std::string_view, 6> kOneTimeKeys{"code",         "state",       "id_token",
                                                       "access_token", "oauth_token", "oauth_verifier"};

bool same_origin(const url::Url& a, const url::Url& b) {
  return a.scheme == b.scheme && a.host == b.host && a.effective_port() == b.effective_port();
}

bool of_home(std::string_view home, std::string_view address) {
  auto site = url::parse_url(home);
  auto other = url::parse_url(address);
  return site && other && same_origin(*site, *other);
}

bool has_one_time_key(std::string_view parameters) {
  while (!parameters.empty()) {
    const auto end = parameters.find('&');
    const std::string_view pair = parameters.substr(0, end);
    const std::string_view key = pair.substr(0, pair.find('='));
    for (std::string_view wanted : kOneTimeKeys)
      if (key == wanted) return true;
    if (end == std::string_view::npos) break;
    parameters.remove_prefix(end + 1);
  }
  return false;
}

std::string host_of(std::string_view address) {
  auto parsed = url::parse_url(address);
  if (parsed && !parsed->host.empty()) return parsed->host;
  // Not a network address at all (about:, data:): named by its scheme.
  const auto colon = address.find(':');
  return std::string(colon == std::string_view::npos ? address : address.substr(0, colon));
}

}  // namespace

bool carries_one_time_parameters(std::string_view address) {
  const auto hash = address.find('#');
  const std::string_view fragment = hash == std::string_view::npos ? "" : address.substr(hash + 1);
  const std::string_view before = address.substr(0, hash);
  const auto question = before.find('?');
  const std::string_view query = question == std::string_view::npos ? "" : before.substr(question + 1);
  return has_one_time_key(query) || has_one_time_key(fragment);
}

bool is_empty_document(std::string_view address) {
  auto starts_with_folded = [address](std::string_view prefix) {
    if (address.size() < prefix.size()) return false;
    std::size_t i = 0;
    for (const char wanted : prefix)
      if (std::tolower(static_cast<unsigned char>(address[i++])) != wanted) return false;
    return true;
  };
  if (starts_with_folded("data:")) return true;
  if (!starts_with_folded("about:blank")) return false;
  const std::string_view rest = address.substr(11);
  return rest.empty() || rest.front() == '?' || rest.front() == '#';
}

bool retries_by_itself(std::string_view home, const FailedLoad& load) {
  if (load.form_submission) return false;
  // The window's own start page is the site's to show wherever it was sent (a captive portal
  // sends every load to its own page): it is tried again until it is there.
  if (same_page(load.asked, home)) return true;
  for (std::string_view address : {load.asked, load.failed_at}) {
    // An empty document is where a load of the site ended up, not an origin of its own.
    if (address.empty() || is_empty_document(address)) continue;
    if (!of_home(home, address) || carries_one_time_parameters(address)) return false;
  }
  return true;
}

std::string foreign_host(std::string_view home, const FailedLoad& load) {
  for (std::string_view address : {load.failed_at, load.asked})
    if (!address.empty() && !is_empty_document(address) && !of_home(home, address)) return host_of(address);
  return {};
}

}  // namespace playnook::recovery
