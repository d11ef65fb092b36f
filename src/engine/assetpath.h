#pragma once
// Paths that data files name (clips, sprites, prefabs, scenes) are relative
// to the assets folder and must stay inside it: a file handed to the game
// never opens whatever else is on the disk.

#include <optional>
#include <string>
#include <string_view>

namespace engine {

inline constexpr std::size_t kMaxAssetPathLength = 256;

// The file `relative` names under `assetRoot`, or nullopt with `error` set
// when it is empty, too long, absolute, climbs out with "..", or holds
// control characters or backslashes. Links inside the folder are the
// installation's own and are followed.
std::optional<std::string> ResolveAssetPath(const std::string& assetRoot, std::string_view relative,
                                            std::string* error);

}  // namespace engine
