#include "engine/backend/WindowedRunner.h"

#include "engine/log.h"
#include "engine/screen.h"

#include <SDL2/SDL.h>

namespace engine::backend {

namespace {
constexpr float kNominalFrame = 1.0f / 60.0f;
constexpr int kMaxEventsPerPump = 1000;
}  // namespace

WindowedRunner::WindowedRunner() : window_(std::make_shared<Window>()) {}

WindowedRunner::~WindowedRunner() { Close(); }

bool WindowedRunner::Open(const WindowOptions& options, std::string* error) {
    restartClock_ = true;
    paused_ = false;
    return window_->Open(options, error);
}

void WindowedRunner::Close() {
    window_->Close();
    attached_ = nullptr;
}

Renderer& WindowedRunner::Attach(World& world) {
    Renderer* renderer = world.FindService<Renderer>();
    if (!renderer) renderer = &world.AddService<Renderer>(window_->device());
    renderer->showStats = showStats_;
    Screen& screen = world.Get<Screen>();
    // The world may outlive the window, so the handler holds it weakly.
    std::weak_ptr<Window> weak = window_;
    screen.SetFullScreenHandler([weak, &screen](bool value) {
        if (auto w = weak.lock()) {
            w->SetFullScreen(value);
            screen.ReportFullScreen(w->fullScreen());
        }
    });
    attached_ = &world;
    SyncScreen(world);
    return *renderer;
}

void WindowedRunner::SyncScreen(World& world) {
    int w = 0, h = 0;
    window_->DrawableSize(w, h);
    if (w <= 0 || h <= 0) return;  // minimised: keep the last size
    Screen& screen = world.Get<Screen>();
    screen.SetSize(w, h);
    screen.ReportFullScreen(window_->fullScreen());
}

bool WindowedRunner::PumpEvents(World& world) {
    if (!window_->isOpen()) return false;
    if (attached_ != &world || !world.FindService<Renderer>()) Attach(world);
    if (paused_) SDL_WaitEventTimeout(nullptr, 100);
    bool running = true;
    SDL_Event event;
    for (int i = 0; i < kMaxEventsPerPump && SDL_PollEvent(&event); ++i) {
        if (event.type == SDL_QUIT) running = false;
        HandleEvent(world, event);
    }
    SyncScreen(world);
    return running;
}

void WindowedRunner::HandleEvent(World& world, const SDL_Event& event) {
    switch (event.type) {
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
            SetPaused(world, true);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
            SetPaused(world, false);
            break;
        default:
            break;
        }
        break;
    case SDL_APP_WILLENTERBACKGROUND:
        SetPaused(world, true);
        break;
    case SDL_APP_DIDENTERFOREGROUND:
        SetPaused(world, false);
        break;
    case SDL_KEYDOWN:
        if (event.key.keysym.sym == SDLK_F11 && !event.key.repeat) SetFullScreen(!window_->fullScreen());
        break;
    default:
        break;
    }
}

void WindowedRunner::SetPaused(World& world, bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    if (!paused) restartClock_ = true;
    Log::Info("application {}", paused ? "paused" : "resumed");
    if (onPauseChanged) onPauseChanged(paused);
    world.Get<Screen>().ReportPaused(paused);
}

float WindowedRunner::NextDeltaTime() {
    std::uint64_t now = SDL_GetPerformanceCounter();
    float dt = kNominalFrame;
    if (!restartClock_ && lastCounter_ != 0)
        dt = static_cast<float>(static_cast<double>(now - lastCounter_) /
                                static_cast<double>(SDL_GetPerformanceFrequency()));
    restartClock_ = false;
    lastCounter_ = now;
    return dt;
}

void WindowedRunner::Present() { window_->Present(); }

bool WindowedRunner::ReadFrame(Image& out, std::string* error) {
    if (!window_->isOpen() || !window_->device()) {
        if (error) *error = "no window is open";
        return false;
    }
    return window_->device()->ReadFrame(out, error);
}

bool WindowedRunner::Screenshot(const std::string& path, std::string* error) {
    Image frame;
    if (!ReadFrame(frame, error)) return false;
    return WritePng(frame, path, error);
}

void WindowedRunner::SetShowStats(bool value) {
    showStats_ = value;
    if (attached_)
        if (Renderer* r = attached_->FindService<Renderer>()) r->showStats = value;
}

void WindowedRunner::SetFullScreen(bool value) {
    window_->SetFullScreen(value);
    if (attached_) attached_->Get<Screen>().ReportFullScreen(window_->fullScreen());
}

}  // namespace engine::backend
