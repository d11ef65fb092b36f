#pragma once
// The SDL2 window with its OpenGL 3.3 core context and the graphics device
// drawing into it. Opening fails with a message, never a crash, when there is
// no display or no suitable OpenGL; the message points at --headless.

#include "engine/backend/GraphicsDevice.h"

#include <memory>
#include <string>

struct SDL_Window;

namespace engine::backend {

struct WindowOptions {
    std::string title = "Tramline";
    int width = 1280;
    int height = 720;
    bool fullScreen = false;
    bool resizable = true;
    // Draw without showing anything and without a display (SDL's offscreen
    // driver): screenshots, tests, benchmarks. SDL_VIDEODRIVER=offscreen in the
    // environment asks for the same.
    bool offscreen = false;
    bool vsync = true;
};

class Window {
public:
    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool Open(const WindowOptions& options, std::string* error);
    void Close();
    bool isOpen() const { return window_ != nullptr; }
    bool offscreen() const { return offscreen_; }

    void SetFullScreen(bool value);
    // Read from the window: the device service may switch it directly.
    bool fullScreen() const;
    // The size in pixels that OpenGL draws (larger than the window size on high-density screens).
    void DrawableSize(int& width, int& height) const;
    // Copies the device's frame to the window and shows it.
    void Present();

    SDL_Window* handle() const { return window_; }
    const std::shared_ptr<GraphicsDevice>& device() const { return device_; }

private:
    bool Fail(std::string* error, const std::string& message);

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    std::shared_ptr<GraphicsDevice> device_;
    bool offscreen_ = false;
    bool sdlStarted_ = false;
};

}  // namespace engine::backend
