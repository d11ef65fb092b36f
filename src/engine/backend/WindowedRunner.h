#pragma once
// The windowed side of a run: opens the window, hooks a world up to it (the
// Renderer, the Screen, the Input, the Device), turns SDL events into input, full screen
// and pause, measures frame times, shows frames and takes screenshots.
//
//     WindowedRunner runner;
//     if (!runner.Open(options, &error)) { print error; return 1; }
//     while (runner.PumpEvents(world)) {
//         if (runner.paused()) continue;          // PumpEvents waits while paused
//         world.Frame(fixedDt > 0 ? fixedDt : runner.NextDeltaTime());
//         if (wantShot) runner.Screenshot(path, &error);
//         runner.Present();
//     }

#include "engine/backend/Window.h"
#include "engine/render.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

union SDL_Event;
struct _SDL_GameController;

namespace engine::backend {

class WindowedRunner {
public:
    WindowedRunner();
    ~WindowedRunner();
    WindowedRunner(const WindowedRunner&) = delete;
    WindowedRunner& operator=(const WindowedRunner&) = delete;

    bool Open(const WindowOptions& options, std::string* error);
    void Close();
    bool isOpen() const { return window_->isOpen(); }

    // Adds the Renderer to the world, hands the window to its Device and keeps
    // its Screen and Input in step with the window. PumpEvents does it on first
    // use of a world.
    Renderer& Attach(World& world);

    // Handles the waiting events; false once the player closed the window.
    // While paused it waits up to a tenth of a second for an event first.
    bool PumpEvents(World& world);
    // Real seconds since the previous call; the first frame, and the first one
    // after a pause, count as one nominal frame so that no time jumps.
    float NextDeltaTime();
    // Shows the frame that World::Frame drew.
    void Present();

    // The last drawn frame, top row first.
    bool ReadFrame(Image& out, std::string* error);
    bool Screenshot(const std::string& path, std::string* error);

    bool paused() const { return paused_; }
    // Told once per change, before the world's Screen listeners.
    std::function<void(bool paused)> onPauseChanged;
    // The corner overlay with frame time, draw calls and triangles.
    void SetShowStats(bool value);

    void SetFullScreen(bool value);
    bool fullScreen() const { return window_->fullScreen(); }
    Window& window() { return *window_; }

    // A focus change as the window would report it (tests drive pauses this way).
    void SetPaused(World& world, bool paused);

private:
    void HandleEvent(World& world, const SDL_Event& event);
    void HandleController(World& world, const SDL_Event& event);
    void CloseControllers();
    void SyncScreen(World& world);
    // Window coordinates (y down) to screen pixels (y up) of the drawable.
    Vector2 ToScreen(float windowX, float windowY) const;
    // The attached world, or null once it has been destroyed.
    World* attachedWorld() const;

    std::shared_ptr<Window> window_;
    std::shared_ptr<class CanvasPainter> painter_;
    World* attached_ = nullptr;
    std::weak_ptr<int> attachedAlive_;
    bool paused_ = false;
    bool restartClock_ = true;
    bool showStats_ = false;
    std::uint64_t lastCounter_ = 0;
    // Game controllers opened as they are plugged in, by joystick instance id.
    std::vector<std::pair<int, ::_SDL_GameController*>> controllers_;
};

}  // namespace engine::backend
