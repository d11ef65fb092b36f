// Joints as Bullet 6-DoF constraints: frames, limits, rebuilds and breaking.

#include "engine/log.h"
#include "engine/physics.h"
#include "engine/physics_internal.h"
#include "engine/transform.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr float kFreeLow = 1.0f, kFreeHigh = -1.0f;  // low above high: no limit

btMatrix3x3 JointBasis(const Vector3& axis, const Vector3& secondaryAxis) {
    Vector3 x = Vec3::Normalized(axis);
    if (x == Vec3::zero) x = Vec3::right;
    Vector3 z = Vec3::Normalized(Vec3::Cross(x, secondaryAxis));
    if (z == Vec3::zero) z = Vec3::Normalized(Vec3::Cross(x, std::fabs(x.y) < 0.9f ? Vec3::up : Vec3::forward));
    Vector3 y = Vec3::Cross(z, x);
    return btMatrix3x3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
}

float BreakingForce(const Joint& j) {
    const Vector3 axis = Vec3::Normalized(j.breakAxis);
    if (axis == Vec3::zero) return Vec3::Magnitude(j.currentForce());
    return std::fabs(Vec3::Dot(j.currentForce(), axis));
}

}  // namespace

Joint::Motions ConfigurableJoint::motions() const {
    return Motions{{xMotion, yMotion, zMotion},
                   {angularXMotion, angularYMotion, angularZMotion},
                   linearLimit.limit,
                   {lowAngularXLimit.limit, -angularYLimit.limit, -angularZLimit.limit},
                   {highAngularXLimit.limit, angularYLimit.limit, angularZLimit.limit},
                   swapBodies};
}

Joint::Motions FixedJoint::motions() const {
    using M = ConfigurableJointMotion;
    return Motions{{M::Locked, M::Locked, M::Locked}, {M::Locked, M::Locked, M::Locked}, 0, {0, 0, 0}, {0, 0, 0}, false};
}

void Joint::SetConnectedBody(Rigidbody* body) {
    connectedBody_.Reset(body);
    if (state_) state_->dirty = true;
}

void Joint::SetConnectedFrame(const Vector3& anchor, const Quaternion& rotation) {
    autoConfigureConnectedAnchor = false;
    connectedAnchor = anchor;
    connectedRotation_ = rotation;
    connectedFrameMoved_ = true;
}

void Joint::OnEnable() {
    broken_ = false;
    world().Get<PhysicsWorld>().Add(this);
}

void Joint::OnDisable() {
    if (auto* pw = world().FindService<PhysicsWorld>()) pw->Remove(this);
}

Joint::~Joint() {
    if (state_ && gameObject())
        if (auto* pw = world().FindService<PhysicsWorld>()) pw->Remove(this);
}

