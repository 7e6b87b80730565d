/*
 * Tries the plain address checks first, then compares the address's origin with the window's list;
 * an unreadable origin gets the foreign colour.
 */
#include "runtime/backend_rules/page_canvas.h"

#include <algorithm>
#include <variant>

#include "runtime/access/origin.h"

namespace playnook::backend_rules {

backend::Color canvas_for(const backend::PageCanvas& canvas, std::string_view address) {
  if (address.empty() || address.starts_with("about:")) return canvas.own;
  if (std::holds_alternative<access::LocalOrigin>(access::classify_origin(address))) return canvas.own;
  const auto origin = access::document_origin(address);
  if (!origin) return canvas.foreign;
  const std::string written = access::serialize_origin(*origin);
  // Compared as text, so an entry in own_origins matches only when spelled exactly as
  // serialize_origin writes it.
  const bool own = std::ranges::any_of(canvas.own_origins, [&](const std::string& o) { return o == written; });
  return own ? canvas.own : canvas.foreign;
}

}  // namespace playnook::backend_rules
