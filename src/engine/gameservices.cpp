/*
 * Owns the game services client, creating a local one when none was installed, and holds
 * completions until the next BeginFrame runs them in posting order.
 */
#include "engine/gameservices.h"

#include "engine/device.h"
#include "engine/localgameservices.h"
#include "engine/prefs.h"

namespace engine {

GameServices& GameServices::Of(World& world) { return world.Get<GameServices>(); }

GameServicesClient& GameServices::client() {
    if (!client_) {
        World* world = World::Current();
        auto local = std::make_unique<LocalGameServices>(
            *world, LocalGameServices::PathBeside(Preferences::Store().path()));
        local->signInOutcome = LocalGameServices::ParseOutcome(world->Get<Device>().Setting("gameServicesSignIn"));
        client_ = std::move(local);
    }
    return *client_;
}

// The previous client is destroyed here, so references obtained from client() before this call no
// longer hold.
void GameServices::Install(std::unique_ptr<GameServicesClient> client) { client_ = std::move(client); }

void GameServices::Post(std::function<void()> completion) { queue_.push_back(std::move(completion)); }

void GameServices::BeginFrame(World&) {
    // Completions posted while these run wait for the next frame.
    auto due = std::move(queue_);
    // A moved-from vector has no guaranteed contents, so it is emptied before completions can post
    // again.
    queue_.clear();
    for (auto& completion : due) completion();
}

}  // namespace engine
