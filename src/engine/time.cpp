/*
 * Advances scaled and unscaled time together once per frame. The static Time functions read the
 * current world's clock, so a world must be current when they are called.
 */
#include "engine/time.h"

#include "engine/world.h"

#include <algorithm>

namespace engine {

void Clock::BeginFrame(float unscaledDt) {
    unscaledDeltaTime = unscaledDt;
    unscaledTime += unscaledDt;
    // The cap applies before the scale: with a maximum of 0.1 and a scale of 0.5, a 0.4 s frame
    // adds 0.05 to time but 0.4 to unscaledTime.
    deltaTime = std::min(unscaledDt, maximumDeltaTime) * timeScale;
    time += deltaTime;
    ++frameCount;
}

namespace {
Clock& C() { return World::Current()->clock(); }
}

float Time::deltaTime() { return C().inFixedStep ? C().fixedDeltaTime : C().deltaTime; }
float Time::unscaledDeltaTime() { return C().unscaledDeltaTime; }
float Time::time() { return static_cast<float>(C().inFixedStep ? C().fixedTime : C().time); }
float Time::unscaledTime() { return static_cast<float>(C().unscaledTime); }
float Time::fixedDeltaTime() { return C().fixedDeltaTime; }
float Time::fixedTime() { return static_cast<float>(C().fixedTime); }
float Time::timeScale() { return C().timeScale; }
// Negative scales become 0, so scaling can stop time but not reverse it.
void Time::SetTimeScale(float scale) { C().timeScale = std::max(0.0f, scale); }
double Time::realtimeSinceStartup() { return C().unscaledTime; }
float Time::timeSinceLevelLoad() { return static_cast<float>(C().time - C().levelLoadTime); }
long Time::frameCount() { return C().frameCount; }
bool Time::inFixedTimeStep() { return C().inFixedStep; }

}  // namespace engine
