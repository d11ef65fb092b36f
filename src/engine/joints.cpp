// Joints as Bullet constraints (6-DoF ones, and one row for a distance):
// frames, limits, rebuilds and breaking.

#include "engine/log.h"
#include "engine/physics.h"
#include "engine/physics_internal.h"
#include "engine/transform.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr float kFreeLow = 1.0f, kFreeHigh = -1.0f;  // low above high: no limit

// Columns are the joint's x, y and z axes in the body's space; btMatrix3x3 takes its arguments row
// by row, hence x.x, y.x, z.x first. Axis (1,0,0) with secondary (0,1,0) gives z = (0,0,1) and y =
// (0,1,0), the identity. A zero axis becomes right. A secondary axis that is zero or parallel to x
// leaves no cross product, so up stands in, or forward once x is within 0.1 of vertical.
btMatrix3x3 JointBasis(const Vector3& axis, const Vector3& secondaryAxis) {
    Vector3 x = Vec3::Normalized(axis);
    if (x == Vec3::zero) x = Vec3::right;
    Vector3 z = Vec3::Normalized(Vec3::Cross(x, secondaryAxis));
    if (z == Vec3::zero) z = Vec3::Normalized(Vec3::Cross(x, std::fabs(x.y) < 0.9f ? Vec3::up : Vec3::forward));
    Vector3 y = Vec3::Cross(z, x);
    return btMatrix3x3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
}

// One row: the anchors' distance along the line between them. Bullet has no
// such constraint; its ball joint (btPoint2PointConstraint) locks three rows
// the same way, with J1 linear +I, J2 linear -I and the error k (pB - pA),
// so here J1 = (n, rA x n), J2 = (-n, -(rB x n)) and the error is k (len - rest)
// with n = (pB - pA) / len: a rod longer than its rest pulls A towards B.
class DistanceConstraint final : public btTypedConstraint {
public:
    // The type tag lies past those of Bullet's own constraints, so nothing that switches on it
    // takes this for a built-in one. The base class keeps references to both bodies.
    DistanceConstraint(btRigidBody& a, btRigidBody& b, const btVector3& pivotA, const btVector3& pivotB, float rest)
        : btTypedConstraint(MAX_CONSTRAINT_TYPE, a, b), pivotA_(pivotA), pivotB_(pivotB), rest_(rest) {}

    void SetPivots(const btVector3& pivotA, const btVector3& pivotB) {
        pivotA_ = pivotA;
        pivotB_ = pivotB;
    }
    void SetRest(float rest) { rest_ = rest; }

    // One row takes away one of the six relative freedoms and leaves five.
    void getInfo1(btConstraintInfo1* info) override {
        info->m_numConstraintRows = 1;
        info->nub = 5;
    }

    // Works from the bodies' present poses, so the direction follows them as they turn and nothing
    // but normal_ carries over from step to step.
    void getInfo2(btConstraintInfo2* info) override {
        const btTransform& poseA = m_rbA.getCenterOfMassTransform();
        const btTransform& poseB = m_rbB.getCenterOfMassTransform();
        const btVector3 rA = poseA.getBasis() * pivotA_, rB = poseB.getBasis() * pivotB_;
        const btVector3 between = (poseB.getOrigin() + rB) - (poseA.getOrigin() + rA);
        const btScalar length = between.length();
        // Anchors on top of each other give no direction; the last one holds until they part.
        if (length > SIMD_EPSILON) normal_ = between / length;
        *reinterpret_cast<btVector3*>(info->m_J1linearAxis) = normal_;
        *reinterpret_cast<btVector3*>(info->m_J1angularAxis) = rA.cross(normal_);
        if (info->m_J2linearAxis) *reinterpret_cast<btVector3*>(info->m_J2linearAxis) = -normal_;
        *reinterpret_cast<btVector3*>(info->m_J2angularAxis) = -rB.cross(normal_);
        // fps is one over the time step, so this is the speed that closes erp_ of the error in one
        // step: at 60 steps a second, 0.5 too long gives 60 * 0.9 * 0.5 = 27 units per second.
        info->m_constraintError[0] = info->fps * erp_ * (length - rest_);
        // Open on both sides, so the row pushes as well as pulls: a rod, not a rope.
        info->m_lowerLimit[0] = -SIMD_INFINITY;
        info->m_upperLimit[0] = SIMD_INFINITY;
        info->cfm[0] = cfm_;
    }

