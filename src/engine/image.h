#pragma once
// A decoded picture in memory (RGBA8, rows top to bottom), ready for texture
// upload, plus decoding from file bytes and writing to PNG.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

struct Image {
    int width = 0, height = 0;
    // width * height * 4 bytes: R, G, B, A for each pixel, row after row from the top.
    std::vector<std::uint8_t> rgba;

    bool operator==(const Image&) const = default;
};

// Pictures from files or the network decode to at most this many pixels:
// the size is read from the header before anything is decoded.
inline constexpr std::uint32_t kMaxImageSide = 4096;
inline constexpr std::uint64_t kMaxImagePixels = 4096ull * 4096ull;

// The width and height a PNG, JPEG or BMP announces in its header, checked
// against the limits above without decoding anything; nullopt with `error`
// set (when given) for other bytes, an empty picture or one beyond the limits.
struct ImageSize {
    int width = 0, height = 0;
};
std::optional<ImageSize> ReadImageSize(std::span<const std::uint8_t> bytes, std::string* error);

// Decodes PNG, JPEG or BMP (through SDL_image) and converts it to RGBA8.
// On failure (also for a picture beyond the limits above) returns nullopt
// and, when error is given, says why.
std::optional<Image> DecodeImage(std::span<const std::uint8_t> bytes, std::string* error);

// Writes the image as a PNG file. Fails (false, error set) when rgba does not
// hold width * height * 4 bytes or the file cannot be written.
bool WritePng(const Image& image, const std::string& path, std::string* error);

}  // namespace engine
