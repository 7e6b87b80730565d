// A host call runs at most once: the callback identifiers each document's calls were accepted
// with are remembered, and a second request with the same ones, on either path, is not run.
//
// The page's transport resends a call on the fallback path when its primary request fails, and
// a request that fails in the page (window.stop(), a navigation) may still have reached the host:
// the engine reports both as the same "Load failed". The resend carries the same identifiers, so
// it runs only when the primary request never arrived.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>

namespace playnook::transport {

class AcceptedCalls {
 public:
  // Documents remembered per window, newest first: the current one and those just left (a reply
  // or a resend may still be on its way from them).
  static constexpr std::size_t kDocumentsPerWindow = 4;
  // Calls remembered per document, oldest forgotten first: far more than a page has in flight
  // (a resend follows its failed request at once).
  static constexpr std::size_t kCallsPerDocument = std::size_t{1} << 16;

  // True the first time a call with these identifiers comes from `document` of `window`.
  bool accept(std::string_view window, std::string_view document, std::uint32_t callback, std::uint32_t error);

 private:
  struct Document {
    std::string token;
    std::unordered_set<std::uint64_t> calls;
    std::deque<std::uint64_t> order;
  };
  std::map<std::string, std::deque<Document>, std::less<>> windows_;
};

}  // namespace playnook::transport
