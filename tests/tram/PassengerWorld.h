#pragma once
// A headless world with helpers to place passengers and their waypoint
// markers, run in frames of 1/64 s (exact in binary, so times add up exactly).

#include "engine/animation.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/transform.h"
#include "engine/world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace tramTest {

using namespace engine;

class PassengerWorld : public ::testing::Test {
public:
    static constexpr double kDt = 1.0 / 64.0;

    GameObject* Marker(const std::string& name, const Vector3& at, Transform* parent = nullptr) {
        GameObject* g = world.CreateGameObject(name, parent);
        g->transform()->SetPosition(at);
        return g;
    }
    // A passenger standing at `at` under a holder object of its own, as level
    // data places them: boarding and alighting move the holder.
    template <class Walker>
    Walker* Passenger(const std::string& name, const Vector3& at, const std::vector<GameObject*>& waypoints,
                      bool enabled = true) {
        GameObject* holder = world.CreateGameObject(name + "Holder");
        GameObject* g = world.CreateGameObject(name, holder->transform());
        g->transform()->SetPosition(at);
        g->AddComponent<Animator>();
        auto* w = g->AddComponent<Walker>();
        for (GameObject* m : waypoints) w->waypoint.emplace_back(m);
        w->SetEnabled(enabled);
        return w;
    }
    void Frames(long n) {
        for (long i = 0; i < n; ++i) world.Frame(static_cast<float>(kDt));
    }
    void Run(double seconds) { Frames(std::lround(seconds / kDt)); }
    double now() const { return world.clock().time; }

    static const std::vector<std::string>& Fired(const Behaviour* b) {
        return b->GetComponent<Animator>()->firedTriggers();
    }
    static float Flat(const Vector3& a, const Vector3& b) {
        return std::hypot(a.x - b.x, a.z - b.z);
    }

    World world;
    ScopedLogCapture log;
};

}  // namespace tramTest
