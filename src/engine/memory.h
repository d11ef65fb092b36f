#pragma once

#include <cstddef>

namespace engine {

// Grows the heap by `bytes` at once, before the first scene is built, and
// asks the kernel to back that stretch with large pages. Building a level
// allocates a few megabytes of small objects; grown the usual way, in small
// steps, every new 4 KiB page of the heap costs a page fault when it is first
// touched (about nine hundred at a level's start), and the reserved stretch
// takes a handful. The heap keeps `bytes` spare at its top from then on.
// As with any mallopt setting, glibc then keeps serving blocks of 128 KiB and
// more from mmap instead of raising that bound after large frees; the
// window's frames of the busiest level measured the same with and without.
//
// True when the heap was grown here: glibc's allocator on Linux. Elsewhere,
// or under an allocator of its own (the sanitizers'), it changes nothing and
// returns false. The large pages are a hint; a kernel without them, or with
// them switched off, gives small pages and the same program.
bool ReserveHeap(std::size_t bytes);

}  // namespace engine
