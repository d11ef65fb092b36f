/*
 * Edits a level description on disk while the level runs and checks that the watcher rebuilds the
 * scene, or reports the fault and leaves the scene alone. The first group polls a LevelWatch by
 * hand against a temporary file in the fixture's world; the second runs a whole GameSession on a
 * copied asset folder. The file is the shared state: a test changes it, polls, then looks at the
 * return value, the message and the objects in the world. The first poll only records what is
 * there, so it has to come before the edit.
 */
#include "LevelFixture.h"

#include "engine/transform.h"
#include "level/LevelBuilder.h"
#include "tramline/LevelWatch.h"
#include "tramline/Runner.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>

using namespace Halvorn::Track;
using namespace Halvorn::Track::testing;

namespace {

// This text and the next differ only in the piece "Added", so finding that object tells which of
// them is loaded.
const char* kLine = R"({"level": 4, "line": [ {"name": "Depot", "straight": 40}, {"straight": 40} ], "park": {"at": 60}})";
const char* kLonger = R"({"level": 4, "line": [ {"name": "Depot", "straight": 40}, {"straight": 40}, {"name": "Added", "straight": 30} ],
                          "park": {"at": 60}})";
// Two separate faults, an unknown field and too many carts, so a test can check that the message
// carries both.
const char* kRefused = R"({"level": 4, "line": [ {"name": "Depot", "straight": 40} ], "weather": "rain", "train": {"carts": 9}})";

// Gives each test a world already running the scene "Watched", built from a temporary file that
// the test then rewrites.
class LevelWatchTest : public LevelFixture {
protected:
    void SetUp() override {
        // The base comes first because the world is used below, and the file is written before the
        // load because the scene source reads it at that moment.
        LevelFixture::SetUp();
        path = std::filesystem::temp_directory_path() / ("level-watch-" + std::to_string(::getpid()) + ".json");
        Write(kLine);
        // The path is captured as a copy, so the source does not depend on the fixture's member.
        world.scenes().RegisterSource("Watched", [p = path.string()](std::string* error) { return LevelBuilder::BuildFile(p, error); });
        ASSERT_TRUE(world.scenes().LoadSceneNow("Watched"));
    }
    void TearDown() override {
        std::filesystem::remove(path);
        LevelFixture::TearDown();
    }
    // Rewrites the file in place. The temporary stream closes with the statement, so a poll on the
    // next line sees the full text.
    void Write(const std::string& text) { std::ofstream(path) << text; }
    // An editor's safe save: the new text goes to a file beside it, renamed over it.
    void RenameOver(const std::string& text) {
        // The new file lies in the same directory, which keeps the rename within one file system
        // and lets it replace the old file in a single step.
        const std::filesystem::path beside = path.string() + ".new";
        std::ofstream(beside) << text;
        std::filesystem::rename(beside, path);
    }
    // Looks the camera up at each call, since a rebuild replaces the scene's objects and an
    // earlier pointer would be stale.
    engine::Transform* Camera() { return world.Find("MainCamera")->transform(); }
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
    // The camera is looked up again after the reload, so this measures the new level's camera
    // against the place given to the old one.
    EXPECT_LT(engine::Vec3::Distance(world.Find("MainCamera")->transform()->position(), {7, 9, -11}), 1e-4f);
}

TEST_F(LevelWatchTest, AReloadBuildsTheTextItComparedOnce) {
    int built = 0;
    // Registering the name again puts a counting source in place of the one from SetUp, after the
    // first load has been done. A second read of the file could pick up a later save than the one
    // that was compared.
    world.scenes().RegisterSource("Watched", [&built, p = path.string()](std::string* error) {
        ++built;
        return LevelBuilder::BuildFile(p, error);
    });
    tramline::LevelWatch watch(path.string(), "Watched");
    watch.Poll(world, 1);
    Write(kLonger);
    EXPECT_TRUE(watch.Poll(world, 1));
    EXPECT_TRUE(world.Find("Added"));
    EXPECT_EQ(built, 0) << "the scene loads the document the watch built, not the file again";
}

TEST_F(LevelWatchTest, ARefusedDescriptionIsShownAndTheLevelKeepsRunningUntilItIsMended) {
    tramline::LevelWatch watch(path.string(), "Watched");
    watch.Poll(world, 1);
    Write(kRefused);
    // Poll returns false both for an unchanged file and for a refused one; message() tells the two
    // apart.
    EXPECT_FALSE(watch.Poll(world, 1));
    EXPECT_NE(watch.message().find("weather: unknown field"), std::string::npos) << watch.message();
    EXPECT_NE(watch.message().find("train.carts: must be between 1 and 6"), std::string::npos) << watch.message();
    EXPECT_TRUE(world.Find("Depot")) << "the running level stays";
    Write(kLonger);
    EXPECT_TRUE(watch.Poll(world, 1));
    EXPECT_TRUE(watch.message().empty());
    EXPECT_TRUE(world.Find("Added"));
}

