/*
 * Judges an arrived document by its status first and its address second; addresses are compared by
 * their parsed parts.
 */
#include "runtime/recovery/document_verdict.h"

#include "runtime/url/url.h"

namespace playnook::recovery {

namespace {
// Without a '#', find gives npos and substr keeps the whole address.
std::string_view without_fragment(std::string_view address) { return address.substr(0, address.find('#')); }
}  // namespace

bool same_page(std::string_view a, std::string_view b) {
  auto first = url::parse_url(a);
  auto second = url::parse_url(b);
  // One unreadable address is enough to compare both as text.
  if (!first || !second) return without_fragment(a) == without_fragment(b);
  return first->scheme == second->scheme && first->host == second->host &&
         first->effective_port() == second->effective_port() && first->path == second->path &&
         first->query == second->query;
}

bool is_site_trouble(std::string_view home, const ArrivedDocument& document, bool recovering) {
  const bool server_error = document.status >= 500 && document.status <= 599;
  const bool missing = document.status == 404 || document.status == 410;
  if (!server_error && !missing) return false;
  if (same_page(document.requested, home) || same_page(document.address, home)) return true;
  // While recovering, a 503 on another page is trouble, but a 404 there is still the site's
  // answer.
  return recovering && server_error;
}

}  // namespace playnook::recovery
