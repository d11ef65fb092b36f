#include "engine/physics.h"

#include "engine/log.h"
#include "engine/physics_internal.h"
#include "engine/transform.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btConvexConcaveCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btConvexPolyhedron.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

namespace {

constexpr float kContactSlop = 0.01f;  // a collision counts as touching this close

std::pair<std::uint64_t, std::uint64_t> PairKey(std::uint64_t a, std::uint64_t b) {
    return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
}

// The collider a wrapper chain belongs to: child shapes carry their body and
// index, the compound above them and Bullet's triangles below them do not.
int ChildIndexOf(const btCollisionObjectWrapper* w) {
    for (; w; w = w->m_parent)
        if (w->getCollisionShape()->getUserPointer()) return w->getCollisionShape()->getUserIndex();
    return 0;
}

// Box and hull against a triangle mesh. Bullet clips the box against each
// triangle it overlaps and feeds every clipped corner into the pair's four
// contact slots as it goes, so a box resting across two triangles may keep a
// corner on the seam between them and lose a real one, and then tips. Here
// the corners of all triangles are gathered first and the four that support
// the box best (the deepest, then the widest spread) go into the manifold.
class MeshContactAlgorithm : public btConvexConcaveCollisionAlgorithm {
public:
    using btConvexConcaveCollisionAlgorithm::btConvexConcaveCollisionAlgorithm;

    void processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                          const btDispatcherInfo& info, btManifoldResult* out) override {
        Gather gather(w0, w1);
        gather.m_closestPointDistanceThreshold = out->m_closestPointDistanceThreshold;
        btConvexConcaveCollisionAlgorithm::processCollision(w0, w1, info, &gather);
        out->setPersistentManifold(gather.getPersistentManifold());
        if (!out->getPersistentManifold()) return;
        for (const Found* f : Reduce(gather.found)) {
            // The triangle the point came from, for the contact callback.
            btTriangleShape triangle(f->corners[0], f->corners[1], f->corners[2]);
            triangle.setMargin(f->margin);
            const btCollisionObjectWrapper* mesh = f->onA ? out->getBody0Wrap() : out->getBody1Wrap();
            btCollisionObjectWrapper wrap(mesh, &triangle, mesh->getCollisionObject(), mesh->getWorldTransform(),
                                          f->part, f->index);
            if (f->onA) {
                out->setBody0Wrap(&wrap);
                out->setShapeIdentifiersA(f->part, f->index);
            } else {
                out->setBody1Wrap(&wrap);
                out->setShapeIdentifiersB(f->part, f->index);
            }
            out->addContactPoint(f->normal, f->point, f->depth);
            if (f->onA)
                out->setBody0Wrap(mesh);
            else
                out->setBody1Wrap(mesh);
        }
    }

    template <bool Swapped>
    struct Create : btCollisionAlgorithmCreateFunc {
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                       const btCollisionObjectWrapper* w0,
                                                       const btCollisionObjectWrapper* w1) override {
            void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(MeshContactAlgorithm));
            return new (mem) MeshContactAlgorithm(ci, w0, w1, Swapped);
        }
    };

private:
    struct Found {
        btVector3 normal, point;
        btScalar depth;
        btVector3 corners[3];
        btScalar margin;
        bool onA;
        int part, index;
    };

    struct Gather : btManifoldResult {
        using btManifoldResult::btManifoldResult;
        std::vector<Found> found;
        void addContactPoint(const btVector3& normal, const btVector3& point, btScalar depth) override {
            if (!m_manifoldPtr || depth > m_manifoldPtr->getContactBreakingThreshold()) return;
            const bool onA = m_body0Wrap->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE;
            const btCollisionObjectWrapper* w = onA ? m_body0Wrap : m_body1Wrap;
            Found f{normal, point, depth, {}, 0, onA, onA ? m_partId0 : m_partId1, onA ? m_index0 : m_index1};
            if (w->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE) {
                auto* t = static_cast<const btTriangleShape*>(w->getCollisionShape());
                for (int i = 0; i < 3; ++i) f.corners[i] = t->m_vertices1[i];
                f.margin = t->getMargin();
            }
            found.push_back(f);
        }
    };

    static std::vector<const Found*> Reduce(const std::vector<Found>& found) {
        std::vector<const Found*> keep;
        if (found.empty()) return keep;
        if (found.size() <= 4) {
            for (const Found& f : found) keep.push_back(&f);
            return keep;
        }
        auto best = [&](auto&& score) {
            const Found* pick = nullptr;
            btScalar top = -1;
            for (const Found& f : found) {
                if (std::find(keep.begin(), keep.end(), &f) != keep.end()) continue;
                btScalar v = score(f.point);
                if (v > top) top = v, pick = &f;
            }
            if (pick) keep.push_back(pick);
        };
        keep.push_back(&*std::min_element(found.begin(), found.end(),
                                          [](const Found& a, const Found& b) { return a.depth < b.depth; }));
        const btVector3 a = keep[0]->point;
        best([&](const btVector3& p) { return (p - a).length2(); });
        const btVector3 b = keep[1]->point;
        best([&](const btVector3& p) { return (p - a).cross(p - b).length2(); });
        const btVector3 c = keep[2]->point;
        best([&](const btVector3& p) {
            return std::max({(a - b).cross(c - p).length2(), (a - c).cross(b - p).length2(),
                             (a - p).cross(b - c).length2()});
        });
        return keep;
    }
};

MeshContactAlgorithm::Create<false> meshContactCreate;
MeshContactAlgorithm::Create<true> meshContactSwappedCreate;

// A trigger only asks whether it overlaps. A character's capsule sitting deep
// in a trigger box (a passenger in its tram's boarding volume) would have GJK
// and EPA work out a penetration depth every step for that one yes; while the
// middle of the capsule is inside the box the answer is known without them.
// Pairs that are not triggers, and capsules not that far in, go to Bullet's
// own convex algorithm unchanged.
class TriggerCapsuleInBoxAlgorithm : public btCollisionAlgorithm {
public:
    TriggerCapsuleInBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* w0,
                                 const btCollisionObjectWrapper* w1, btCollisionAlgorithmCreateFunc& general)
        : btCollisionAlgorithm(ci), manifold_(ci.m_manifold) {
        if (!manifold_) {
            manifold_ = m_dispatcher->getNewManifold(w0->getCollisionObject(), w1->getCollisionObject());
            ownManifold_ = true;
        }
        btCollisionAlgorithmConstructionInfo shared = ci;
        shared.m_manifold = manifold_;
        general_ = general.CreateCollisionAlgorithm(shared, w0, w1);
    }

    ~TriggerCapsuleInBoxAlgorithm() override {
        general_->~btCollisionAlgorithm();
        m_dispatcher->freeCollisionAlgorithm(general_);
        if (ownManifold_) m_dispatcher->releaseManifold(manifold_);
    }

    void processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                          const btDispatcherInfo& info, btManifoldResult* out) override {
        out->setPersistentManifold(manifold_);
        const bool w0IsBox = w0->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE;
        const btCollisionObjectWrapper* box = w0IsBox ? w0 : w1;
        const btCollisionObjectWrapper* capsule = w0IsBox ? w1 : w0;
        if (IsTrigger(w0) || IsTrigger(w1)) {
            if (MiddleInside(*box, *capsule)) {
                const btScalar radius = static_cast<const btCapsuleShape*>(capsule->getCollisionShape())->getRadius();
                const btVector3 middle = capsule->getWorldTransform().getOrigin();
                const btVector3 up = box->getWorldTransform().getBasis().getColumn(1);
                // The point lies on the second body, the normal points away from it.
                out->addContactPoint(w0IsBox ? up : -up, middle, -radius);
                if (ownManifold_) out->refreshContactPoints();
                return;
            }
        }
        general_->processCollision(w0, w1, info, out);
        if (ownManifold_) out->refreshContactPoints();
    }

    btScalar calculateTimeOfImpact(btCollisionObject* a, btCollisionObject* b, const btDispatcherInfo& info,
                                   btManifoldResult* out) override {
        return general_->calculateTimeOfImpact(a, b, info, out);
    }

    void getAllContactManifolds(btManifoldArray& manifolds) override {
        if (ownManifold_) manifolds.push_back(manifold_);
    }

    struct Create : btCollisionAlgorithmCreateFunc {
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                       const btCollisionObjectWrapper* w0,
                                                       const btCollisionObjectWrapper* w1) override {
            auto* dispatcher = static_cast<btCollisionDispatcher*>(ci.m_dispatcher1);
            btCollisionAlgorithmCreateFunc* general = dispatcher->getCollisionConfiguration()->getCollisionAlgorithmCreateFunc(
                w0->getCollisionShape()->getShapeType(), w1->getCollisionShape()->getShapeType());
            if (!IsTrigger(w0) && !IsTrigger(w1)) return general->CreateCollisionAlgorithm(ci, w0, w1);
            void* mem = dispatcher->allocateCollisionAlgorithm(sizeof(TriggerCapsuleInBoxAlgorithm));
            return new (mem) TriggerCapsuleInBoxAlgorithm(ci, w0, w1, *general);
        }
    };

