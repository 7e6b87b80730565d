#include "runtime/host/invoke_key.h"

// getentropy: <sys/random.h> is where macOS declares it (glibc has it there too); older macOS
// SDKs need <sys/types.h> before it for size_t.
#include <sys/types.h>

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "runtime/base/z85.h"

namespace playnook::host {

Expected<std::string> draw_invoke_key() {
  std::array<std::uint8_t, 16> bytes{};
  if (::getentropy(bytes.data(), bytes.size()) != 0) {
    const int error = errno;
    return Error{std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")"};
  }
  return *base::z85_encode(bytes);
}

}  // namespace playnook::host
