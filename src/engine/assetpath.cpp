/*
 * Turns a path named by a data file into one under the assets folder, or refuses it with a reason.
 * The check looks at the text alone and never touches the disk.
 */
#include "engine/assetpath.h"

namespace engine {

namespace {

// Only the first 80 bytes are shown, with control characters replaced, so a bad path can't garble
// the message.
std::string Refuse(std::string_view relative, const char* why) {
    std::string shown(relative.substr(0, 80));
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    return "path '" + shown + "': " + why;
}

// Lexical rules first: they hold whether or not the file exists.
const char* LexicalProblem(std::string_view relative) {
    if (relative.empty()) return "is empty";
    if (relative.size() > kMaxAssetPathLength) return "is longer than 256 bytes";
    for (char c : relative) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "holds a control character";
        if (c == '\\') return "holds a backslash (use /)";
    }
    if (relative.front() == '/') return "must be relative to the assets folder";
    // Compares whole segments between slashes: "a/../b" is refused, while "a..b" passes. A
    // trailing slash just yields an empty last segment.
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string_view::npos) end = relative.size();
        if (relative.substr(start, end - start) == "..") return "must not leave the assets folder";
        start = end + 1;
    }
    return nullptr;
}

}  // namespace

std::optional<std::string> ResolveAssetPath(const std::string& assetRoot, std::string_view relative,
                                            std::string* error) {
    if (const char* why = LexicalProblem(relative)) {
        if (error) *error = Refuse(relative, why);
        return std::nullopt;
    }
    return assetRoot + "/" + std::string(relative);
}

}  // namespace engine
