#include "engine/image.h"
#include "engine/log.h"
#include "engine/texture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

using namespace engine;

namespace {

// A directory of its own per test, removed afterwards.
class ImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("tramline-image-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

    static std::vector<std::uint8_t> ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path dir_;
};

// Every byte differs and alpha varies, so swapped channels, rows or columns,
// or dropped alpha all change the result. Wider than tall to catch a w/h swap.
Image DistinctPixels(int width, int height) {
    Image image{width, height, {}};
    for (int i = 0; i < width * height; ++i) {
        image.rgba.push_back(static_cast<std::uint8_t>(10 + i));
        image.rgba.push_back(static_cast<std::uint8_t>(100 + i));
        image.rgba.push_back(static_cast<std::uint8_t>(200 - i));
        image.rgba.push_back(static_cast<std::uint8_t>(255 - 40 * i));
    }
    return image;
}

}  // namespace

TEST_F(ImageTest, PngRoundTripKeepsEveryPixelAndAlpha) {
    for (auto [w, h] : {std::pair{1, 1}, std::pair{3, 2}, std::pair{2, 5}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        const Image original = DistinctPixels(w, h);
        const std::string path = PathOf("round.png");
        std::string error;
        ASSERT_TRUE(WritePng(original, path, &error)) << error;
        const std::vector<std::uint8_t> bytes = ReadFile(path);
        ASSERT_GT(bytes.size(), 8u);
        const auto decoded = DecodeImage(bytes, &error);
        ASSERT_TRUE(decoded) << error;
        EXPECT_EQ(decoded->width, w);
        EXPECT_EQ(decoded->height, h);
        EXPECT_EQ(decoded->rgba, original.rgba);
    }
}

TEST_F(ImageTest, DecodesOtherFormatsToOpaqueRgba) {
    // A 24-bit BMP with 3-pixel rows: stored rows are padded and there is no
    // alpha, so decoding must both unpad and fill alpha with 255.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 24, SDL_PIXELFORMAT_RGB24);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
    std::vector<std::uint8_t> expected;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            const std::uint8_t r = static_cast<std::uint8_t>(30 * x + 1), g = static_cast<std::uint8_t>(70 * y + 2),
                               b = static_cast<std::uint8_t>(9 * (x + y) + 3);
            std::uint8_t* p = pixels + y * surface->pitch + x * 3;
            p[0] = r, p[1] = g, p[2] = b;
            expected.insert(expected.end(), {r, g, b, 255});
        }
    }
    const std::string path = PathOf("rgb.bmp");
    ASSERT_EQ(SDL_SaveBMP(surface, path.c_str()), 0) << SDL_GetError();
    SDL_FreeSurface(surface);

    std::string error;
    const auto decoded = DecodeImage(ReadFile(path), &error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(decoded->width, 3);
    EXPECT_EQ(decoded->height, 2);
    EXPECT_EQ(decoded->rgba, expected);
}

TEST_F(ImageTest, RejectsBytesThatAreNotAPicture) {
    const std::string text = "<html>not found</html>";
    const std::vector<std::uint8_t> truncatedPng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0};
    // A broken JPEG frame with "<svg" further on: SDL_image's own guess took
    // it for a vector picture, whose parser leaked on every call.
    std::vector<std::uint8_t> jpegWithSvg = {0xFF, 0xD8, 0xFF, 0xCF, 0xFF, 0x55};
    jpegWithSvg.insert(jpegWithSvg.end(), 27, 0x08);
    for (char c : std::string("<svg")) jpegWithSvg.push_back(static_cast<std::uint8_t>(c));
    jpegWithSvg.insert(jpegWithSvg.end(), 38, 0x08);
    const std::vector<std::vector<std::uint8_t>> cases = {
        {}, std::vector<std::uint8_t>(text.begin(), text.end()), truncatedPng, jpegWithSvg};
    for (const auto& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        std::string error;
        EXPECT_FALSE(DecodeImage(bytes, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(DecodeImage(bytes, nullptr));  // no error sink is fine too
    }
}

TEST_F(ImageTest, WritePngRefusesInconsistentImagesAndBadPaths) {
    Image shortData = DistinctPixels(3, 2);
    shortData.rgba.pop_back();
    const Image empty;
    std::string error;
    EXPECT_FALSE(WritePng(shortData, PathOf("short.png"), &error));
    EXPECT_NE(error.find("23 bytes"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(PathOf("short.png")));

    error.clear();
    EXPECT_FALSE(WritePng(empty, PathOf("empty.png"), &error));
    EXPECT_FALSE(error.empty());

    error.clear();
    EXPECT_FALSE(WritePng(DistinctPixels(2, 2), PathOf("no-such-dir/x.png"), &error));
    EXPECT_NE(error.find("no-such-dir"), std::string::npos) << error;
}

namespace {

void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v, bool big) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (big ? 24 - 8 * i : 8 * i));
}

