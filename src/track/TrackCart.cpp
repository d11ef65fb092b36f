/*
 * Moves a cart along linked rail pieces with physics joints and forces. FixedUpdate drives each
 * step: UpdateTrackSlider finds the rail frame and may change piece, and the velocity, drive,
 * brake and end-stop steps then work from that frame. The slider must run first, and because it
 * can leave the cart without a piece, PushThings and UpdateEndStop look the piece up again.
 * Changes of piece go through SetCurrentTrack, which keeps the collision ignoring, trackRB and the
 * joints in step with _currentTrack.
 */
#include "track/TrackCart.h"

#include "track/Track.h"
#include "track/TrackCurve.h"

#include "engine/log.h"
#include "engine/serialize.h"
#include "engine/time.h"
#include "engine/trace.h"
#include "engine/transform.h"

#include <algorithm>
#include <cmath>

namespace Halvorn::Track {

using namespace engine;

namespace {

// The curve is at world scale already, so only position and rotation are undone.
Vector3 ToPieceSpace(const Track& piece, const Vector3& world) {
    const Transform& t = *piece.transform();
    return Quat::Inverse(t.rotation()) * (world - t.position());
}

}  // namespace

float TrackCart::DistanceIntoPiece() {
    Track* piece = CurrentTrack();
    if (!piece) return 0;
    const TrackCurve& curve = piece->Curve();
    // The nearest-point fraction can fall below 0 or above 1 when the cart is past an end, so it
    // is clamped to keep the distance within the piece.
    const float fraction = std::clamp(curve.GetFraction(ToPieceSpace(*piece, transform()->position())), 0.0f, 1.0f);
    return curve.DistanceAtFraction(fraction);
}

float TrackCart::DistanceAlongLine() {
    Track* piece = CurrentTrack();
    if (!piece) return 0;
    float distance = DistanceIntoPiece();
    // Bounded, for lines that close into a loop.
    int guard = 0;
    // Adds whole lengths back along the previous links: 2 into this piece, with pieces of 5 and 7
    // before it, gives 14. Returning to the starting piece ends a plain loop; the guard ends a
    // loop that never comes back to it.
    for (Track* p = piece->PrevTrack(); p && p != piece && guard < 10000; p = p->PrevTrack(), ++guard) distance += p->Length();
    return distance;
}

void TrackCart::TraceStep(Trace& trace, float forwardness) {
    Track* piece = CurrentTrack();
    const SpeedAndForce* drive = piece ? piece->acceleration.get() : nullptr;
    trace.Row(world(), Trace::Sample{name(), piece ? std::string_view(piece->name()) : std::string_view(),
                                     DistanceAlongLine(), forwardness, drive ? drive->targetSpeed : 0.0f});
}

float TrackCart::ProratedForce(float speed, float targetSpeed, float mass) {
    // Force is mass times the change of speed over one step, so slowing down gives a negative
    // value: speed 4, target 0, mass 10 and a step of 0.02 s give -2000.
    return (targetSpeed - speed) * mass / Time::fixedDeltaTime();
}

Rigidbody* TrackCart::Body() {
    if (!cartRB) cartRB = GetComponent<Rigidbody>();
    return cartRB.get();
}

void TrackCart::Start() {
    // The stored piece is "left" and entered again, so that it ignores the cart's colliders.
    SetCurrentTrack(_currentTrack.get());
    cartRB = GetComponent<Rigidbody>();
}

void TrackCart::FixedUpdate() {
    if (Body() && CurrentTrack()) {
        // The guide joint is absent on the first step, after a break, after OnDisable and after a
        // spell off the rails; all of these are made good here.
        if (!trackJoint) SetupGuide();
        SimpleTransform tangent = UpdateTrackSlider();
        // Stored only after the slider has run, so a piece change inside it still sees the frame
        // of the step before.
        lastTangent_ = tangent;
        PreserveCurve(tangent);
        float forwardness = PushThings(tangent);
        UpdateEndStop(tangent, forwardness);
        if (Trace* trace = Trace::Of(world())) TraceStep(*trace, forwardness);
    }
    // Counted down after the step, so that a break keeps the brakes off for two whole steps.
    if (brakesCooldown > 0) --brakesCooldown;
}

// Only the joints go; _currentTrack stays, so the next FixedUpdate with a piece builds the guide
// again.
void TrackCart::OnDisable() {
    DestroyJoint(trackJoint);
    DestroyJoint(endJoint);
    DestroyJoint(brakeJoint);
}

void TrackCart::OnJointBreak(float) {
    brakesCooldown = 2;
    // The engine frees a broken joint at the end of the frame; until then it must not count as present.
    if (brakeJoint && brakeJoint->broken()) brakeJoint.Reset();
    if (endJoint && endJoint->broken()) endJoint.Reset();
    if (trackJoint && trackJoint->broken()) trackJoint.Reset();
}

void TrackCart::setAllAxies(ConfigurableJoint* joint, ConfigurableJointMotion motion) {
    joint->xMotion = joint->yMotion = joint->zMotion = motion;
    joint->angularXMotion = joint->angularYMotion = joint->angularZMotion = motion;
}

void TrackCart::SetupGuide() {
    DestroyJoint(trackJoint);
    auto* joint = gameObject()->AddComponent<ConfigurableJoint>();
    setAllAxies(joint, ConfigurableJointMotion::Locked);
    joint->zMotion = ConfigurableJointMotion::Free;
    // Bullet measures the linear axes in frame A: the rail's, so that z is free along the rails.
    joint->swapBodies = true;
    joint->anchor = Vec3::zero;
    joint->solverIterations = trackJointIterations;
    joint->SetConnectedBody(trackRB.get());
    trackJoint = joint;
    // Needs trackJoint to be set already. Starting from the cart's own frame means the new joint
    // has no offset to pull out.
    PlaceRailFrame(SimpleTransform(*transform()));
}

void TrackCart::PlaceRailFrame(const SimpleTransform& tangent) {
    ConfigurableJoint* joint = trackJoint.get();
    if (!joint) return;
    if (Rigidbody* rb = joint->connectedBody()) {
        const Transform& t = *rb->transform();
        // The connected frame is local to the track's body, so a world frame has to be converted
        // before it is handed over; without a body it is passed on in world space.
        joint->SetConnectedFrame(t.InverseTransformPoint(tangent.position), Quat::Inverse(t.rotation()) * tangent.rotation);
    } else {
        joint->SetConnectedFrame(tangent.position, tangent.rotation);
    }
}

SimpleTransform TrackCart::UpdateTrackSlider() {
    // The transform, not the body: a cart just placed somewhere is looked for where it was put.
    Rigidbody* body = Body();
    const Vector3 position = transform()->position();
    const Vector3 probe = position + body->velocity() * (leadFactor * Time::fixedDeltaTime());

    Track* piece = CurrentTrack();
    bool rolled = false;
    float fraction = 0;
    // Runs at most twice. A probe at fraction 1.02 rolls to the next piece; if that piece then
    // reports -0.01, rolled stops it from rolling straight back and the fraction is clamped to 0.
    for (;;) {
        fraction = piece->Curve().GetFraction(ToPieceSpace(*piece, probe));
        if (fraction < 0) {
            if (!rolled && piece->PrevTrack()) {
                RollToNextTrack(false);
                rolled = true;
                piece = CurrentTrack();
                continue;
            }
            fraction = 0;
            // The probe being past an open end is not enough: the cart itself must also be
            // clearingDistance from the end point. Until then it is held at the clamped end frame.
            if (!piece->PrevTrack() && piece->outOfTrack == EndOfLineBehavior::FallOffTrack &&
                Vec3::Distance(piece->transform()->position(), position) >= clearingDistance)
                SetCurrentTrack(nullptr);
        } else if (fraction > 1) {
            if (!rolled && piece->NextTrack()) {
                RollToNextTrack(true);
                rolled = true;
                piece = CurrentTrack();
                continue;
            }
            fraction = 1;
            if (!piece->NextTrack() && piece->outOfTrack == EndOfLineBehavior::FallOffTrack &&
                Vec3::Distance(piece->TrackAbsoluteEnd().position, position) >= clearingDistance)
                SetCurrentTrack(nullptr);
        }
        break;
    }

    // If the cart has just fallen off, piece still names the piece it left, so a frame is still
    // returned; PlaceRailFrame then does nothing because the track joint is gone. cartReversed is
    // read only now because rolling may have flipped it.
    SimpleTransform tangent = *piece->transform() * piece->Curve().GetPointAt(fraction);
    if (cartReversed) tangent.AboutFace();

    // Moved in place: the cart is held at the new frame without the joint being rebuilt.
    PlaceRailFrame(tangent);
    return tangent;
}

void TrackCart::PreserveCurve(const SimpleTransform& tangent) {
    Rigidbody* body = Body();
    if (trackRB || body->IsSleeping() || curvePreservation <= 0) return;
    const Vector3 v = body->velocity();
    const Vector3 f = tangent.forward();
    const float sign = Vec3::Dot(v, f) < 0 ? -1.0f : 1.0f;
    // Blends towards the same speed laid along the rails, with the sign keeping a backward-moving
    // cart moving backward. For v = (3, 0, 4) and forward (0, 0, 1), a preservation of 1 gives (0,
    // 0, 5) and 0.5 gives (1.5, 0, 4.5).
    body->SetVelocity(Vec3::Lerp(v, f * (sign * Vec3::Magnitude(v)), curvePreservation));
}

float TrackCart::PushThings(const SimpleTransform& tangent) {
    Track* piece = CurrentTrack();
    if (!piece) return 0;
    Rigidbody* body = Body();
    const Vector3 v = GetVelocityOnTrack(tangent);
    const Vector3 f = tangent.forward();
    const float reverse = cartReversed ? -1.0f : 1.0f;
    // Measured in the piece's direction, not the cart's. A reversed cart moving at 3 towards the
    // piece's end has a dot product of -3, which the factor turns back into 3.
    const float forwardness = Vec3::Dot(v, f) * reverse;
    const float speed = Vec3::Magnitude(v);

    // A cart thrown back by an end stop would be driven away from it along the
    // whole line (a drive for both directions follows the motion): it is
    // stopped instead, so that it comes to rest at the stop.
    if (const int stop = BlockedEndNear(); stop != 0 && forwardness * float(stop) < 0) {
        AddForceFromTrack(Vec3::Normalized(v) * prorate(speed, 0, body->mass));
        return forwardness;
    }

    const SpeedAndForce* brakes = piece->brakes.get();
    // UpdateBrakeJoint dereferences the brakes setting, so a piece without one must not get that
    // far; the drive is skipped with it.
    if (!brakes) {
        Log::Warning("No brakes object {}", piece->name());
        return forwardness;
    }
    const SpeedAndForce* drive = piece->acceleration.get();
    const int b = brakes->IsActive(forwardness);
    const int a = drive ? drive->IsActive(forwardness) : 0;
    bool prorated = false;

    if (b != 0 && speed > brakes->targetSpeed) {
        float force = -brakes->maxForce;
        if (prorateForces) {
            float p = prorate(speed, brakes->targetSpeed, body->mass);
            // Both values are negative, so the greater one is the weaker push. With maxForce 200,
            // a needed -50 replaces -200 and marks the cart as reaching the target this step,
            // while a needed -500 leaves -200 in place.
            if (p > force) {
                force = p;
                prorated = true;
            }
        }
        if (brakesCooldown == 0) AddForceFromTrack(Vec3::Normalized(v) * force);
    } else if (a != 0 && speed < drive->targetSpeed) {
        float force = drive->maxForce;
        if (prorateForces) force = std::min(force, prorate(speed, drive->targetSpeed, body->mass));
        // The drive's direction is given along the piece while f follows the cart's facing, so
        // reverse converts between them.
        AddForceFromTrack(f * (float(a) * reverse * force));
    }

    UpdateBrakeJoint(*piece, b != 0, prorated, forwardness);
    // The brakes hold along the rails; the weight pressing the cart onto them is the track joint's.
    if (FixedJoint* hold = brakeJoint.get()) hold->breakAxis = f;
    return forwardness;
}

void TrackCart::UpdateBrakeJoint(Track& piece, bool braking, bool prorated, float forwardness) {
    const SpeedAndForce& brakes = *piece.brakes;
    if (brakesCooldown == 0 && braking && brakes.targetSpeed == 0) {
        // The cart is pinned once this step's force is enough to stop it, or when it is almost
        // still, which is the only way in when prorateForces is off. The joint breaks at the
        // brakes' own maxForce, so a stronger pull frees the cart and starts the cooldown in
        // OnJointBreak.
        if ((prorated || std::fabs(forwardness) < 0.006f) && !brakeJoint) {
            auto* joint = gameObject()->AddComponent<FixedJoint>();
            joint->SetConnectedBody(piece.GetComponentInParent<Rigidbody>());
            joint->breakForce = brakes.maxForce;
            brakeJoint = joint;
        }
    } else {
        DestroyJoint(brakeJoint);
    }
}

int TrackCart::BlockedEndNear() {
    Track* piece = CurrentTrack();
    if (!piece || piece->outOfTrack != EndOfLineBehavior::EndStop) return 0;
    const Vector3 position = transform()->position();
    const float reach = 2 * clearingDistance;
    // Uses the same reach as UpdateEndStop, 1.0 with the default clearingDistance of 0.5. On a
    // short piece open at both ends, the end is tested before the start.
    if (!piece->NextTrack() && Vec3::Distance(position, piece->TrackAbsoluteEnd().position) < reach) return 1;
    if (!piece->PrevTrack() && Vec3::Distance(position, piece->transform()->position()) < reach) return -1;
    return 0;
}

void TrackCart::UpdateEndStop(const SimpleTransform& tangent, float forwardness) {
    Track* piece = CurrentTrack();
    if (!piece || piece->outOfTrack != EndOfLineBehavior::EndStop) {
        DestroyJoint(endJoint);
        return;
    }
    const Vector3 position = transform()->position();
    const float reach = 2 * clearingDistance;
    // The stop is placed along the piece, whichever way the cart sits on it.
    const SimpleTransform along = cartReversed ? tangent.AboutFaced() : tangent;
    const Vector3 end = piece->TrackAbsoluteEnd().position;
    const Vector3 start = piece->transform()->position();
    // The stop exists only while the cart moves towards the open end; at rest or moving away the
    // joint is dropped, so its far limit cannot hold the cart back.
    if (forwardness > 0 && !piece->NextTrack() && Vec3::Distance(position, end) < reach)
        BlockMovement(along, end);
    else if (forwardness < 0 && !piece->PrevTrack() && Vec3::Distance(position, start) < reach)
        BlockMovement(along.AboutFaced(), start);
    else
        DestroyJoint(endJoint);
}

void TrackCart::BlockMovement(const SimpleTransform& tangent, const Vector3& trackEnd) {
    if (!endJoint) {
        auto* joint = gameObject()->AddComponent<ConfigurableJoint>();
        setAllAxies(joint, ConfigurableJointMotion::Free);
        joint->zMotion = ConfigurableJointMotion::Limited;
        joint->linearLimit.limit = clearingDistance;
        joint->axis = Vec3::right;
        joint->secondaryAxis = Vec3::up;
        joint->autoConfigureConnectedAnchor = false;
        joint->anchor = Vec3::zero;
        joint->SetConnectedBody(trackRB.get());
        endJoint = joint;
    }
    // The cart may move clearingDistance either way from a point 2 x clearingDistance before the end.
    const Vector3 point = trackEnd + tangent.backward() * (2 * clearingDistance);
    endJoint->connectedAnchor = trackRB ? trackRB->transform()->InverseTransformPoint(point) : point;
}

void TrackCart::SetCurrentTrack(Track* track) {
    const auto colliders = GetComponentsInChildren<Collider>(true);
    Track* old = _currentTrack.get();
    if (old) {
        old->FireCartLeave(this);
        for (Collider* c : colliders) old->ResumeCollisionsWith(c);
    }
    // Must come before trackRB is replaced, because the repair reads the velocity of the track
    // being left.
    if (old && !track) RepairVelocity(lastTangent_);

    _currentTrack = track;
    trackRB = track ? track->GetComponentInParent<Rigidbody>() : nullptr;
    if (trackJoint && trackJoint->connectedBody() != trackRB.get()) {
        trackJoint->SetConnectedBody(trackRB.get());
        // The frame is read in the new body's space: where the cart was last held, until the next step places it.
        if (lastTangent_) PlaceRailFrame(*lastTangent_);
    }

    if (track) {
        // Ignoring starts only after the old piece has resumed collisions: neighbouring pieces
        // cover each other's colliders, so the reverse order would undo pairs the new piece needs.
        for (Collider* c : colliders) track->IgnoreCollisionsWith(c);
        track->FireCartEnter(this);
    }
    // These two belong to the old piece's body and end; later parts of the step make them again if
    // the new piece calls for them. The track joint survives a change of piece and goes only when
    // the cart leaves the rails.
    DestroyJoint(brakeJoint);
    DestroyJoint(endJoint);
    if (!track) DestroyJoint(trackJoint);
}

void TrackCart::RepairVelocity(const std::optional<SimpleTransform>& tangent) {
    // Only a cart leaving a moving track: it keeps its speed along the rails but not the track's sideways motion.
    Rigidbody* body = Body();
    if (!trackRB || !tangent || !body) return;
    const Vector3 v = body->velocity();
    const Vector3 rel = v - GetTrackVelocityAt(*tangent);
    const Vector3 sideways = rel - Vec3::Project(rel, tangent->forward());
    // With the track moving at (2, 0, 0), the cart at (2.5, 0, 4) and the rails along z, the
    // sideways part is (0.5, 0, 0) and the cart is given (2, 0, 4).
    StartSequence(SetVelocityNextStep(v - sideways));
}

// The velocity is taken by value so that it outlives the wait, and the body is looked up again
// afterwards because it may have gone by then.
Sequence TrackCart::SetVelocityNextStep(Vector3 velocity) {
    co_await NextPhysicsStep();
    if (Rigidbody* body = Body()) body->SetVelocity(velocity);
}

void TrackCart::RollToNextTrack(bool offEnd) {
    Track* current = CurrentTrack();
    Track* next = current ? (offEnd ? current->NextTrack() : current->PrevTrack()) : nullptr;
    if (next && current) {
        const Vector3 reference = offEnd ? current->TrackAbsoluteEnd().position : current->transform()->position();
        // Leaving by the end and meeting a start, or leaving by the start and meeting an end,
        // keeps the facing. End to end or start to start flips it. This is settled before
        // SetCurrentTrack so that enter handlers see the new value.
        if (next->IsStartNearest(reference) != offEnd) cartReversed = !cartReversed;
    }
    SetCurrentTrack(next);
}

Vector3 TrackCart::GetTrackVelocityAt(const SimpleTransform& tangent) const {
    return trackRB ? trackRB->GetPointVelocity(tangent.position) : Vec3::zero;
}

Vector3 TrackCart::GetVelocityOnTrack(const std::optional<SimpleTransform>& tangent) const {
    // Without a tangent the last step's frame is used; before any step there is none, and the
    // result is zero.
    const std::optional<SimpleTransform>& t = tangent ? tangent : lastTangent_;
    Rigidbody* body = cartRB.get();
    if (!t || !CurrentTrack() || !body) return Vec3::zero;
    const Vector3 rel = body->velocity() - GetTrackVelocityAt(*t);
    return Vec3::Project(rel, t->forward());
}

void TrackCart::AddForceFromTrack(const Vector3& force) {
    Rigidbody* body = Body();
    body->AddForce(force);
    // The equal and opposite force acts at the cart's position, so it can also turn the track's
    // body.
    if (trackRB) trackRB->AddForceAtPosition(-force, body->position());
}

}  // namespace Halvorn::Track

namespace {

using Halvorn::Track::TrackCart;

// Only settings and the starting piece are registered; joints, bodies, the cooldown and the last
// frame are rebuilt while running.
const auto trackCartRegistration = engine::RegisterComponent<TrackCart>("TrackCart")
    .Field("_currentTrack", &TrackCart::_currentTrack)
    .Field("clearingDistance", &TrackCart::clearingDistance)
    .Field("prorateForces", &TrackCart::prorateForces)
    .Field("cartReversed", &TrackCart::cartReversed)
    .Field("curvePreservation", &TrackCart::curvePreservation)
    .Field("trackJointIterations", &TrackCart::trackJointIterations);

}  // namespace
