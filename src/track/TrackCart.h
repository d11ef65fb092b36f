#pragma once
// A physics body that rides track pieces. Each physics step it places the
// rail frame of a joint to the piece's body (or the world) at the frame of its
// piece's curve nearest to where the cart will be one step ahead; the joint
// leaves the cart free only along that frame's forward axis, and the piece's
// drive and brake settings push it.

#include "track/SimpleTransform.h"

#include "engine/object.h"
#include "engine/physics.h"
#include "engine/sequence.h"
#include "engine/trace.h"
#include "engine/world.h"

#include <optional>

namespace Halvorn::Track {

class Track;

class TrackCart : public engine::Behaviour {
public:
    // The force a setting uses; the one instance reads its arguments as
    // (current speed, target speed, mass), whatever the names say.
    using F_msds = float (*)(float mass, float speed, float desiredSpeed);
    // The force that changes the speed to the target in exactly one physics step.
    static float ProratedForce(float speed, float targetSpeed, float mass);
    static constexpr F_msds prorate = &ProratedForce;

    // How far ahead of the cart the nearest curve point is looked for, in steps of motion.
    static constexpr float leadFactor = 1.0f;
    // Debug drawing switches; nothing is drawn by this build.
    static inline bool DebugDrawTracking = false;
    static inline bool DebugDrawSpeed = false;

    engine::Ref<Track> _currentTrack;
    // How far past an open end the cart may go before falling off, and the end-stop margin.
    float clearingDistance = 0.5f;
    // Drive and brake forces are limited to what reaches the target speed in one step.
    bool prorateForces = true;
    // The cart sits backwards on its piece.
    bool cartReversed = false;
    // 0..1: how strongly the velocity is turned onto the track direction each step.
    float curvePreservation = 0;

    // The track joint's own solver iterations (engine::Joint::solverIterations, 0: the world's).
    int trackJointIterations = 6;

    // On the cart, connected to trackRB (the world without one); its rail side, placed every step, is frame A.
    engine::Ref<engine::ConfigurableJoint> trackJoint;
    engine::Ref<engine::FixedJoint> brakeJoint;
    engine::Ref<engine::ConfigurableJoint> endJoint;
    engine::Ref<engine::Rigidbody> cartRB;
    engine::Ref<engine::Rigidbody> trackRB;
    // Physics steps in which no brake force acts and no brake joint is made.
    int brakesCooldown = 0;

    Track* CurrentTrack() const { return _currentTrack.get(); }
    // Raises leave on the old piece and enter on the new one (also when they are
    // the same), moves the collision ignoring over, and drops the brake and end
    // joints; none takes the cart off the rails.
    void SetCurrentTrack(Track* track);
    void SwitchCurrentSectionTo(Track* track) { SetCurrentTrack(track); }
    void RemoveFromTrack() { SetCurrentTrack(nullptr); }
    // Onto the next (offEnd) or previous piece; a join of two starts or two ends flips cartReversed.
    void RollToNextTrack(bool offEnd);

    // The rail frame of the last physics step, world space, turned about when reversed.
    const std::optional<SimpleTransform>& LastTangent() const { return lastTangent_; }
    void SetLastTangent(std::optional<SimpleTransform> tangent) { lastTangent_ = std::move(tangent); }

    engine::Vector3 GetTrackVelocityAt(const SimpleTransform& tangent) const;
    // Relative to the track, along the tangent (LastTangent when none); zero off the rails.
    engine::Vector3 GetVelocityOnTrack(const std::optional<SimpleTransform>& tangent = std::nullopt) const;
    // The track's body, when there is one, takes the reaction.
    void AddForceFromTrack(const engine::Vector3& force);
    // Lets the cart come no nearer than clearingDistance to trackEnd along the tangent.
    void BlockMovement(const SimpleTransform& tangent, const engine::Vector3& trackEnd);

    // Builds the track joint, holding the cart where it is until the next frame is placed.
    void SetupGuide();
    // Takes the joint out of the simulation at once (it is freed at the end of the frame) and clears the field.
    template <class J>
    static void DestroyJoint(engine::Ref<J>& joint) {
        if (J* j = joint.get()) {
            j->SetEnabled(false);
            engine::Destroy(j);
        }
        joint.Reset();
    }
    static void setAllAxies(engine::ConfigurableJoint* joint, engine::ConfigurableJointMotion motion);

    // The steps of one physics step, in the order FixedUpdate runs them.
    SimpleTransform UpdateTrackSlider();
    void PreserveCurve(const SimpleTransform& tangent);
    // Returns the forward speed along the piece.
    float PushThings(const SimpleTransform& tangent);
    void UpdateEndStop(const SimpleTransform& tangent, float forwardness);

    // Arc length from the start of the current piece to the cart.
    float DistanceIntoPiece();
    // Arc length from the start of the line's first piece (along PrevTrack) to the cart.
    float DistanceAlongLine();

    void Start() override;
    void FixedUpdate() override;
    void OnDisable() override;
    void OnJointBreak(float breakForce) override;

private:
    engine::Rigidbody* Body();
    // The track joint's rail frame at the tangent, in the space of the body it is connected to.
    void PlaceRailFrame(const SimpleTransform& tangent);
    void RepairVelocity(const std::optional<SimpleTransform>& tangent);
    engine::Sequence SetVelocityNextStep(engine::Vector3 velocity);
    // +1 near the piece's open end with an end stop, -1 near such a start, else 0.
    int BlockedEndNear();
    void TraceStep(engine::Trace& trace, float forwardness);
    void UpdateBrakeJoint(Track& piece, bool braking, bool prorated, float forwardness);

    std::optional<SimpleTransform> lastTangent_;
};

}  // namespace Halvorn::Track
