/*
 * Holds a picture either as pixels in image_ or as undecoded file bytes in encoded_; non-empty
 * bytes mean decoding is still due. Load decodes at once, while LoadOnFirstUse reads the header
 * and leaves the pixels to the first image() call. SetImage replaces either state and takes a new
 * version.
 */
#include "engine/texture.h"

#include "engine/log.h"
#include "engine/serialize.h"

#include <atomic>

namespace engine {

namespace {
// One counter for all textures, so two textures do not share a version.
std::atomic<std::uint64_t> textureVersion{1};
}

Texture::Texture(Image image) : image_(std::move(image)), version_(textureVersion++) {}

void Texture::SetImage(Image image) {
    image_ = std::move(image);
    // Drops bytes still waiting; otherwise the next image() would decode the old file over the new
    // pixels.
    encoded_.clear();
    version_ = textureVersion++;
}

const Image& Texture::image() const {
    if (encoded_.empty()) return image_;
    std::string why;
    auto decoded = DecodeImage(std::span(reinterpret_cast<const std::uint8_t*>(encoded_.data()), encoded_.size()), &why);
    // The decoder refuses pixels of another size than the header announced,
    // the size this texture has reported since it was loaded.
    if (decoded)
        image_ = std::move(*decoded);
    else
        Log::Warning("picture {}: {}", source_, why);
    // Cleared after a failed decode too, so a bad file is tried and warned about once.
    encoded_.clear();
    encoded_.shrink_to_fit();
    return image_;
}

std::shared_ptr<Texture> Texture::Load(const std::string& path, std::string* error) {
    std::optional<std::string> bytes = ReadTextFile(path, error);
    if (!bytes) return nullptr;
    std::string why;
    auto decoded = DecodeImage(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()), &why);
    if (!decoded) {
        if (error) *error = path + ": " + why;
        return nullptr;
    }
    return std::make_shared<Texture>(std::move(*decoded));
}

std::shared_ptr<Texture> Texture::LoadOnFirstUse(const std::string& path, std::string* error) {
    std::optional<std::string> bytes = ReadTextFile(path, error);
    if (!bytes) return nullptr;
    std::string why;
    auto size = ReadImageSize(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()), &why);
    if (!size) {
        if (error) *error = path + ": " + why;
        return nullptr;
    }
    auto texture = std::make_shared<Texture>();
    // Lets width() and height() answer while no pixels exist yet.
    texture->image_.width = size->width;
    texture->image_.height = size->height;
    texture->encoded_ = std::move(*bytes);
    texture->source_ = path;
    return texture;
}

}  // namespace engine
