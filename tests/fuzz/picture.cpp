// Pictures as the HTTP client hands them over (remote advertising pictures).

#include "FuzzSupport.h"
#include "engine/image.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto image = engine::DecodeImage(std::span(data, size), nullptr);
    if (image && (image->width > int(engine::kMaxImageSide) || image->height > int(engine::kMaxImageSide) ||
                  image->rgba.size() != std::size_t(image->width) * std::size_t(image->height) * 4))
        std::abort();
    return 0;
}
