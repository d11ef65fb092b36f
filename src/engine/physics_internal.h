#pragma once
// The Bullet side of PhysicsWorld, shared by the physics sources only.

#include "engine/physics.h"

#include <btBulletDynamicsCommon.h>

#include <map>
#include <memory>
#include <set>
#include <unordered_set>
#include <vector>

namespace engine {

inline btVector3 ToBt(const Vector3& v) { return btVector3(v.x, v.y, v.z); }
inline Vector3 FromBt(const btVector3& v) { return Vector3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(const Quaternion& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quaternion FromBt(const btQuaternion& q) { return Quaternion(q.w(), q.x(), q.y(), q.z()); }
inline btTransform ToBt(const Vector3& p, const Quaternion& q) { return btTransform(ToBt(q), ToBt(p)); }

// Collision filter groups: statics never pair with statics, bodies without
// colliders pair with nothing.
enum FilterGroup : int { kDynamicGroup = 1, kStaticGroup = 2, kMovingGroup = 4, kAllGroups = -1 };

// A triangle mesh whose tree is built when a contact first reaches into it:
// most rail meshes are never touched (a cart ignores its own pieces), and
// building all their trees cost more than the rest of a level's first step.
class LazyMeshShape final : public btBvhTriangleMeshShape {
public:
    explicit LazyMeshShape(btStridingMeshInterface* mesh) : btBvhTriangleMeshShape(mesh, true, false) {}
    void processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin,
                             const btVector3& aabbMax) const override {
        Build();
        btBvhTriangleMeshShape::processAllTriangles(callback, aabbMin, aabbMax);
    }
    void Build() const {
        auto* self = const_cast<LazyMeshShape*>(this);
        if (!self->getOptimizedBvh()) self->buildOptimizedBvh();
    }
};

// One Bullet collision object: a rigid body with the compound of its
// colliders, or a single static, trigger or character collider.
struct PhysicsBody {
    enum class Kind { Rigid, Static, Trigger, Character };
    Kind kind = Kind::Static;
    PhysicsWorld::Impl* impl = nullptr;
    Rigidbody* rigidbody = nullptr;  // Rigid
    Collider* owner = nullptr;       // Static, Trigger, Character
    bool moving = false;             // a trigger carried by a body
    Rigidbody* carrier = nullptr;    // that body

    std::vector<Collider*> colliders;  // the compound's children, in order; null once removed
    std::vector<Collider*> gathered;   // the colliders that belong to it now (rigid bodies)
    std::vector<Collider::ShapeKey> keys;
    std::vector<btTransform> childPoses;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btStridingMeshInterface>> meshes;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btCollisionObject> object;  // a btRigidBody for Rigid
    bool inWorld = false;
    bool builtHulls = false;  // meshes built as convex hulls (dynamic body)
    bool forceRebuild = false;
    std::uint64_t transformVersion = 0;

    // Settings last pushed to Bullet.
    float mass = -1, drag = -1, angularDrag = -1, dampingStep = -1;
    int kinematic = -1, gravity = -1, constraints = -1;

    // Interpolation between the last two physics poses.
    btTransform previous = btTransform::getIdentity(), current = btTransform::getIdentity();

    // The rigid body this moves with: its own, or a moving trigger's carrier.
    const Rigidbody* carried() const { return kind == Kind::Rigid ? rigidbody : carrier; }
    btRigidBody* rigid() const { return kind == Kind::Rigid ? static_cast<btRigidBody*>(object.get()) : nullptr; }
    Collider* ColliderAt(int index) const {
        if (colliders.empty()) return nullptr;
        if (index < 0 || index >= static_cast<int>(colliders.size())) index = 0;
        return colliders[static_cast<size_t>(index)];
    }
    // The object whose scripts hear about this body's contacts.
    GameObject* receiver(const Collider* c) const;
};

struct JointState {
    Joint* joint = nullptr;
    std::unique_ptr<btTypedConstraint> constraint;
    btGeneric6DofSpring2Constraint* sixDof = nullptr;  // the constraint, when the joint is not a DistanceJoint
    btJointFeedback feedback;
    btRigidBody* own = nullptr;
    btRigidBody* other = nullptr;  // null: the world
    bool ownIsA = true;
    bool dirty = true;
    bool warned = false;
    Vector3 anchor{0}, connectedAnchor{0}, axis{0}, secondaryAxis{0};
    bool swap = false, enableCollision = false, autoAnchor = true;
    btMatrix3x3 restBasisB;  // the connected frame's rotation taken at build time
    float builtLength = 0;   // a DistanceJoint's anchors' distance at build time
};

class PhysicsDispatcher : public btCollisionDispatcher {
public:
    using btCollisionDispatcher::btCollisionDispatcher;
    // Two bodies that nothing moves but the game need no contacts between
    // them, unless one is a trigger.
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override;
};

// Bullet's default pools hold 4096 contact manifolds and 4096 pair
// algorithms, written through once when the world is made: 4 MB and about a
// thousand page faults, a third of a level's start-up. A level keeps a few
// dozen of each; beyond the pools Bullet allocates from the heap.
inline btDefaultCollisionConstructionInfo SmallPools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
}

struct PhysicsWorld::Impl {
    btDefaultCollisionConfiguration configuration{SmallPools()};
    PhysicsDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};

