#pragma once
// Game time: scaled time and frame time, the fixed physics step, the global
// time scale, unscaled time and the frame count. `Time` reads the clock of the
// current world.

#include <cstdint>

namespace engine {

struct Clock {
    static constexpr float kDefaultFixedDelta = 0.02f;

    float timeScale = 1.0f;
    float fixedDeltaTime = kDefaultFixedDelta;
    float maximumDeltaTime = 1.0f / 3.0f;  // a long stall does not become a huge step

    double time = 0;            // scaled seconds since start
    double unscaledTime = 0;    // seconds of frames since start, whatever the scale
    double fixedTime = 0;       // scaled time of the last physics step
    double levelLoadTime = 0;   // scaled time when the active scene was loaded
    float deltaTime = 0;        // scaled length of this frame
    float unscaledDeltaTime = 0;
    long frameCount = 0;
    bool inFixedStep = false;
    double fixedAccumulator = 0;

    // Starts a frame of `unscaledDt` seconds.
    void BeginFrame(float unscaledDt);
};

class Time {
public:
    // The scaled frame time; inside a physics step, the fixed step.
    static float deltaTime();
    static float unscaledDeltaTime();
    static float time();
    static float unscaledTime();
    static float fixedDeltaTime();
    static float fixedTime();
    static float timeScale();
    static void SetTimeScale(float scale);
    static double realtimeSinceStartup();
    static float timeSinceLevelLoad();
    static long frameCount();
    static bool inFixedTimeStep();
};

}  // namespace engine
