// The first level in a real window under Xvfb: a screenshot of the driving
// view shows the scene and the HUD's throttle where the level puts it.

#include "engine/image.h"
#include "engine/serialize.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include <unistd.h>

namespace {

engine::Image Shot(const std::string& file, double at) {
    std::string run = std::string(TRAMLINE_BINARY) + " --level 1 --seed 1 --dt 0.0625 --window 1280x720 --screenshot " +
                      file + " --at " + std::to_string(at) + " --prefs " + file + ".prefs > " + file + ".log 2>&1";
    // A real X server when xvfb-run is there (scripts/setup installs it), else SDL's offscreen driver.
    std::string cmd = std::system("command -v xvfb-run > /dev/null 2>&1") == 0
                          ? "xvfb-run -a -s '-screen 0 1280x720x24' " + run
                          : "SDL_VIDEODRIVER=offscreen " + run;
    int status = std::system(cmd.c_str());
    // Two test programs starting X servers at the same moment can collide on a
    // display number; one more try settles that.
    if (status != 0) status = std::system(cmd.c_str());
    std::string error;
    auto bytes = engine::ReadTextFile(file, &error);
    if (status != 0 || !bytes) {
        auto log = engine::ReadTextFile(file + ".log", &error);
        ADD_FAILURE() << "no screenshot: " << (log ? *log : error);
        return {};
    }
    auto image = engine::DecodeImage(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()), &error);
    if (!image) ADD_FAILURE() << error;
    return image ? *image : engine::Image{};
}

struct Rgb {
    int r, g, b;
};
Rgb At(const engine::Image& im, int x, int y) {
    const std::uint8_t* p = &im.rgba[(static_cast<size_t>(y) * im.width + x) * 4];
    return {p[0], p[1], p[2]};
}

}  // namespace

TEST(LevelScreenshot, DrivingViewShowsTheSceneAndTheThrottle) {
    auto dir = std::filesystem::temp_directory_path() / ("tramline-level-shot-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    engine::Image im = Shot((dir / "level1.png").string(), 9.0);
    ASSERT_EQ(im.width, 1280);
    ASSERT_EQ(im.height, 720);
    // Not blank: sky, ground, buildings, the tram and the HUD give many colours.
    std::set<int> colours;
    for (int y = 0; y < im.height; y += 8)
        for (int x = 0; x < im.width; x += 8) {
            Rgb c = At(im, x, y);
            colours.insert((c.r / 16) << 8 | (c.g / 16) << 4 | (c.b / 16));
        }
    EXPECT_GT(colours.size(), 30u);
    // Sky above, ground below.
    Rgb sky = At(im, 40, 100), ground = At(im, 40, 650);
    EXPECT_GT(sky.b, sky.r);
    EXPECT_GT(ground.g, ground.b);
    // The throttle stands at the right: its dark track at mid height and its
    // light handle at the bottom (the throttle is down at the start).
    Rgb track = At(im, 1190, 420), handle = At(im, 1190, 650);
    EXPECT_LT(track.r + track.g + track.b, 150) << track.r << "," << track.g << "," << track.b;
    EXPECT_GT(handle.r + handle.g + handle.b, 600) << handle.r << "," << handle.g << "," << handle.b;
    std::filesystem::remove_all(dir);
}
