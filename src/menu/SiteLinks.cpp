/*
 * Builds page addresses by joining a fixed path to the site address, reading the settings file
 * again on each call.
 */
#include "menu/SiteLinks.h"

#include "engine/log.h"
#include "engine/scene.h"
#include "engine/serialize.h"
#include "engine/world.h"

namespace Halvorn::Track::SiteLinks {

namespace {
std::string Page(engine::World& world, const char* path) {
    std::string error;
    std::string root = world.scenes().assetRoot().empty() ? engine::DefaultAssetRoot() : world.scenes().assetRoot();
    auto settings = engine::ParseJsonFile(root + "/settings.json", &error);
    // An unreadable file, a missing key and a value that is not a string all end here, with an
    // empty result.
    if (!settings || !settings->is_object() || !settings->contains("siteUrl") || !(*settings)["siteUrl"].is_string()) {
        engine::Log::Warning("settings: no \"siteUrl\"; the page {} is not opened", path);
        return {};
    }
    // Trailing slashes go because path brings its own: "site//" and "/terms-of-use/" give
    // "site/terms-of-use/".
    std::string base = (*settings)["siteUrl"].get<std::string>();
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + path;
}
}  // namespace

std::string PrivacyPolicy(engine::World& world) { return Page(world, "/privacy-policy/"); }
std::string TermsOfUse(engine::World& world) { return Page(world, "/terms-of-use/"); }

}  // namespace Halvorn::Track::SiteLinks
