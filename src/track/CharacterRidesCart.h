#pragma once
// First-person riding: a walking character who looks at this cart and presses
// the enter button boards it; the camera then sits at the cart's head
// position, the "Vertical" axis drives the cart and the look axes turn the
// camera, until the exit button puts the character back beside the cart.

#include "engine/math.h"
#include "engine/object.h"

#include <string>
#include <vector>

namespace engine {
class Camera;
class Rigidbody;
class Transform;
}

namespace Halvorn::Track {

class CharacterRidesCart : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> character;
    float enterDistance = 10;
    engine::Vector3 headPosition{0, 1.5f, 0};
    engine::Vector3 exitOffset{0, 2.5f, 0};
    std::string enterCartButton = "Fire1";
    std::string exitCartButton = "Fire1";
    float moveForce = 20;
    float moveSpeed = 20;
    float lookSpeed = 10;
    engine::Ref<engine::Camera> camera;
    engine::Ref<engine::Rigidbody> rigidbody;
    engine::Ref<engine::Transform> normalCameraParent;
    engine::Vector3 normalHeadPosition{0, 0, 0};
    bool isInCart = false;
    std::vector<engine::Ref<engine::Behaviour>> lookScripts;
    float lookUpDown = 0;

    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void EnterCart();
    void ExitCart();

private:
    bool LooksAtThisCart() const;
    void SetLookScripts(bool on);
};

}  // namespace Halvorn::Track
