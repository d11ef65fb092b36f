#include "track/TrackSwitcher.h"

#include "track/Track.h"

#include "engine/log.h"
#include "engine/serialize.h"
#include "engine/time.h"

namespace Halvorn::Track {

using engine::Log;

void TrackSwitcher::Awake() {
    if (!track) track = GetComponent<Track>();
}

void TrackSwitcher::Switch(int index) {
    Track* piece = track.get();
    if (!piece) {
        Log::Error("{}: a junction needs a track piece to swing", name());
        return;
    }
    if (index < 0 || index >= static_cast<int>(positions.size())) {
        Log::Error("{}: no junction position {} (it has {})", name(), index, positions.size());
        return;
    }
    lastPosition = endSwitching() ? piece->TrackAbsoluteEnd() : piece->TrackAbsoluteStart();
    desiredPosition = index;
    switchStartTime = engine::Time::time();
    switching = true;
    // Only the candidates forget the junction: the piece's own link holds until the snap.
    const LinkSide candidateSide = endSwitching() ? LinkSide::Start : LinkSide::End;
    for (auto& candidate : positions)
        if (Track* c = candidate.get()) c->Detach(candidateSide);
}

void TrackSwitcher::Switch() {
    if (positions.empty()) {
        Switch(0);
        return;
    }
    Switch((desiredPosition + 1) % static_cast<int>(positions.size()));
}

void TrackSwitcher::Switch1() {
    if (positions.empty()) {
        Switch(0);
        return;
    }
    Switch(1 % static_cast<int>(positions.size()));
}

Track* TrackSwitcher::Target() const {
    if (desiredPosition < 0 || desiredPosition >= static_cast<int>(positions.size())) return nullptr;
    return positions[desiredPosition].get();
}

void TrackSwitcher::IgnoreCartsAtTheJunction() {
    // Renewed only when something the pair rule reads has changed: the pieces,
    // their links (relinking undoes a neighbour's ignoring), their colliders and
    // meshes, or the carts they list.
    ignoreStateNow_.clear();
    pieces_.assign(1, track.get());
    for (auto& candidate : positions) pieces_.push_back(candidate.get());
    for (Track* p : pieces_)
        if (p) p->AppendIgnoreState(ignoreStateNow_);
        else ignoreStateNow_.push_back(0);
    if (ignoreStateNow_ == ignoreState_) return;
    for (Track* a : pieces_)
        for (Track* b : pieces_)
            if (a && b && a != b) a->IgnoreCartsOf(*b);
    // Ignoring changes nothing that the state holds, so it is the state after too.
    std::swap(ignoreState_, ignoreStateNow_);
}

void TrackSwitcher::FixedUpdate() {
    IgnoreCartsAtTheJunction();
    if (!switching) return;
    Track* piece = track.get();
    Track* target = Target();
    if (!piece || !target || !lastPosition) {
        switching = false;
        return;
    }
    const float t = switchSpeed > 0 ? (engine::Time::time() - switchStartTime) / switchSpeed : 1.0f;
    if (t >= 1) {
        piece->SnapTogether(target, true, endSwitching());
        switching = false;
        return;
    }
    // Either write marks the piece dirty: its rails, ties and collider follow the swing.
    if (endSwitching())
        piece->SetTrackAbsoluteEnd(SimpleTransform::Lerp(*lastPosition, target->TrackAbsoluteStart(), t));
    else
        piece->SetTrackAbsoluteStart(SimpleTransform::Lerp(*lastPosition, target->TrackAbsoluteEnd(), t));
}

}  // namespace Halvorn::Track

namespace {

using Halvorn::Track::TrackSwitcher;

const auto trackSwitcherRegistration = engine::RegisterComponent<TrackSwitcher>("TrackSwitcher")
    .Field("positions", &TrackSwitcher::positions)
    .Field("switchSpeed", &TrackSwitcher::switchSpeed)
    .Field("switchSide", &TrackSwitcher::switchSide)
    .Field("desiredPosition", &TrackSwitcher::desiredPosition)
    .Field("track", &TrackSwitcher::track);

}  // namespace
