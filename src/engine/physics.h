#pragma once
// Rigid bodies, colliders, joints, character controllers and ray casts on
// Bullet. PhysicsWorld is the service that owns the Bullet world and steps it
// once per fixed step; the components below describe what it simulates. The
// conventions and the per-step order are written down in docs/engine-physics.md.

#include "engine/mesh.h"
#include "engine/object.h"
#include "engine/serialize.h"
#include "engine/world.h"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace engine {

class Rigidbody;
class Collider;
class Joint;
class CharacterController;
class PhysicsWorld;
struct PhysicsBody;
struct JointState;

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

enum class RigidbodyConstraints : int {
    None = 0,
    FreezePositionX = 1 << 1,
    FreezePositionY = 1 << 2,
    FreezePositionZ = 1 << 3,
    FreezeRotationX = 1 << 4,
    FreezeRotationY = 1 << 5,
    FreezeRotationZ = 1 << 6,
    FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
    FreezeAll = FreezePosition | FreezeRotation,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) & static_cast<int>(b));
}
constexpr bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
    return (static_cast<int>(set) & static_cast<int>(flag)) != 0;
}

// Interpolate shows a body between its last two physics poses on frames that
// fall between steps, so that motion looks smooth at any frame rate.
enum class RigidbodyInterpolation { None, Interpolate };

struct ContactPoint {
    Vector3 point{0};
    Vector3 normal{0};  // pointing from the other collider towards the receiver
};

// What OnCollisionEnter receives: the other side of the contact.
struct Collision {
    GameObject* gameObject = nullptr;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    std::vector<ContactPoint> contacts;
    Vector3 relativeVelocity{0};  // the other body's velocity minus the receiver's
};

struct RaycastHit {
    Vector3 point{0};
    Vector3 normal{0};
    float distance = 0;
    Collider* collider = nullptr;
    Rigidbody* rigidbody() const;
    Transform* transform() const;
};

// A body moved by the physics engine, or by the game when kinematic. Its pose
// follows the object's transform both ways: moving the transform teleports the
// body, and each physics step writes the body's pose back.
class Rigidbody : public Behaviour {
public:
    float mass = 1.0f;
    float drag = 0.0f;          // linear: v *= 1 / (1 + drag * step) each step
    float angularDrag = 0.05f;  // the same for the angular velocity
    bool useGravity = true;
    bool isKinematic = false;
    RigidbodyInterpolation interpolation = RigidbodyInterpolation::None;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;  // world axes

    Vector3 velocity() const;
    void SetVelocity(const Vector3& v);
    Vector3 angularVelocity() const;  // radians per second, world axes
    void SetAngularVelocity(const Vector3& w);

    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode = ForceMode::Force);
    // Pushes away from `centre`, fading linearly to nothing at `radius` (0: no
    // fading) from the body's nearest collider point; the upwards modifier moves
    // the centre that much below the body's point for the direction.
    void AddExplosionForce(float explosionForce, const Vector3& explosionPosition, float explosionRadius,
                           float upwardsModifier = 0.0f, ForceMode mode = ForceMode::Force);
    Vector3 GetPointVelocity(const Vector3& worldPoint) const;

    bool IsSleeping() const;
    void Sleep();
    void WakeUp();

    // The physics pose (the transform may lag behind with interpolation).
    Vector3 position() const;
    Quaternion rotation() const;
    // Moves a kinematic body through the next physics step, so that it pushes
    // and carries what it meets; on a dynamic body it is a teleport.
    void MovePosition(const Vector3& position);
    void MoveRotation(const Quaternion& rotation);

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    PhysicsBody* body_ = nullptr;
    bool hasMoveTarget_ = false;
    Vector3 movePosition_{0};
    Quaternion moveRotation_{1, 0, 0, 0};
};

// The shape of an object for collisions, triggers and ray casts. A collider
// belongs to the nearest enabled Rigidbody on its object or an ancestor; the
// colliders of one body form a single compound shape. Without a body it is static.
class Collider : public Behaviour {
public:
    bool isTrigger = false;
    Vector3 center{0, 0, 0};

    Rigidbody* attachedRigidbody() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // What the Bullet shape is built from; a change rebuilds it.
    using ShapeKey = std::array<double, 12>;  // kind, dimensions, scale, center, mesh version
    virtual ShapeKey shapeKey() const = 0;

private:
    friend class PhysicsWorld;
    friend class CharacterController;
    PhysicsBody* body_ = nullptr;  // the Bullet object this collider is part of
};

class BoxCollider : public Collider {
public:
    Vector3 size{1, 1, 1};

    ShapeKey shapeKey() const override;
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;

    ShapeKey shapeKey() const override;
};

