#pragma once
// Levels for the benchmarks: Level1 as it is, or a line five times as long
// built from Level1's description, with the autopilot driving.

#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "level/LevelBuilder.h"
#include "menu/GameScenes.h"
#include "menu/MainMenu.h"
#include "tramline/Autopilot.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>

namespace bench {

struct QuietLog {
    QuietLog() {
        sink = std::make_shared<engine::CaptureLogSink>();
        engine::Log::AddSink(sink);
    }
    ~QuietLog() { engine::Log::RemoveSink(sink); }
    std::shared_ptr<engine::CaptureLogSink> sink;
};

inline double PieceLength(const engine::Json& piece) {
    if (piece.contains("straight")) return piece["straight"].get<double>();
    const auto& c = piece["curve"];
    return c["radius"].get<double>() * std::abs(c["angle"].get<double>()) * std::numbers::pi / 180.0;
}

// Level1 with the unnamed pieces between the depot and the station repeated
// so that the line is about five times as long, `carts` carts, and time enough.
inline engine::Json LongLine(int carts) {
    std::ifstream in(engine::DefaultAssetRoot() + "/levels/Level1.json");
    engine::Json level = engine::Json::parse(in);
    const engine::Json& line = level["line"];
    double total = 0;
    for (const auto& piece : line) total += PieceLength(piece);
    engine::Json middle = engine::Json::array();
    double middleLength = 0;
    size_t station = 1;
    while (station < line.size() && !line[station].contains("name")) {
        middle.push_back(line[station]);
        middleLength += PieceLength(line[station]);
        ++station;
    }
    const int copies = static_cast<int>(std::ceil(4 * total / middleLength));
    engine::Json longer = engine::Json::array();
    longer.push_back(line[0]);
    for (int i = 0; i < copies; ++i)
        for (const auto& piece : middle) longer.push_back(piece);
    for (size_t i = station; i < line.size(); ++i) longer.push_back(line[i]);
    const double shift = (copies - 1) * middleLength;
    for (auto& trigger : level["triggers"]) trigger["at"] = trigger["at"].get<double>() + shift;
    level["park"]["at"] = level["park"]["at"].get<double>() + shift;
    level["line"] = longer;
    level["train"]["carts"] = carts;
    level["countdown"] = {{"minutes", 20}, {"seconds", 0}};
    return level;
}

struct Level {
    engine::World world;
    tramline::Autopilot* pilot = nullptr;
    int objects = 0;

    // carts == 0: Level1 as it is; otherwise the long line with that many carts.
    explicit Level(int carts, const std::function<void(engine::World&)>& setUp = {}) {
        engine::Preferences::Install(engine::PreferenceStore::OpenInMemory());
        Halvorn::Track::MainMenu::ResetStatics();
        Halvorn::Track::MainMenu::selectedLevel = 1;
        world.random().InitState(1);
        Halvorn::Track::SetUpScenes(world.scenes());
        if (carts > 0) {
            engine::Json description = LongLine(carts);
            world.scenes().RegisterSource("Level1", [description](std::string* error) {
                auto scene = Halvorn::Track::LevelBuilder::Build(description, "long line", error);
                if (!scene) std::fprintf(stderr, "long line: %s\n", error->c_str());
                return scene;
            });
        }
        pilot = &world.AddService<tramline::Autopilot>();
        if (setUp) setUp(world);
        if (world.scenes().LoadSceneNow("Level1")) objects = static_cast<int>(world.Ordered().size());
    }
    bool loaded() const { return objects > 0; }
};

}  // namespace bench
