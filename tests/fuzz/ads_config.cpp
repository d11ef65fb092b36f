// The ads framework's remote configuration reader: both XML documents, read
// into a scheduler the way a fetched document is. Offline, so the links a
// document carries are never fetched.

#include "FuzzSupport.h"
#include "ads/AdManager.h"
#include "ads/XMLReader.h"
#include "engine/http.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/world.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

struct Rig {
    engine::World world;
    Halvorn::Ads::AdManager* manager = nullptr;
    Halvorn::Ads::XMLReader* reader = nullptr;
    Rig() {
        world.MakeCurrent();
        engine::Preferences::Install(engine::PreferenceStore::OpenInMemory());
        world.Get<engine::HttpService>().client.ForceReachability(engine::Reachability::NotReachable);
        engine::GameObject* g = world.CreateGameObject("AdManager");
        manager = g->AddComponent<Halvorn::Ads::AdManager>();
        manager->openMenuOnStart = false;
        reader = g->AddComponent<Halvorn::Ads::XMLReader>();
        world.Frame(0.02f);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    static Rig* rig = new Rig();  // one world for the whole run
    const std::string text = fuzz::Text(data, size);
    rig->reader->ApplyCommonDocument(text, *rig->manager);
    rig->reader->ApplyMenuAdDocument(text, *rig->manager);
    // Offline picture requests end on the next frames; their sequences finish there.
    rig->world.Frame(0.02f);
    rig->world.Frame(0.02f);
    return 0;
}
