#include "engine/image.h"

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
    const std::vector<std::vector<std::uint8_t>> cases = {
        {}, std::vector<std::uint8_t>(text.begin(), text.end()), truncatedPng};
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
