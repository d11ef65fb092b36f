#pragma once
// The look of a passenger, made in code: legs, a body with arms, a head with hair,
// standing on the object's origin. The legs and arms swing while the passenger
// walks (measured from its motion in its parent's space), and fold into a
// seated pose once its boarding walk is over. A soft blob shadow lies under
// its feet while it stands or walks.

#include "engine/math.h"
#include "engine/object.h"

#include <array>

namespace Halvorn::Track {

class CharactersAi;

class PassengerFigure : public engine::Behaviour {
public:
    float height = 1.75f;
    engine::Color shirt{0.25f, 0.35f, 0.65f, 1};
    engine::Color trousers{0.2f, 0.2f, 0.24f, 1};
    engine::Color skin{0.85f, 0.67f, 0.52f, 1};
    engine::Color hair{0.2f, 0.14f, 0.1f, 1};
    // The tram's shell is one solid box without door openings, so a walker
    // with a controller would be stopped at its side.
    bool passThroughTrams = true;

    float stride = 0.0f;  // swing angle of the legs now, degrees, forward for the left leg
    bool seated = false;

    void Awake() override;
    void Start() override;
    void LateUpdate() override;

    static constexpr float kSwing = 32.0f;      // degrees of a full stride
    static constexpr float kSeatHeight = 0.45f;  // of the hips above the feet's level, seated
    static constexpr float kShadowRadius = 0.45f;  // of the soft disc on the ground under a walker
    static constexpr float kShadowLift = 0.03f;    // above the feet, clear of the ground's depth

private:
    bool Settled();
    struct LimbPose {
        bool valid = false;
        float pitch = 0.0f;
        engine::Quaternion rotation{1, 0, 0, 0};
    };
    void PoseLimb(int index, engine::Ref<engine::GameObject>& limb, float pitch);
    engine::Ref<engine::GameObject> pose_, legL_, legR_, armL_, armR_, shadow_;
    // The walk on the same object, found again only while there is none.
    engine::Ref<CharactersAi> walker_;
    engine::Vector3 lastLocal_{0, 0, 0};
    engine::Transform* lastParent_ = nullptr;
    float phase_ = 0.0f;
    std::array<LimbPose, 4> limbPoses_{};
};

}  // namespace Halvorn::Track