private:
    static bool IsTrigger(const btCollisionObjectWrapper* w) {
        return (w->getCollisionObject()->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
    }

    static bool MiddleInside(const btCollisionObjectWrapper& box, const btCollisionObjectWrapper& capsule) {
        const btVector3 half = static_cast<const btBoxShape*>(box.getCollisionShape())->getHalfExtentsWithMargin();
        const btVector3 p = box.getWorldTransform().invXform(capsule.getWorldTransform().getOrigin());
        return std::fabs(p.x()) < half.x() && std::fabs(p.y()) < half.y() && std::fabs(p.z()) < half.z();
    }

    btPersistentManifold* manifold_;
    bool ownManifold_ = false;
    btCollisionAlgorithm* general_ = nullptr;
};

TriggerCapsuleInBoxAlgorithm::Create triggerCapsuleInBoxCreate;

// Bullet keeps triangle ids in the contact's indices; we keep the child
// collider instead, which is what the events need.
bool RememberChildren(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                      const btCollisionObjectWrapper* w1, int, int) {
    cp.m_index0 = ChildIndexOf(w0);
    cp.m_index1 = ChildIndexOf(w1);
    return false;
}

bool ChildPairAllowed(const btCollisionShape* a, const btCollisionShape* b) {
    auto* ba = static_cast<const PhysicsBody*>(a->getUserPointer());
    auto* bb = static_cast<const PhysicsBody*>(b->getUserPointer());
    if (!ba || !bb) return true;
    return !ba->impl->Ignored(ba->ColliderAt(a->getUserIndex()), bb->ColliderAt(b->getUserIndex()));
}

// Whether every collider of one body ignores every collider of the other, a
// body with a compound on at least one side (a cart over the track pieces it
// ignores). Such a pair never gets a child algorithm or a contact.
bool AllChildPairsIgnored(const PhysicsBody& a, const PhysicsBody& b) {
    if (a.kind != PhysicsBody::Kind::Rigid && b.kind != PhysicsBody::Kind::Rigid) return false;
    if (a.colliders.empty()) return false;
    for (const Collider* ca : a.colliders)
        if (!ca || !a.impl->IgnoresAllOf(ca, b)) return false;
    return true;
}

// Bullet makes a compound algorithm for each new pair and runs it every step,
// though for a pair whose children all ignore each other it only walks the
// children to find nothing allowed. A pair without an algorithm yet is left
// without one while that holds; one that has an algorithm keeps running it.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    if (!pair.m_algorithm) {
        auto* a = static_cast<const PhysicsBody*>(static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject)->getUserPointer());
        auto* b = static_cast<const PhysicsBody*>(static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject)->getUserPointer());
        if (a && b && AllChildPairsIgnored(*a, *b)) return;
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

// Equal as numbers, as ==, but compared side by side without a branch per
// entry: every collider's key is compared at every sync.
static_assert(std::tuple_size_v<Collider::ShapeKey> % 2 == 0, "keys are compared two entries at a time");
bool SameKey(const Collider::ShapeKey& a, const Collider::ShapeKey& b) {
#if defined(__SSE2__)
    __m128d same = _mm_cmpeq_pd(_mm_loadu_pd(&a[0]), _mm_loadu_pd(&b[0]));
    for (size_t i = 2; i < a.size(); i += 2) same = _mm_and_pd(same, _mm_cmpeq_pd(_mm_loadu_pd(&a[i]), _mm_loadu_pd(&b[i])));
    return _mm_movemask_pd(same) == 3;
#else
    return a == b;
#endif
}

Vector3 AbsScale(const Transform& t) {
    Vector3 s = t.lossyScale();
    return Vector3(std::fabs(s.x), std::fabs(s.y), std::fabs(s.z));
}

float MaxOf(float a, float b) { return a > b ? a : b; }

// A corner's coordinates as bits, with -0 read as 0 so that equal points
// have one key.
std::array<std::uint32_t, 3> CornerKey(const btVector3& p) {
    std::array<std::uint32_t, 3> key{};
    for (int i = 0; i < 3; ++i) {
        float f = p[i] == 0.0f ? 0.0f : float(p[i]);
        std::memcpy(&key[size_t(i)], &f, sizeof f);
    }
    return key;
}

struct CornerHash {
    size_t operator()(const std::array<std::uint32_t, 3>& k) const {
        std::uint64_t h = 1469598103934665603ull;
        for (std::uint32_t x : k) h = (h ^ x) * 1099511628211ull;
        return size_t(h);
    }
};

// A collider's triangles over arrays of its own.
class MeshColliderData final : public btTriangleIndexVertexArray {
public:
    std::vector<float> corners;  // x, y, z of each corner
    std::vector<int> indices;    // three corners per triangle
    // Hands the arrays to Bullet; they must not change afterwards.
    void Publish() {
        btIndexedMesh part;
        part.m_numTriangles = static_cast<int>(indices.size() / 3);
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices.data());
        part.m_triangleIndexStride = 3 * sizeof(int);
        part.m_numVertices = static_cast<int>(corners.size() / 3);
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(corners.data());
        part.m_vertexStride = 3 * sizeof(float);
        part.m_indexType = PHY_INTEGER;
        part.m_vertexType = PHY_FLOAT;
        addIndexedMesh(part, PHY_INTEGER);
    }
};