// The camera is put back where it was and stays there while the rebuilt
// level opens, until the opening flies it to the driving view as usual.
TEST_F(LevelWatchTest, TheCameraStaysWhereItWasWhileTheRebuiltLevelOpens) {
    tramline::LevelWatch watch(path.string(), "Watched");
    watch.Poll(world, 1);
    Run(1);
    const engine::Vector3 at{7, 9, -11};
    const engine::Quaternion turned = engine::Quat::Euler(10, 200, 0);
    Camera()->SetPositionAndRotation(at, turned);
    Write(kLonger);
    ASSERT_TRUE(watch.Poll(world, 1));
    // This is still within the opening. After it the camera flies off and the comparison would no
    // longer hold.
    Run(1.5);
    EXPECT_LT(engine::Vec3::Distance(Camera()->position(), at), 1e-3f);
    // A quaternion and its negative mean the same rotation, hence the absolute value. The limit of
    // 1 - 1e-5 allows a difference of about half a degree.
    EXPECT_GT(std::fabs(engine::Quat::Dot(Camera()->rotation(), turned)), 1 - 1e-5f);
}

// What an editor may leave on disk while saving, and a description that
// parses but is refused: each is shown with what is wrong, the level keeps
// running, and the next sound save rebuilds it.
TEST_F(LevelWatchTest, EveryBadStateOnDiskIsShownAndTheNextSoundSaveRecovers) {
    // In each case "leave" puts the file into a bad state and "shown" is a part of the message
    // expected for it. The half-written text stops after 40 characters, just behind the comma that
    // follows "Depot".
    const struct {
        const char* what;
        std::function<void()> leave;
        const char* shown;
    } cases[] = {
        {"deleted", [this] { std::filesystem::remove(path); }, "cannot be opened (deleted, or being replaced?)"},
        {"truncated", [this] { Write(""); }, "empty (still being saved?)"},
        {"half-written", [this] { Write(std::string(kLonger).substr(0, 40)); }, "syntax error"},
        {"refused by the checks", [this] { Write(kRefused); }, "train.carts: must be between 1 and 6"},
    };
    tramline::LevelWatch watch(path.string(), "Watched");
    watch.Poll(world, 1);
    // Flips with each recovery, so the saves alternate between the longer and the shorter line,
    // beginning with the longer. "Added" has to appear or vanish every time, which proves a real
    // rebuild.
    bool longer = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.leave();
        EXPECT_FALSE(watch.Poll(world, 1));
        EXPECT_NE(watch.message().find(c.shown), std::string::npos) << watch.message();
        EXPECT_NE(watch.message().find(path.string()), std::string::npos) << "names the file";
        EXPECT_TRUE(log->Contains("watch: " + path.string() + " refused, the level keeps running"));
        EXPECT_NE(watch.headline().find("the level keeps running"), std::string::npos) << watch.headline();
        Run(0.5);
        EXPECT_TRUE(world.Find("Depot")) << "the running level stays";
        longer = !longer;
        // Saving by rename also works after the first case, where there is no file left to
        // replace.
        RenameOver(longer ? kLonger : kLine);
        EXPECT_TRUE(watch.Poll(world, 1));
        EXPECT_TRUE(watch.message().empty());
        EXPECT_EQ(world.Find("Added") != nullptr, longer);
        // Without this, the refusal logged in one case would satisfy the log check of the next.
        log->Clear();
    }
}

// With an interval of 3 the first call reads the file, the second and third skip it, and the
// fourth reads again and finds the change.
TEST_F(LevelWatchTest, TheFileIsReadOnlyEveryFewCalls) {
    tramline::LevelWatch watch(path.string(), "Watched");
    watch.Poll(world, 3);
    Write(kLonger);
    EXPECT_FALSE(watch.Poll(world, 3));
    EXPECT_FALSE(watch.Poll(world, 3));
    EXPECT_TRUE(watch.Poll(world, 3));
}

