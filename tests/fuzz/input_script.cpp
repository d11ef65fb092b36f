// Input scripts for replaying a player.

#include "FuzzSupport.h"
#include "tramline/InputScript.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tramline::InputScript script = tramline::ParseInputScript(fuzz::Text(data, size));
    // Every action kept must be one a run can order and reach.
    for (const auto& a : script.actions)
        if (!std::isfinite(a.time) || a.time < 0 || !std::isfinite(a.a) || !std::isfinite(a.b)) std::abort();
    return 0;
}