    // With a single row the axis argument has no meaning, and the stop and plain variants set the
    // same value.
    void setParam(int num, btScalar value, int) override {
        if (num == BT_CONSTRAINT_STOP_ERP || num == BT_CONSTRAINT_ERP) erp_ = value;
        if (num == BT_CONSTRAINT_STOP_CFM || num == BT_CONSTRAINT_CFM) cfm_ = value;
    }
    btScalar getParam(int num, int) const override {
        return num == BT_CONSTRAINT_STOP_CFM || num == BT_CONSTRAINT_CFM ? cfm_ : erp_;
    }

private:
    btVector3 pivotA_, pivotB_;  // in each body's centre-of-mass frame
    // A unit vector from the start, so anchors that coincide on the first step still give the row
    // a direction.
    btVector3 normal_{1, 0, 0};
    btScalar rest_;
    // The same stiffness that SyncJoints gives the 6-DoF constraints.
    btScalar erp_ = 0.9f, cfm_ = 0;
};

// With a break axis only the force along it counts, in either direction: force (3,4,0) gives 3 for
// axis (1,0,0) and 5 for a zero axis. It reads currentForce(), so CheckJointBreaks stores the
// step's force first.
float BreakingForce(const Joint& j) {
    const Vector3 axis = Vec3::Normalized(j.breakAxis);
    if (axis == Vec3::zero) return Vec3::Magnitude(j.currentForce());
    return std::fabs(Vec3::Dot(j.currentForce(), axis));
}

// The constraint keeps a pointer to s.feedback, so the state must not move while the constraint
// lives. Bullet's second argument turns collisions between the linked bodies off, hence the
// negation.
void AddConstraint(btDiscreteDynamicsWorld& world, JointState& s, bool enableCollision) {
    s.constraint->setJointFeedback(&s.feedback);
    s.constraint->enableFeedback(true);
    world.addConstraint(s.constraint.get(), !enableCollision);
}

