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
    // Reads a picture file and its header now and decodes its pixels when
    // image() is first asked for, so that a picture which is never drawn
    // (any headless run) costs no decoding and no image library. Nullptr with
    // `error` set when the file cannot be read or its header is not a picture
    // within the limits; pixels that then fail to decode leave image() empty,
    // with a warning, and the picture is drawn as plain white.
    static std::shared_ptr<Texture> LoadOnFirstUse(const std::string& path, std::string* error);

    int width() const { return image_.width; }
    int height() const { return image_.height; }
    const Image& image() const;
    void SetImage(Image image);
    std::uint64_t version() const { return version_; }

    TextureWrap wrap = TextureWrap::Repeat;
    bool smooth = true;  // bilinear filtering with mipmaps; false for crisp pixels

private:
    mutable Image image_;
    mutable std::string encoded_;  // the file's bytes while not decoded yet
    std::string source_;           // that file, for the warning
    std::uint64_t version_;
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace engine
