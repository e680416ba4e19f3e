#include "freed_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <malloc.h>

extern "C" void __libc_free(void* block);
extern "C" void* __libc_realloc(void* block, size_t size);

namespace {

// Each kept block is its size, then its bytes.
constexpr std::size_t capacity = std::size_t{128} << 20;
unsigned char kept[capacity];
std::atomic<std::size_t> used{0};
std::atomic<bool> watching{false};

// Where the block's copy went, or nullptr when it did not fit. Nothing
// here may allocate: it runs inside free().
unsigned char* keep(void* block)
{
    const std::size_t size = malloc_usable_size(block);
    const std::size_t at = used.fetch_add(sizeof size + size);
    if (at + sizeof size + size > capacity)
        return nullptr;
    std::memcpy(kept + at, &size, sizeof size);
    return static_cast<unsigned char*>(std::memcpy(kept + at + sizeof size, block, size));
}

} // namespace

void watchFreedBlocks()
{
    watching = false;
    std::memset(kept, 0, std::min(used.load(), capacity));
    used = 0;
    watching = true;
}

void stopWatchingFreedBlocks()
{
    watching = false;
}

std::vector<std::string_view> freedBlocks()
{
    EXPECT_LE(used.load(), capacity) << "more was freed than the watch could keep";
    const std::size_t end = std::min(used.load(), capacity);
    std::vector<std::string_view> blocks;
    std::size_t size = 0;
    for (std::size_t at = 0; at + sizeof size <= end; at += sizeof size + size) {
        std::memcpy(&size, kept + at, sizeof size);
        if (at + sizeof size + size > end)
            break;
        blocks.emplace_back(reinterpret_cast<const char*>(kept + at + sizeof size), size);
    }
    return blocks;
}

// From each place of the first character, every stride in turn: the first
// character is rare enough in a block that this reads it about once.
bool holdsSpread(std::string_view block, std::string_view text, std::size_t characters)
{
    constexpr std::size_t widestStride = 64;
    if (characters == 0 || characters > text.size())
        return false;
    for (std::size_t at = block.find(text[0]); at != std::string_view::npos;
         at = block.find(text[0], at + 1)) {
        for (std::size_t stride = 1; stride <= widestStride; ++stride) {
            if (at + (characters - 1) * stride >= block.size())
                break;
            std::size_t matched = 1;
            while (matched < characters && block[at + matched * stride] == text[matched])
                ++matched;
            if (matched == characters)
                return true;
        }
    }
    return false;
}

extern "C" void free(void* block)
{
    if (block != nullptr && watching)
        keep(block);
    __libc_free(block);
}

// A block that realloc() moves is freed inside the C library, without a
// call of free(); one it grows in place is not freed, and its copy is
// cleared again.
extern "C" void* realloc(void* block, size_t size)
{
    if (block == nullptr || !watching)
        return __libc_realloc(block, size);
    const std::size_t oldSize = malloc_usable_size(block);
    unsigned char* copy = keep(block);
    void* moved = __libc_realloc(block, size);
    if (moved == block && copy != nullptr)
        std::memset(copy, 0, oldSize);
    return moved;
}
