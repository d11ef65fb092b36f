#pragma once
// A picture for materials and UI images. It keeps its pixels on the CPU; the
// renderer uploads them on first use and again whenever version() changes.

#include "engine/image.h"

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

enum class TextureWrap { Repeat, Clamp };

class Texture {
public:
    explicit Texture(Image image = {});

    // Reads and decodes a picture file; nullptr with `error` set when it cannot.
    static std::shared_ptr<Texture> Load(const std::string& path, std::string* error);

    int width() const { return image_.width; }
    int height() const { return image_.height; }
    const Image& image() const { return image_; }
    void SetImage(Image image);
    std::uint64_t version() const { return version_; }

    TextureWrap wrap = TextureWrap::Repeat;
    bool smooth = true;  // bilinear filtering with mipmaps; false for crisp pixels

private:
    Image image_;
    std::uint64_t version_;
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace engine
