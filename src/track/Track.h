#pragma once
// One piece of a rail line. Its own transform is the start frame; the end frame
// is stored relative to it, and between them the rails follow a Hermite curve.
// Pieces link to a previous and a next piece; the piece rebuilds its mesh and
// collider whenever its shape or the presence of a neighbour changes.

#include "track/CurveType.h"
#include "track/EndOfLineBehavior.h"
#include "track/LinkSide.h"
#include "track/RailArt.h"
#include "track/SimpleTransform.h"
#include "track/SpeedAndForce.h"
#include "track/TrackCartEvent.h"
#include "track/TrackCurve.h"
#include "track/TrackMeshGenerator.h"

#include "engine/mesh.h"
#include "engine/object.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {
class Collider;
class MeshCollider;
}

namespace Halvorn::Track {

class TrackCart;

class Track : public engine::Behaviour {
public:
    static constexpr float connectTolerance = 0.001f;
    static constexpr float connectAngleTolerance = 0.1f;  // degrees
    static constexpr float DefaultCurveStrength = 1.41421354f;

    // End frame, local and unscaled.
    SimpleTransform endTransform{{0, 0, 5}, engine::Quat::identity};
    CurveType curveType = CurveType::HermiteV2;
    // Tangent lengths as multiples of the start-end distance.
    float curveStartStrength = DefaultCurveStrength;
    float curveEndStrength = DefaultCurveStrength;
    engine::Ref<Track> _prevTrack;
    engine::Ref<Track> _nextTrack;
    EndOfLineBehavior outOfTrack = EndOfLineBehavior::FallOffTrack;
    SpeedAndForcePtr acceleration;
    SpeedAndForcePtr brakes;
    engine::MeshPtr railMesh;
    engine::MeshPtr tieMesh;
    float tieInterval = 2;
    float resolution = 1;
    bool forceEndCaps = false;
    TrackCartEvent onCartEnter;
    TrackCartEvent onCartLeave;
    engine::MeshPtr generatedMesh;
    bool isStartup = false;
    // Colliders of the carts riding this piece; weak, so a destroyed cart leaves no dangling entry.
    std::vector<engine::Ref<engine::Collider>> ignoredColliders;
    std::unique_ptr<TrackMeshGenerator> meshGenerator;
    std::unique_ptr<TrackCurve> _curve;
    bool _dirty = true;

    // Built on first use; a zero-length end is moved to local (0, 0, 1) first.
    TrackCurve& Curve();
    void SetCurve(std::unique_ptr<TrackCurve> curve) { _curve = std::move(curve); }
    float Length() { return Curve().Length(); }
    // Straight, unscaled distance from start to end.
    float Distance() const { return engine::Vec3::Magnitude(endTransform.position); }
    engine::Vector3 Centeroid() const;

    Track* PrevTrack() const { return _prevTrack.get(); }
    Track* NextTrack() const { return _nextTrack.get(); }
    // One link only; code that joins pieces uses Link.
    void SetPrevTrack(Track* track);
    void SetNextTrack(Track* track);
    Track* Neighbour(LinkSide side) const { return side == LinkSide::Start ? PrevTrack() : NextTrack(); }
    // Joins `side` of this piece to `otherSide` of `other`, both ways. A piece
    // that was linked there before loses its link back, so no one-way link is
    // left behind; `other` none unlinks `side` both ways.
    void Link(LinkSide side, Track* other, LinkSide otherSide);
    // This piece forgets its neighbour on `side`, which keeps its own link
    // (a junction's candidates while it swings).
    void Detach(LinkSide side) { SetNeighbour(side, nullptr); }

    SimpleTransform TrackStart() const { return SimpleTransform::identity; }
    // endTransform with its position in world scale.
    SimpleTransform TrackEnd() const;
    void SetTrackEnd(const SimpleTransform& end);
    SimpleTransform TrackAbsoluteStart() const;
    // Moves and turns the piece but leaves its absolute end where it was.
    void SetTrackAbsoluteStart(const SimpleTransform& start);
    SimpleTransform TrackAbsoluteEnd() const;
    void SetTrackAbsoluteEnd(const SimpleTransform& end);

    bool Dirty() const { return _dirty; }
    void SetDirty(bool dirty);

    void ConnectTo(Track* next) { SnapTogether(next, true, true); }
    // snapEnd: join this end to the target's start, else this start to the
    // target's end; snapMe: this piece bends to meet the target, else the target moves.
    void SnapTogether(Track* target, bool snapMe, bool snapEnd);
    // The neighbour on the other side from `prev`; none (with a warning) when
    // `prev` is not a neighbour.
    Track* GetNext(Track* prev) const;
    bool IsStartNearest(const engine::Vector3& worldPos) const;
    SimpleTransform NearestPoint(const engine::Vector3& localPos);
    SimpleTransform NearestPointAbsolute(const engine::Vector3& worldPos);
    static bool IsAligned(const SimpleTransform& a, const SimpleTransform& b);

    void UpdatePath();
    void GenerateMesh();
    // Gives the piece's own mesh collider (added when missing) the generated mesh.
    void GenerateCollider();
    engine::MeshCollider* OwnCollider() const;
    void ResetMeshGenerator();

    // A cart's colliders are ignored by its piece and both neighbours, so that
    // crossing a joint never bumps the next piece's collider.
    void IgnoreCollisionsWith(engine::Collider* collider);
    void ResumeCollisionsWith(engine::Collider* collider);
    void RefreshIgnoredColliders();
    void DisableIgnoredColliders();
    // This piece ignores the carts riding `other` too (pieces that overlap at a junction).
    void IgnoreCartsOf(const Track& other) { IgnoreList(other.ignoredColliders, true); }
    // Appends everything IgnoreCartsOf depends on, from either side: the links,
    // the piece's collider and mesh, and each listed collider with what the
    // pair rule reads of it. Equal states ignore the same pairs.
    void AppendIgnoreState(std::vector<std::uintptr_t>& out) const;

    // The source meshes as level data gives them: built-in art by name, or a mesh.
    RailArtMesh RailMeshArt() const { return {railMesh}; }
    void SetRailMeshArt(RailArtMesh art) { railMesh = std::move(art.mesh); }
    RailArtMesh TieMeshArt() const { return {tieMesh}; }
    void SetTieMeshArt(RailArtMesh art) { tieMesh = std::move(art.mesh); }

    virtual void FireCartEnter(TrackCart* cart) { onCartEnter.Invoke(cart); }
    virtual void FireCartLeave(TrackCart* cart) { onCartLeave.Invoke(cart); }

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;

private:
    void SetNeighbour(LinkSide side, Track* track) {
        if (side == LinkSide::Start) SetPrevTrack(track);
        else SetNextTrack(track);
    }
    void DropLinkBack(LinkSide side);
    void DropCurve() { _curve.reset(); }
    void MarkChanged() {
        DropCurve();
        _dirty = true;
    }
    engine::MeshPtr FindOwnMesh() const;
    // The pair rule between this piece's collider and another one.
    void Ignore(engine::Collider* other, bool ignore);
    void IgnoreList(const std::vector<engine::Ref<engine::Collider>>& colliders, bool ignore);

    bool firstEnableDone_ = false;
    // Found once: components are only added behind it, so it stays the first while it lives.
    mutable engine::Ref<engine::MeshCollider> ownCollider_;
};

}  // namespace Halvorn::Track
