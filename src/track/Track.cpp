/*
 * Keeps one piece of the line: its shape, its two links, its generated mesh and collider, and the
 * list of colliders it lets through. Changes to the shape drop the cached curve and set a dirty
 * flag; the next Update rebuilds the mesh first and then the collider that uses it. Link keeps
 * both ends of a connection in agreement, while SetPrevTrack and SetNextTrack change this side
 * alone. Ignored collisions cover the neighbours' lists as well, so relinking and rebuilding both
 * have to apply them again.
 */
#include "track/Track.h"

#include "track/RailArt.h"

#include "engine/log.h"
#include "engine/physics.h"
#include "engine/serialize.h"
#include "engine/transform.h"
#include "engine/world.h"

#include <algorithm>

namespace Halvorn::Track {

using namespace engine;

// Builds the curve on first use and keeps it until DropCurve. An end lying on the start makes the
// constructor throw; the end is then moved to 1 unit along z with its rotation kept, and this
// repair stays in endTransform.
TrackCurve& Track::Curve() {
    if (_curve) return *_curve;
    try {
        _curve = std::make_unique<TrackCurve>(curveType, TrackEnd(), curveStartStrength, curveEndStrength);
    } catch (const ArgumentOutOfRange&) {
        Log::Error("This track's end is coincident with the start.");
        Log::Warning("Moving start and end apart.");
        endTransform = SimpleTransform({0, 0, 1}, endTransform.rotation);
        MarkChanged();
        try {
            _curve = std::make_unique<TrackCurve>(curveType, TrackEnd(), curveStartStrength, curveEndStrength);
        } catch (const ArgumentOutOfRange&) {
            // A zero scale flattens any end onto the start; the piece is refused
            // (left a 1 m stub) rather than taking the program down.
            Log::Error("Track '{}' has a zero scale; it is left a 1 m piece.", name());
            _curve = std::make_unique<TrackCurve>(curveType, SimpleTransform({0, 0, 1}, endTransform.rotation),
                                                  curveStartStrength, curveEndStrength);
        }
    }
    return *_curve;
}

// Halfway along the straight line between the ends, so on a bent piece it need not lie on the
// rails.
Vector3 Track::Centeroid() const { return (transform()->position() + TrackAbsoluteEnd().position) * 0.5f; }

void Track::SetPrevTrack(Track* track) {
    Track* old = _prevTrack.get();
    // Collisions are resumed while the old link is still set, because the lists to undo are found
    // through it. After the change the ignores are applied again for the new neighbour.
    DisableIgnoredColliders();
    _prevTrack.Reset(track);
    RefreshIgnoredColliders();
    if (old) old->RefreshIgnoredColliders();
    // Only gaining or losing a neighbour marks the piece changed; replacing one neighbour by
    // another does not.
    if ((old != nullptr) != (track != nullptr)) MarkChanged();
}

void Track::SetNextTrack(Track* track) {
    Track* old = _nextTrack.get();
    DisableIgnoredColliders();
    _nextTrack.Reset(track);
    RefreshIgnoredColliders();
    if (old) old->RefreshIgnoredColliders();
    if ((old != nullptr) != (track != nullptr)) MarkChanged();
}

SimpleTransform Track::TrackEnd() const { return endTransform.Scaled(transform()->lossyScale()); }

void Track::SetTrackEnd(const SimpleTransform& end) {
    endTransform = end;
    MarkChanged();
}

SimpleTransform Track::TrackAbsoluteStart() const { return SimpleTransform(*transform()); }

void Track::SetTrackAbsoluteStart(const SimpleTransform& start) {
    // The end is stored relative to the start, so moving the transform would carry it along. It is
    // read first and written back afterwards, which makes the piece stretch or bend instead of
    // shift.
    SimpleTransform absoluteEnd = TrackAbsoluteEnd();
    start.ApplyTo(*transform());
    SetTrackAbsoluteEnd(absoluteEnd);
}

SimpleTransform Track::TrackAbsoluteEnd() const {
    const Transform& t = *transform();
    Quaternion rotation = t.rotation();
    // Scale comes first, then rotation, then position. An unrotated piece at (10, 0, 0) with scale
    // 2 and a stored end of (0, 0, 3) ends at (10, 0, 6).
    return SimpleTransform(t.position() + rotation * (endTransform.position * t.lossyScale()),
                           rotation * endTransform.rotation);
}

void Track::SetTrackAbsoluteEnd(const SimpleTransform& end) {
    const Transform& t = *transform();
    // The reverse of TrackAbsoluteEnd: the inverse transform takes out the scale too, so (10, 0,
    // 6) in that example is stored as (0, 0, 3) again.
    endTransform = SimpleTransform(t.InverseTransformPoint(end.position), Quat::Inverse(t.rotation()) * end.rotation);
    MarkChanged();
}

void Track::SetDirty(bool dirty) {
    _dirty = dirty;
    // Clearing the flag leaves the curve alone, since it still matches the shape.
    if (dirty) DropCurve();
}

void Track::DropLinkBack(LinkSide side) {
    Track* old = Neighbour(side);
    if (!old) return;
    // The old neighbour may be joined by either of its ends, so both are tried, and only the first
    // that points back here is cleared.
    for (LinkSide back : {LinkSide::Start, LinkSide::End})
        if (old->Neighbour(back) == this) {
            old->SetNeighbour(back, nullptr);
            return;
        }
}

void Track::Link(LinkSide side, Track* other, LinkSide otherSide) {
    // Former partners are released before the new link is written, so none keeps pointing at a
    // piece that has moved on. If A's end was joined to B's start and now goes to C's start, B's
    // start is cleared, then A and C point at each other. A partner that is already the right one
    // is not released.
    if (Neighbour(side) != other) DropLinkBack(side);
    if (!other) {
        SetNeighbour(side, nullptr);
        return;
    }
    if (other->Neighbour(otherSide) != this) other->DropLinkBack(otherSide);
    SetNeighbour(side, other);
    other->SetNeighbour(otherSide, this);
}

// snapMe chooses which piece gives way. That piece is reshaped, not moved as a whole: the setters
// for the absolute start and end leave its other end where it was.
void Track::SnapTogether(Track* target, bool snapMe, bool snapEnd) {
    if (!target) return;
    if (snapEnd) {
        if (snapMe) SetTrackAbsoluteEnd(target->TrackAbsoluteStart());
        else target->SetTrackAbsoluteStart(TrackAbsoluteEnd());
        Link(LinkSide::End, target, LinkSide::Start);
    } else {
        if (snapMe) SetTrackAbsoluteStart(target->TrackAbsoluteEnd());
        else target->SetTrackAbsoluteEnd(TrackAbsoluteStart());
        Link(LinkSide::Start, target, LinkSide::End);
    }
}

// Gives the way onward for travel in either direction: whoever came in by one link leaves by the
// other. A null prev at an open start counts as coming from there and yields the next piece. When
// both links lead to the same piece, the next link wins.
Track* Track::GetNext(Track* prev) const {
    if (prev == PrevTrack()) return NextTrack();
    if (prev == NextTrack()) return PrevTrack();
    Log::Warning("called Track.getNext with a previous track that's not connected - {}", name());
    return nullptr;
}

bool Track::IsStartNearest(const Vector3& worldPos) const {
    return Vec3::Distance(transform()->position(), worldPos) < Vec3::Distance(TrackAbsoluteEnd().position, worldPos);
}

SimpleTransform Track::NearestPoint(const Vector3& localPos) {
    TrackCurve& curve = Curve();
    // The clamp makes points beyond either end map to that end instead of a place off the piece.
    return curve.GetPointAt(Scalar::Clamp01(curve.GetFraction(localPos)));
}

SimpleTransform Track::NearestPointAbsolute(const Vector3& worldPos) {
    // The curve lives in the piece's orientation but at world scale, so the
    // world point is turned into that frame without undoing the scale.
    SimpleTransform start = TrackAbsoluteStart();
    Vector3 local = Quat::Inverse(start.rotation) * (worldPos - start.position);
    return start * NearestPoint(local);
}

bool Track::IsAligned(const SimpleTransform& a, const SimpleTransform& b) {
    return Vec3::Distance(a.position, b.position) <= connectTolerance &&
           Quat::Angle(a.rotation, b.rotation) <= connectAngleTolerance;
}

void Track::UpdatePath() {
    // The collider takes the generated mesh, so the mesh has to be finished first.
    GenerateMesh();
    GenerateCollider();
    _dirty = false;
}

void Track::GenerateMesh() {
    // The same mesh object is refilled on each rebuild, so the filter that shows it needs no new
    // assignment. Without rail or tie art it is emptied, and Ignore then skips this piece.
    if (!generatedMesh) generatedMesh = std::make_shared<Mesh>();
    if (railMesh || tieMesh) {
        if (!meshGenerator) meshGenerator = std::make_unique<TrackMeshGenerator>();
        meshGenerator->SetMeshes(railMesh, tieMesh);
        meshGenerator->GenerateMesh(*generatedMesh, *this);
    } else {
        generatedMesh->Clear();
    }
}

void Track::ResetMeshGenerator() {
    _dirty = true;
    meshGenerator.reset();
    DropCurve();
}

void Track::IgnoreCollisionsWith(Collider* collider) {
    // The entry is stored even if Ignore can do nothing yet; a later refresh applies it.
    // Neighbours read this list too, so with a cart on the middle one of three pieces all three
    // let it through.
    ignoredColliders.emplace_back(collider);
    Ignore(collider, true);
    if (Track* next = NextTrack()) next->RefreshIgnoredColliders();
    if (Track* prev = PrevTrack()) prev->RefreshIgnoredColliders();
}

void Track::ResumeCollisionsWith(Collider* collider) {
    // Neighbours first, so that they keep ignoring the collider when it is still in one of their lists.
    if (Track* next = NextTrack()) {
        next->DisableIgnoredColliders();
        next->RefreshIgnoredColliders();
    }
    if (Track* prev = PrevTrack()) {
        prev->DisableIgnoredColliders();
        prev->RefreshIgnoredColliders();
    }
    Ignore(collider, false);
    // Only the first entry: a collider listed twice (a cart set onto the same piece again) stays once.
    auto it = std::find_if(ignoredColliders.begin(), ignoredColliders.end(),
                           [collider](const Ref<Collider>& c) { return c.get() == collider; });
    if (it != ignoredColliders.end()) ignoredColliders.erase(it);
    // Entries of destroyed colliders are dropped on the way.
    std::erase_if(ignoredColliders, [](const Ref<Collider>& c) { return c.get() == nullptr; });
}

void Track::IgnoreList(const std::vector<Ref<Collider>>& colliders, bool ignore) {
    for (const Ref<Collider>& c : colliders) Ignore(c.get(), ignore);
}

void Track::RefreshIgnoredColliders() {
    IgnoreList(ignoredColliders, true);
    if (Track* next = NextTrack()) IgnoreList(next->ignoredColliders, true);
    if (Track* prev = PrevTrack()) IgnoreList(prev->ignoredColliders, true);
}

// Undoes the same three lists that RefreshIgnoredColliders applies. Colliders still listed collide
// again until that is called, so the two belong together.
void Track::DisableIgnoredColliders() {
    IgnoreList(ignoredColliders, false);
    if (Track* next = NextTrack()) IgnoreList(next->ignoredColliders, false);
    if (Track* prev = PrevTrack()) IgnoreList(prev->ignoredColliders, false);
}

// Returns null when there is no mesh or another object shows the same one, and Awake then creates
// a new one. The search goes through the whole world, so it is too costly for frequent use.
MeshPtr Track::FindOwnMesh() const {
    if (generatedMesh) return generatedMesh;
    auto* filter = GetComponent<MeshFilter>();
    if (!filter || !filter->mesh) return nullptr;
    // A duplicated piece starts out showing its original's mesh; it must get its own.
    for (GameObject* g : world().Ordered())
        for (MeshFilter* other : g->GetComponents<MeshFilter>())
            if (other != filter && other->mesh == filter->mesh) return nullptr;
    return filter->mesh;
}

void Track::Awake() {
    generatedMesh = FindOwnMesh();
    if (!generatedMesh) {
        generatedMesh = std::make_shared<Mesh>();
        generatedMesh->name = name();
        auto* filter = GetComponent<MeshFilter>();
        if (!filter) filter = gameObject()->AddComponent<MeshFilter>();
        filter->mesh = generatedMesh;
    }
    // Empty settings have a force of 0 and do nothing, but they give the throttle an object to
    // write into.
    if (!acceleration) acceleration = std::make_shared<SpeedAndForce>();
    if (!brakes) brakes = std::make_shared<SpeedAndForce>();
}

void Track::OnEnable() {
    // Enabling the piece again later does not rebuild it; changes after the first time go through
    // the dirty flag and Update.
    if (firstEnableDone_) return;
    firstEnableDone_ = true;
    isStartup = true;
    endTransform.MakeValid();
    GenerateMesh();
    GenerateCollider();
    _dirty = false;
    isStartup = false;
}

void Track::Update() {
    if (_dirty) UpdatePath();
}

void Track::OnDestroy() {
    for (Track* neighbour : {PrevTrack(), NextTrack()})
        if (neighbour) neighbour->MarkChanged();
}

// ---- Collider wiring -------------------------------------------------------

MeshCollider* Track::OwnCollider() const {
    MeshCollider* own = ownCollider_.get();
    // The lookup is repeated while the cached reference is empty, so a collider added later is
    // found.
    if (!own) ownCollider_ = own = GetComponent<MeshCollider>();
    return own;
}

void Track::GenerateCollider() {
    MeshCollider* own = OwnCollider();
    if (!own) own = gameObject()->AddComponent<MeshCollider>();
    own->SetSharedMesh(generatedMesh);
    // Pairs skipped while the mesh was missing or empty take effect now.
    RefreshIgnoredColliders();
}

namespace {

bool HasUsableMesh(const Collider* c) {
    auto* mesh = engine::ComponentCast<MeshCollider>(c);
    // Colliders of other shapes need no mesh and pass.
    return !mesh || mesh->sharedMesh();
}

}  // namespace

// Writes down what the ignore calls depend on: the links, the colliders, and the enabled and mesh
// states that Ignore tests. Equal lists therefore mean that nothing among these has changed.
void Track::AppendIgnoreState(std::vector<std::uintptr_t>& out) const {
    auto word = [&out](const void* p) { out.push_back(reinterpret_cast<std::uintptr_t>(p)); };
    word(this);
    word(PrevTrack());
    word(NextTrack());
    const MeshCollider* own = OwnCollider();
    word(own);
    if (own) {
        word(own->sharedMesh().get());
        out.push_back(own->enabled());
        out.push_back(own->sharedMesh() && !own->sharedMesh()->vertices().empty());
    }
    out.push_back(ignoredColliders.size());
    for (const Ref<Collider>& c : ignoredColliders) {
        const Collider* other = c.get();
        word(other);
        // Packs two flags into one word: 3 is enabled with a usable mesh, 2 enabled without one, 1
        // disabled with one.
        if (other) out.push_back(other->enabled() * 2 + HasUsableMesh(other));
    }
}

void Track::Ignore(Collider* other, bool ignore) {
    // Pairs that are not ready are skipped without a record here; the lists keep them, and
    // GenerateCollider refreshes them once the mesh is set.
    if (!other || !other->enabled() || !HasUsableMesh(other)) return;
    MeshCollider* own = OwnCollider();
    if (!own || !own->enabled() || !own->sharedMesh() || own->sharedMesh()->vertices().empty()) return;
    Physics::IgnoreCollision(own, other, ignore);
}

}  // namespace Halvorn::Track

