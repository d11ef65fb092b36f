#include "ads/DeploymentSettings.h"

#include "engine/log.h"
#include "engine/scene.h"
#include "engine/serialize.h"
#include "engine/world.h"

#include <nlohmann/json.hpp>

#include <filesystem>

namespace Halvorn::Ads {

namespace {

// The last file read, kept while it stays the same file of the same size and
// time: the framework's objects ask for a dozen keys as the first scene loads.
struct ReadSettings {
    std::string path;
    std::filesystem::file_time_type time;
    std::uintmax_t size = 0;
    nlohmann::json json;
};

const nlohmann::json* SettingsAt(const std::string& path) {
    static ReadSettings last;
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(path, ec);
    const auto size = ec ? 0 : std::filesystem::file_size(path, ec);
    if (ec) return nullptr;
    if (last.path == path && last.time == time && last.size == size) return last.json.is_object() ? &last.json : nullptr;
    std::string error;
    auto text = engine::ReadTextFile(path, &error);
    if (!text) return nullptr;
    last = {path, time, size, nlohmann::json::parse(*text, nullptr, false)};
    if (!last.json.is_object()) {
        engine::Log::Warning("settings file {} is not a JSON object", path);
        return nullptr;
    }
    return &last.json;
}

}  // namespace

std::string DeploymentSettings::Get(const std::string& key) {
    engine::World* world = engine::World::Current();
    const std::string path = (world ? world->scenes().assetRoot() : engine::DefaultAssetRoot()) + "/settings.json";
    const nlohmann::json* json = SettingsAt(path);
    if (!json) return {};
    auto it = json->find(key);
    if (it == json->end() || !it->is_string()) return {};
    return it->get<std::string>();
}

void DeploymentSettings::Fill(std::string& field, const std::string& key) {
    if (field.empty()) field = Get(key);
}

}  // namespace Halvorn::Ads
