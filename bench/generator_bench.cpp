// makePassword() against the floor it cannot beat: one call of the system's
// random source for the bytes one password needs.
#include "password_generator.h"
#include "secure_random.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <stdexcept>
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

// Whether a password drawn from `bytes` reads none at or past `cut`: from
// there on they are bytes every draw rejects (127), and a draw that reached
// them would ask for more than `bytes` holds, which it is refused. The draw
// reads its bytes in order, so the smallest such cut is the number it read.
bool readsBefore(const std::vector<unsigned char>& bytes, std::size_t cut)
{
    std::size_t served = 0;
    try {
        makePasswordFrom([&](std::span<unsigned char> out) {
            if (served + out.size() > bytes.size())
                throw std::out_of_range("past the bytes served");
            for (unsigned char& byte : out) {
                byte = served < cut ? bytes[served] : 127;
                ++served;
            }
        });
        return true;
    } catch (const std::out_of_range&) {
        return false;
    }
}

// Bytes a password takes from the source, and how many of those the draw
// reads.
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
        // The smallest cut the draw reads nothing past: ten bytes at least.
        std::size_t low = 10;
        std::size_t high = served.size();
        while (low < high) {
            const std::size_t cut = (low + high) / 2;
            if (readsBefore(served, cut))
                high = cut;
            else
                low = cut + 1;
        }
        examined += low;
        ++passwords;
    }
    state.counters["fetched"] = double(fetched) / double(passwords);
    state.counters["examined"] = double(examined) / double(passwords);
}
BENCHMARK(randomBytesPerPassword)->Iterations(200000);

} // namespace

BENCHMARK_MAIN();