std::unique_ptr<btCollisionShape> MakeMeshShape(const Mesh* mesh, const Vector3& scale, bool hull,
                                                std::unique_ptr<btStridingMeshInterface>& storage) {
    if (!mesh || mesh->triangles().size() < 3 || mesh->vertices().empty()) return std::make_unique<btEmptyShape>();
    const auto& v = mesh->vertices();
    if (hull) {
        auto shape = std::make_unique<btConvexHullShape>();
        for (const Vector3& p : v) shape->addPoint(ToBt(p * scale), false);
        shape->recalcLocalAabb();
        shape->setMargin(0.01f);
        shape->initializePolyhedralFeatures();
        return shape;
    }
    auto triangles = std::make_unique<MeshColliderData>();
    const auto& t = mesh->triangles();
    const int n = static_cast<int>(v.size());
    // Each corner of the mesh once, as the triangles use it. Equal points need
    // no shared vertex (no query asks which triangles share one), except that
    // a corner with a zero coordinate takes the first such point's coordinates,
    // -0 or +0, as welding equal corners used to give it.
    std::unordered_map<std::array<std::uint32_t, 3>, btVector3, CornerHash> zeros;
    std::vector<int> slot(static_cast<size_t>(n), -1);
    btVector3 low(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), high = -low;
    auto corner = [&](int index) {
        int& at = slot[size_t(index)];
        if (at >= 0) return at;
        btVector3 p = ToBt(v[size_t(index)] * scale);
        if (p.x() == 0 || p.y() == 0 || p.z() == 0) p = zeros.try_emplace(CornerKey(p), p).first->second;
        at = static_cast<int>(triangles->corners.size() / 3);
        triangles->corners.insert(triangles->corners.end(), {p.x(), p.y(), p.z()});
        low.setMin(p);
        high.setMax(p);
        return at;
    };
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        if (t[i] < 0 || t[i + 1] < 0 || t[i + 2] < 0 || t[i] >= n || t[i + 1] >= n || t[i + 2] >= n) continue;
        for (size_t k = 0; k < 3; ++k) triangles->indices.push_back(corner(t[i + k]));
    }
    if (triangles->indices.empty()) return std::make_unique<btEmptyShape>();
    triangles->Publish();
    // The bounds of the corners the triangles use, which the shape would
    // otherwise find with six passes over every triangle.
    triangles->setPremadeAabb(low, high);
    auto shape = std::make_unique<LazyMeshShape>(triangles.get());
    shape->setMargin(0.01f);
    storage = std::move(triangles);
    return shape;
}

// A solid box's faces for contact clipping, worked out once per size in the
// process. Bullet finds them with its general convex hull, close to a million
// instructions a box; every cart of a train has a box of the same size, and
// every level start makes them again. The faces depend on the box's corners
// alone, that is on its half extents with the margin, so a copy of the first
// box's faces is the same to the bit.
void InitializeBoxFaces(btBoxShape& box) {
    // The shape's faces are a protected member; a member pointer taken inside
    // a derived class reaches them without a shape class of our own.
    struct Access : btBoxShape {
        static btConvexPolyhedron* btPolyhedralConvexShape::*Faces() { return &Access::m_polyhedron; }
    };
    // Keyed by the half extents' bits, as the mesh corners are; they are never 0.
    static std::unordered_map<std::array<std::uint32_t, 3>, btConvexPolyhedron, CornerHash> known;
    const std::array<std::uint32_t, 3> key = CornerKey(box.getHalfExtentsWithMargin());
    btConvexPolyhedron*& faces = box.*Access::Faces();
    if (auto it = known.find(key); it != known.end()) {
        // Made as Bullet makes them, for the shape to free as Bullet frees them.
        if (faces) {
            faces->~btConvexPolyhedron();
            btAlignedFree(faces);
        }
        faces = new (btAlignedAlloc(sizeof(btConvexPolyhedron), 16)) btConvexPolyhedron(it->second);
        return;
    }
    if (box.initializePolyhedralFeatures() && faces) known.emplace(key, *faces);
}

std::unique_ptr<btCollisionShape> MakeShape(const Collider& c, bool hull,
                                            std::unique_ptr<btStridingMeshInterface>& storage) {
    const Vector3 s = AbsScale(*c.transform());
    if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
        Vector3 half = glm::abs(box->size * s) * 0.5f;
        half = glm::max(half, Vector3(1e-4f));
        auto shape = std::make_unique<btBoxShape>(ToBt(half));
        shape->setMargin(std::min(0.04f, std::min(half.x, std::min(half.y, half.z)) * 0.2f));
        // Face contacts in a single step (clipping), so that a box lands flat
        // on triangles. A trigger only needs to know that it overlaps, and
        // clipping against every triangle under it each step is costly.
        if (!c.isTrigger) InitializeBoxFaces(*shape);
        return shape;
    }
    if (auto* sphere = dynamic_cast<const SphereCollider*>(&c))
        return std::make_unique<btSphereShape>(MaxOf(1e-4f, sphere->radius * MaxOf(s.x, MaxOf(s.y, s.z))));
    if (auto* cc = dynamic_cast<const CharacterController*>(&c)) {
        float r = MaxOf(1e-4f, cc->radius * MaxOf(s.x, s.z));
        return std::make_unique<btCapsuleShape>(r, MaxOf(0.0f, cc->height * s.y - 2 * r));
    }
    if (auto* cap = dynamic_cast<const CapsuleCollider*>(&c)) {
        int d = std::clamp(cap->direction, 0, 2);
        float along = s[d], across = MaxOf(s[(d + 1) % 3], s[(d + 2) % 3]);
        float r = MaxOf(1e-4f, cap->radius * across);
        float cylinder = MaxOf(0.0f, cap->height * along - 2 * r);
        if (d == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
        if (d == 2) return std::make_unique<btCapsuleShapeZ>(r, cylinder);
        return std::make_unique<btCapsuleShape>(r, cylinder);
    }
    if (auto* mesh = dynamic_cast<const MeshCollider*>(&c)) return MakeMeshShape(mesh->sharedMesh().get(), s, hull, storage);
    return std::make_unique<btEmptyShape>();
}

Rigidbody* AttachedBody(const Collider& c) {
    if (dynamic_cast<const CharacterController*>(&c)) return nullptr;
    return c.attachedRigidbody();
}

}  // namespace

btTransform TransformPose(const Transform& t) { return ToBt(t.position(), t.rotation()); }

btTransform ColliderFrame(const Collider& c) {
    return ToBt(c.transform()->TransformPoint(c.center), c.transform()->rotation());
}

GameObject* PhysicsBody::receiver(const Collider* c) const {
    if (c && c->isTrigger) return c->gameObject();
    if (rigidbody) return rigidbody->gameObject();
    return c ? c->gameObject() : nullptr;
}

