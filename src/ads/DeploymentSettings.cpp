#include "ads/DeploymentSettings.h"

#include "engine/log.h"
#include "engine/scene.h"
#include "engine/serialize.h"
#include "engine/world.h"

#include <nlohmann/json.hpp>

namespace Halvorn::Ads {

std::string DeploymentSettings::Get(const std::string& key) {
    engine::World* world = engine::World::Current();
    const std::string path = (world ? world->scenes().assetRoot() : engine::DefaultAssetRoot()) + "/settings.json";
    std::string error;
    auto text = engine::ReadTextFile(path, &error);
    if (!text) return {};
    auto json = nlohmann::json::parse(*text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        engine::Log::Warning("settings file {} is not a JSON object", path);
        return {};
    }
    auto it = json.find(key);
    if (it == json.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

void DeploymentSettings::Fill(std::string& field, const std::string& key) {
    if (field.empty()) field = Get(key);
}

}  // namespace Halvorn::Ads
