// The menu's data (assets/menu/Menu.json): build the menu scene and load it.

#include "FuzzSupport.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "engine/serialize.h"
#include "engine/world.h"
#include "menu/GameScenes.h"
#include "menu/MenuBuilder.h"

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
    auto description = engine::ParseJsonText(fuzz::Text(data, size), "Menu.json", &error);
    if (!description) return 0;
    auto scene = Halvorn::Track::MenuBuilder::BuildMenu(*description, "Menu.json", &error);
    if (!scene) return 0;
    world->scenes().RegisterSource("FuzzMenu", [&scene](std::string*) { return *scene; });
    world->scenes().LoadSceneNow("FuzzMenu");
    return 0;
}