bool PhysicsDispatcher::needsCollision(const btCollisionObject* a, const btCollisionObject* b) {
    bool trigger = ((a->getCollisionFlags() | b->getCollisionFlags()) & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
    if (!trigger && a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject()) return false;
    // A single collider on each side: the layer table decides before any
    // narrowphase; the children of compounds are asked one by one.
    auto* ba = static_cast<const PhysicsBody*>(a->getUserPointer());
    auto* bb = static_cast<const PhysicsBody*>(b->getUserPointer());
    // Colliders of one body never meet, not even a trigger inside it.
    if (ba && bb && ba->carried() && ba->carried() == bb->carried()) return false;
    if (ba && bb && ba->owner && bb->owner && !LayersMeet(ba->owner->gameObject()->layer, bb->owner->gameObject()->layer))
        return false;
    return btCollisionDispatcher::needsCollision(a, b);
}

bool PhysicsWorld::Impl::Ignored(const Collider* a, const Collider* b) const {
    if (!a || !b) return false;
    if (!LayersMeet(a->gameObject()->layer, b->gameObject()->layer)) return true;
    if (ignored.empty()) return false;
    return ignored.count(PairKey(a->instanceId(), b->instanceId())) > 0;
}

bool PhysicsWorld::Impl::IgnoresAllOf(const Collider* c, const PhysicsBody& body) const {
    if (body.colliders.empty()) return false;
    for (const Collider* other : body.colliders)
        if (!other || !Ignored(c, other)) return false;
    return true;
}

void PhysicsWorld::Impl::AddToWorld(PhysicsBody& b) {
    if (b.inWorld) return;
    int group = kStaticGroup, mask = kAllGroups ^ kStaticGroup;
    if (b.kind == PhysicsBody::Kind::Rigid) {
        bool kinematic = b.rigidbody->isKinematic;
        group = kinematic ? kMovingGroup : kDynamicGroup;
        mask = kAllGroups;
        if (b.colliders.empty()) group = mask = 0;
        world.addRigidBody(b.rigid(), group, mask);
    } else {
        if (b.kind == PhysicsBody::Kind::Character || b.moving) group = kMovingGroup, mask = kAllGroups;
        world.addCollisionObject(b.object.get(), group, mask);
        // At rest, as Bullet keeps its own static bodies: bounds not refreshed every step.
        if (group == kStaticGroup) b.object->setActivationState(ISLAND_SLEEPING);
    }
    b.inWorld = true;
}

void PhysicsWorld::Impl::RemoveFromWorld(PhysicsBody& b) {
    if (!b.inWorld) return;
    // Whatever rested on it must notice that it is gone.
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
        btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(i);
        const btCollisionObject* other = manifold->getBody0() == b.object.get() ? manifold->getBody1()
                                         : manifold->getBody1() == b.object.get() ? manifold->getBody0()
                                                                                  : nullptr;
        if (other) const_cast<btCollisionObject*>(other)->activate(true);
    }
    if (auto* rb = b.rigid())
        world.removeRigidBody(rb);
    else
        world.removeCollisionObject(b.object.get());
    b.inWorld = false;
}

void PhysicsWorld::Impl::ForgetPair(const btCollisionObject* a, const btCollisionObject* b) {
    if (!a || !b || !a->getBroadphaseHandle() || !b->getBroadphaseHandle()) return;
    btOverlappingPairCache* cache = broadphase.getOverlappingPairCache();
    if (btBroadphasePair* pair = cache->findPair(const_cast<btBroadphaseProxy*>(a->getBroadphaseHandle()),
                                                 const_cast<btBroadphaseProxy*>(b->getBroadphaseHandle())))
        cache->cleanOverlappingPair(*pair, &dispatcher);
}

void PhysicsWorld::Impl::BuildMeshTrees(const PhysicsBody& b) const {
    for (const auto& shape : b.shapes)
        if (auto* mesh = dynamic_cast<const LazyMeshShape*>(shape.get())) mesh->Build();
}

Collider* PhysicsWorld::Impl::HitCollider(const btCollisionObject* o, const btCollisionWorld::LocalShapeInfo* info,
                                          const btVector3& from, const btVector3& to, btScalar fraction) const {
    PhysicsBody* b = BodyOf(o);
    if (!b || b->colliders.empty()) return nullptr;
    if (b->colliders.size() == 1) return b->colliders[0];
    if (info && info->m_shapePart == -1) return b->ColliderAt(info->m_triangleIndex);
    // A triangle of one of several meshes: ask each mesh child which one it was.
    for (size_t i = 0; i < b->colliders.size(); ++i) {
        const btCollisionShape* child = b->compound->getChildShape(int(i));
        if (!child->isConcave()) continue;
        btCollisionWorld::ClosestRayResultCallback probe(from, to);
        btTransform fromT(btQuaternion::getIdentity(), from), toT(btQuaternion::getIdentity(), to);
        btCollisionWorld::rayTestSingle(fromT, toT, const_cast<btCollisionObject*>(o), child,
                                        o->getWorldTransform() * b->compound->getChildTransform(int(i)), probe);
        if (probe.hasHit() && std::fabs(probe.m_closestHitFraction - fraction) < 1e-4f) return b->colliders[i];
    }
    return b->colliders[0];
}

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {
    gContactAddedCallback = RememberChildren;
    gCompoundCompoundChildShapePairCallback = ChildPairAllowed;
    gCompoundChildShapePairCallback = ChildPairAllowed;
    impl_->world.setGravity(ToBt(gravity_));
    impl_->world.getSolverInfo().m_numIterations = solverIterations;
    // Bullet refreshes the bounds of active objects only; those of resting
    // static colliders are refreshed where the engine moves them.
    impl_->world.setForceUpdateAllAabbs(false);
    // New pairs are looked for once per step among the moved proxies, instead of
    // both trees being queried at every bounds update.
    impl_->broadphase.m_deferedcollide = true;
    // Boxes and hulls against triangles get their contacts by clipping the
    // touching faces (all corners in one step) instead of one GJK point per
    // step, which tips and turns a box that lands flat on a mesh; against
    // each other they find the separating axis by SAT instead of GJK.
    impl_->world.getDispatchInfo().m_enableSatConvex = true;
    for (int convex : {BOX_SHAPE_PROXYTYPE, CONVEX_HULL_SHAPE_PROXYTYPE}) {
        impl_->dispatcher.registerCollisionCreateFunc(convex, TRIANGLE_MESH_SHAPE_PROXYTYPE, &meshContactCreate);
        impl_->dispatcher.registerCollisionCreateFunc(TRIANGLE_MESH_SHAPE_PROXYTYPE, convex, &meshContactSwappedCreate);
    }
    impl_->dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE, &triggerCapsuleInBoxCreate);
    impl_->dispatcher.registerCollisionCreateFunc(CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &triggerCapsuleInBoxCreate);
    impl_->dispatcher.setNearCallback(NearCallback);
}

PhysicsWorld::~PhysicsWorld() {
    Impl& m = *impl_;
    for (auto& [joint, state] : m.jointStates) {
        if (state->constraint) m.world.removeConstraint(state->constraint.get());
        joint->state_ = nullptr;
    }
    m.jointStates.clear();
    for (auto& [rb, body] : m.rigidBodies) {
        m.RemoveFromWorld(*body);
        rb->body_ = nullptr;
    }
    for (auto& [c, body] : m.ownBodies) m.RemoveFromWorld(*body);
    for (Collider* c : m.colliders) c->body_ = nullptr;
    m.rigidBodies.clear();
    m.ownBodies.clear();
}

void PhysicsWorld::SetGravity(const Vector3& g) {
    gravity_ = g;
    impl_->world.setGravity(ToBt(g));
    for (auto& [rb, body] : impl_->rigidBodies) body->gravity = -1;  // re-applied at the next sync
}

void PhysicsWorld::Add(Rigidbody* rb) {
    Impl& m = *impl_;
    if (m.rigidBodies.count(rb)) return;
    m.rigidbodies.push_back(rb);
    auto body = std::make_unique<PhysicsBody>();
    body->kind = PhysicsBody::Kind::Rigid;
    body->impl = &m;
    body->rigidbody = rb;
    body->compound = std::make_unique<btCompoundShape>();
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, body->compound.get(), btVector3(1, 1, 1));
    info.m_linearSleepingThreshold = 0.05f;
    info.m_angularSleepingThreshold = 0.05f;
    auto object = std::make_unique<btRigidBody>(info);
    object->setWorldTransform(TransformPose(*rb->transform()));
    object->setInterpolationWorldTransform(object->getWorldTransform());
    object->setUserPointer(body.get());
    object->setCollisionFlags(object->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    body->previous = body->current = object->getWorldTransform();
    body->transformVersion = rb->transform()->version();
    body->object = std::move(object);
    body->forceRebuild = true;
    rb->body_ = body.get();
    m.AddToWorld(*body);
    m.rigidBodies[rb] = std::move(body);
    ++m.membersVersion;
    for (auto& [joint, state] : m.jointStates) state->dirty = true;
}

