#pragma once
// Builds a tram car's body when it awakes: shell, glazing, trim, roof, and on
// a driving car the pantograph and the lights; its bogies and the wheel
// discs of the wheel objects it is given. Each shape in TramCatalog reads
// differently from the others at a glance (outline, glazing, roof).

#include "tram/TramCatalog.h"

#include "engine/mesh.h"
#include "engine/object.h"

#include <vector>

namespace Halvorn::Track {

class TramLook : public engine::Behaviour {
public:
    int shape = 0;  // TramShape
    float length = 9.6f, width = 2.4f, height = 2.9f;
    engine::Color body{0.78f, 0.16f, 0.12f, 1};
    engine::Color trim{0.93f, 0.88f, 0.74f, 1};
    bool cab = true;  // a driving car: pantograph, headlights and a windscreen at its front (+z)
    // Wheel objects whose meshes become discs turning about their x axis.
    std::vector<engine::Ref<engine::GameObject>> wheels;
    float wheelRadius = 0.42f;
    // The body's centre stands this high over the rails; bogies go under it.
    float bodyHeight = 1.75f;

    // The wheel objects a car is given: two axles under each end.
    static constexpr int kWheelCount = 8;
    // Where wheel `w` of a car `carLength` long stands in the car's frame: left
    // and right of the track, the axle pairs 1.5 m apart, their middles 1.5 m in
    // from the car's ends.
    static engine::Vector3 WheelPlace(int w, float carLength);
    // A low-floor car's doors are in its trim, other cars' in a darker body colour.
    static engine::Color DoorColour(TramShape shape, const engine::Color& body, const engine::Color& trim);

    void Awake() override;

    // The look's parts as meshes, named "Shell", "Glass", "Trim", "Roof",
    // "Lights", "Pantograph", "Bogies", in the body's frame.
    std::vector<std::pair<std::string, engine::MeshPtr>> BuildParts() const;
};

engine::MeshPtr MakeWheelMesh(float radius, float width);

}  // namespace Halvorn::Track
