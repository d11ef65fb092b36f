// Level descriptions: build the level scene and load it.

#include "FuzzSupport.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "engine/serialize.h"
#include "engine/world.h"
#include "level/LevelBuilder.h"
#include "menu/GameScenes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    static engine::World* world = [] {
        engine::Preferences::Install(engine::PreferenceStore::OpenInMemory());
        auto* w = new engine::World();
        w->scenes().SetAssetRoot(std::string(TRAMLINE_SOURCE_DIR) + "/assets");
        Halvorn::Track::SetUpScenes(w->scenes());
        return w;
    }();
    std::string error;
    auto description = engine::ParseJsonText(fuzz::Text(data, size), "Level1.json", &error);
    if (!description) return 0;
    auto scene = Halvorn::Track::LevelBuilder::Build(*description, "Level1.json", &error);
    if (!scene) return 0;
    world->scenes().RegisterSource("FuzzLevel", [&scene](std::string*) { return *scene; });
    world->scenes().LoadSceneNow("FuzzLevel");
    return 0;
}
