// makePassword() against the floor it cannot beat: one call of the system's
// random source for the bytes one password needs.
#include "password_generator.h"
#include "secure_random.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <vector>

namespace {

void makePasswordCall(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(makePassword());
}
BENCHMARK(makePasswordCall);

void oneRandomSourceCall(benchmark::State& state)
{
    std::array<unsigned char, 32> bytes;
    for (auto _ : state) {
        fillSecureRandom(bytes);
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(oneRandomSourceCall);

// Bytes a password takes from the source, and how many of those the draw
// looks at: each draw reads one byte, keeps its low seven bits and rejects
// values at or above the number of characters still unchosen.
void randomBytesPerPassword(benchmark::State& state)
{
    std::size_t fetched = 0;
    std::size_t examined = 0;
    std::size_t passwords = 0;
    std::vector<unsigned char> served;
    for (auto _ : state) {
        served.clear();
        benchmark::DoNotOptimize(makePasswordFrom([&](std::span<unsigned char> bytes) {
            fillSecureRandom(bytes);
            served.insert(served.end(), bytes.begin(), bytes.end());
        }));
        fetched += served.size();
        std::size_t unchosen = 72;
        for (const unsigned char byte : served) {
            ++examined;
            if ((byte & 0x7Fu) < unchosen && --unchosen == 62)
                break;
        }
        ++passwords;
    }
    state.counters["fetched"] = double(fetched) / double(passwords);
    state.counters["examined"] = double(examined) / double(passwords);
}
BENCHMARK(randomBytesPerPassword)->Iterations(200000);

} // namespace

BENCHMARK_MAIN();
