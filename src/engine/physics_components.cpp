// The physics components' own operations and their registration for scene files.

#include "engine/log.h"
#include "engine/physics.h"
#include "engine/physics_internal.h"
#include "engine/transform.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>

namespace engine {

namespace {

// The Bullet body if forces and set velocities may act on it; null for a kinematic body or while
// the component has no Bullet body, which turns the calls built on this into silent no-ops. It
// reads the isKinematic field itself, so a change counts from the next call.
btRigidBody* Dynamic(const Rigidbody& rb, PhysicsBody* body) {
    return body && !rb.isKinematic ? body->rigid() : nullptr;
}

// Fills the slots common to all colliders: 0 the kind, 4 to 6 the world scale, 7 to 9 the centre.
// Slots 1 to 3 are left for the dimensions and 10 for the mesh version. Zeroing the array first
// keeps unused slots equal between calls, so an unchanged collider yields an unchanged key. Each
// class passes its own kind, so a box and a sphere with the same numbers still differ.
Collider::ShapeKey BaseKey(const Collider& c, double kind) {
    Collider::ShapeKey k{};
    Vector3 s = c.transform()->lossyScale();
    k[0] = kind;
    k[4] = s.x, k[5] = s.y, k[6] = s.z;
    k[7] = c.center.x, k[8] = c.center.y, k[9] = c.center.z;
    return k;
}

}  // namespace

// Looked up when asked, not when the ray hit, so a stored hit reports the body the collider
// belongs to now.
Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
Transform* RaycastHit::transform() const { return collider ? collider->transform() : nullptr; }

void Rigidbody::OnEnable() { world().Get<PhysicsWorld>().Add(this); }
// Also runs when the world has no PhysicsWorld, in which case there is nothing to leave.
void Rigidbody::OnDisable() {
    if (auto* pw = world().FindService<PhysicsWorld>()) pw->Remove(this);
}

Vector3 Rigidbody::velocity() const { return body_ ? FromBt(body_->rigid()->getLinearVelocity()) : Vec3::zero; }
void Rigidbody::SetVelocity(const Vector3& v) {
    if (btRigidBody* bt = Dynamic(*this, body_)) {
        // Bullet does not apply the linear factor in this setter, so it is done here: with factor
        // (1, 0, 1) a velocity of (3, 2, 0) becomes (3, 0, 0).
        bt->setLinearVelocity(ToBt(v) * bt->getLinearFactor());
        // Setting a velocity does not wake a Bullet body. Zero is left out so that holding a
        // resting body still does not keep it awake.
        if (v != Vec3::zero) bt->activate(true);
    }
}
Vector3 Rigidbody::angularVelocity() const { return body_ ? FromBt(body_->rigid()->getAngularVelocity()) : Vec3::zero; }
void Rigidbody::SetAngularVelocity(const Vector3& w) {
    if (btRigidBody* bt = Dynamic(*this, body_)) {
        bt->setAngularVelocity(ToBt(w) * bt->getAngularFactor());
        if (w != Vec3::zero) bt->activate(true);
    }
}

// Force and Acceleration add up in Bullet until the next step consumes them; Impulse and
// VelocityChange alter the velocity at once, so velocity() shows them straight away.
void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    btRigidBody* bt = Dynamic(*this, body_);
    if (!bt) return;
    bt->activate(true);
    btVector3 f = ToBt(force);
    switch (mode) {
        case ForceMode::Force: bt->applyCentralForce(f); break;
        // Bullet divides by the mass later, so multiplying by it first leaves a pure acceleration.
        // The floor keeps a zero or negative mass field from cancelling or reversing the push.
        case ForceMode::Acceleration: bt->applyCentralForce(f * std::max(1e-4f, mass)); break;
        case ForceMode::Impulse: bt->applyCentralImpulse(f); break;
        case ForceMode::VelocityChange:
            // Goes past the mass entirely; the linear factor has to be applied by hand, as the
            // setter does not do it.
            bt->setLinearVelocity(bt->getLinearVelocity() + f * bt->getLinearFactor());
            break;
    }
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    btRigidBody* bt = Dynamic(*this, body_);
    if (!bt) return;
    bt->activate(true);
    btVector3 t = ToBt(torque);
    const float dt = world().clock().fixedDeltaTime;
    switch (mode) {
        case ForceMode::Force: bt->applyTorque(t); break;
        case ForceMode::Impulse: bt->applyTorqueImpulse(t); break;
        case ForceMode::Acceleration:
            // Avoids the inertia tensor by adding one fixed step's worth of angular velocity
            // directly: 10 rad/s² at a step of 0.02 s adds 0.2 rad/s. The result is a steady
            // acceleration only if this is called once per fixed step.
            bt->setAngularVelocity(bt->getAngularVelocity() + t * dt * bt->getAngularFactor());
            break;
        case ForceMode::VelocityChange:
            bt->setAngularVelocity(bt->getAngularVelocity() + t * bt->getAngularFactor());
            break;
    }
}

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode) {
    btRigidBody* bt = Dynamic(*this, body_);
    if (!bt) return;
    bt->activate(true);
    btVector3 f = ToBt(force);
    // Bullet wants the point relative to the centre of mass, in world axes. A zero arm gives no
    // torque.
    btVector3 arm = ToBt(position) - bt->getCenterOfMassPosition();
    const float m = std::max(1e-4f, mass);
    switch (mode) {
        case ForceMode::Force: bt->applyForce(f, arm); break;
        case ForceMode::Acceleration: bt->applyForce(f * m, arm); break;
        case ForceMode::Impulse: bt->applyImpulse(f, arm); break;
        // Scaling by the mass makes the linear change equal to the argument: with mass 2 and 3 m/s
        // asked for, an impulse of 6 yields 3 m/s. The spin still depends on the body's inertia.
        case ForceMode::VelocityChange: bt->applyImpulse(f * m, arm); break;
    }
}

