/*
 * Turns a level number into its scene name and back, giving 0 for a spelling the first direction
 * would not produce.
 */
#include "menu/SceneNames.h"

#include <charconv>

namespace Halvorn::Track::SceneNames {

std::string Level(int number) { return "Level" + std::to_string(number); }

int LevelNumber(const std::string& sceneName) {
    constexpr std::string_view prefix = "Level";
    if (sceneName.size() <= prefix.size() || sceneName.compare(0, prefix.size(), prefix) != 0) return 0;
    int n = 0;
    const char* first = sceneName.data() + prefix.size();
    const char* last = sceneName.data() + sceneName.size();
    auto [ptr, ec] = std::from_chars(first, last, n);
    // The whole tail must be digits: "Level3b" stops before the b, and "Level03" parses as 3 but
    // fails on its leading zero.
    if (ec != std::errc() || ptr != last || n <= 0 || *first == '0') return 0;
    return n;
}

}  // namespace Halvorn::Track::SceneNames
