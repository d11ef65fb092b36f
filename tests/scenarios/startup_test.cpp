// What a headless run loads: the libraries opened on first use (window,
// pictures, sound, HTTP) stay closed unless the run needs them.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

// The dynamic loader names every object it maps when LD_DEBUG=files is set.
ProgramRun TramlineShowingLoads(const std::string& args) {
    setenv("LD_DEBUG", "files", 1);
    ProgramRun run = Tramline(args);
    unsetenv("LD_DEBUG");
    return run;
}

// A folder of its own: the game-services file goes beside the preferences.
std::filesystem::path RunFolder(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() /
               ("tramline-startup-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace

TEST(Startup, AnOfflineHeadlessLevelLoadsNoLibraryItDoesNotUse) {
    const auto dir = RunFolder("offline");
    const std::string prefs = (dir / "prefs.sqlite3").string();
    // To the end of the level and back to the menu, with its ads and sounds.
    ProgramRun run = TramlineShowingLoads("--headless --level 1 --autopilot --offline --seed 1 --prefs " + prefs);
    EXPECT_EQ(run.exitCode, 0) << run.output.substr(run.output.size() > 4000 ? run.output.size() - 4000 : 0);
    EXPECT_NE(run.output.find("file=libBulletDynamics"), std::string::npos) << "LD_DEBUG output was not captured";
    for (const char* library : {"libSDL2", "libcurl", "libopenal", "libstb", "libpng"})
        EXPECT_EQ(run.output.find(std::string("file=") + library), std::string::npos) << library << " was loaded";
    std::filesystem::remove_all(dir);
}

TEST(Startup, AnOnlineRunFetchesItsPlainHttpConfigurationWithoutTheHttpLibrary) {
    const auto dir = RunFolder("online");
    const std::string prefs = (dir / "prefs.sqlite3").string();
    // The configured host is an http:// one, which the engine's own client
    // fetches; libcurl is for https:// only. Whether anything listens there
    // or not, the run goes on.
    ProgramRun run = TramlineShowingLoads("--headless --level 1 --frames 30 --seed 1 --prefs " + prefs);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("XML Reader Start"), std::string::npos) << "the configuration fetch did not start";
    EXPECT_EQ(run.output.find("file=libcurl"), std::string::npos);
    EXPECT_EQ(run.output.find("file=libSDL2"), std::string::npos);
    std::filesystem::remove_all(dir);
}
