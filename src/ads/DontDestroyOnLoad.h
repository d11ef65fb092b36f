#pragma once
// Marks its object to survive every scene change, from the moment it is created.

#include "engine/object.h"

namespace Halvorn::Ads {

class DontDestroyOnLoad : public engine::Behaviour {
public:
    void Awake() override;
};

}  // namespace Halvorn::Ads
