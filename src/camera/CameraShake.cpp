/*
 * Adds four independent noise signals to a stored world position and writes the sum as an absolute
 * position, so offsets do not pile up from frame to frame. Start must run before Update, which
 * reads the four optional generators unchecked.
 */
#include "camera/CameraShake.h"

#include "engine/serialize.h"
#include "engine/transform.h"

namespace Halvorn::Track {

void CameraShake::Start() {
    initPos = transform()->position();
    noiseBigX.emplace(bigSpeed);
    noiseBigY.emplace(bigSpeed);
    noiseSmallX.emplace(smallSpeed);
    noiseSmallY.emplace(smallSpeed);
}

void CameraShake::Update() {
    // The generators advance in this order so a seeded run repeats.
    float bigX = noiseBigX->Update();
    float smallX = noiseSmallX->Update();
    float bigY = noiseBigY->Update();
    float smallY = noiseSmallY->Update();
    // With the default radii each axis strays by at most about 3 + 0.5 = 3.5 units; z stays at its
    // starting value.
    engine::Vector3 offset{bigX * bigRadius + smallX * smallRadius, bigY * bigRadius + smallY * smallRadius, 0.0f};
    transform()->SetPosition(initPos + offset);
}

namespace {
const auto registration = engine::RegisterComponent<CameraShake>("CameraShake")
                              .Field("bigRadius", &CameraShake::bigRadius)
                              .Field("bigSpeed", &CameraShake::bigSpeed)
                              .Field("smallRadius", &CameraShake::smallRadius)
                              .Field("smallSpeed", &CameraShake::smallSpeed);
}

}  // namespace Halvorn::Track
