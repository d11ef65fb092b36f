#include "tramline/Runner.h"

#include "ads/AdController.h"
#include "ads/AdManager.h"
#include "ads/DeploymentSettings.h"
#include "engine/trace.h"
#include "engine/audio.h"
#include "engine/houseadnetworks.h"
#include "engine/scriptedadnetworks.h"
#include "engine/backend/FrameBenchmark.h"
#include "engine/backend/WindowedRunner.h"
#include "engine/device.h"
#include "engine/http.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "menu/GameScenes.h"
#include "engine/serialize.h"
#include "tramline/Autopilot.h"
#include "tramline/InputReplay.h"
#include "tramline/LevelWatch.h"
#include "menu/MainMenu.h"
#include "menu/SceneNames.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace tramline {

namespace {

// The shot is due when game time reaches it; while the game stands still
// (paused, a help pop-up waiting) program time counts instead, so a paused
// frame can be shot too.
bool ScreenshotDue(const engine::Clock& clock, double at) {
    if (clock.time + 1e-9 >= at) return true;
    return clock.timeScale == 0.0f && clock.unscaledTime + 1e-9 >= at;
}

}  // namespace

GameSession::GameSession(RunOptions options) : options_(std::move(options)) {}

GameSession::~GameSession() {
    world_.reset();
    for (auto& s : sinks_) engine::Log::RemoveSink(s);
}

bool GameSession::Start(std::string* error, const std::function<void(engine::World&)>& beforeFirstScene) {
    auto format = options_.timedLog ? engine::LogFormat::Timed : engine::LogFormat::Plain;
    auto out = std::make_shared<engine::StreamLogSink>(stdout, format);
    engine::Log::AddSink(out);
    sinks_.push_back(out);
    if (!options_.logFile.empty()) {
        auto file = std::make_shared<engine::FileLogSink>(options_.logFile, format);
        if (!file->ok()) {
            *error = "cannot write the log file " + options_.logFile;
            return false;
        }
        engine::Log::AddSink(file);
        sinks_.push_back(file);
    }

    engine::Preferences::Install(engine::PreferenceStore::Open(
        options_.prefsPath.empty() ? engine::DefaultPrefsPath() : options_.prefsPath));

    engine::HttpService::SetOfflineByDefault(options_.offline);
    world_ = std::make_unique<engine::World>();
    std::uint64_t seed = options_.seedGiven
                             ? options_.seed
                             : static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    world_->random().InitState(seed);
    auto& scenes = world_->scenes();
    if (!options_.assets.empty()) scenes.SetAssetRoot(options_.assets);
    Halvorn::Track::SetUpScenes(scenes);
    InstallAdNetworks();
    if (beforeFirstScene) beforeFirstScene(*world_);

    if (!options_.traceFile.empty() && !world_->AddService<engine::Trace>().Open(options_.traceFile, error)) return false;

    if (!options_.inputFile.empty()) {
        std::string readError;
        auto text = engine::ReadTextFile(options_.inputFile, &readError);
        if (!text) {
            *error = "cannot read the input script: " + readError;
            return false;
        }
        world_->AddService<InputReplay>(ParseInputScript(*text));
    }

    // A level scene entered by name counts as chosen, as with --level.
    if (options_.level == 0) options_.level = Halvorn::Track::SceneNames::LevelNumber(options_.scene);
    if (options_.level > 0) {
        // What the level button does: record the level, then open it.
        Halvorn::Track::MainMenu::selectedLevel = options_.level;
        Halvorn::Track::Loading::nextlevel = Halvorn::Track::SceneNames::Level(options_.level);
        options_.scene = Halvorn::Track::Loading::nextlevel;
    }
    if (options_.autopilot) {
        auto& pilot = world_->AddService<Autopilot>();
        pilot.singleLevel = options_.level > 0 || Halvorn::Track::SceneNames::LevelNumber(options_.scene) > 0;
        pilot.levels = options_.autopilotLevels;
        pilot.wrongBranch = options_.wrongBranch;
    }

    const bool watching = options_.watch && options_.level > 0;
    if (watching) LevelWatch::RegisterLevel(scenes, options_.level);
    const std::string& firstOfList = scenes.buildList().front();
    std::string first = options_.scene.empty() ? firstOfList : options_.scene;
    if (!scenes.HasScene(first)) {
        *error = "no scene named '" + first + "'";
        return false;
    }
    if (first != firstOfList) {
        // The first scene's framework objects outlive it; a run that starts
        // elsewhere keeps them but does not let them open the menu.
        if (scenes.LoadSceneNow(firstOfList) && Halvorn::Ads::AdManager::instance)
            Halvorn::Ads::AdManager::instance->openMenuOnStart = false;
    }
    if (!scenes.LoadSceneNow(first)) {
        // A watched level refused at start waits over the empty first scene
        // until its description is mended (LevelWatch shows why).
        if (watching) return true;
        *error = "the scene '" + first + "' could not be loaded (see the log)";
        return false;
    }
    return true;
}

