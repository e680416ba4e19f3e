#include "password_generator.h"

#include <gtest/gtest.h>

#include "case_names.h"
#include "failing_random_source.h"
#include "password_checks.h"
#include "secure_random.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

// Serves the scripted bytes in order, batch by batch, and counts the calls.
struct ScriptedSource {
    std::vector<unsigned char> bytes;
    std::size_t next = 0;
    int calls = 0;

    RandomFill fill()
    {
        return [this](std::span<unsigned char> out) {
            ++calls;
            for (unsigned char& byte : out)
                byte = next < bytes.size() ? bytes[next++] : 0;
        };
    }
};

TEST(Generator, EveryPasswordHasTenDistinctPoolCharacters)
{
    ASSERT_EQ(passwordPool.size(), 72u);
    for (int call = 0; call < 20000; ++call)
        ASSERT_TRUE(isPassword(makePassword())) << "password " << call + 1;
}

struct Script {
    const char* name;
    std::vector<unsigned char> bytes;
    const char* password;
};

// Expected passwords worked out by hand from the partial Fisher-Yates draw:
// each accepted value j takes slot j, and the last unchosen character moves
// into that slot.
const Script scripts[] = {
    {"slot 0 every time", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "a$@.,/*)(}"},
    {"last unchosen slot every time", {71, 70, 69, 68, 67, 66, 65, 64, 63, 62}, "$@.,/*)(}{"},
    {"high bit is ignored",
     {0xC7, 0xC6, 0xC5, 0xC4, 0xC3, 0xC2, 0xC1, 0xC0, 0xBF, 0xBE},
     "$@.,/*)(}{"},
    {"out of range values at the first draw are skipped, not reduced",
     {72, 127, 0xC8, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     "fa@.,/*)(}"},
    {"63 is out of range at the last draw",
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 63, 0xBF, 62},
     "a$@.,/*)({"},
    {"letters only are returned as they are", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "bcdefghijk"},
    {"mixed draws with rejections",
     {17, 0x83, 40, 71, 68, 1, 0xFF, 50, 9, 33, 64, 5, 62},
     "rdP,b0jIf{"},
};

class ScriptedDraw : public testing::TestWithParam<Script> {};

TEST_P(ScriptedDraw, KnownBytesGiveKnownPassword)
{
    ScriptedSource source{GetParam().bytes};
    EXPECT_EQ(makePasswordFrom(source.fill()), GetParam().password);
    EXPECT_EQ(source.next, GetParam().bytes.size()) << "every scripted byte is consumed";
    EXPECT_EQ(source.calls, 1) << "one request covers the whole password";
}

INSTANTIATE_TEST_SUITE_P(Generator, ScriptedDraw, testing::ValuesIn(scripts), byRowName);

TEST(Generator, RefillsWhenRejectionsUseUpABatch)
{
    ScriptedSource source{std::vector<unsigned char>(40, 127)};
    EXPECT_EQ(makePasswordFrom(source.fill()), "a$@.,/*)(}");
    EXPECT_EQ(source.calls, 2);
}

// The failure must come out as the system's error, with no password at all.
void expectFailureWith(std::error_code error, const std::function<std::string()>& make)
{
    try {
        make();
        ADD_FAILURE() << "a password came out although the random source failed";
    } catch (const std::system_error& thrown) {
        EXPECT_EQ(thrown.code(), error);
    }
}

struct FailingRequest {
    const char* name;
    int number;
};
const FailingRequest failingRequests[] = {{"the first request", 1}, {"a second request", 2}};

class FailingSource : public testing::TestWithParam<FailingRequest> {};

TEST_P(FailingSource, YieldsNoPassword)
{
    int calls = 0;
    expectFailureWith(std::error_code(EIO, std::generic_category()), [&] {
        return makePasswordFrom([&](std::span<unsigned char> out) {
            if (++calls == GetParam().number)
                throw std::system_error(EIO, std::generic_category(), "getrandom");
            std::fill(out.begin(), out.end(), 127); // all rejected: forces a second request
        });
    });
}

INSTANTIATE_TEST_SUITE_P(Generator, FailingSource, testing::ValuesIn(failingRequests), byRowName);

