#include "engine/memory.h"

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#endif

namespace engine {

#if defined(__linux__) && defined(__GLIBC__)

bool ReserveHeap(std::size_t bytes) {
    if (bytes == 0 || bytes > std::size_t(INT_MAX)) return false;
    // From now on, whenever the heap grows, it grows by `bytes` more than
    // asked, and a free at its top hands memory back only above that.
    if (mallopt(M_TOP_PAD, static_cast<int>(bytes)) == 0) return false;
    // Allocations below the size that glibc serves from mmap instead
    // (128 KiB) make the heap grow once they no longer fit its free top;
    // at start-up that takes one or two.
    constexpr std::size_t kProbe = 120 << 10;
    constexpr int kMaxProbes = 16;
    void* volatile probes[kMaxProbes] = {};  // volatile: the allocations must not be optimised away
    auto* start = static_cast<char*>(sbrk(0));
    int used = 0;
    while (used < kMaxProbes && sbrk(0) == start) probes[used++] = std::malloc(kProbe);
    for (int i = 0; i < used; ++i) std::free(probes[i]);
    // The free top of the heap, the allocator's own.
    const std::size_t spare = mallinfo2().keepcost;
    if (spare < bytes) return false;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0)) & ~(page - 1);
    const std::uintptr_t begin = (end - spare + page - 1) & ~(page - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // a hint only
    return true;
}

#else

bool ReserveHeap(std::size_t) { return false; }

#endif

}  // namespace engine