void Rigidbody::AddExplosionForce(float explosionForce, const Vector3& explosionPosition, float explosionRadius,
                                  float upwardsModifier, ForceMode mode) {
    btRigidBody* bt = Dynamic(*this, body_);
    if (!bt) return;
    // The body's point nearest the explosion, on the bounds of its colliders.
    Vector3 centre = FromBt(bt->getCenterOfMassPosition());
    // Stays the centre of mass for a body without collider shapes.
    Vector3 nearest = centre;
    if (body_->compound->getNumChildShapes() > 0) {
        btVector3 lo, hi;
        body_->compound->getAabb(bt->getWorldTransform(), lo, hi);
        // Clamping to the world-aligned box gives its closest point. An explosion inside the box
        // clamps to itself, so the distance is 0 and the strength is full.
        nearest = glm::clamp(explosionPosition, FromBt(lo), FromBt(hi));
    }
    float distance = Vec3::Distance(explosionPosition, nearest);
    if (explosionRadius > 0 && distance > explosionRadius) return;
    // With force 100, radius 10 and distance 4 the strength is 60. The distance is measured from
    // the real explosion position, not from the lowered source below.
    float strength = explosionRadius > 0 ? explosionForce * (1.0f - distance / explosionRadius) : explosionForce;
    Vector3 source = explosionPosition - Vec3::up * upwardsModifier;
    // Inside the bounds the nearest point is the explosion itself and gives no outward direction,
    // so the push goes through the centre of mass and adds no spin.
    Vector3 point = distance > 1e-5f ? nearest : centre;
    Vector3 direction = Vec3::Normalized(point - source);
    // There is nothing to push along, as when the explosion sits right on the centre of mass with
    // no upwards modifier.
    if (direction == Vec3::zero) return;
    AddForceAtPosition(direction * strength, point, mode);
}

Vector3 Rigidbody::GetPointVelocity(const Vector3& worldPoint) const {
    if (!body_) return Vec3::zero;
    btRigidBody* bt = body_->rigid();
    // Linear velocity plus spin times arm: a body turning at 2 rad/s about y, with the point 3 m
    // out along x, adds 6 m/s along -z.
    return FromBt(bt->getVelocityInLocalPoint(ToBt(worldPoint) - bt->getCenterOfMassPosition()));
}

// A body that is only about to fall asleep still counts as awake, and so does a component without
// a Bullet body.
bool Rigidbody::IsSleeping() const { return body_ && body_->rigid()->getActivationState() == ISLAND_SLEEPING; }

// The velocities are cleared first; otherwise the body would carry on with its old motion once
// woken. Kinematic bodies are left as they are.
void Rigidbody::Sleep() {
    if (btRigidBody* bt = Dynamic(*this, body_)) {
        bt->setLinearVelocity(btVector3(0, 0, 0));
        bt->setAngularVelocity(btVector3(0, 0, 0));
        bt->setActivationState(ISLAND_SLEEPING);
    }
}