void PhysicsWorld::SyncJoints() {
    Impl& m = *impl_;
    for (Joint* j : m.joints) {
        JointState& s = *j->state_;
        if (j->broken_) continue;
        Rigidbody* ownRb = j->GetComponent<Rigidbody>();
        btRigidBody* own = ownRb && ownRb->body_ ? ownRb->body_->rigid() : nullptr;
        Rigidbody* otherRb = j->connectedBody();
        btRigidBody* other = otherRb && otherRb->body_ ? otherRb->body_->rigid() : nullptr;
        if (!own) {
            if (!s.warned) Log::Error("joint on '{}' needs an enabled Rigidbody on its object", j->name());
            s.warned = true;
            if (s.constraint) {
                m.world.removeConstraint(s.constraint.get());
                s.constraint.reset();
            }
            continue;
        }
        const Joint::Motions motions = j->motions();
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
        if (rebuild) s.restBasisB = otherPose.getBasis().transpose() * (ownPose.getBasis() * frameOwn.getBasis());
        if (j->autoConfigureConnectedAnchor && rebuild)
            j->connectedAnchor = otherRb && other ? otherRb->transform()->InverseTransformPoint(anchorWorld) : anchorWorld;
        bool framesChanged = rebuild || j->connectedFrameMoved_ || s.anchor != j->anchor ||
                             s.connectedAnchor != j->connectedAnchor;
        if (framesChanged) {
            const bool onBody = otherRb && other;
            Vector3 connectedWorld = onBody ? otherRb->transform()->TransformPoint(j->connectedAnchor) : j->connectedAnchor;
            btMatrix3x3 basisOther = s.restBasisB;
            if (const auto& placed = j->connectedRotation_) {
                // Through the transform, as the anchor goes, so both read the same pose of the body.
                const Quaternion world = onBody ? otherRb->transform()->rotation() * *placed : *placed;
                basisOther = otherPose.getBasis().transpose() * btMatrix3x3(ToBt(world));
            }
            btTransform frameOther(basisOther, otherPose.invXform(ToBt(connectedWorld)));
            btRigidBody& fixed = btTypedConstraint::getFixedBody();
            btRigidBody& bodyOther = other ? *other : fixed;
            s.ownIsA = !motions.swap;
            if (rebuild) {
                if (s.ownIsA)
                    s.constraint = std::make_unique<btGeneric6DofSpring2Constraint>(*own, bodyOther, frameOwn, frameOther);
                else
                    s.constraint = std::make_unique<btGeneric6DofSpring2Constraint>(bodyOther, *own, frameOther, frameOwn);
                s.constraint->setJointFeedback(&s.feedback);
                s.constraint->enableFeedback(true);
                for (int axis = 0; axis < 6; ++axis) {
                    s.constraint->setParam(BT_CONSTRAINT_STOP_ERP, 0.9f, axis);
                    s.constraint->setParam(BT_CONSTRAINT_STOP_CFM, 0.0f, axis);
                }
                m.world.addConstraint(s.constraint.get(), !j->enableCollision);
            } else if (s.ownIsA) {
                s.constraint->setFrames(frameOwn, frameOther);
            } else {
                s.constraint->setFrames(frameOther, frameOwn);
            }
            s.anchor = j->anchor;
            s.connectedAnchor = j->connectedAnchor;
            j->connectedFrameMoved_ = false;
            own->activate(true);
            if (other) other->activate(true);
        }

        s.constraint->setOverrideNumSolverIterations(j->solverIterations > 0 ? j->solverIterations : -1);
        for (int axis = 0; axis < 3; ++axis) {
            switch (motions.linear[axis]) {
                case ConfigurableJointMotion::Locked: s.constraint->setLimit(axis, 0, 0); break;
                case ConfigurableJointMotion::Limited:
                    s.constraint->setLimit(axis, -std::fabs(motions.linearLimit), std::fabs(motions.linearLimit));
                    break;
                case ConfigurableJointMotion::Free: s.constraint->setLimit(axis, kFreeLow, kFreeHigh); break;
            }
            switch (motions.angular[axis]) {
                case ConfigurableJointMotion::Locked: s.constraint->setLimit(axis + 3, 0, 0); break;
                case ConfigurableJointMotion::Limited: {
                    float lo = motions.angularLow[axis] * Scalar::Deg2Rad, hi = motions.angularHigh[axis] * Scalar::Deg2Rad;
                    if (axis == 1) {
                        lo = std::max(lo, -Scalar::PI / 2);
                        hi = std::min(hi, Scalar::PI / 2);
                    }
                    s.constraint->setLimit(axis + 3, std::min(lo, hi), std::max(lo, hi));
                    break;
                }
                case ConfigurableJointMotion::Free: s.constraint->setLimit(axis + 3, kFreeLow, kFreeHigh); break;
            }
        }
    }
}

// Bullet's own threshold is an impulse per constraint row; ours compares the
// whole force (and torque) the joint applied over the step.
void PhysicsWorld::CheckJointBreaks() {
    Impl& m = *impl_;
    std::vector<Joint*> broken;
    for (Joint* j : m.joints) {
        JointState& s = *j->state_;
        if (!s.constraint || j->broken_) continue;
        const btJointFeedback& f = s.feedback;
        j->currentForce_ = FromBt(s.ownIsA ? f.m_appliedForceBodyA : f.m_appliedForceBodyB);
        j->currentTorque_ = FromBt(s.ownIsA ? f.m_appliedTorqueBodyA : f.m_appliedTorqueBodyB);
        if (BreakingForce(*j) > j->breakForce || Vec3::Magnitude(j->currentTorque_) > j->breakTorque)
            broken.push_back(j);
    }
    std::sort(broken.begin(), broken.end(), [](const Joint* a, const Joint* b) { return a->instanceId() < b->instanceId(); });
    std::vector<Ref<Joint>> refs(broken.begin(), broken.end());
    for (auto& ref : refs) {
        Joint* j = ref.get();
        if (!j || !j->state_) continue;
        JointState& s = *j->state_;
        m.world.removeConstraint(s.constraint.get());
        s.constraint.reset();
        j->broken_ = true;
        if (s.own) s.own->activate(true);
        if (s.other) s.other->activate(true);
    }
    for (auto& ref : refs) {
        Joint* j = ref.get();
        if (!j) continue;
        float breakForce = j->breakForce;
        GameObject* g = j->gameObject();
        if (g->activeInHierarchy()) {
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
