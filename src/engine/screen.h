#pragma once
// The window as the game sees it: its size in pixels, full screen, and whether
// the application is paused (window in the background, phone app suspended).
// The window backend keeps it current; headless runs keep a fixed size and
// never pause.

#include "engine/world.h"

#include <functional>
#include <vector>

namespace engine {

class Screen : public Service {
public:
    int width() const { return width_; }
    int height() const { return height_; }
    float aspect() const { return height_ > 0 ? static_cast<float>(width_) / static_cast<float>(height_) : 1.0f; }
    bool fullScreen() const { return fullScreen_; }
    bool applicationPaused() const { return paused_; }

    // Asks the window to enter or leave full screen; without a window only the flag changes.
    void SetFullScreen(bool value);

    // Called with true when the application goes to the background and with
    // false when it returns, once per change. Returns an id for Unsubscribe.
    int SubscribePause(std::function<void(bool paused)> listener);
    void UnsubscribePause(int id);

    // Backend side.
    void SetSize(int width, int height) { width_ = width; height_ = height; }
    void SetFullScreenHandler(std::function<void(bool)> handler) { fullScreenHandler_ = std::move(handler); }
    void ReportFullScreen(bool value) { fullScreen_ = value; }
    void ReportPaused(bool paused);

private:
    int width_ = 1280;
    int height_ = 720;
    bool fullScreen_ = false;
    bool paused_ = false;
    std::function<void(bool)> fullScreenHandler_;
    std::vector<std::pair<int, std::function<void(bool)>>> pauseListeners_;
    int nextListenerId_ = 1;
};

}  // namespace engine
