// Every one of the 2^32 float bit patterns through PutShortestReal and through
// std::to_chars, the texts compared byte for byte; a tool run by hand (about
// half a minute on 12 cores), too long for the tests:
//   build/bench/tolvane_shortest_real_every_float [threads]
// Prints each pattern whose texts differ (the first 20), then the count of
// differences; exits 1 when there are any.
#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/ShortestReal.h"

int main(int argc, char** argv) {
  const int threads = argc > 1 ? std::atoi(argv[1]) : std::max(1u, std::thread::hardware_concurrency());
  constexpr uint64_t Patterns = uint64_t{1} << 32;
  constexpr uint64_t Slice = uint64_t{1} << 20;
  std::atomic<uint64_t> next{0};
  std::atomic<uint64_t> differences{0};
  auto work = [&] {
    char expected[64];
    char got[64];
    for (uint64_t begin; (begin = next.fetch_add(Slice)) < Patterns;) {
      for (uint64_t bits = begin; bits < begin + Slice; ++bits) {
        const auto value = std::bit_cast<float>(static_cast<uint32_t>(bits));
        const char* expected_end = std::to_chars(expected, expected + sizeof expected, value).ptr;
        const char* got_end = engine::PutShortestReal(value, got);
        const auto length = static_cast<size_t>(expected_end - expected);
        if (static_cast<size_t>(got_end - got) == length && std::memcmp(expected, got, length) == 0) continue;
        if (differences.fetch_add(1) < 20) {
          std::printf("0x%08x: to_chars \"%.*s\", PutShortestReal \"%.*s\"\n", static_cast<unsigned>(bits),
                      static_cast<int>(length), expected, static_cast<int>(got_end - got), got);
        }
      }
    }
  };
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i) pool.emplace_back(work);
  for (std::thread& thread : pool) thread.join();
  std::printf("%llu of %llu float bit patterns differ\n", static_cast<unsigned long long>(differences.load()),
              static_cast<unsigned long long>(Patterns));
  return differences.load() == 0 ? 0 : 1;
}
