#pragma once
// A junction: a piece whose one end swings between candidate pieces. Asked to
// switch, it unlinks the candidates from its moving end, bends the piece over
// `switchSpeed` seconds of game time from where that end was onto the chosen
// candidate, and then snaps the end there and links the two both ways. The
// piece's own link changes only at the snap, so a cart already heading into
// the junction follows the old link until the swing completes.

#include "track/SimpleTransform.h"
#include "track/SwitchSide.h"

#include "engine/object.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Halvorn::Track {

class Track;

class TrackSwitcher : public engine::Behaviour {
public:
    // The candidate neighbours, by index; level data gives at least one.
    std::vector<engine::Ref<Track>> positions;
    // Duration of a swing in seconds of game time; 0 snaps in the next physics step.
    float switchSpeed = 1;
    SwitchSide switchSide = SwitchSide::SwitchEnd;
    // The swinging piece: the one on this object unless level data names another.
    engine::Ref<Track> track;
    bool switching = false;
    int desiredPosition = 0;
    // World frame of the moving end when the swing began.
    std::optional<SimpleTransform> lastPosition;
    float switchStartTime = 0;

    bool endSwitching() const { return switchSide == SwitchSide::SwitchEnd; }

    // Starts a swing to positions[index]; an index out of range is refused with an error.
    virtual void Switch(int index);
    // To the next position, back to 0 after the last.
    virtual void Switch();
    virtual void Switch0() { Switch(0); }
    virtual void Switch1();

    void Awake() override;
    void FixedUpdate() override;

private:
    Track* Target() const;
    // The branches' first pieces overlap the junction's end: none of them
    // bumps a cart riding another, linked or not.
    void IgnoreCartsAtTheJunction();

    std::vector<Track*> pieces_;
    std::vector<std::uintptr_t> ignoreState_, ignoreStateNow_;
};

}  // namespace Halvorn::Track
