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

// Decodes any format SDL_image reads (PNG, JPEG, BMP, ...) and converts it to
// RGBA8. On failure returns nullopt and, when error is given, says why.
std::optional<Image> DecodeImage(std::span<const std::uint8_t> bytes, std::string* error);

// Writes the image as a PNG file. Fails (false, error set) when rgba does not
// hold width * height * 4 bytes or the file cannot be written.
bool WritePng(const Image& image, const std::string& path, std::string* error);

}  // namespace engine