// Unlike the force calls this also reaches kinematic bodies.
void Rigidbody::WakeUp() {
    if (body_) body_->rigid()->activate(true);
}

// A pending move target comes first, so reading back after MovePosition gives the new place before
// the step has run. Next comes the Bullet pose, and the transform when there is no Bullet body.
Vector3 Rigidbody::position() const {
    if (hasMoveTarget_) return movePosition_;
    return body_ ? FromBt(body_->rigid()->getWorldTransform().getOrigin()) : transform()->position();
}

Quaternion Rigidbody::rotation() const {
    if (hasMoveTarget_) return moveRotation_;
    return body_ ? FromBt(body_->rigid()->getWorldTransform().getRotation()) : transform()->rotation();
}

void Rigidbody::MovePosition(const Vector3& p) {
    if (!isKinematic || !body_) {
        transform()->SetPosition(p);
        return;
    }
    // The target is a whole pose, so the half not being set is filled from the present one.
    // rotation() must be read before hasMoveTarget_ is set, or it would return a stale
    // moveRotation_. With a target already pending it returns that one, so MovePosition and
    // MoveRotation in the same step combine in either order.
    moveRotation_ = rotation();
    movePosition_ = p;
    hasMoveTarget_ = true;
}

void Rigidbody::MoveRotation(const Quaternion& q) {
    if (!isKinematic || !body_) {
        transform()->SetRotation(q);
        return;
    }
    movePosition_ = position();
    // Normalized here because rotation() hands this value back unchanged until the target is used
    // up.
    moveRotation_ = Quat::Normalize(q);
    hasMoveTarget_ = true;
}

// Starts at the collider's own object and goes up. A disabled or inactive Rigidbody is passed
// over, so its colliders fall to the next enabled one above, or become static. The walk is
// repeated on every call.
Rigidbody* Collider::attachedRigidbody() const {
    for (Transform* t = transform(); t; t = t->parent())
        if (auto* rb = t->gameObject()->GetComponent<Rigidbody>())
            if (rb->isActiveAndEnabled()) return rb;
    return nullptr;
}

void Collider::OnEnable() { world().Get<PhysicsWorld>().Add(this); }
void Collider::OnDisable() {
    if (auto* pw = world().FindService<PhysicsWorld>()) pw->Remove(this);
}
// Ignored pairs are kept by instance id and outlive a mere disable; only destruction drops them.
// The collider may be on either side of a pair. erase returns the next element, so the loop header
// must not advance as well.
void Collider::OnDestroy() {
    auto* pw = world().FindService<PhysicsWorld>();
    if (!pw) return;
    auto& ignored = pw->impl().ignored;
    for (auto it = ignored.begin(); it != ignored.end();)
        it = (it->first == instanceId() || it->second == instanceId()) ? ignored.erase(it) : std::next(it);
}

Collider::ShapeKey BoxCollider::shapeKey() const {
    ShapeKey k = BaseKey(*this, 1);
    k[1] = size.x, k[2] = size.y, k[3] = size.z;
    return k;
}

Collider::ShapeKey SphereCollider::shapeKey() const {
    ShapeKey k = BaseKey(*this, 2);
    k[1] = radius;
    return k;
}

Collider::ShapeKey CapsuleCollider::shapeKey() const {
    ShapeKey k = BaseKey(*this, 3);
    k[1] = radius, k[2] = height, k[3] = direction;
    return k;
}

// The mesh is identified by its address and its version, so both swapping the mesh and editing it
// in place change the key. Version -1 marks the absence of a mesh.
Collider::ShapeKey MeshCollider::shapeKey() const {
    ShapeKey k = BaseKey(*this, 4);
    k[1] = static_cast<double>(reinterpret_cast<std::uintptr_t>(sharedMesh_.get()));
    k[10] = sharedMesh_ ? static_cast<double>(sharedMesh_->version()) : -1.0;
    return k;
}

// slopeLimit and skinWidth are left out: Move reads them afresh on each call, so changing them
// causes no rebuild.
Collider::ShapeKey CharacterController::shapeKey() const {
    ShapeKey k = BaseKey(*this, 5);
    k[1] = radius, k[2] = height;
    return k;
}