namespace {

using namespace Halvorn::Track;

// The links are loaded straight into their fields, past SetPrevTrack and SetNextTrack, so their
// collision ignores first take effect through the refresh in GenerateCollider. The ignored
// colliders themselves are not registered.
const auto trackRegistration = engine::RegisterComponent<Track>("Track")
    .Field("endTransform", &Track::endTransform)
    .Field("curveType", &Track::curveType)
    .Field("curveStartStrength", &Track::curveStartStrength)
    .Field("curveEndStrength", &Track::curveEndStrength)
    .Field("_prevTrack", &Track::_prevTrack)
    .Field("_nextTrack", &Track::_nextTrack)
    .Field("outOfTrack", &Track::outOfTrack)
    .Field("acceleration", &Track::acceleration)
    .Field("brakes", &Track::brakes)
    .Property<RailArtMesh>("railMesh", &Track::RailMeshArt, &Track::SetRailMeshArt)
    .Property<RailArtMesh>("tieMesh", &Track::TieMeshArt, &Track::SetTieMeshArt)
    .Field("tieInterval", &Track::tieInterval)
    .Field("resolution", &Track::resolution)
    .Field("forceEndCaps", &Track::forceEndCaps)
    .Field("meshGenerator", &Track::meshGenerator);

}  // namespace
