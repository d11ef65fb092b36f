#pragma once
// Track pieces, carts and a real Bullet world, for the cart and throttle tests.

#include "TrackTestWorld.h"

#include "track/RailArt.h"
#include "track/TrackCart.h"

#include "engine/physics.h"

#include <string>
#include <vector>

namespace trackTest {

constexpr float kStep = 0.02f;

// Records what a cart's object hears from the physics engine.
class ContactLog : public Behaviour {
public:
    std::vector<std::string> collisions;
    void OnCollisionEnter(const Collision& c) override { collisions.push_back(c.gameObject->name); }
};

class CartTestWorld : public TrackTestWorld {
public:
    // A piece with the built-in rails and ties, so that it has a mesh collider to ignore.
    Track* MakeRailPiece(const std::string& name, const Vector3& end = {0, 0, 5},
                         const Quaternion& endRotation = Quat::identity) {
        Track* t = MakePiece(name, end, endRotation);
        t->railMesh = RailArt::RailProfile();
        t->tieMesh = RailArt::Tie();
        t->UpdatePath();
        return t;
    }
    // A line of pieces joined end to start, each placed where the previous one ends.
    std::vector<Track*> MakeLine(const std::vector<SimpleTransform>& ends, bool rails = false) {
        std::vector<Track*> line;
        for (size_t i = 0; i < ends.size(); ++i) {
            std::string name = "Piece" + std::to_string(i);
            Track* t = rails ? MakeRailPiece(name, ends[i].position, ends[i].rotation)
                             : MakePiece(name, ends[i].position, ends[i].rotation);
            if (!line.empty()) {
                t->SetTrackAbsoluteStart(line.back()->TrackAbsoluteEnd());
                t->SetTrackAbsoluteEnd(line.back()->TrackAbsoluteEnd() * SimpleTransform(ends[i]));
                line.back()->Link(LinkSide::End, t, LinkSide::Start);
            }
            line.push_back(t);
        }
        for (Track* t : line) t->UpdatePath();
        return line;
    }
    // A cart body at `at` with a box around it, riding `piece` from its first frame.
    TrackCart* MakeCart(Track* piece, const SimpleTransform& at, float mass = 1, bool gravity = true,
                        const std::string& name = "Cart1") {
        GameObject* g = world.CreateGameObject(name);
        at.ApplyTo(*g->transform());
        auto* rb = g->AddComponent<Rigidbody>();
        rb->mass = mass;
        rb->useGravity = gravity;
        rb->angularDrag = 0;
        g->AddComponent<BoxCollider>()->size = {2, 1, 3};
        contacts = g->AddComponent<ContactLog>();
        auto* cart = g->AddComponent<TrackCart>();
        cart->_currentTrack = piece;
        return cart;
    }
    static void SetDrive(Track* piece, float target, float maxForce, ActDirection direction = ActDirection::Both) {
        *piece->acceleration = SpeedAndForce{target, maxForce, direction};
    }
    static void SetBrakes(Track* piece, float target, float maxForce, ActDirection direction = ActDirection::Both) {
        *piece->brakes = SpeedAndForce{target, maxForce, direction};
    }
    static Rigidbody* Body(TrackCart* cart) { return cart->GetComponent<Rigidbody>(); }
    // Speed along the cart's own forward axis.
    static float OwnForwardSpeed(TrackCart* cart) {
        return Vec3::Dot(Body(cart)->velocity(), cart->transform()->rotation() * Vec3::forward);
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kStep);
    }
    ContactLog* contacts = nullptr;
};

}  // namespace trackTest
