/*
 * Checks that growing the heap ahead of time takes effect, by asking glibc and the kernel as well
 * as reading the returned bool. After a reservation the free top must be large enough, small
 * allocations must leave the program break where it was, and the mapping just below the break must
 * carry the large-page flag. That last check reads procfs and is skipped where the kernel's mode
 * rules it out. Under the address sanitizer the reservation is expected to be refused.
 */
#include "engine/memory.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <memory>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <unistd.h>
#endif

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kOwnAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kOwnAllocator = true;
#else
constexpr bool kOwnAllocator = false;
#endif
#else
constexpr bool kOwnAllocator = false;
#endif

// The "VmFlags" line of the mapping of this process that holds `address`,
// empty when none does.
std::string VmFlagsAt(std::uintptr_t address) {
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t low = 0, high = 0;
        char dash = 0;
        std::istringstream head(line);
        // A mapping's header starts with a hex range such as 7f00-7fff. Field lines fail this
        // parse: "AnonHugePages:" gives A, then n where the dash belongs.
        if (head >> std::hex >> low >> dash >> high && dash == '-') {
            inside = low <= address && address < high;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0) return line;
    }
    return {};
}

bool LargePagesOnRequest() {
    std::ifstream f("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(f, modes);
    return modes.find("[madvise]") != std::string::npos || modes.find("[always]") != std::string::npos;
}

}  // namespace

TEST(ReserveHeapTest, RefusesSizesItCannotPadBy) {
    EXPECT_FALSE(engine::ReserveHeap(0));
    EXPECT_FALSE(engine::ReserveHeap(std::size_t(INT_MAX) + 1));
}

#if defined(__linux__) && defined(__GLIBC__)

TEST(ReserveHeapTest, GrowsTheHeapAtOnceAndAsksForLargePages) {
    constexpr std::size_t kBytes = 4 << 20;
    if (kOwnAllocator) {
        EXPECT_FALSE(engine::ReserveHeap(kBytes)) << "the sanitizer's allocator has a heap of its own";
        return;
    }
    ASSERT_TRUE(engine::ReserveHeap(kBytes));
    EXPECT_GE(mallinfo2().keepcost, kBytes) << "the heap's free top";
    auto* after = static_cast<char*>(sbrk(0));
    // A megabyte of small objects fits the spare top without growing the heap again.
    {
        std::vector<std::unique_ptr<char[]>> blocks;
        // About 1,024,000 bytes in all, under the 4 MiB reserved, in blocks small enough for glibc
        // to take from the heap instead of mmap.
        for (int i = 0; i < 1024; ++i) blocks.emplace_back(new char[1000]);
        EXPECT_EQ(sbrk(0), after);
    }
    if (!LargePagesOnRequest()) GTEST_SKIP() << "this kernel gives no large pages on request";
    const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    // The break is the first address past the heap, so the lookup steps one page back into the
    // mapping.
    const std::string flags = VmFlagsAt(reinterpret_cast<std::uintptr_t>(after) - page);
    ASSERT_FALSE(flags.empty()) << "no mapping holds the reserved stretch";
    EXPECT_NE(flags.find(" hg"), std::string::npos) << flags;
}

#endif
