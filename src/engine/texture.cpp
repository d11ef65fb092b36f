#include "engine/texture.h"

#include "engine/serialize.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<std::uint64_t> textureVersion{1};
}

Texture::Texture(Image image) : image_(std::move(image)), version_(textureVersion++) {}

void Texture::SetImage(Image image) {
    image_ = std::move(image);
    version_ = textureVersion++;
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

}  // namespace engine