void PhysicsWorld::Remove(Rigidbody* rb) {
    Impl& m = *impl_;
    auto it = m.rigidBodies.find(rb);
    if (it == m.rigidBodies.end()) return;
    btRigidBody* bt = it->second->rigid();
    for (auto& [joint, state] : m.jointStates) {
        if (state->constraint && (state->own == bt || state->other == bt)) {
            m.world.removeConstraint(state->constraint.get());
            state->constraint.reset();
        }
        state->dirty = true;
    }
    for (Collider* c : it->second->colliders)
        if (c) c->body_ = nullptr;
    m.RemoveFromWorld(*it->second);
    m.rigidBodies.erase(it);
    ++m.membersVersion;
    m.rigidbodies.erase(std::remove(m.rigidbodies.begin(), m.rigidbodies.end(), rb), m.rigidbodies.end());
    rb->body_ = nullptr;
}

void PhysicsWorld::Add(Collider* c) {
    Impl& m = *impl_;
    auto byId = [](const Collider* a, const Collider* b) { return a->instanceId() < b->instanceId(); };
    auto at = std::lower_bound(m.colliders.begin(), m.colliders.end(), c, byId);
    if (at != m.colliders.end() && *at == c) return;
    m.colliders.insert(at, c);
    ++m.membersVersion;
}

void PhysicsWorld::Remove(Collider* c) {
    Impl& m = *impl_;
    m.colliders.erase(std::remove(m.colliders.begin(), m.colliders.end(), c), m.colliders.end());
    ++m.membersVersion;
    auto own = m.ownBodies.find(c);
    if (own != m.ownBodies.end()) {
        m.RemoveFromWorld(*own->second);
        m.ownBodies.erase(own);
    }
    // The compound keeps its shape until the next sync rebuilds it; it must
    // only stop pointing at the collider.
    for (auto& [rb, body] : m.rigidBodies)
        for (Collider*& child : body->colliders)
            if (child == c) {
                child = nullptr;
                body->forceRebuild = true;
            }
    c->body_ = nullptr;
}

void PhysicsWorld::Add(Joint* j) {
    Impl& m = *impl_;
    if (m.jointStates.count(j)) return;
    m.joints.push_back(j);
    auto state = std::make_unique<JointState>();
    state->joint = j;
    j->state_ = state.get();
    m.jointStates[j] = std::move(state);
}

void PhysicsWorld::Remove(Joint* j) {
    Impl& m = *impl_;
    auto it = m.jointStates.find(j);
    if (it == m.jointStates.end()) return;
    if (it->second->constraint) m.world.removeConstraint(it->second->constraint.get());
    m.jointStates.erase(it);
    m.joints.erase(std::remove(m.joints.begin(), m.joints.end(), j), m.joints.end());
    j->state_ = nullptr;
}

void PhysicsWorld::MarkJointDirty(Joint* j) {
    if (j->state_) j->state_->dirty = true;
}

void PhysicsWorld::OnObjectDestroyed(World&, GameObject& object) {
    for (auto& c : object.components()) {
        if (auto* rb = ComponentCast<Rigidbody>(c.get())) Remove(rb);
        if (auto* col = ComponentCast<Collider>(c.get())) Remove(col);
        if (auto* j = ComponentCast<Joint>(c.get())) Remove(j);
    }
}

void PhysicsWorld::IgnoreCollision(Collider* a, Collider* b, bool ignore) {
    if (!a || !b) return;
    auto key = PairKey(a->instanceId(), b->instanceId());
    if (ignore)
        impl_->ignored.insert(key);
    else
        impl_->ignored.erase(key);
    if (a->body_ && b->body_) impl_->ForgetPair(a->body_->object.get(), b->body_->object.get());
}

bool PhysicsWorld::GetIgnoreCollision(const Collider* a, const Collider* b) const { return impl_->Ignored(a, b); }

void PhysicsWorld::Sync() {
    RefreshTopology();
    SyncBodies();
}

// Step 1 of a sync: which Bullet object each collider belongs to, and the
// shapes rebuilt where a collider changed.
bool PhysicsWorld::RegroupColliders() {
    Impl& m = *impl_;
    const World* world = World::Current();
    bool same = world && m.groupedWorld == world && m.groupedMembers == m.membersVersion &&
                m.groupedActivation == world->activationVersion() && m.groupedTriggers.size() == m.colliders.size();
    for (size_t i = 0; same && i < m.colliders.size(); ++i) same = bool(m.groupedTriggers[i]) == m.colliders[i]->isTrigger;
    if (same) return false;
    for (auto& [rb, body] : m.rigidBodies) body->gathered.clear();
    m.ownColliders.clear();
    m.groupedTriggers.clear();
    for (Collider* c : m.colliders) {
        Rigidbody* rb = AttachedBody(*c);
        if (!c->isTrigger && rb && rb->body_)
            rb->body_->gathered.push_back(c);
        else
            m.ownColliders.push_back(c);
        m.groupedTriggers.push_back(c->isTrigger);
    }
    m.groupedWorld = world;
    m.groupedMembers = m.membersVersion;
    m.groupedActivation = world ? world->activationVersion() : 0;
    return true;
}

