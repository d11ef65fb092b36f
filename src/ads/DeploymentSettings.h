#pragma once
// The deployment settings file (<assets>/settings.json): endpoint URLs, ad
// unit identifiers and keys, one string per key. Read when asked (again once
// the file changes); a missing file or key reads as empty.

#include <string>

namespace Halvorn::Ads {

class DeploymentSettings {
public:
    // The value under `key` in the current world's settings file, or "".
    static std::string Get(const std::string& key);
    // Fills `field` from the settings when the scene left it empty.
    static void Fill(std::string& field, const std::string& key);
};

}  // namespace Halvorn::Ads