// Only stores the mesh; the changed shapeKey is what makes the difference known.
void MeshCollider::SetSharedMesh(MeshPtr mesh) { sharedMesh_ = std::move(mesh); }

void MeshCollider::OnEnable() {
    // Taken before the base class registers the collider, so that it joins with its mesh. Once
    // taken the mesh is kept: a later change of the filter's mesh is not followed.
    if (!sharedMesh_)
        if (auto* filter = GetComponent<MeshFilter>()) sharedMesh_ = filter->mesh;
    Collider::OnEnable();
}

// Collide and slide: sweep the capsule along what is left of the motion,
// stop short of the first thing hit and go on along its surface.
CollisionFlags CharacterController::Move(const Vector3& motion) {
    auto& pw = world().Get<PhysicsWorld>();
    // Brings moved transforms and new colliders into Bullet, so the sweep tests the scene as it
    // stands now, even between steps.
    pw.Sync();
    PhysicsWorld::Impl& m = pw.impl();
    const Vector3 s = glm::abs(transform()->lossyScale());
    const float r = std::max(1e-4f, radius * std::max(s.x, s.z));
    // Bullet's capsule height excludes the caps. Radius 0.5 and height 2 under scale (1, 2, 1)
    // give r = 0.5 and a middle part of 4 - 1 = 3; a capsule too short for its caps becomes a
    // sphere.
    btCapsuleShape capsule(r, std::max(0.0f, height * s.y - 2 * r));
    const btQuaternion rotation = ToBt(transform()->rotation());
    // The smallest upward normal component that counts as ground: at 45 degrees about 0.707, so a
    // 30 degree slope (0.866) is Below and a 60 degree one (0.5) is Sides.
    const float minUp = std::cos(slopeLimit * Scalar::Deg2Rad);
    const btCollisionObject* self = body_ ? body_->object.get() : nullptr;

    // Filters in two stages: needsCollision rejects whole bodies before their shapes are tested,
    // addSingleResult rejects single hits that the closest result must not record.
    struct Sweep : btCollisionWorld::ClosestConvexResultCallback {
        Sweep(const btVector3& a, const btVector3& b) : ClosestConvexResultCallback(a, b) {}
        const btCollisionObject* self = nullptr;
        const PhysicsWorld::Impl* impl = nullptr;
        const Collider* mover = nullptr;
        btVector3 direction;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            // Skips the mover's own Bullet object and objects without contact response, which it
            // passes through.
            if (o == self || (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) return false;
            const PhysicsBody* body = impl->BodyOf(o);
            // Every hit on a body whose colliders the mover all ignores would be
            // dropped below; the sweep need not work them out (a walker passes
            // over the track pieces it ignores).
            if (!body || impl->IgnoresAllOf(mover, *body)) return false;
            impl->BuildMeshTrees(*body);
            return true;
        }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
            btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                             : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            // Returning without calling the base class leaves the closest fraction alone, so
            // surfaces farther on can still be found. Walking level on a floor gives a dot product
            // of 0, and the floor does not stop the walk.
            if (n.dot(direction) >= 0) return 1;  // leaving a surface it already touches
            // One Bullet object may hold several colliders, and ignoring is decided per pair, so
            // the collider actually hit has to be found.
            const Collider* other = impl->HitCollider(r.m_hitCollisionObject, r.m_localShapeInfo, m_convexFromWorld,
                                                      m_convexToWorld, r.m_hitFraction);
            if (impl->Ignored(mover, other)) return 1;
            return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
        }
    };

    // The sweep follows the capsule's centre, which may lie off the transform's origin; only the
    // displacement is carried over to the transform at the end.
    const Vector3 start = transform()->TransformPoint(center);
    Vector3 position = start;
    Vector3 remaining = motion;
    CollisionFlags flags = CollisionFlags::None;
    // At most four surfaces are handled per call, and motion left after that is dropped, which
    // bounds the work in tight corners.
    for (int pass = 0; pass < 4 && Vec3::Magnitude(remaining) > 1e-6f; ++pass) {
        const float length = Vec3::Magnitude(remaining);
        const Vector3 direction = remaining / length;
        btTransform from(rotation, ToBt(position)), to(rotation, ToBt(position + remaining));
        Sweep sweep(from.getOrigin(), to.getOrigin());
        sweep.self = self;
        sweep.impl = &m;
        sweep.mover = this;
        sweep.direction = ToBt(direction);
        m.world.convexSweepTest(&capsule, from, to, sweep);
        if (!sweep.hasHit()) {
            position += remaining;
            break;
        }
        // For a 2 m motion hit at fraction 0.5 with a skin of 0.01, the capsule goes 0.99 m. The
        // floor at 0 keeps it from being moved backwards when it starts closer than the skin.
        const float travel = std::max(0.0f, sweep.m_closestHitFraction * length - skinWidth);
        position += direction * travel;
        const Vector3 normal = Vec3::Normalized(FromBt(sweep.m_hitNormalWorld));
        // Flags add up over the passes, so a single Move can report both Below and Sides.
        if (normal.y >= minUp)
            flags = flags | CollisionFlags::Below;
        else if (normal.y <= -minUp)
            flags = flags | CollisionFlags::Above;
        else
            flags = flags | CollisionFlags::Sides;
        remaining = direction * (length - travel);
        // Takes out the part that points into the surface: (1, -1, 0) against a floor with normal
        // (0, 1, 0) leaves (1, 0, 0) for the next pass.
        remaining -= normal * Vec3::Dot(remaining, normal);
    }
    transform()->SetPosition(transform()->position() + (position - start));
    const float dt = Time::deltaTime();
    // Measured from the distance really covered, not the motion asked for, so pushing straight at
    // a wall gives about zero.
    velocity_ = dt > 0 ? (position - start) / dt : Vec3::zero;
    // Replaced on every call. Since level motion over a floor records no hit, isGrounded() needs
    // some downward motion in each Move to stay true.
    collisionFlags_ = flags;
    return flags;
}

