/*
 * Finds the window's documents, then the identifier pairs of the calling document, creating either
 * when absent, and lets insertion into the pair set decide whether the call is new.
 */
#include "runtime/transport/accepted_calls.h"

#include <algorithm>

namespace playnook::transport {

bool AcceptedCalls::accept(std::string_view window, std::string_view document, std::uint32_t callback,
                           std::uint32_t error) {
  auto found_window = windows_.find(window);
  if (found_window == windows_.end())
    found_window = windows_.emplace(std::string(window), std::deque<Document>{}).first;
  std::deque<Document>& documents = found_window->second;
  auto found = std::find_if(documents.begin(), documents.end(), [&](const Document& d) { return d.token == document; });
  if (found == documents.end()) {
    // A document found again keeps its place, so the back is the one first seen longest ago, not
    // the least recently used.
    if (documents.size() == kDocumentsPerWindow) documents.pop_back();
    documents.push_front(Document{std::string(document), {}, {}});
    found = documents.begin();
  }
  Document& calls = *found;
  // Callback 1 with error 2 gives 0x100000002, distinct from callback 2 with error 1.
  const std::uint64_t id = (std::uint64_t{callback} << 32) | error;
  if (!calls.calls.insert(id).second) return false;
  calls.order.push_back(id);
  if (calls.order.size() > kCallsPerDocument) {
    calls.calls.erase(calls.order.front());
    calls.order.pop_front();
  }
  return true;
}

}  // namespace playnook::transport