// Rebuilt as a 6-DoF joint is (new bodies, collision, automatic anchor); moved
// anchors only move the pivots. The rest length is read every step, so a
// changed `distance` holds from the next one.
void SyncDistance(btDiscreteDynamicsWorld& world, DistanceJoint& j, JointState& s, Rigidbody& ownRb, btRigidBody& own,
                  Rigidbody* otherRb, btRigidBody* other) {
    const bool rebuild = s.dirty || !s.constraint || s.own != &own || s.other != other ||
                         s.enableCollision != j.enableCollision || s.autoAnchor != j.autoConfigureConnectedAnchor;
    // Anchors are relative to the transform and Bullet's pivots to the centre of mass, so each
    // anchor goes through world space.
    const Vector3 anchorWorld = ownRb.transform()->TransformPoint(j.anchor);
    if (rebuild) {
        // The world holds a plain pointer to the constraint, so it must let go before the reset
        // frees it.
        if (s.constraint) world.removeConstraint(s.constraint.get());
        s.constraint.reset();
        s.sixDof = nullptr;
        s.own = &own;
        s.other = other;
        // The own body is body A here in all cases, and CheckJointBreaks picks its side of the
        // feedback by this flag.
        s.ownIsA = true;
        s.enableCollision = j.enableCollision;
        s.autoAnchor = j.autoConfigureConnectedAnchor;
        s.dirty = false;
        // Done on a rebuild only, so a connected anchor that is edited later is kept. Without
        // another body the anchor is a world position.
        if (j.autoConfigureConnectedAnchor)
            j.connectedAnchor = other ? otherRb->transform()->InverseTransformPoint(anchorWorld) : anchorWorld;
    }
    if (rebuild || s.anchor != j.anchor || s.connectedAnchor != j.connectedAnchor) {
        const Vector3 connectedWorld = other ? otherRb->transform()->TransformPoint(j.connectedAnchor) : j.connectedAnchor;
        const btTransform otherPose = other ? other->getWorldTransform() : btTransform::getIdentity();
        const btVector3 pivotOwn = own.getWorldTransform().invXform(ToBt(anchorWorld));
        const btVector3 pivotOther = otherPose.invXform(ToBt(connectedWorld));
        if (rebuild) {
            // Measured on a rebuild only: moving an anchor afterwards changes the pivots but not
            // this length.
            s.builtLength = Vec3::Distance(anchorWorld, connectedWorld);
            // Bullet's shared immovable body stands for the world; it pairs with the identity pose
            // above, which leaves world positions as they are.
            btRigidBody& bodyOther = other ? *other : btTypedConstraint::getFixedBody();
            s.constraint = std::make_unique<DistanceConstraint>(own, bodyOther, pivotOwn, pivotOther, s.builtLength);
            AddConstraint(world, s, j.enableCollision);
        } else {
            static_cast<DistanceConstraint&>(*s.constraint).SetPivots(pivotOwn, pivotOther);
        }
        s.anchor = j.anchor;
        s.connectedAnchor = j.connectedAnchor;
        // A sleeping body would not respond to the moved pivot.
        own.activate(true);
        if (other) other->activate(true);
    }
    // A distance of 0 or less means the length at the rebuild: built 3 apart with distance 0, the
    // rod stays 3 long.
    static_cast<DistanceConstraint&>(*s.constraint).SetRest(j.distance > 0 ? j.distance : s.builtLength);
    // Bullet takes -1 as "use the solver's own count".
    s.constraint->setOverrideNumSolverIterations(j.solverIterations > 0 ? j.solverIterations : -1);
}

}  // namespace

// Only angular x has separate low and high limits; y and z mirror one value, so an angularYLimit
// of 30 becomes -30 to 30. Angles stay in degrees until SyncJoints converts them.
Joint::Motions ConfigurableJoint::motions() const {
    return Motions{{xMotion, yMotion, zMotion},
                   {angularXMotion, angularYMotion, angularZMotion},
                   linearLimit.limit,
                   {lowAngularXLimit.limit, -angularYLimit.limit, -angularZLimit.limit},
                   {highAngularXLimit.limit, angularYLimit.limit, angularZLimit.limit},
                   swapBodies};
}

// The zero limits are placeholders, as SyncJoints does not read them for locked axes.
Joint::Motions FixedJoint::motions() const {
    using M = ConfigurableJointMotion;
    return Motions{{M::Locked, M::Locked, M::Locked}, {M::Locked, M::Locked, M::Locked}, 0, {0, 0, 0}, {0, 0, 0}, false};
}

// SyncJoints hands distance joints to SyncDistance before it asks for motions, so these do not
// shape the constraint.
Joint::Motions DistanceJoint::motions() const {
    using M = ConfigurableJointMotion;
    return Motions{{M::Free, M::Free, M::Free}, {M::Free, M::Free, M::Free}, 0, {0, 0, 0}, {0, 0, 0}, false};
}

// Takes effect in the next SyncJoints. The flag forces a rebuild even for the same body, which
// measures the rest pose afresh.
void Joint::SetConnectedBody(Rigidbody* body) {
    connectedBody_.Reset(body);
    if (state_) state_->dirty = true;
}

