#pragma once
// An end of a track piece as a place for a link: the start, where the previous
// piece joins, or the end, where the next one does.

namespace Halvorn::Track {

enum class LinkSide { Start, End };

}  // namespace Halvorn::Track