TEST(Generator, UnreadableSystemSourceThrowsTheSystemError)
{
    breakSystemRandomSource(true);
    expectFailureWith(brokenSourceError(), makePassword);
    breakSystemRandomSource(false);
    EXPECT_EQ(makePassword().size(), 10u);
}

#ifndef _WIN32 // BCryptGenRandom fills the whole buffer or fails
// getrandom delivers fewer bytes than asked for, or is interrupted before it
// delivers any: the request is still filled to the end, and no EINTR is
// taken for a failure.
struct ReadPattern {
    const char* name;
    std::size_t mostPerCall;
    int interruptions;
    int calls;
};
const ReadPattern readPatterns[] = {
    {"one byte a call", 1, 0, 32},
    {"seven bytes a call", 7, 0, 5},
    {"interrupted three times", 0, 3, 4},
    {"five bytes a call, interrupted twice", 5, 2, 9},
};

class ShortAndInterruptedReads : public testing::TestWithParam<ReadPattern> {
  protected:
    void TearDown() override
    {
        limitSystemRandomReads(0);
    }
};

TEST_P(ShortAndInterruptedReads, StillFillTheWholeRequest)
{
    limitSystemRandomReads(GetParam().mostPerCall);
    interruptSystemRandomSource(GetParam().interruptions);
    std::array<unsigned char, 32> bytes{};
    EXPECT_NO_THROW(fillSecureRandom(bytes));
    EXPECT_EQ(systemRandomSourceUse().calls, GetParam().calls);
    EXPECT_EQ(systemRandomSourceUse().bytes, bytes.size());
}

INSTANTIATE_TEST_SUITE_P(SystemRandomSource, ShortAndInterruptedReads,
                         testing::ValuesIn(readPatterns), byRowName);

TEST(SystemRandomSource, ShortAndInterruptedReadsStillGiveAWholePassword)
{
    limitSystemRandomReads(1);
    interruptSystemRandomSource(2);
    const std::string password = makePassword();
    const RandomSourceUse use = systemRandomSourceUse();
    limitSystemRandomReads(0);
    EXPECT_TRUE(isPassword(password));
    // Whole batches of 32 bytes (a second one 0.44% of the time), a byte a call.
    EXPECT_GT(use.bytes, 0u);
    EXPECT_EQ(use.bytes % 32, 0u);
    EXPECT_EQ(use.calls, int(use.bytes) + 2);
}
#endif

// Each position of each password should show every pool character equally
// often. 720,000 passwords give 10,000 expected per character and position.
// Chi-square bounds: 71 degrees of freedom for one position (bound 159.29)
// and 5,111 for the ordered pair of the first two (bound 5698.87) each have
// a false-alarm probability of 1e-8, so the eleven checks together raise a
// false alarm with probability below 1.1e-7, far less than one in a million.
TEST(Generator, CharactersAreUniformInEveryPositionAndPair)
{
    constexpr int passwords = 720000;
    std::array<std::array<int, 128>, 10> byPosition{};
    std::vector<int> byFirstPair(128 * 128);
    for (int call = 0; call < passwords; ++call) {
        const std::string password = makePassword();
        for (std::size_t i = 0; i < 10; ++i)
            ++byPosition[i][static_cast<unsigned char>(password[i])];
        ++byFirstPair[static_cast<unsigned char>(password[0]) * 128 +
                      static_cast<unsigned char>(password[1])];
    }

    const double perCharacter = passwords / 72.0;
    for (std::size_t i = 0; i < 10; ++i) {
        double chiSquare = 0;
        for (const char c : passwordPool) {
            const double deviation = byPosition[i][static_cast<unsigned char>(c)] - perCharacter;
            chiSquare += deviation * deviation / perCharacter;
        }
        EXPECT_LT(chiSquare, 159.29) << "position " << i;
    }

    const double perPair = passwords / (72.0 * 71.0);
    double chiSquare = 0;
    for (const char first : passwordPool)
        for (const char second : passwordPool) {
            if (first == second)
                continue;
            const double deviation = byFirstPair[static_cast<unsigned char>(first) * 128 +
                                                 static_cast<unsigned char>(second)] -
                                     perPair;
            chiSquare += deviation * deviation / perPair;
        }
    EXPECT_LT(chiSquare, 5698.87);
}

} // namespace
