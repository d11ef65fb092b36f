#include "LevelFixture.h"

#include "engine/transform.h"
#include "level/LevelBuilder.h"
#include "tramline/LevelWatch.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

using namespace Halvorn::Track;
using namespace Halvorn::Track::testing;

namespace {

const char* kLine = R"({"level": 4, "line": [ {"name": "Depot", "straight": 40}, {"straight": 40} ], "park": {"at": 60}})";
const char* kLonger = R"({"level": 4, "line": [ {"name": "Depot", "straight": 40}, {"straight": 40}, {"name": "Added", "straight": 30} ],
                          "park": {"at": 60}})";
const char* kRefused = R"({"level": 4, "line": [ {"name": "Depot", "straight": 40} ], "weather": "rain", "train": {"carts": 9}})";

class LevelWatchTest : public LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        path = std::filesystem::temp_directory_path() / ("level-watch-" + std::to_string(::getpid()) + ".json");
        Write(kLine);
        world.scenes().RegisterSource("Watched", [p = path.string()](std::string* error) { return LevelBuilder::BuildFile(p, error); });
        ASSERT_TRUE(world.scenes().LoadSceneNow("Watched"));
    }
    void TearDown() override {
        std::filesystem::remove(path);
        LevelFixture::TearDown();
    }
    void Write(const char* text) { std::ofstream(path) << text; }
    std::filesystem::path path;
};

}  // namespace

TEST_F(LevelWatchTest, AChangedDescriptionReplacesTheLevelAndKeepsTheCamera) {
    tramline::LevelWatch watch(path.string(), "Watched");
    EXPECT_FALSE(watch.Poll(world, 1)) << "the first read only remembers the file";
    EXPECT_FALSE(watch.Poll(world, 1)) << "unchanged";
    engine::GameObject* camera = world.Find("MainCamera");
    ASSERT_TRUE(camera);
    camera->transform()->SetPosition({7, 9, -11});
    Write(kLonger);
    EXPECT_TRUE(watch.Poll(world, 1));
    EXPECT_TRUE(world.Find("Added"));
    EXPECT_TRUE(watch.message().empty());
    ASSERT_TRUE(world.Find("MainCamera"));
    EXPECT_LT(engine::Vec3::Distance(world.Find("MainCamera")->transform()->position(), {7, 9, -11}), 1e-4f);
}

TEST_F(LevelWatchTest, ARefusedDescriptionIsShownAndTheLevelKeepsRunningUntilItIsMended) {
    tramline::LevelWatch watch(path.string(), "Watched");
    watch.Poll(world, 1);
    Write(kRefused);
    EXPECT_FALSE(watch.Poll(world, 1));
    EXPECT_NE(watch.message().find("weather: unknown field"), std::string::npos) << watch.message();
    EXPECT_NE(watch.message().find("train.carts: must be between 1 and 6"), std::string::npos) << watch.message();
    EXPECT_TRUE(world.Find("Depot")) << "the running level stays";
    Write(kLonger);
    EXPECT_TRUE(watch.Poll(world, 1));
    EXPECT_TRUE(watch.message().empty());
    EXPECT_TRUE(world.Find("Added"));
}

TEST_F(LevelWatchTest, TheFileIsReadOnlyEveryFewCalls) {
    tramline::LevelWatch watch(path.string(), "Watched");
    watch.Poll(world, 3);
    Write(kLonger);
    EXPECT_FALSE(watch.Poll(world, 3));
    EXPECT_FALSE(watch.Poll(world, 3));
    EXPECT_TRUE(watch.Poll(world, 3));
}
