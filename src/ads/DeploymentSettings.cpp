/*
 * Looks up single keys in the settings file under the asset root.
 */
#include "ads/DeploymentSettings.h"

#include "engine/device.h"
#include "engine/scene.h"
#include "engine/world.h"

namespace Halvorn::Ads {

std::string DeploymentSettings::Get(const std::string& key) {
    engine::World* world = engine::World::Current();
    // Without a current world the path starts from the engine's default asset root instead.
    return engine::SettingsFileValue((world ? world->scenes().assetRoot() : engine::DefaultAssetRoot()) + "/settings.json", key);
}

void DeploymentSettings::Fill(std::string& field, const std::string& key) {
    if (field.empty()) field = Get(key);
}

}  // namespace Halvorn::Ads
