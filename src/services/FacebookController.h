#pragma once
// Login to and link sharing on the social network through its client. Results
// are only logged; sharing through this controller pays nothing.

#include "engine/object.h"

#include <string>
#include <vector>

namespace engine {
struct SocialLoginResult;
struct SocialShareResult;
}

namespace Halvorn::Services {

class FacebookController : public engine::Behaviour {
public:
    static FacebookController* instance;

    std::vector<std::string> perms{"public_profile", "email"};

    void Awake() override;
    void OnDestroy() override;

    void FBLogIn();
    void FBLogOut();
    void FBShare();
    void InitCallback();
    void AuthCallback(const engine::SocialLoginResult& result);
    void ShareCallback(const engine::SocialShareResult& result);
};

}  // namespace Halvorn::Services