// A capsule along x (0), y (1) or z (2); the height includes both caps.
class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;

    ShapeKey shapeKey() const override;
};

// Triangles of an engine mesh. Static and kinematic bodies collide with the
// exact triangles; on a dynamic body the mesh's convex hull is used, since
// Bullet cannot collide two moving triangle meshes. Rebuilt when the mesh's
// version changes. Without a mesh of its own it takes its MeshFilter's.
class MeshCollider : public Collider {
public:
    const MeshPtr& sharedMesh() const { return sharedMesh_; }
    void SetSharedMesh(MeshPtr mesh);
    void OnEnable() override;

    ShapeKey shapeKey() const override;

private:
    MeshPtr sharedMesh_;
};

enum class CollisionFlags : int { None = 0, Sides = 1, Above = 2, Below = 4 };
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr bool HasFlag(CollisionFlags set, CollisionFlags flag) {
    return (static_cast<int>(set) & static_cast<int>(flag)) != 0;
}

// An upright capsule moved by the game, not by forces: Move slides it along
// what it meets and stops it at walls. Other bodies and triggers see it as a
// kinematic collider.
class CharacterController : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;
    float slopeLimit = 45.0f;   // degrees: steeper surfaces count as sides
    float skinWidth = 0.01f;    // gap kept to what it touches

    CollisionFlags Move(const Vector3& motion);
    bool isGrounded() const { return HasFlag(collisionFlags_, CollisionFlags::Below); }
    CollisionFlags collisionFlags() const { return collisionFlags_; }
    // The velocity of the last Move, per second of scaled time.
    Vector3 velocity() const { return velocity_; }

    ShapeKey shapeKey() const override;

private:
    CollisionFlags collisionFlags_ = CollisionFlags::None;
    Vector3 velocity_{0};
};

enum class ConfigurableJointMotion { Locked, Limited, Free };

struct SoftJointLimit {
    float limit = 0;  // metres for linear limits, degrees for angular ones
};
// A number, or {"limit": x}.
template <>
struct FieldCodec<SoftJointLimit> {
    static std::string Read(const Json& j, SoftJointLimit& out, LoadContext& ctx);
    static void Copy(SoftJointLimit& dst, const SoftJointLimit& src, const CloneMap&) { dst = src; }
};

// A constraint between the body on this object and a connected body (none:
// the world). The joint frame sits at `anchor` (local to this body) with x
// along `axis`, y along `secondaryAxis` and z = x × y. The connected side's
// frame is taken from the present poses whenever the joint is built or its
// connected body changes, so that is the rest pose the joint holds, unless
// SetConnectedFrame places it.
class Joint : public Behaviour {
public:
    Vector3 anchor{0, 0, 0};
    Vector3 connectedAnchor{0, 0, 0};  // local to the connected body, or world
    bool autoConfigureConnectedAnchor = true;
    Vector3 axis{1, 0, 0};
    Vector3 secondaryAxis{0, 1, 0};
    float breakForce = std::numeric_limits<float>::infinity();   // newtons
    float breakTorque = std::numeric_limits<float>::infinity();  // newton metres
    // When not zero, a world direction: only the force along it counts against
    // breakForce, so a joint that holds a body against sliding is not broken by
    // the body's weight, which other joints share.
    Vector3 breakAxis{0, 0, 0};
    bool enableCollision = false;
    // How many of the step's solver iterations work on this joint; 0 takes the
    // world's (PhysicsWorld::solverIterations). Fewer suit a joint that holds
    // well on its own and lets the others converge; more than the world's make
    // the step iterate longer for every constraint and contact.
    int solverIterations = 0;

    Rigidbody* connectedBody() const { return connectedBody_.get(); }
    // Also when set to the body it already has: the present poses become the rest pose.
    void SetConnectedBody(Rigidbody* body);
    // Places the connected side's frame at `anchor` with `rotation`, both local to
    // the connected body (world ones without it), and keeps it there across
    // SetConnectedBody, read in the new body's space. Moving it does not rebuild
    // the joint, so a frame that follows a path can be set anew every step.
    // Turns autoConfigureConnectedAnchor off.
    void SetConnectedFrame(const Vector3& anchor, const Quaternion& rotation);
    const std::optional<Quaternion>& connectedRotation() const { return connectedRotation_; }

    // What the joint applied to this body in the last physics step.
    Vector3 currentForce() const { return currentForce_; }
    Vector3 currentTorque() const { return currentTorque_; }
    bool broken() const { return broken_; }

