#include "engine/LargeMemory.h"

#include <sys/mman.h>

#include <cstdlib>

namespace {

constexpr uint64_t kLargePage = uint64_t(2) << 20;
constexpr uint64_t kLarge = 4 * kLargePage;  // smaller blocks gain nothing

}  // namespace

void* AllocateLarge(uint64_t bytes)
{
    if (bytes > SIZE_MAX - kLargePage)
        return nullptr;
    if (bytes < kLarge)
        return std::malloc(size_t(bytes > 0 ? bytes : 1));
    const size_t rounded = size_t((bytes + kLargePage - 1) / kLargePage * kLargePage);
    void* block = std::aligned_alloc(size_t(kLargePage), rounded);
    // Only advice: without large pages the memory works the same.
    if (block)
        madvise(block, rounded, MADV_HUGEPAGE);
    return block;
}

void FreeLarge(void* block)
{
    std::free(block);
}

void AdviseLargePages(void* begin, uint64_t bytes)
{
    if (bytes < kLarge)
        return;
    // Whole large pages inside the block only: the advice applies to pages,
    // and the memory on either side is not ours.
    const auto first = reinterpret_cast<uintptr_t>(begin);
    const uintptr_t alignedBegin = (first + kLargePage - 1) & ~uintptr_t(kLargePage - 1);
    const uintptr_t alignedEnd = (first + uintptr_t(bytes)) & ~uintptr_t(kLargePage - 1);
    if (alignedEnd > alignedBegin)
        madvise(reinterpret_cast<void*>(alignedBegin), alignedEnd - alignedBegin, MADV_HUGEPAGE);
}

void ReleaseLargePages(void* begin, uint64_t bytes)
{
    // Whole large pages only: giving back part of one splits it, which cost
    // more than writing the memory did, and the memory on either side may
    // still be in use.
    const auto first = reinterpret_cast<uintptr_t>(begin);
    const uintptr_t alignedBegin = (first + kLargePage - 1) & ~uintptr_t(kLargePage - 1);
    const uintptr_t alignedEnd = (first + uintptr_t(bytes)) & ~uintptr_t(kLargePage - 1);
    if (alignedEnd > alignedBegin)
        madvise(reinterpret_cast<void*>(alignedBegin), alignedEnd - alignedBegin, MADV_DONTNEED);
}
