#include "freed_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <malloc.h>

extern "C" void __libc_free(void* block);
extern "C" void* __libc_realloc(void* block, size_t size);

namespace {

constexpr std::size_t capacity = std::size_t{64} << 20;
unsigned char kept[capacity];
std::atomic<std::size_t> used{0};
std::atomic<bool> watching{false};

// Where the block's copy went, or nullptr when it did not fit. Nothing
// here may allocate: it runs inside free().
unsigned char* keep(void* block)
{
    const std::size_t size = malloc_usable_size(block);
    const std::size_t at = used.fetch_add(size);
    if (at + size > capacity)
        return nullptr;
    return static_cast<unsigned char*>(std::memcpy(kept + at, block, size));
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

bool freedBlocksHold(std::string_view bytes)
{
    EXPECT_LE(used.load(), capacity) << "more was freed than the watch could keep";
    const std::string_view all(reinterpret_cast<const char*>(kept),
                               std::min(used.load(), capacity));
    return all.find(bytes) != std::string_view::npos;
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