void PhysicsWorld::RefreshTopology() {
    Impl& m = *impl_;
    const bool regrouped = RegroupColliders();

    auto buildShapes = [&](PhysicsBody& b, const std::vector<Collider*>& list, bool hulls) {
        m.RemoveFromWorld(b);
        auto compound = std::make_unique<btCompoundShape>(true, int(list.size()));
        std::vector<std::unique_ptr<btCollisionShape>> shapes;
        std::vector<std::unique_ptr<btStridingMeshInterface>> meshes;
        b.keys.clear();
        b.childPoses.clear();
        btTransform base = b.kind == PhysicsBody::Kind::Rigid ? TransformPose(*b.rigidbody->transform()) : btTransform();
        for (size_t i = 0; i < list.size(); ++i) {
            std::unique_ptr<btStridingMeshInterface> storage;
            auto shape = MakeShape(*list[i], hulls, storage);
            shape->setUserPointer(&b);
            shape->setUserIndex(int(i));
            btTransform pose = b.kind == PhysicsBody::Kind::Rigid ? base.inverse() * ColliderFrame(*list[i])
                                                                  : btTransform::getIdentity();
            compound->addChildShape(pose, shape.get());
            b.childPoses.push_back(pose);
            b.keys.push_back(list[i]->shapeKey());
            shapes.push_back(std::move(shape));
            if (storage) meshes.push_back(std::move(storage));
            list[i]->body_ = &b;
        }
        // A collider of its own needs no compound around it; Bullet's
        // compound-against-compound path also handles triangle meshes poorly.
        if (b.kind != PhysicsBody::Kind::Rigid && shapes.size() == 1)
            b.object->setCollisionShape(shapes.front().get());
        else
            b.object->setCollisionShape(compound.get());
        b.compound = std::move(compound);
        b.shapes = std::move(shapes);
        b.meshes = std::move(meshes);
        b.colliders = list;
        b.builtHulls = hulls;
        b.forceRebuild = false;
        if (auto* rb = b.rigid()) {
            b.mass = -1;  // inertia follows the new shape
            rb->activate(true);
        }
        m.AddToWorld(b);
    };

    for (auto& [rb, body] : m.rigidBodies) {
        PhysicsBody& b = *body;
        const std::vector<Collider*>& list = b.gathered;
        bool hulls = !rb->isKinematic;
        bool rebuild = b.forceRebuild || list != b.colliders || (hulls != b.builtHulls);
        for (size_t i = 0; !rebuild && i < list.size(); ++i) rebuild = !SameKey(list[i]->shapeKey(), b.keys[i]);
        if (rebuild) {
            buildShapes(b, list, hulls);
            continue;
        }
        // Colliders on child objects may move relative to their body.
        btTransform base = btTransform::getIdentity();  // set before first use; the compiler cannot tell
        bool haveBase = false;
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i]->gameObject() == rb->gameObject()) continue;
            if (!haveBase) base = TransformPose(*rb->transform()), haveBase = true;
            btTransform pose = base.inverse() * ColliderFrame(*list[i]);
            if (!(pose.getOrigin() - b.childPoses[i].getOrigin()).fuzzyZero() ||
                std::fabs(std::fabs(pose.getRotation().dot(b.childPoses[i].getRotation())) - 1) > 1e-7f) {
                b.compound->updateChildTransform(int(i), pose, true);
                b.childPoses[i] = pose;
                if (b.inWorld) m.world.updateSingleAabb(b.object.get());
            }
        }
    }

    for (Collider* c : m.ownColliders) {
        // Kind and carrier follow from the grouping: with the same grouping
        // only the shape can have changed.
        if (const PhysicsBody* own = c->body_;
            !regrouped && own && own->owner == c && !own->forceRebuild && own->keys.size() == 1 && SameKey(own->keys[0], c->shapeKey()))
            continue;
        auto kind = ComponentCast<CharacterController>(c) ? PhysicsBody::Kind::Character
                    : c->isTrigger                        ? PhysicsBody::Kind::Trigger
                                                          : PhysicsBody::Kind::Static;
        Rigidbody* carrier = kind == PhysicsBody::Kind::Trigger ? AttachedBody(*c) : nullptr;
        bool moving = carrier != nullptr;
        auto it = m.ownBodies.find(c);
        if (it != m.ownBodies.end()) {
            PhysicsBody& b = *it->second;
            if (b.kind == kind && b.moving == moving && !b.forceRebuild && b.keys.size() == 1 &&
                SameKey(b.keys[0], c->shapeKey())) {
                b.carrier = carrier;
                continue;
            }
            m.RemoveFromWorld(b);
            m.ownBodies.erase(it);
        }
        auto body = std::make_unique<PhysicsBody>();
        body->kind = kind;
        body->impl = &m;
        body->owner = c;
        body->moving = moving;
        body->carrier = carrier;
        body->object = std::make_unique<btCollisionObject>();
        int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
        if (kind == PhysicsBody::Kind::Trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        flags |= (kind == PhysicsBody::Kind::Character || moving) ? btCollisionObject::CF_KINEMATIC_OBJECT
                                                                  : btCollisionObject::CF_STATIC_OBJECT;
        body->object->setCollisionFlags(flags);
        if (flags & btCollisionObject::CF_KINEMATIC_OBJECT) body->object->setActivationState(DISABLE_DEACTIVATION);
        body->object->setUserPointer(body.get());
        body->object->setWorldTransform(ColliderFrame(*c));
        body->transformVersion = c->transform()->version();
        buildShapes(*body, {c}, false);
        m.ownBodies[c] = std::move(body);
    }
    // With the same grouping as last time, the own bodies are those of the
    // own colliders already.
    if (!regrouped) return;
    for (auto it = m.ownBodies.begin(); it != m.ownBodies.end();) {
        if (std::binary_search(m.ownColliders.begin(), m.ownColliders.end(), it->first,
                               [](const Collider* a, const Collider* b) { return a->instanceId() < b->instanceId(); })) {
            ++it;
            continue;
        }
        m.RemoveFromWorld(*it->second);
        it = m.ownBodies.erase(it);
    }
}