// Like the other helpers here that go through World::Current(), this needs a current world.
void Physics::IgnoreCollision(Collider* a, Collider* b, bool ignore) {
    World::Current()->Get<PhysicsWorld>().IgnoreCollision(a, b, ignore);
}
bool Physics::GetIgnoreCollision(Collider* a, Collider* b) {
    return World::Current()->Get<PhysicsWorld>().GetIgnoreCollision(a, b);
}
namespace {
// Bit b of row a: layers a and b ignore each other.
std::array<std::uint32_t, kLayerCount> ignoredLayers{};
bool ValidLayer(int layer) { return layer >= 0 && layer < kLayerCount; }
}  // namespace

// Writes both rows, which keeps the table symmetric and lets LayersMeet read just one. Ignoring 3
// and 5 sets bit 5 in row 3 and bit 3 in row 5. A layer out of range makes the call do nothing.
void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
    if (!ValidLayer(layer1) || !ValidLayer(layer2)) return;
    auto set = [ignore](std::uint32_t& row, int bit) { row = ignore ? row | (1u << bit) : row & ~(1u << bit); };
    set(ignoredLayers[size_t(layer1)], layer2);
    set(ignoredLayers[size_t(layer2)], layer1);
}
bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) { return !LayersMeet(layer1, layer2); }

// Layers out of range meet everything, so GetIgnoreLayerCollision answers false for them.
bool LayersMeet(int layer1, int layer2) {
    if (!ValidLayer(layer1) || !ValidLayer(layer2)) return true;
    return (ignoredLayers[size_t(layer1)] & (1u << layer2)) == 0;
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance) {
    return World::Current()->Get<PhysicsWorld>().Raycast(origin, direction, hit, maxDistance);
}
bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance) {
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance);
}
std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance) {
    return World::Current()->Get<PhysicsWorld>().RaycastAll(origin, direction, maxDistance);
}
Vector3 Physics::gravity() { return World::Current()->Get<PhysicsWorld>().gravity(); }
void Physics::SetGravity(const Vector3& g) { World::Current()->Get<PhysicsWorld>().SetGravity(g); }

// The returned text is the loader's error message. An object whose limit is missing or not a
// number ends at the last line and leaves `out` untouched.
std::string FieldCodec<SoftJointLimit>::Read(const Json& j, SoftJointLimit& out, LoadContext&) {
    if (j.is_number()) return ReadFiniteFloat(j, out.limit);
    if (j.is_object() && j.contains("limit") && j["limit"].is_number()) return ReadFiniteFloat(j["limit"], out.limit);
    return "expected a number or {\"limit\": number}";
}