    void OnEnable() override;
    void OnDisable() override;
    ~Joint() override;

protected:
    struct Motions {
        ConfigurableJointMotion linear[3], angular[3];
        float linearLimit, angularLow[3], angularHigh[3];  // metres, degrees
        bool swap;
    };
    virtual Motions motions() const = 0;

private:
    friend class PhysicsWorld;
    friend struct PhysicsRegistration;
    Ref<Rigidbody> connectedBody_;
    std::optional<Quaternion> connectedRotation_;
    // The placed frame moved since the physics world last pushed it to the constraint.
    bool connectedFrameMoved_ = false;
    JointState* state_ = nullptr;
    Vector3 currentForce_{0}, currentTorque_{0};
    bool broken_ = false;
};

// Each of the six axes of the joint frame Locked, Limited or Free.
class ConfigurableJoint : public Joint {
public:
    ConfigurableJointMotion xMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion yMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion zMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularXMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularYMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularZMotion = ConfigurableJointMotion::Free;
    SoftJointLimit linearLimit;          // distance from the anchor on each Limited linear axis
    SoftJointLimit lowAngularXLimit;     // degrees, for Limited angular x
    SoftJointLimit highAngularXLimit;
    SoftJointLimit angularYLimit;        // ± degrees, at most 90
    SoftJointLimit angularZLimit;        // ± degrees
    bool swapBodies = false;

protected:
    Motions motions() const override;
};

// Holds two bodies (or a body and the world) in their present relative pose.
class FixedJoint : public Joint {
protected:
    Motions motions() const override;
};

// Keeps `anchor` (on this body) at one distance from `connectedAnchor` (on the
// connected body, or in the world) and leaves every other motion free: a rod
// with a ball at each end, solved as one row instead of a body and two joints.
// Set autoConfigureConnectedAnchor false and place connectedAnchor: the
// automatic one lies on the anchor, which makes the distance 0.
class DistanceJoint : public Joint {
public:
    float distance = 0;  // metres; 0: the distance when the joint is built

protected:
    Motions motions() const override;
};

// Static helpers on the current world's physics.
class Physics {
public:
    static void IgnoreCollision(Collider* a, Collider* b, bool ignore = true);
    static bool GetIgnoreCollision(Collider* a, Collider* b);
    // Colliders whose objects are on these two layers (0-31) never meet: no
    // contacts, no trigger or collision messages. Like the layers themselves
    // the table is the program's, shared by every world; a change holds from
    // the next step. Ray casts do not look at it.
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layer1, int layer2);
    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                        float maxDistance = std::numeric_limits<float>::infinity());
    static bool Raycast(const Vector3& origin, const Vector3& direction,
                        float maxDistance = std::numeric_limits<float>::infinity());
    // Every hit along the ray, nearest first.
    static std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                              float maxDistance = std::numeric_limits<float>::infinity());
    static Vector3 gravity();
    static void SetGravity(const Vector3& g);
};

// The Bullet world of one engine World, stepped once per fixed step.
class PhysicsWorld : public Service {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;

    Vector3 gravity() const { return gravity_; }
    void SetGravity(const Vector3& g);
    // Whether ray casts report trigger colliders.
    bool queriesHitTriggers = true;
    // Solver iterations per step; locked joint axes sag less with more. The
    // fewest that hold a six-cart train's couplings within 2 mm over two
    // minutes of bench_solver's long line.
    int solverIterations = 15;

    void IgnoreCollision(Collider* a, Collider* b, bool ignore = true);
    bool GetIgnoreCollision(const Collider* a, const Collider* b) const;
    bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance);
    std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance);

    // Brings Bullet up to date with the scene (new colliders, moved transforms);
    // queries and the step call it themselves.
    void Sync();
    // Runs one step of `dt` seconds with its events; the frame loop calls it
    // through PhysicsStep.
    void Step(float dt);

    int order() const override { return -100; }
    void BeginFrame(World& world) override;
    void PhysicsStep(World& world) override;
    void OnObjectDestroyed(World& world, GameObject& object) override;

    // Component registration (from OnEnable/OnDisable and destructors).
    void Add(Rigidbody* rb);
    void Remove(Rigidbody* rb);
    void Add(Collider* c);
    void Remove(Collider* c);
    void Add(Joint* j);
    void Remove(Joint* j);
    void MarkJointDirty(Joint* j);

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    friend class Rigidbody;
    friend class CharacterController;
    void RefreshTopology();
    // Sorts the colliders into the bodies they belong to; false when nothing
    // that decides it changed since the last time.
    bool RegroupColliders();
    void SyncBodies();
    bool stepping_ = false;  // syncing for a step, which refreshes active objects' bounds itself
    void SyncJoints();
    void WriteBack(float dt);
    void Interpolate(double alpha);
    void DispatchEvents();
    void CheckJointBreaks();

    std::unique_ptr<Impl> impl_;
    Vector3 gravity_{0, -9.81f, 0};
};

}  // namespace engine
