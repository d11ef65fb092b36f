#include "engine/image.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <cstring>

namespace engine {

namespace {

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

}  // namespace

std::optional<Image> DecodeImage(std::span<const std::uint8_t> bytes, std::string* error) {
    if (bytes.empty()) {
        SetError(error, "image data is empty");
        return std::nullopt;
    }
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        SetError(error, "image data is too large");
        return std::nullopt;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) {
        SetError(error, std::string("cannot read image data: ") + SDL_GetError());
        return std::nullopt;
    }
    SDL_Surface* loaded = IMG_Load_RW(rw, /*freesrc=*/1);
    if (!loaded) {
        SetError(error, std::string("not a readable image: ") + IMG_GetError());
        return std::nullopt;
    }
    // RGBA32 is byte order R, G, B, A whatever the machine's endianness,
    // which is what the texture upload expects.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) {
        SetError(error, std::string("cannot convert image to RGBA: ") + SDL_GetError());
        return std::nullopt;
    }

    Image image;
    image.width = rgba->w;
    image.height = rgba->h;
    const std::size_t rowBytes = static_cast<std::size_t>(rgba->w) * 4;
    image.rgba.resize(rowBytes * static_cast<std::size_t>(rgba->h));
    SDL_LockSurface(rgba);
    // Surface rows may be padded, so copy row by row.
    const auto* src = static_cast<const std::uint8_t*>(rgba->pixels);
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(image.rgba.data() + rowBytes * y, src + static_cast<std::size_t>(rgba->pitch) * y, rowBytes);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return image;
}

bool WritePng(const Image& image, const std::string& path, std::string* error) {
    if (image.width <= 0 || image.height <= 0) {
        SetError(error, "cannot write an empty image");
        return false;
    }
    const std::size_t expected = static_cast<std::size_t>(image.width) * image.height * 4;
    if (image.rgba.size() != expected) {
        SetError(error, "image holds " + std::to_string(image.rgba.size()) + " bytes, " +
                            std::to_string(image.width) + "x" + std::to_string(image.height) +
                            " RGBA needs " + std::to_string(expected));
        return false;
    }
    // The surface only borrows the pixels; SDL does not write through it here.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(image.rgba.data()), image.width, image.height, 32,
        image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        SetError(error, std::string("cannot wrap image: ") + SDL_GetError());
        return false;
    }
    const int result = IMG_SavePNG(surface, path.c_str());
    SDL_FreeSurface(surface);
    if (result != 0) {
        SetError(error, "cannot write " + path + ": " + IMG_GetError());
        return false;
    }
    return true;
}

}  // namespace engine
