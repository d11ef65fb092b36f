// Scene and prefab files: parse, build, wake, then replace with the next input.

#include "FuzzSupport.h"
#include "engine/scene.h"
#include "engine/serialize.h"
#include "engine/world.h"

// Feeds each input as JSON text to one world that lives as long as the process; text that parses
// becomes the source of the scene "Fuzz", and if that loads, a single frame of 0.02 s runs on it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    static engine::World* world = [] {
        auto* w = new engine::World();
        w->scenes().SetAssetRoot(std::string(TRAMLINE_SOURCE_DIR) + "/assets");
        return w;
    }();
    std::string error;
    auto document = engine::ParseJsonText(fuzz::Text(data, size), "fuzz.json", &error);
    if (!document) return 0;
    world->scenes().RegisterSource("Fuzz", [&document](std::string*) { return *document; });
    if (world->scenes().LoadSceneNow("Fuzz")) world->Frame(0.02f);
    return 0;
}
