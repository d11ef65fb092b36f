/*
 * Brings up SDL video, a window with an OpenGL 3.3 core context and the graphics device, in that
 * order, and takes them down in reverse. Open leaves either a complete window or, through Fail and
 * Close, nothing but an error text. While it is open, a frame drawn into the device's own target
 * becomes visible when Present blits it and swaps the buffers. An offscreen window goes through
 * the same steps, hidden and without vsync.
 */
#include "engine/backend/Window.h"

#include "engine/log.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>

namespace engine::backend {

namespace {

const char* kHeadlessHint = "run with --headless (or under xvfb-run) to play without a window";

bool OffscreenRequestedByEnvironment() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return driver && std::strcmp(driver, "offscreen") == 0;
}

}  // namespace

Window::~Window() { Close(); }

// The caller builds the message, SDL_GetError included, before this body runs, so Close cannot
// overwrite the reason. Close then undoes however many steps Open had finished.
bool Window::Fail(std::string* error, const std::string& message) {
    if (error) *error = message + "; " + kHeadlessHint;
    Close();
    return false;
}

bool Window::Open(const WindowOptions& options, std::string* error) {
    Close();
    offscreen_ = options.offscreen || OffscreenRequestedByEnvironment();
    if (offscreen_)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    else
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return Fail(error, std::string("no display available (") + SDL_GetError() + ")");
    sdlStarted_ = true;
    // Without a display SDL quietly falls back to its offscreen driver; a player
    // asking for a window must hear that there is none.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!offscreen_ && driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
        return Fail(error, "no display found (DISPLAY and WAYLAND_DISPLAY lead nowhere)");

    // SDL reads these when the window and context are created, so they have to be set before
    // SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the frame target carries its own depth

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (offscreen_) flags |= SDL_WINDOW_HIDDEN;
    if (options.fullScreen && !offscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               std::max(options.width, 1), std::max(options.height, 1), flags);
    if (!window_) return Fail(error, std::string("the window cannot be created (") + SDL_GetError() + ")");

    context_ = SDL_GL_CreateContext(window_);
    if (!context_)
        return Fail(error, std::string("no OpenGL 3.3 core context (") + SDL_GetError() + ")");
    if (SDL_GL_MakeCurrent(window_, context_) != 0)
        return Fail(error, std::string("the OpenGL context cannot be made current (") + SDL_GetError() + ")");
    // Offscreen frames are for pictures and measurements: never wait for a refresh.
    SDL_GL_SetSwapInterval(options.vsync && !offscreen_ ? 1 : 0);

    device_ = std::make_shared<GraphicsDevice>();
    std::string why;
    if (!device_->Init(&why)) return Fail(error, "OpenGL is not suitable: " + why);
    Log::Info("render: {} on {} ({})", offscreen_ ? "offscreen" : "window", device_->rendererName(),
              driver ? driver : "?");
    return true;
}

void Window::Close() {
    if (device_) {
        // The device's objects belong to this context; free them while it exists.
        if (context_) {
            SDL_GL_MakeCurrent(window_, context_);
            device_->Release();
        }
        // Others may still hold the shared device, so reset() alone would not guarantee that its
        // GPU objects go before the context; hence the explicit Release above.
        device_.reset();
    }
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    context_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    // SDL counts subsystem starts; quitting only after a successful start of our own keeps the
    // count right for other users of video.
    if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    sdlStarted_ = false;
}

void Window::SetFullScreen(bool value) {
    if (!window_ || offscreen_ || value == fullScreen()) return;
    if (SDL_SetWindowFullscreen(window_, value ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Warning("render: full screen cannot be {} ({})", value ? "entered" : "left", SDL_GetError());
    }
}

bool Window::fullScreen() const {
    // SDL_WINDOW_FULLSCREEN_DESKTOP contains the SDL_WINDOW_FULLSCREEN bit, so this one test
    // covers both kinds of full screen.
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void Window::DrawableSize(int& width, int& height) const {
    // Without a window the size stays 0 x 0, which the runner's SyncScreen takes as no usable
    // size.
    width = height = 0;
    if (window_) SDL_GL_GetDrawableSize(window_, &width, &height);
}

void Window::Present() {
    if (!window_ || !device_ || !device_->ready()) return;
    int w = 0, h = 0;
    DrawableSize(w, h);
    device_->BlitToWindow(w, h);
    SDL_GL_SwapWindow(window_);
}

}  // namespace engine::backend
