#pragma once
// List helpers of the track code.

#include <cstddef>
#include <vector>

namespace Halvorn::Track::ListExtensions {

// Grows the capacity by neededCount when fewer than neededCount free slots
// remain, so that filling a list of known final size allocates once.
template <class T>
void EnsureSpace(std::vector<T>& list, std::size_t neededCount) {
    if (list.capacity() - list.size() < neededCount) list.reserve(list.capacity() + neededCount);
}

}  // namespace Halvorn::Track::ListExtensions
