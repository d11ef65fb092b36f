#pragma once
// The throttle: turns moves of the HUD sliders into the target speeds of every
// piece of the line, plays the brake squeal, ends the first level's throttle
// help, and forwards junction requests to the level's junctions.

#include "track/Course.h"

#include "engine/object.h"

#include <cstddef>
#include <iterator>
#include <vector>

namespace Halvorn::Track {

class Track;
class TrackCart;
class TrackSwitcher;

class SpeedControl : public engine::Behaviour {
public:
    // The pieces of a line from its first one along NextTrack, produced one at a
    // time; it ends at a missing link or when a loop comes back to the first piece.
    class PieceSequence {
    public:
        class iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = Track*;
            using difference_type = std::ptrdiff_t;
            using pointer = Track* const*;
            using reference = Track* const&;

            iterator() = default;
            iterator(Track* first, Track* current) : first_(first), current_(current) {}
            reference operator*() const { return current_; }
            iterator& operator++();
            iterator operator++(int) {
                iterator old = *this;
                ++*this;
                return old;
            }
            bool operator==(const iterator& o) const { return current_ == o.current_; }

        private:
            Track* first_ = nullptr;
            Track* current_ = nullptr;
        };

        explicit PieceSequence(Track* first) : first_(first) {}
        iterator begin() const { return {first_, first_}; }
        iterator end() const { return {first_, nullptr}; }

    private:
        Track* first_;
    };

    std::vector<Course> courses;
    engine::Ref<TrackCart> cart;
    // Upper limit of any target speed written.
    float cartMaxSpeed = 50;
    // Gain from slider value (per reference frame) to target speed.
    float cartSpeedCalculator = 50;
    // The frame time the gain is tuned for. The real frame time would make the
    // same slider give speeds 8x apart between 30 and 240 frames per second.
    static constexpr float kReferenceFrameTime = 1.0f / 60;
    // Which junction the driver stick acts on: 1 the first, 2 the second.
    int currentTrackToSwitch = 1;
    float preVal = 0;
    bool increaseSpeed = false;
    bool decreaseSpeed = true;
    // Junction requests are obeyed only while true.
    bool canSwitch = true;
    engine::Ref<TrackSwitcher> tSwitcher;
    engine::Ref<TrackSwitcher> tSwitcher2;

    static PieceSequence GetPieces(Track* track) { return PieceSequence(track); }
    // The pieces a slider of `course` drives: its line from the first piece,
    // and every branch of the junctions with the pieces they lead on to.
    std::vector<Track*> ReachablePieces(const Course& course) const;

    void SwitchTrack();
    void SwitchTrack1();
    void SwitchTrack0();
    void SwitchSecondTrack1();
    void SwitchSecondTrack0();
    void WipeSliders();

    void Start() override;
    void Update() override;

private:
    void ApplyCourse(Course& course, float val);
    void PutCartOnCourse(const Course& course);
    void RaiseSpeed(Track& piece, float val);
    // The slider that passed the middle during the acceleration help is put back on it.
    void ShowAtMiddle(float& val);
    void LowerSpeed(Track& piece, float val);
    void SetTargets(Track& piece, float speed);
    void LimitTargets(Track& piece);
};

}  // namespace Halvorn::Track