// The frame is in the connected body's space, or the world's without one. Automatic placement goes
// off first, or a rebuild would overwrite the anchor. If it was on, the next sync rebuilds the
// constraint; later calls only move its frames.
void Joint::SetConnectedFrame(const Vector3& anchor, const Quaternion& rotation) {
    autoConfigureConnectedAnchor = false;
    connectedAnchor = anchor;
    connectedRotation_ = rotation;
    connectedFrameMoved_ = true;
}

// Clearing the flag lets a joint that broke before take part again, since both SyncJoints and
// CheckJointBreaks pass over broken ones.
void Joint::OnEnable() {
    broken_ = false;
    world().Get<PhysicsWorld>().Add(this);
}

void Joint::OnDisable() {
    if (auto* pw = world().FindService<PhysicsWorld>()) pw->Remove(this);
}

// PhysicsWorld walks plain joint pointers, so a joint that still has state must leave its list
// before the memory goes.
Joint::~Joint() {
    if (state_ && gameObject())
        if (auto* pw = world().FindService<PhysicsWorld>()) pw->Remove(this);
}

// Brings constraints in line with the joints' fields, doing no more than the change needs: new
// bodies, axes, swap or collision settings rebuild, a moved anchor or connected frame rewrites the
// two frames, and limits and iteration counts are written on every call. Changes must pass through
// here before a step to count in it.
void PhysicsWorld::SyncJoints() {
    Impl& m = *impl_;
    for (Joint* j : m.joints) {
        JointState& s = *j->state_;
        if (j->broken_) continue;
        Rigidbody* ownRb = j->GetComponent<Rigidbody>();
        btRigidBody* own = ownRb && ownRb->body_ ? ownRb->body_->rigid() : nullptr;
        Rigidbody* otherRb = j->connectedBody();
        // A connected Rigidbody that has no Bullet body counts as none, and the joint then holds
        // to the world.
        btRigidBody* other = otherRb && otherRb->body_ ? otherRb->body_->rigid() : nullptr;
        if (!own) {
            // Reported once per joint state, as the condition may last over many calls.
            if (!s.warned) Log::Error("joint on '{}' needs an enabled Rigidbody on its object", j->name());
            s.warned = true;
            if (s.constraint) {
                m.world.removeConstraint(s.constraint.get());
                s.constraint.reset();
            }
            continue;
        }
        if (auto* distance = ComponentCast<DistanceJoint>(j)) {
            SyncDistance(m.world, *distance, s, *ownRb, *own, other ? otherRb : nullptr, other);
            continue;
        }
        const Joint::Motions motions = j->motions();
        // The stored copies are what the present constraint was built from; a difference in any of
        // them makes it stale.
        bool rebuild = s.dirty || !s.constraint || s.own != own || s.other != other || s.axis != j->axis ||
                       s.secondaryAxis != j->secondaryAxis || s.swap != motions.swap ||
                       s.enableCollision != j->enableCollision || s.autoAnchor != j->autoConfigureConnectedAnchor;
        if (rebuild) {
            if (s.constraint) m.world.removeConstraint(s.constraint.get());
            s.constraint.reset();
            s.own = own;
            s.other = other;
            s.axis = j->axis;
            s.secondaryAxis = j->secondaryAxis;
            s.swap = motions.swap;
            s.enableCollision = j->enableCollision;
            s.autoAnchor = j->autoConfigureConnectedAnchor;
            s.dirty = false;
        }

        // Frames: this body's from its anchor and axes, the connected one's
        // from the present relative pose.
        const btTransform ownPose = own->getWorldTransform();
        const btTransform otherPose = other ? other->getWorldTransform() : btTransform::getIdentity();
        Vector3 anchorWorld = ownRb->transform()->TransformPoint(j->anchor);
        btTransform frameOwn(JointBasis(j->axis, j->secondaryAxis), ownPose.invXform(ToBt(anchorWorld)));
        // The other body's frame is turned to match this one's in world space, so the pose at the
        // rebuild reads as zero on all three angles. It is stored because moving an anchor later
        // must not make the pose of that moment the new zero.
        if (rebuild) s.restBasisB = otherPose.getBasis().transpose() * (ownPose.getBasis() * frameOwn.getBasis());
        // Must come before the comparison and the frames below, which read the connected anchor.
        if (j->autoConfigureConnectedAnchor && rebuild)
            j->connectedAnchor = otherRb && other ? otherRb->transform()->InverseTransformPoint(anchorWorld) : anchorWorld;
        bool framesChanged = rebuild || j->connectedFrameMoved_ || s.anchor != j->anchor ||
                             s.connectedAnchor != j->connectedAnchor;
        if (framesChanged) {
            const bool onBody = otherRb && other;
            Vector3 connectedWorld = onBody ? otherRb->transform()->TransformPoint(j->connectedAnchor) : j->connectedAnchor;
            btMatrix3x3 basisOther = s.restBasisB;
            // A rotation given by SetConnectedFrame replaces the rest pose as the zero of the
            // angles.
            if (const auto& placed = j->connectedRotation_) {
                // Through the transform, as the anchor goes, so both read the same pose of the body.
                const Quaternion world = onBody ? otherRb->transform()->rotation() * *placed : *placed;
                basisOther = otherPose.getBasis().transpose() * btMatrix3x3(ToBt(world));
            }
            btTransform frameOther(basisOther, otherPose.invXform(ToBt(connectedWorld)));
            btRigidBody& fixed = btTypedConstraint::getFixedBody();
            btRigidBody& bodyOther = other ? *other : fixed;
            // Bullet measures the linear offset along frame A, so swapping makes the connected
            // body's axes the reference. The frames must swap along with the bodies.
            s.ownIsA = !motions.swap;
            if (rebuild) {
                auto built = s.ownIsA ? std::make_unique<btGeneric6DofSpring2Constraint>(*own, bodyOther, frameOwn, frameOther)
                                      : std::make_unique<btGeneric6DofSpring2Constraint>(bodyOther, *own, frameOther, frameOwn);
                // Axes 0 to 2 are linear and 3 to 5 angular. Each step corrects 0.9 of the error
                // at a limit, with no added softness.
                for (int axis = 0; axis < 6; ++axis) {
                    built->setParam(BT_CONSTRAINT_STOP_ERP, 0.9f, axis);
                    built->setParam(BT_CONSTRAINT_STOP_CFM, 0.0f, axis);
                }
                // A plain typed pointer taken before ownership moves to s.constraint; it is valid
                // only as long as that constraint is.
                s.sixDof = built.get();
                s.constraint = std::move(built);
                AddConstraint(m.world, s, j->enableCollision);
            } else {
                // Not setFrames: it works out the joint's angles at once, which
                // the step does again before it reads them.
                s.sixDof->getFrameOffsetA() = s.ownIsA ? frameOwn : frameOther;
                s.sixDof->getFrameOffsetB() = s.ownIsA ? frameOther : frameOwn;
            }
            // Stored after the automatic anchor was written, so that write does not look like a
            // change next time.
            s.anchor = j->anchor;
            s.connectedAnchor = j->connectedAnchor;
            j->connectedFrameMoved_ = false;
            own->activate(true);
            if (other) other->activate(true);
        }

        s.constraint->setOverrideNumSolverIterations(j->solverIterations > 0 ? j->solverIterations : -1);
        for (int axis = 0; axis < 3; ++axis) {
            switch (motions.linear[axis]) {
                case ConfigurableJointMotion::Locked: s.sixDof->setLimit(axis, 0, 0); break;
                case ConfigurableJointMotion::Limited:
                    // The absolute value keeps low at or below high: a limit of -0.5 gives -0.5 to
                    // 0.5, whereas the reversed pair would mean a free axis.
                    s.sixDof->setLimit(axis, -std::fabs(motions.linearLimit), std::fabs(motions.linearLimit));
                    break;
                case ConfigurableJointMotion::Free: s.sixDof->setLimit(axis, kFreeLow, kFreeHigh); break;
            }
            switch (motions.angular[axis]) {
                case ConfigurableJointMotion::Locked: s.sixDof->setLimit(axis + 3, 0, 0); break;
                case ConfigurableJointMotion::Limited: {
                    float lo = motions.angularLow[axis] * Scalar::Deg2Rad, hi = motions.angularHigh[axis] * Scalar::Deg2Rad;
                    // The middle one of the three angles is only defined within a quarter turn
                    // either way, so a limit of 120 degrees is cut to 90.
                    if (axis == 1) {
                        lo = std::max(lo, -Scalar::PI / 2);
                        hi = std::min(hi, Scalar::PI / 2);
                    }
                    // Limits given the wrong way round are put in order, as low above high would
                    // free the axis: 20 and -10 become -10 to 20.
                    s.sixDof->setLimit(axis + 3, std::min(lo, hi), std::max(lo, hi));
                    break;
                }
                case ConfigurableJointMotion::Free: s.sixDof->setLimit(axis + 3, kFreeLow, kFreeHigh); break;
            }
        }
    }
}