// Step 2 of a sync: settings and teleports from the components into Bullet.
void PhysicsWorld::SyncBodies() {
    Impl& m = *impl_;
    const float dt = World::Current() ? World::Current()->clock().fixedDeltaTime : Clock::kDefaultFixedDelta;
    for (auto& [rb, body] : m.rigidBodies) {
        PhysicsBody& b = *body;
        btRigidBody* bt = b.rigid();
        int kinematic = rb->isKinematic ? 1 : 0;
        bool readd = false;
        if (kinematic != b.kinematic) {
            m.RemoveFromWorld(b);
            int flags = bt->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
            bt->setCollisionFlags(kinematic ? flags | btCollisionObject::CF_KINEMATIC_OBJECT : flags);
            if (kinematic) {
                bt->setLinearVelocity(btVector3(0, 0, 0));
                bt->setAngularVelocity(btVector3(0, 0, 0));
                bt->forceActivationState(DISABLE_DEACTIVATION);
            } else {
                bt->forceActivationState(ACTIVE_TAG);
            }
            b.kinematic = kinematic;
            b.mass = -1;
            readd = true;
        }
        if (rb->mass != b.mass) {
            float mass = kinematic ? 0.0f : MaxOf(1e-4f, rb->mass);
            btVector3 inertia(0, 0, 0);
            if (mass > 0) {
                if (b.compound->getNumChildShapes() > 0)
                    b.compound->calculateLocalInertia(mass, inertia);
                else
                    inertia = btVector3(1, 1, 1) * (mass / 6.0f);  // a unit cube
            }
            bt->setMassProps(mass, inertia);
            bt->updateInertiaTensor();
            b.mass = rb->mass;
            b.constraints = -1;
        }
        // Bullet sorts a body into static or moving when it is added, by its
        // mass then, so a body that stops being kinematic goes back in only
        // once it has its mass again.
        if (readd) m.AddToWorld(b);
        if (rb->drag != b.drag || rb->angularDrag != b.angularDrag || dt != b.dampingStep) {
            // v *= 1 / (1 + drag dt) per step, in Bullet's (1 - d)^dt form.
            auto damping = [dt](float drag) {
                return drag <= 0 ? 0.0f : std::clamp(1.0f - std::pow(1.0f + drag * dt, -1.0f / dt), 0.0f, 1.0f);
            };
            bt->setDamping(damping(rb->drag), damping(rb->angularDrag));
            b.drag = rb->drag;
            b.angularDrag = rb->angularDrag;
            b.dampingStep = dt;
        }
        int gravity = rb->useGravity ? 1 : 0;
        if (gravity != b.gravity) {
            bt->setFlags(gravity ? bt->getFlags() & ~BT_DISABLE_WORLD_GRAVITY : bt->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            bt->setGravity(gravity ? ToBt(gravity_) : btVector3(0, 0, 0));
            b.gravity = gravity;
        }
        int constraints = static_cast<int>(rb->constraints);
        if (constraints != b.constraints) {
            auto free = [flags = rb->constraints](RigidbodyConstraints f) { return HasFlag(flags, f) ? 0.0f : 1.0f; };
            bt->setLinearFactor(btVector3(free(RigidbodyConstraints::FreezePositionX),
                                          free(RigidbodyConstraints::FreezePositionY),
                                          free(RigidbodyConstraints::FreezePositionZ)));
            bt->setAngularFactor(btVector3(free(RigidbodyConstraints::FreezeRotationX),
                                           free(RigidbodyConstraints::FreezeRotationY),
                                           free(RigidbodyConstraints::FreezeRotationZ)));
            btVector3 v = bt->getLinearVelocity() * bt->getLinearFactor();
            btVector3 w = bt->getAngularVelocity() * bt->getAngularFactor();
            bt->setLinearVelocity(v);
            bt->setAngularVelocity(w);
            // Forces added earlier in this step were taken with the old axes;
            // on a newly frozen axis they would leave a velocity the body
            // keeps for ever, as nothing can take it off again.
            const btVector3 force = bt->getTotalForce(), torque = bt->getTotalTorque();
            bt->clearForces();
            bt->applyCentralForce(force);
            bt->applyTorque(torque);
            b.constraints = constraints;
        }
        if (rb->transform()->version() != b.transformVersion) {
            btTransform pose = TransformPose(*rb->transform());
            bt->setWorldTransform(pose);
            bt->setInterpolationWorldTransform(pose);
            b.previous = b.current = pose;
            b.transformVersion = rb->transform()->version();
            bt->activate(true);
            if (!stepping_) m.world.updateSingleAabb(bt);
        }
        if (rb->hasMoveTarget_) {
            rb->hasMoveTarget_ = false;
            btTransform target = ToBt(rb->movePosition_, rb->moveRotation_);
            bt->setWorldTransform(target);
            if (!kinematic) bt->setInterpolationWorldTransform(target);
            bt->activate(true);
        }
    }
    for (auto& [c, body] : m.ownBodies) {
        if (c->transform()->version() == body->transformVersion) continue;
        body->object->setWorldTransform(ColliderFrame(*c));
        body->transformVersion = c->transform()->version();
        // The step refreshes the bounds of active objects itself.
        if (body->inWorld && !(stepping_ && body->object->isActive())) m.world.updateSingleAabb(body->object.get());
    }
}

void PhysicsWorld::BeginFrame(World& world) {
    const Clock& clock = world.clock();
    double pending = clock.fixedAccumulator + clock.deltaTime;
    // No step this frame: interpolated bodies still move on between their poses.
    if (pending + 1e-9 < clock.fixedDeltaTime && clock.fixedDeltaTime > 0) Interpolate(pending / clock.fixedDeltaTime);
}

void PhysicsWorld::PhysicsStep(World& world) {
    const Clock& clock = world.clock();
    Step(clock.fixedDeltaTime);
    if (clock.fixedAccumulator + 1e-9 < clock.fixedDeltaTime && clock.fixedDeltaTime > 0)
        Interpolate(clock.fixedAccumulator / clock.fixedDeltaTime);
}

void PhysicsWorld::Step(float dt) {
    if (dt <= 0) return;
    stepping_ = true;
    Sync();
    stepping_ = false;
    SyncJoints();
    impl_->world.getSolverInfo().m_numIterations = solverIterations;
    impl_->world.stepSimulation(dt, 0, dt);
    WriteBack(dt);
    CheckJointBreaks();
    DispatchEvents();
}

void PhysicsWorld::WriteBack(float) {
    for (auto& [rb, body] : impl_->rigidBodies) {
        PhysicsBody& b = *body;
        btRigidBody* bt = b.rigid();
        if (!bt->isActive() && !rb->isKinematic) continue;
        const btTransform& pose = bt->getWorldTransform();
        b.previous = b.current;
        b.current = pose;
        rb->transform()->SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
        b.transformVersion = rb->transform()->version();
    }
}

void PhysicsWorld::Interpolate(double alpha) {
    for (auto& [rb, body] : impl_->rigidBodies) {
        PhysicsBody& b = *body;
        if (rb->interpolation != RigidbodyInterpolation::Interpolate || rb->isKinematic) continue;
        float t = static_cast<float>(std::clamp(alpha, 0.0, 1.0));
        btVector3 p = b.previous.getOrigin().lerp(b.current.getOrigin(), t);
        btQuaternion q = b.previous.getRotation().slerp(b.current.getRotation(), t);
        rb->transform()->SetPositionAndRotation(FromBt(p), FromBt(q));
        b.transformVersion = rb->transform()->version();
    }
}

namespace {

// A contact between two bodies that did not touch after the last step.
struct Began {
    Ref<Collider> ca, cb;
    std::vector<ContactPoint> contactsA;  // normals towards ca's body
};

PhysicsWorld::Impl::Touch& TouchOf(PhysicsWorld::Impl& m, const PhysicsWorld::Impl::IdPair& key) {
    using Impl = PhysicsWorld::Impl;
    // A handful of bodies touch at once; the newest is the likeliest.
    for (size_t i = m.touchCount; i-- > 0;)
        if (m.touches[i].key == key) return m.touches[i];
    if (m.touchCount == m.touches.size()) m.touches.emplace_back();
    Impl::Touch& touch = m.touches[m.touchCount++];
    touch.key = key;
    touch.contactsA.clear();
    return touch;
}

// The trigger overlaps and body contacts of the step, from the manifolds in
// Bullet's order, into buffers kept from step to step.
void GatherContacts(PhysicsWorld::Impl& m) {
    using Impl = PhysicsWorld::Impl;
    m.foundTriggers.clear();
    m.touchCount = 0;
    auto bodyId = [](const PhysicsBody* b) { return b->rigidbody ? b->rigidbody->instanceId() : b->owner->instanceId(); };
    // The points of one manifold mostly name the same two colliders.
    const Collider* lastA = nullptr;
    const Collider* lastB = nullptr;
    bool lastIgnored = false;
    auto ignored = [&](const Collider* ca, const Collider* cb) {
        if (ca != lastA || cb != lastB) lastA = ca, lastB = cb, lastIgnored = m.Ignored(ca, cb);
        return lastIgnored;
    };

    const int manifolds = m.dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* manifold = m.dispatcher.getManifoldByIndexInternal(i);
        PhysicsBody* a = m.BodyOf(manifold->getBody0());
        PhysicsBody* b = m.BodyOf(manifold->getBody1());
        if (!a || !b) continue;
        bool trigger = a->kind == PhysicsBody::Kind::Trigger || b->kind == PhysicsBody::Kind::Trigger;
        for (int p = 0; p < manifold->getNumContacts(); ++p) {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            Collider* ca = a->ColliderAt(point.m_index0);
            Collider* cb = b->ColliderAt(point.m_index1);
            if (!ca || !cb || ca == cb || ignored(ca, cb)) continue;
            if (trigger) {
                if (point.getDistance() >= 0) continue;
                m.foundTriggers.push_back({PairKey(ca->instanceId(), cb->instanceId()), ca, cb});
                continue;
            }
            if (point.getDistance() > kContactSlop) continue;
            Impl::Touch& touch = TouchOf(m, PairKey(bodyId(a), bodyId(b)));
            if (touch.contactsA.empty()) {
                const bool flipped = bodyId(a) > bodyId(b);
                touch.a = flipped ? b : a, touch.b = flipped ? a : b;
                touch.ca = flipped ? cb : ca, touch.cb = flipped ? ca : cb;
            }
            // Bullet's normal points from body1 towards body0.
            btVector3 n = point.m_normalWorldOnB;
            if (touch.a != a) n = -n;
            const btVector3 middle = (point.getPositionWorldOnA() + point.getPositionWorldOnB()) * 0.5f;
            touch.contactsA.push_back(ContactPoint{FromBt(middle), FromBt(n)});
        }
    }
}

// This step's overlaps against the last step's, both in key order: keys only
// in this step entered, keys only in the last one exited. The first overlap
// found for a key stands for it.
void MatchTriggers(PhysicsWorld::Impl& m, std::vector<PhysicsWorld::Impl::TriggerPair>& entered,
                   std::vector<PhysicsWorld::Impl::TriggerPair>& exited) {
    using Impl = PhysicsWorld::Impl;
    std::vector<Impl::FoundTrigger>& found = m.foundTriggers;
    // Stable, and quick on the nearly sorted lists that the manifolds give step after step.
    for (size_t i = 1; i < found.size(); ++i) {
        Impl::FoundTrigger f = found[i];
        size_t j = i;
        for (; j > 0 && f.key < found[j - 1].key; --j) found[j] = found[j - 1];
        found[j] = f;
    }
    found.erase(std::unique(found.begin(), found.end(),
                            [](const Impl::FoundTrigger& x, const Impl::FoundTrigger& y) { return x.key == y.key; }),
                found.end());

    auto& last = m.triggerPairs;
    // Most steps find the very pairs of the last one.
    auto same = [](const Impl::FoundTrigger& f, const std::pair<Impl::TriggerKey, Impl::TriggerPair>& kept) {
        return f.key == kept.first && f.a == kept.second.a.get() && f.b == kept.second.b.get();
    };
    if (std::equal(found.begin(), found.end(), last.begin(), last.end(), same)) return;
    auto& next = m.stepTriggers;
    next.clear();
    size_t i = 0, j = 0;
    while (i < found.size() || j < last.size()) {
        if (i == found.size() || (j < last.size() && last[j].first < found[i].key)) {
            if (last[j].second.a && last[j].second.b) exited.push_back(last[j].second);
            ++j;
            continue;
        }
        const Impl::FoundTrigger& f = found[i++];
        if (j < last.size() && last[j].first == f.key) {
            Impl::TriggerPair& kept = last[j++].second;
            if (kept.a.get() != f.a || kept.b.get() != f.b) kept = Impl::TriggerPair{f.a, f.b};
            next.emplace_back(f.key, std::move(kept));
            continue;
        }
        next.emplace_back(f.key, Impl::TriggerPair{f.a, f.b});
        entered.push_back(next.back().second);
    }
    std::swap(last, next);
}

// The body pairs that touch now and did not after the last step, in key order.
std::vector<Began> MatchTouches(PhysicsWorld::Impl& m) {
    using Impl = PhysicsWorld::Impl;
    std::vector<Began> began;
    const auto now = m.touches.begin(), end = now + static_cast<std::ptrdiff_t>(m.touchCount);
    std::sort(now, end, [](const Impl::Touch& x, const Impl::Touch& y) { return x.key < y.key; });
    m.stepTouching.clear();
    for (auto touch = now; touch != end; ++touch) {
        m.stepTouching.push_back(touch->key);
        if (!std::binary_search(m.touching.begin(), m.touching.end(), touch->key))
            began.push_back(Began{touch->ca, touch->cb, touch->contactsA});
    }
    std::swap(m.touching, m.stepTouching);
    return began;
}

}  // namespace

