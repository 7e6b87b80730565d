// Times one answer from the asset store: the request for the logo a splash page makes,
// decoded from its compiled-in Brotli stream as every request is.
//
//   playnook-bench-assets [ITERATIONS]   prints one JSON object (microseconds)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/compiled_assets.h"
#include "runtime/context/asset_request.h"
#include "runtime/context/asset_store.h"

int main(int argc, char** argv) {
  using namespace playnook::context;
  using Clock = std::chrono::steady_clock;
  const long wanted = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 2000;
  const std::size_t iterations = static_cast<std::size_t>(std::max(wanted, 1L));

  const AssetStore store = playnook::compiled_asset_store();
  auto answer_once = [&store] {
    const auto start = Clock::now();
    const AssetResponse response = answer_asset_request(store, "kestrel://localhost/logo.png", kAppOrigin);
    const auto stop = Clock::now();
    if (response.status != 200 || response.body.empty()) {
      std::fprintf(stderr, "the logo was not answered (status %d)\n", response.status);
      std::exit(1);
    }
    return std::make_pair(std::chrono::duration<double, std::micro>(stop - start).count(), response.body.size());
  };

  const auto [first_us, logo_bytes] = answer_once();  // cold: first touch of the tables and decoder
  std::vector<double> samples;
  samples.reserve(iterations);
  for (std::size_t i = 0; i < iterations; ++i) samples.push_back(answer_once().first);
  std::sort(samples.begin(), samples.end());
  auto at = [&samples](double q) {
    return samples[std::min(samples.size() - 1, static_cast<std::size_t>(q * static_cast<double>(samples.size())))];
  };
  std::printf(
      "{\"iterations\": %zu, \"logo_bytes\": %zu, \"first_us\": %.1f, \"median_us\": %.1f, \"p99_us\": %.1f, "
      "\"min_us\": %.1f, \"max_us\": %.1f}\n",
      iterations, logo_bytes, first_us, at(0.5), at(0.99), samples.front(), samples.back());
  return 0;
}
