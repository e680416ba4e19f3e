#include "password_generator.h"

#include "secure_random.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace {

template <std::size_t Size> using Pool = std::array<char, Size>;

template <std::size_t Size> constexpr Pool<Size> join(std::initializer_list<std::string_view> parts)
{
    Pool<Size> pool{};
    std::size_t next = 0;
    for (const std::string_view part : parts)
        for (const char c : part)
            pool[next++] = c;
    return pool;
}

// Random bytes are fetched a batch at a time: one system call covers a whole
// password unless unusually many draws are rejected.
using Batch = std::array<unsigned char, 32>;

// A uniform index in [0, bound) for bound <= 128. The low seven bits of a
// byte are uniform over 0..127; values at or above `bound` are rejected and
// drawn again, so no index is favoured (a remainder would favour the low ones).
std::size_t drawIndexBelow(std::size_t bound, Batch& batch, std::size_t& used,
                           const RandomFill& fill)
{
    for (;;) {
        if (used == batch.size()) {
            fill(batch);
            used = 0;
        }
        const std::size_t candidate = batch[used++] & 0x7Fu;
        if (candidate < bound)
            return candidate;
    }
}

} // namespace

std::string makePasswordFrom(const RandomFill& fill)
{
    constexpr std::string_view lower = "abcdefghijklmnopqrstuvxyz";
    constexpr std::string_view upper = "ABCDEFGHIJKLMNOPQRSTUVXYZ";
    constexpr std::string_view numbers = "0123456789";
    constexpr std::string_view symbols = "[]{}()*/,.@$";
    constexpr std::size_t length = 10;
    constexpr std::size_t poolSize = lower.size() + upper.size() + numbers.size() + symbols.size();
    constexpr auto all = join<poolSize>({lower, upper, numbers, symbols});
    static_assert(length <= poolSize && poolSize <= 128, "draws take seven bits per byte");

    // Partial Fisher-Yates: the first `all.size() - i` slots of `unchosen`
    // hold the characters not drawn yet; the drawn slot is refilled with the
    // last of them, so every ordered selection is equally likely.
    Pool<all.size()> unchosen = all;
    Batch batch;
    std::size_t used = batch.size();
    std::string password;
    password.reserve(length);
    try {
        for (std::size_t i = 0; i < length; ++i) {
            const std::size_t remaining = all.size() - i;
            const std::size_t j = drawIndexBelow(remaining, batch, used, fill);
            password += unchosen[j];
            unchosen[j] = unchosen[remaining - 1];
        }
    } catch (...) {
        wipe(password.data(), password.size());
        wipe(unchosen.data(), unchosen.size());
        wipe(batch.data(), batch.size());
        throw;
    }
    wipe(unchosen.data(), unchosen.size());
    wipe(batch.data(), batch.size());
    return password;
}

std::string makePassword()
{
    return makePasswordFrom(fillSecureRandom);
}