    std::vector<Rigidbody*> rigidbodies;
    std::vector<Collider*> colliders;  // by instance id
    std::vector<Joint*> joints;

    // Which collider belongs to which body, kept until colliders, bodies or
    // the activation state of the hierarchy change.
    std::uint64_t membersVersion = 1;  // moves on as colliders and rigid bodies come and go
    std::uint64_t groupedMembers = 0, groupedActivation = 0;
    const World* groupedWorld = nullptr;
    std::vector<char> groupedTriggers;  // isTrigger of each collider when grouped
    std::vector<Collider*> ownColliders;
    std::map<Rigidbody*, std::unique_ptr<PhysicsBody>> rigidBodies;
    std::map<Collider*, std::unique_ptr<PhysicsBody>> ownBodies;
    std::map<Joint*, std::unique_ptr<JointState>> jointStates;
    using IdPair = std::pair<std::uint64_t, std::uint64_t>;  // the smaller instance id first
    struct IdPairHash {
        size_t operator()(const IdPair& k) const { return size_t(k.first * 0x9E3779B97F4A7C15ull ^ k.second); }
    };
    std::unordered_set<IdPair, IdPairHash> ignored;

    // Pairs touching after the last step, by instance ids, for enter/exit.
    struct TriggerPair {
        Ref<Collider> a, b;
    };
    using TriggerKey = IdPair;
    // Sorted by key, one entry per key; `stepTriggers` is the buffer the
    // next step builds (the two swap after each step).
    std::vector<std::pair<TriggerKey, TriggerPair>> triggerPairs, stepTriggers;
    // The overlaps one step finds, in the order found; reused from step to step.
    struct FoundTrigger {
        TriggerKey key;
        Collider* a;
        Collider* b;
    };
    std::vector<FoundTrigger> foundTriggers;
    // Two bodies touching in one step, with the contacts between them. The
    // first `touchCount` entries are this step's; the rest keep their
    // buffers for the next steps.
    struct Touch {
        IdPair key;
        PhysicsBody* a;
        PhysicsBody* b;
        Collider* ca;
        Collider* cb;
        std::vector<ContactPoint> contactsA;  // normals towards a
    };
    std::vector<Touch> touches;
    size_t touchCount = 0;
    // The body pairs touching after the last step, sorted; `stepTouching` is
    // the buffer the next step fills.
    std::vector<IdPair> touching, stepTouching;

    PhysicsBody* BodyOf(const btCollisionObject* o) const { return static_cast<PhysicsBody*>(o->getUserPointer()); }
    bool Ignored(const Collider* a, const Collider* b) const;
    // Whether `c` ignores every collider of `body` (false for a body without any).
    bool IgnoresAllOf(const Collider* c, const PhysicsBody& body) const;
    void AddToWorld(PhysicsBody& b);
    void RemoveFromWorld(PhysicsBody& b);
    // Ray casts and sweeps reach into the meshes' trees directly, so a query
    // builds the trees of each body it is about to test, and no others.
    void BuildMeshTrees(const PhysicsBody& b) const;
    // Frees the pair's cached contacts so that an ignore change takes effect at once.
    void ForgetPair(const btCollisionObject* a, const btCollisionObject* b);
    Collider* HitCollider(const btCollisionObject* o, const btCollisionWorld::LocalShapeInfo* info,
                          const btVector3& from, const btVector3& to, btScalar fraction) const;
};

constexpr int kLayerCount = 32;
// False when the layer table keeps objects on these layers apart.
bool LayersMeet(int layer1, int layer2);

// The collider's frame in the world: its rotation and its centre point.
btTransform ColliderFrame(const Collider& c);
// The unscaled world pose of an object's transform.
btTransform TransformPose(const Transform& t);

}  // namespace engine