// Just the header of a PNG: enough for a decoder to allocate its pixels.
std::vector<std::uint8_t> PngHeader(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    b.resize(33);
    Put32(b, 16, width, true);
    Put32(b, 20, height, true);
    b[24] = 8;  // bit depth
    b[25] = 6;  // RGBA
    return b;
}

std::vector<std::uint8_t> BmpHeader(std::int32_t width, std::int32_t height) {
    std::vector<std::uint8_t> b(54, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 14, 40, false);
    Put32(b, 18, static_cast<std::uint32_t>(width), false);
    Put32(b, 22, static_cast<std::uint32_t>(height), false);
    b[26] = 1;
    b[28] = 32;
    return b;
}

// An APP0 segment, then the frame header that holds the size.
std::vector<std::uint8_t> JpegHeader(std::uint16_t width, std::uint16_t height) {
    return {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 'J', 'F', 0xFF, 0xC0, 0, 11, 8,
            std::uint8_t(height >> 8), std::uint8_t(height), std::uint8_t(width >> 8), std::uint8_t(width), 1, 1, 0x11, 0};
}

}  // namespace

TEST_F(ImageTest, PicturesBeyondTheSizeLimitAreRefusedBeforeDecoding) {
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* message = "larger than allowed";
    } cases[] = {
        {"png 100000 x 100000", PngHeader(100000, 100000)},
        {"png 4097 wide", PngHeader(4097, 1)},
        {"png 4096 x 4097", PngHeader(4096, 4097)},
        {"png 0 wide", PngHeader(0, 10), "announces no pixels"},
        {"bmp 70000 x 70000", BmpHeader(70000, 70000)},
        {"bmp top-down, 70000 high", BmpHeader(10, -70000)},
        {"jpeg 65535 x 65535", JpegHeader(65535, 65535)},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(DecodeImage(c.bytes, &error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
}

TEST_F(ImageTest, APictureAtTheSideLimitStillDecodes) {
    const Image wide = DistinctPixels(4096, 1);
    std::string error;
    ASSERT_TRUE(WritePng(wide, PathOf("wide.png"), &error)) << error;
    const auto decoded = DecodeImage(ReadFile(PathOf("wide.png")), &error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(decoded->width, 4096);
    EXPECT_EQ(decoded->rgba, wide.rgba);
}

TEST_F(ImageTest, APictureLoadedForFirstUseHasItsSizeAtOnceAndItsPixelsWhenAsked) {
    const Image original = DistinctPixels(3, 2);
    const std::string good = PathOf("good.png");
    std::string error;
    ASSERT_TRUE(WritePng(original, good, &error)) << error;
    auto texture = Texture::LoadOnFirstUse(good, &error);
    ASSERT_TRUE(texture) << error;
    EXPECT_EQ(texture->width(), 3);
    EXPECT_EQ(texture->height(), 2);
    const auto version = texture->version();
    EXPECT_EQ(texture->image().rgba, original.rgba);
    EXPECT_EQ(texture->image().width, 3);
    EXPECT_EQ(texture->version(), version) << "decoding late is not a change of picture";

    // A header that promises a picture over bytes that are none: the size is
    // known, the pixels fail once, with a warning, and stay empty (drawn white).
    std::vector<std::uint8_t> bytes = ReadFile(good);
    bytes.resize(33);
    bytes.insert(bytes.end(), 40, 0xAB);
    const std::string broken = PathOf("broken.png");
    std::ofstream(broken, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                  static_cast<std::streamsize>(bytes.size()));
    auto damaged = Texture::LoadOnFirstUse(broken, &error);
    ASSERT_TRUE(damaged) << error;
    EXPECT_EQ(damaged->width(), 3);
    ScopedLogCapture log;
    EXPECT_TRUE(damaged->image().rgba.empty());
    EXPECT_TRUE(log->Contains("broken.png"));
    EXPECT_TRUE(damaged->image().rgba.empty());
    EXPECT_EQ(log->lines.size(), 1u) << "one warning, not one per draw";

    const struct {
        const char* name;
        const char* content;  // null: no file at all
        const char* why;
    } refused[] = {
        {"missing.png", nullptr, "missing.png"},
        {"text.png", "not a picture at all", "not a picture of a known kind"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        if (c.content) std::ofstream(PathOf(c.name)) << c.content;
        error.clear();
        EXPECT_FALSE(Texture::LoadOnFirstUse(PathOf(c.name), &error));
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
}