namespace {

// The real program's session on a copy of the assets whose level 4 is
// refused from the start.
class WatchedSession : public ::testing::Test {
protected:
    // Works on a copy because the tests spoil and move the level file. Clearing the folder first
    // removes what an earlier run with the same process id may have left.
    void SetUp() override {
        root = std::filesystem::temp_directory_path() / ("watch-session-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        std::filesystem::copy(std::string(TRAMLINE_SOURCE_DIR) + "/assets", root / "assets", std::filesystem::copy_options::recursive);
        level = root / "assets" / "levels" / "Level4.json";
    }
    void TearDown() override {
        // The session goes before the statics are reset and before the folder holding its assets
        // and preferences is deleted. The statics outlive a test, so they must not carry over into
        // the next.
        session.reset();
        GameManager::ResetStatics();
        std::filesystem::remove_all(root);
    }
    // No ads, no network, a fixed seed and preferences inside the temporary folder keep a run
    // repeatable and away from the user's own settings.
    tramline::RunOptions Options() {
        tramline::RunOptions o;
        o.level = 4;
        o.watch = true;
        o.assets = (root / "assets").string();
        o.prefsPath = (root / "prefs.sqlite3").string();
        o.ads = "off";
        o.offline = true;
        o.seed = 1;
        o.seedGiven = true;
        return o;
    }
    std::string Active() { return session->world().scenes().GetActiveScene()->name; }
    // Frames as the headless run steps them, polling at every one; at most `limit`.
    void Frames(int limit, const std::function<bool()>& until) {
        // The condition is tested before each frame, so no frame runs once it holds. Reaching the
        // limit is not reported, and callers have to check the result themselves. At 60 frames a
        // second, 600 frames are 10 s of game time.
        for (int i = 0; i < limit && !until(); ++i) {
            watch->Poll(session->world(), 1);
            session->world().Frame(1.0f / 60);
        }
    }
    std::filesystem::path root, level;
    // Both start out empty, because a test must first spoil the level file and only then start the
    // session and the watch.
    std::unique_ptr<tramline::GameSession> session;
    std::optional<tramline::LevelWatch> watch;
    engine::ScopedLogCapture log;
};

}  // namespace

TEST_F(WatchedSession, ALevelRefusedAtStartOpensOnceItsDescriptionIsMended) {
    // The sound text is read completely before the same file is overwritten below, and is written
    // back later as the mended version.
    const std::string sound = [&] {
        std::ifstream in(level);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    std::ofstream(level) << R"({"level": 4, "line": [{"name": "Depot", "straight": 40}], "countdown": {"minutes": 120}})";
    session = std::make_unique<tramline::GameSession>(Options());
    std::string error;
    ASSERT_TRUE(session->Start(&error)) << "a watched level refused at start does not end the program: " << error;
    EXPECT_EQ(Active(), "Start") << "an empty scene under the refusal";
    watch = tramline::WatchLevel(session->options(), session->world());
    ASSERT_TRUE(watch);
    // A full second of polling shows that the refusal stays up and that no later frame opens the
    // level or leaves the empty scene.
    Frames(60, [] { return false; });
    EXPECT_NE(watch->message().find("countdown.minutes"), std::string::npos) << watch->message();
    // No level is running yet, so the log speaks of waiting and not of a level that keeps running.
    EXPECT_TRUE(log->Contains("watch: " + level.string() + " refused, waiting for it to be mended"));
    EXPECT_NE(watch->headline().find("the level opens as soon as the file is mended"), std::string::npos);
    EXPECT_EQ(Active(), "Start");

    std::ofstream(level) << sound;
    Frames(600, [&] { return Active() == "Level4"; });
    EXPECT_EQ(Active(), "Level4");
    EXPECT_TRUE(watch->message().empty());
    EXPECT_TRUE(log->Contains("watch: " + level.string() + " loaded"));
    Frames(60, [] { return false; });
    EXPECT_EQ(Active(), "Level4") << "and it runs";
    EXPECT_NE(session->world().Find("Cart1"), nullptr);
}

TEST_F(WatchedSession, ALevelWhoseFileIsMissingAtStartOpensWhenItAppears) {
    // The file is parked outside the assets folder but under the same root, so both renames are
    // plain moves and TearDown cleans up either way.
    const std::filesystem::path kept = root / "Level4.json";
    std::filesystem::rename(level, kept);
    session = std::make_unique<tramline::GameSession>(Options());
    std::string error;
    ASSERT_TRUE(session->Start(&error)) << error;
    watch = tramline::WatchLevel(session->options(), session->world());
    Frames(2, [] { return false; });
    EXPECT_NE(watch->message().find("cannot be opened"), std::string::npos) << watch->message();
    std::filesystem::rename(kept, level);
    // The text itself is the same as before; the change from a missing file to a present one is
    // enough to open the level.
    Frames(600, [&] { return Active() == "Level4"; });
    EXPECT_EQ(Active(), "Level4");
}
