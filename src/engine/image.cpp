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

enum class Kind { Png, Jpeg, Bmp };

struct Size {
    std::uint32_t width = 0, height = 0;
    Kind kind = Kind::Png;
};

std::uint32_t Big16(const std::uint8_t* p) { return std::uint32_t(p[0]) << 8 | p[1]; }
std::uint32_t Big32(const std::uint8_t* p) { return Big16(p) << 16 | Big16(p + 2); }
std::uint32_t Little16(const std::uint8_t* p) { return std::uint32_t(p[1]) << 8 | p[0]; }
std::uint32_t Little32(const std::uint8_t* p) { return Little16(p + 2) << 16 | Little16(p); }

// PNG: the IHDR chunk comes first.
std::optional<Size> PngSize(std::span<const std::uint8_t> b) {
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (b.size() < 24 || std::memcmp(b.data(), signature, 8) != 0 || std::memcmp(b.data() + 12, "IHDR", 4) != 0)
        return std::nullopt;
    return Size{Big32(&b[16]), Big32(&b[20]), Kind::Png};
}

// JPEG: the first start-of-frame marker holds the size.
std::optional<Size> JpegSize(std::span<const std::uint8_t> b) {
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return std::nullopt;
    std::size_t i = 2;
    while (i + 4 <= b.size()) {
        if (b[i] != 0xFF) return std::nullopt;
        std::uint8_t marker = b[i + 1];
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // markers without a length
            i += 2;
            continue;
        }
        std::uint32_t length = Big16(&b[i + 2]);
        bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (i + 9 > b.size()) return std::nullopt;
            return Size{Big16(&b[i + 7]), Big16(&b[i + 5]), Kind::Jpeg};
        }
        if (marker == 0xDA || marker == 0xD9 || length < 2) return std::nullopt;  // data before any frame
        i += 2 + length;
    }
    return std::nullopt;
}

// BMP: width and (signed, negative for top-down) height in the info header.
std::optional<Size> BmpSize(std::span<const std::uint8_t> b) {
    if (b.size() < 26 || b[0] != 'B' || b[1] != 'M') return std::nullopt;
    std::uint32_t headerSize = Little32(&b[14]);
    if (headerSize == 12) return Size{Little16(&b[18]), Little16(&b[20]), Kind::Bmp};
    auto width = static_cast<std::int32_t>(Little32(&b[18]));
    auto height = static_cast<std::int32_t>(Little32(&b[22]));
    auto magnitude = [](std::int32_t v) { return v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v); };
    return Size{magnitude(width), magnitude(height), Kind::Bmp};
}

// The size a picture announces, read before anything is decoded; nullopt for
// formats whose size we cannot read up front.
std::optional<Size> AnnouncedSize(std::span<const std::uint8_t> b) {
    for (auto reader : {PngSize, JpegSize, BmpSize})
        if (auto size = reader(b)) return size;
    return std::nullopt;
}

// The checks made before any decoding, shared by the size reader and the decoder.
std::optional<Size> CheckedSize(std::span<const std::uint8_t> bytes, std::string* error) {
    if (bytes.empty()) {
        SetError(error, "image data is empty");
        return std::nullopt;
    }
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        SetError(error, "image data is too large");
        return std::nullopt;
    }
    // Compressed bytes say little about the decoded size: check the announced
    // dimensions before the decoder allocates anything.
    auto size = AnnouncedSize(bytes);
    if (!size) {
        SetError(error, "not a picture of a known kind (PNG, JPEG or BMP)");
        return std::nullopt;
    }
    if (size->width == 0 || size->height == 0) {
        SetError(error, "picture announces no pixels");
        return std::nullopt;
    }
    if (size->width > kMaxImageSide || size->height > kMaxImageSide ||
        std::uint64_t(size->width) * size->height > kMaxImagePixels) {
        SetError(error, "picture of " + std::to_string(size->width) + "x" + std::to_string(size->height) +
                            " pixels is larger than allowed (" + std::to_string(kMaxImageSide) + " a side, " +
                            std::to_string(kMaxImagePixels) + " pixels)");
        return std::nullopt;
    }
    return size;
}

}  // namespace

std::optional<ImageSize> ReadImageSize(std::span<const std::uint8_t> bytes, std::string* error) {
    auto size = CheckedSize(bytes, error);
    if (!size) return std::nullopt;
    return ImageSize{static_cast<int>(size->width), static_cast<int>(size->height)};
}

std::optional<Image> DecodeImage(std::span<const std::uint8_t> bytes, std::string* error) {
    auto size = CheckedSize(bytes, error);
    if (!size) return std::nullopt;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) {
        SetError(error, std::string("cannot read image data: ") + SDL_GetError());
        return std::nullopt;
    }
    // The decoder of the kind the header names, never SDL_image's guess:
    // bytes that only look like another format go nowhere else.
    SDL_Surface* loaded = size->kind == Kind::Png    ? IMG_LoadPNG_RW(rw)
                          : size->kind == Kind::Jpeg ? IMG_LoadJPG_RW(rw)
                                                     : IMG_LoadBMP_RW(rw);
    SDL_RWclose(rw);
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

    if (std::uint32_t(rgba->w) != size->width || std::uint32_t(rgba->h) != size->height) {
        SDL_FreeSurface(rgba);
        SetError(error, "picture does not have the size its header announces");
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