// After the step: every manifold with a touching point is a touching pair.
// Triggers need real overlap; collisions count within a small slop.
void PhysicsWorld::DispatchEvents() {
    Impl& m = *impl_;
    GatherContacts(m);
    std::vector<Impl::TriggerPair> entered, exited;
    MatchTriggers(m, entered, exited);
    std::vector<Began> began = MatchTouches(m);

    auto deliver = [](GameObject* receiver, auto&& call) {
        if (!receiver || !receiver->activeInHierarchy()) return;
        std::vector<Ref<Behaviour>> scripts;
        for (auto& c : receiver->components())
            if (auto* s = ComponentCast<Behaviour>(c.get())) scripts.emplace_back(s);
        for (auto& s : scripts)
            if (Behaviour* b = s.get()) call(*b);
    };
    auto receiverOf = [](Collider* c) -> GameObject* {
        if (!c) return nullptr;
        if (c->isTrigger) return c->gameObject();
        Rigidbody* rb = AttachedBody(*c);
        return rb ? rb->gameObject() : c->gameObject();
    };
    for (auto& pair : entered) {
        Ref<Collider> a = pair.a, b = pair.b;
        deliver(receiverOf(a), [&](Behaviour& s) { if (b) s.OnTriggerEnter(b); });
        deliver(receiverOf(b), [&](Behaviour& s) { if (a) s.OnTriggerEnter(a); });
    }
    for (auto& pair : exited) {
        Ref<Collider> a = pair.a, b = pair.b;
        deliver(receiverOf(a), [&](Behaviour& s) { if (b) s.OnTriggerExit(b); });
        deliver(receiverOf(b), [&](Behaviour& s) { if (a) s.OnTriggerExit(a); });
    }
    for (auto& touch : began) {
        if (!touch.ca || !touch.cb) continue;
        Rigidbody* ra = AttachedBody(*touch.ca);
        Rigidbody* rb = AttachedBody(*touch.cb);
        Vector3 va = ra ? ra->velocity() : Vec3::zero, vb = rb ? rb->velocity() : Vec3::zero;
        Collision forA{touch.cb->gameObject(), touch.cb, rb, touch.contactsA, vb - va};
        Collision forB{touch.ca->gameObject(), touch.ca, ra, touch.contactsA, va - vb};
        for (auto& c : forB.contacts) c.normal = -c.normal;
        Ref<Collider> ca = touch.ca, cb = touch.cb;
        deliver(receiverOf(ca), [&](Behaviour& s) { if (cb) s.OnCollisionEnter(forA); });
        deliver(receiverOf(cb), [&](Behaviour& s) { if (ca) s.OnCollisionEnter(forB); });
    }
}

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance) {
    auto hits = RaycastAll(origin, direction, maxDistance);
    if (hits.empty()) return false;
    hit = hits.front();
    return true;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance) {
    std::vector<RaycastHit> out;
    Vector3 dir = Vec3::Normalized(direction);
    if (dir == Vec3::zero || !(maxDistance > 0)) return out;
    Sync();
    float length = std::isfinite(maxDistance) ? maxDistance : 1e6f;
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);

    struct AllHits : btCollisionWorld::RayResultCallback {
        const Impl* impl;
        bool triggers;
        btVector3 from, to;
        std::vector<RaycastHit>* out;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (!triggers && (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) return false;
            const PhysicsBody* body = impl->BodyOf(o);
            if (!body) return false;
            impl->BuildMeshTrees(*body);
            return true;
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            const btCollisionObject* o = r.m_collisionObject;
            btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : o->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            RaycastHit h;
            h.point = FromBt(from.lerp(to, r.m_hitFraction));
            h.normal = FromBt(n.normalized());
            h.distance = float((to - from).length() * r.m_hitFraction);
            h.collider = impl->HitCollider(o, r.m_localShapeInfo, from, to, r.m_hitFraction);
            if (h.collider) out->push_back(h);
            return m_closestHitFraction;  // keep looking
        }
    } callback;
    callback.impl = impl_.get();
    callback.triggers = queriesHitTriggers;
    callback.from = from;
    callback.to = to;
    callback.out = &out;
    impl_->world.rayTest(from, to, callback);
    std::sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) {
        return a.distance != b.distance ? a.distance < b.distance : a.collider->instanceId() < b.collider->instanceId();
    });
    // A compound reports one hit per child it crosses; keep the nearest per collider.
    std::vector<RaycastHit> unique;
    std::set<const Collider*> seen;
    for (auto& h : out)
        if (seen.insert(h.collider).second) unique.push_back(h);
    return unique;
}

}  // namespace engine