// Bullet's own threshold is an impulse per constraint row; ours compares the
// whole force (and torque) the joint applied over the step.
void PhysicsWorld::CheckJointBreaks() {
    Impl& m = *impl_;
    // Three passes: find the broken joints, unlink them all, then tell the scripts. Scripts may
    // destroy or add joints, so none runs while m.joints is being walked.
    std::vector<Joint*> broken;
    for (Joint* j : m.joints) {
        JointState& s = *j->state_;
        if (!s.constraint || j->broken_) continue;
        const btJointFeedback& f = s.feedback;
        // Feedback is kept per body, and a swapped joint has its own body as B.
        j->currentForce_ = FromBt(s.ownIsA ? f.m_appliedForceBodyA : f.m_appliedForceBodyB);
        j->currentTorque_ = FromBt(s.ownIsA ? f.m_appliedTorqueBodyA : f.m_appliedTorqueBodyB);
        // Strictly greater: a force equal to the threshold holds, and an infinite threshold cannot
        // be passed.
        if (BreakingForce(*j) > j->breakForce || Vec3::Magnitude(j->currentTorque_) > j->breakTorque)
            broken.push_back(j);
    }
    // Order by id makes the callbacks run in the same order whatever the order of the list.
    std::sort(broken.begin(), broken.end(), [](const Joint* a, const Joint* b) { return a->instanceId() < b->instanceId(); });
    // References read as null once their joint is gone, which the callbacks below can bring about.
    std::vector<Ref<Joint>> refs(broken.begin(), broken.end());
    for (auto& ref : refs) {
        Joint* j = ref.get();
        if (!j || !j->state_) continue;
        JointState& s = *j->state_;
        // All broken constraints go before the first script runs, so a callback does not meet one
        // that is still holding.
        m.world.removeConstraint(s.constraint.get());
        s.constraint.reset();
        j->broken_ = true;
        // A body asleep on the joint would otherwise hang in place without it.
        if (s.own) s.own->activate(true);
        if (s.other) s.other->activate(true);
    }
    for (auto& ref : refs) {
        Joint* j = ref.get();
        if (!j) continue;
        // Copied first, as a script may destroy the joint before the next one is called.
        float breakForce = j->breakForce;
        GameObject* g = j->gameObject();
        if (g->activeInHierarchy()) {
            // Collected first because a callback may add or remove components, which would upset a
            // walk over the live list.
            std::vector<Ref<Behaviour>> scripts;
            for (auto& c : g->components())
                if (auto* b = dynamic_cast<Behaviour*>(c.get())) scripts.emplace_back(b);
            for (auto& s : scripts)
                if (Behaviour* b = s.get()) b->OnJointBreak(breakForce);
        }
        if (Joint* still = ref.get()) still->world().Destroy(still);
    }
}

}  // namespace engine
