#pragma once
// The game's web pages, from the deployment settings' "siteUrl"
// (<assets>/settings.json); empty when the setting is missing.

#include <string>

namespace engine {
class World;
}

namespace Halvorn::Track::SiteLinks {

std::string PrivacyPolicy(engine::World& world);
std::string TermsOfUse(engine::World& world);

}  // namespace Halvorn::Track::SiteLinks