// A struct rather than a free function because Joint names it as a friend, which lets it reach the
// private connectedBody_.
struct PhysicsRegistration {
    static void Register() {
        // The strings are the names used in scene files; renaming one breaks the scenes that use
        // it, while the C++ member can be renamed freely.
        RegisterComponent<Rigidbody>("Rigidbody")
            .Field("mass", &Rigidbody::mass)
            .Field("drag", &Rigidbody::drag)
            .Field("angularDrag", &Rigidbody::angularDrag)
            .Field("useGravity", &Rigidbody::useGravity)
            .Field("isKinematic", &Rigidbody::isKinematic)
            .Field("interpolation", &Rigidbody::interpolation)
            .Field("constraints", &Rigidbody::constraints);
        RegisterComponent<BoxCollider>("BoxCollider")
            .Field("isTrigger", &Collider::isTrigger)
            .Field("center", &Collider::center)
            .Field("size", &BoxCollider::size);
        RegisterComponent<SphereCollider>("SphereCollider")
            .Field("isTrigger", &Collider::isTrigger)
            .Field("center", &Collider::center)
            .Field("radius", &SphereCollider::radius);
        RegisterComponent<CapsuleCollider>("CapsuleCollider")
            .Field("isTrigger", &Collider::isTrigger)
            .Field("center", &Collider::center)
            .Field("radius", &CapsuleCollider::radius)
            .Field("height", &CapsuleCollider::height)
            .Field("direction", &CapsuleCollider::direction);
        // The mesh is private, so it goes through its getter and setter instead of a member
        // pointer.
        RegisterComponent<MeshCollider>("MeshCollider")
            .Field("isTrigger", &Collider::isTrigger)
            .Property<MeshPtr>("sharedMesh", &MeshCollider::sharedMesh, &MeshCollider::SetSharedMesh);
        RegisterComponent<CharacterController>("CharacterController")
            .Field("isTrigger", &Collider::isTrigger)
            .Field("center", &Collider::center)
            .Field("radius", &CharacterController::radius)
            .Field("height", &CharacterController::height)
            .Field("slopeLimit", &CharacterController::slopeLimit)
            .Field("skinWidth", &CharacterController::skinWidth);
        JointFields(RegisterComponent<FixedJoint>("FixedJoint"));
        JointFields(RegisterComponent<DistanceJoint>("DistanceJoint")).Field("distance", &DistanceJoint::distance);
        JointFields(RegisterComponent<ConfigurableJoint>("ConfigurableJoint"))
            .Field("xMotion", &ConfigurableJoint::xMotion)
            .Field("yMotion", &ConfigurableJoint::yMotion)
            .Field("zMotion", &ConfigurableJoint::zMotion)
            .Field("angularXMotion", &ConfigurableJoint::angularXMotion)
            .Field("angularYMotion", &ConfigurableJoint::angularYMotion)
            .Field("angularZMotion", &ConfigurableJoint::angularZMotion)
            .Field("linearLimit", &ConfigurableJoint::linearLimit)
            .Field("lowAngularXLimit", &ConfigurableJoint::lowAngularXLimit)
            .Field("highAngularXLimit", &ConfigurableJoint::highAngularXLimit)
            .Field("angularYLimit", &ConfigurableJoint::angularYLimit)
            .Field("angularZLimit", &ConfigurableJoint::angularZLimit)
            .Field("swapBodies", &ConfigurableJoint::swapBodies);
    }
    // Adds the fields all joints share and returns the registration, so that a joint type can
    // chain its own after them.
    template <class J>
    static ComponentRegistration<J> JointFields(ComponentRegistration<J> r) {
        r.Field("connectedBody", &Joint::connectedBody_)
            .Field("anchor", &Joint::anchor)
            .Field("connectedAnchor", &Joint::connectedAnchor)
            .Field("autoConfigureConnectedAnchor", &Joint::autoConfigureConnectedAnchor)
            .Field("axis", &Joint::axis)
            .Field("secondaryAxis", &Joint::secondaryAxis)
            .Field("breakForce", &Joint::breakForce)
            .Field("breakTorque", &Joint::breakTorque)
            .Field("breakAxis", &Joint::breakAxis)
            .Field("enableCollision", &Joint::enableCollision)
            .Field("solverIterations", &Joint::solverIterations);
        return r;
    }
};

namespace {
// Registers during static initialization, before main; the comma expression only supplies a value
// for the constant.
const bool physicsRegistered = (PhysicsRegistration::Register(), true);
}

}  // namespace engine
