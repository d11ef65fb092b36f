/*
 * Passes full-screen requests to the window's handler and pause changes to the subscribed
 * listeners.
 */
#include "engine/screen.h"

#include <algorithm>

namespace engine {

void Screen::SetFullScreen(bool value) {
    // With a handler the flag stays as it is until ReportFullScreen brings the result.
    if (fullScreenHandler_)
        fullScreenHandler_(value);
    else
        fullScreen_ = value;
}

int Screen::SubscribePause(std::function<void(bool)> listener) {
    pauseListeners_.emplace_back(nextListenerId_, std::move(listener));
    return nextListenerId_++;
}

void Screen::UnsubscribePause(int id) {
    std::erase_if(pauseListeners_, [id](const auto& entry) { return entry.first == id; });
}

void Screen::ReportPaused(bool paused) {
    // Repeated reports end here, so listeners hear only changes.
    if (paused == paused_) return;
    paused_ = paused;
    // A listener may unsubscribe itself while being told.
    auto listeners = pauseListeners_;
    for (auto& [id, listener] : listeners) listener(paused);
}

}  // namespace engine
