#include "engine/adnetworks.h"

namespace engine {

void AdNetworks::BeginFrame(World& world) {
    if (a) a->Update(world);
    if (b) b->Update(world);
    if (c) c->Update(world);
}

void AdEventQueue::Post(std::function<void()> event) { events_.push_back(std::move(event)); }

void AdEventQueue::Deliver() {
    // A handler may post (a closed video asks for the next one): that waits a frame.
    auto now = std::move(events_);
    events_.clear();
    for (auto& event : now)
        if (event) event();
}

}  // namespace engine