void GameSession::InstallAdNetworks() {
    if (options_.ads == "off") return;
    if (options_.ads == "scripted") {
        // Always ready and over at the next frame: runs that only need the
        // ads out of the way, and replays that must not wait for a screen.
        auto nets = engine::InstallScriptedNetworks(*world_);
        nets.a->interstitial = nets.a->rewarded = engine::ScriptedLoad::Ready;
        nets.b->interstitial = nets.b->rewarded = engine::ScriptedLoad::Ready;
        nets.c->state = engine::ScriptedLoad::Ready;
        return;
    }
    engine::HouseAdOptions house;
    house.networkCSupported = Halvorn::Ads::DeploymentSettings::Get("networkCSupported") != "false";
    engine::InstallHouseNetworks(*world_, world_->scenes().assetRoot(), house);
}

std::optional<LevelWatch> WatchLevel(const RunOptions& options, engine::World& world) {
    if (!options.watch || options.level <= 0) return std::nullopt;
    return LevelWatch(LevelWatch::DescriptionOf(world.scenes(), options.level), Halvorn::Track::SceneNames::Level(options.level));
}

int RunHeadless(const RunOptions& options) {
    GameSession session(options);
    std::string error;
    if (!session.Start(&error)) {
        std::fprintf(stderr, "tramline: %s\n", error.c_str());
        return 2;
    }
    engine::World& world = session.world();
    const float dt = static_cast<float>(options.dt);
    std::optional<LevelWatch> watch = WatchLevel(options, world);
    auto frame = [&] {
        if (watch) watch->Poll(world);
        world.Frame(dt);
    };
    if (options.autopilot) {
        // Bounded: a run that neither ends nor fails within an hour of frames
        // (or --seconds) is reported as failed; from the menu without --levels
        // it runs until then.
        auto* pilot = world.FindService<Autopilot>();
        const double limit = options.seconds ? *options.seconds : 3600.0;
        while (!pilot->result() && world.clock().unscaledTime < limit) frame();
        if (!pilot->result()) {
            if (!pilot->singleLevel && pilot->levels == 0 && pilot->completed() > 0) {
                engine::Log::Info("autopilot: {} levels completed in {} s", pilot->completed(), limit);
                return 0;
            }
            engine::Log::Error("autopilot: the run did not end within {} s", limit);
            return 1;
        }
        return *pilot->result() ? 0 : 1;
    }
    long frames = options.frames ? *options.frames
                                 : static_cast<long>(std::llround((options.seconds ? *options.seconds : 10.0) / options.dt));
    for (long i = 0; i < frames; ++i) frame();
    return 0;
}

int RunWindowed(const RunOptions& options) {
    engine::backend::WindowedRunner runner;
    engine::backend::WindowOptions window;
    window.width = options.width;
    window.height = options.height;
    window.fullScreen = options.fullScreen;
    // Screenshots and measurements need no window on screen; without a display
    // they draw offscreen, under a display (xvfb-run) in a real window.
    const bool drawOnly = !options.screenshot.empty() || options.benchFrames > 0;
    const bool haveDisplay = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    window.offscreen = options.offscreen || (drawOnly && !haveDisplay);
    window.vsync = options.benchFrames == 0;
    std::string error;
    if (!runner.Open(window, &error)) {
        std::fprintf(stderr, "tramline: %s\n", error.c_str());
        return 1;
    }
    GameSession session(options);
    // The renderer and input must be attached before the first scene awakes.
    if (!session.Start(&error, [&](engine::World& world) {
            runner.Attach(world);
            if (!drawOnly) world.Get<engine::AudioSystem>().OpenDevice();
        })) {
        std::fprintf(stderr, "tramline: %s\n", error.c_str());
        return 2;
    }
    engine::World& world = session.world();
    runner.SetShowStats(options.stats);

    if (options.benchFrames > 0) {
        // Measure the view at the given game time (the driving view of a level, say).
        while (world.clock().time + 1e-9 < options.screenshotAt) world.Frame(static_cast<float>(options.dt));
        auto timings = engine::backend::MeasureFrames(runner, world, options.benchFrames, static_cast<float>(options.dt));
        std::printf("%s\n", engine::backend::FormatFrameTimings(timings).c_str());
        return 0;
    }
    const bool shooting = !options.screenshot.empty();
    std::optional<LevelWatch> watch = WatchLevel(options, world);
    if (watch) watch->AttachOverlay(world);
    bool wasPaused = false;
    while (runner.PumpEvents(world)) {
        if (watch) watch->Poll(world);
        if (runner.paused() != wasPaused) {
            // The ad networks hear of the application going to the background and back.
            wasPaused = runner.paused();
            if (auto* ads = Halvorn::Ads::AdController::instance) ads->OnApplicationPause(wasPaused);
        }
        if (runner.paused()) continue;
        world.Frame(options.fixedDt || shooting ? static_cast<float>(options.dt) : runner.NextDeltaTime());
        if (shooting && ScreenshotDue(world.clock(), options.screenshotAt)) {
            if (!runner.Screenshot(options.screenshot, &error)) {
                std::fprintf(stderr, "tramline: %s\n", error.c_str());
                return 1;
            }
            return 0;
        }
        runner.Present();
        if (world.Get<engine::Device>().quitRequested()) break;
    }
    return 0;
}

}  // namespace tramline
