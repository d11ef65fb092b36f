/*
 * Polls the throttle sliders every frame and turns a moved one into target speeds for the pieces
 * its course can reach. Update detects the move, ApplyCourse resets the other sliders and collects
 * the pieces, and RaiseSpeed or LowerSpeed then handles them one by one, ending in LimitTargets.
 * The last slider values, preVal and the two direction flags carry state from piece to piece and
 * frame to frame. Settings are changed in place, so whatever object a piece holds at that moment
 * receives the speed.
 */
#include "track/SpeedControl.h"

#include "menu/SceneVocabulary.h"
#include "track/ThrottleHelp.h"
#include "track/Track.h"
#include "track/TrackCart.h"
#include "track/TrackSwitcher.h"

#include "engine/audio.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/prefs.h"
#include "engine/serialize.h"
#include "engine/time.h"
#include "engine/trace.h"
#include "engine/transform.h"
#include "engine/ui.h"
#include "engine/world.h"

#include <algorithm>

namespace Halvorn::Track {

using namespace engine;

namespace {

AudioSource* BrakeSound() {
    GameObject* g = GameObject::Find(SceneVocabulary::BrakeSound);
    return g ? g->GetComponent<AudioSource>() : nullptr;
}

// The HUD's throttle stops taking input while a help step resumes the game.
void DisableHudSlider() {
    if (GameObject* g = GameObject::Find(SceneVocabulary::ThrottleSlider))
        if (auto* slider = g->GetComponent<ui::Slider>()) slider->SetEnabled(false);
}

bool FirstLevelRules(const ThrottleHelp* help) { return help && help->FirstLevelRules(); }

}  // namespace

// Coming back to first_ ends the walk, so a piece linked to itself is produced once. A loop that
// closes on a later piece is not noticed here; ReachablePieces ends that one.
SpeedControl::PieceSequence::iterator& SpeedControl::PieceSequence::iterator::operator++() {
    current_ = current_ ? current_->NextTrack() : nullptr;
    if (current_ == first_) current_ = nullptr;
    return *this;
}

// The limit and the gain are set again here and neither is registered for loading, so level data
// cannot tune them. Without a cart Update does nothing.
void SpeedControl::Start() {
    currentTrackToSwitch = 1;
    canSwitch = true;
    cartMaxSpeed = 50;
    cartSpeedCalculator = 50;
    cart = FindObjectOfType<TrackCart>();
    if (!cart) Log::Error("A cart must be in the scene for this to work.");
}

void SpeedControl::Update() {
    if (!cart) return;
    for (Course& course : courses) {
        if (!course.speedSlider) continue;
        const float val = course.speedSlider->value();
        if (val == course.lastSliderValue) continue;
        // If two sliders moved in the same frame, the earlier course wins: applying it sets the
        // later slider and its last value to 0 before the loop gets there.
        ApplyCourse(course, val);
    }
}

void SpeedControl::ApplyCourse(Course& course, float val) {
    // Moving one slider puts every other one back to 0.
    WipeSliders();
    course.speedSlider->SetValue(val);
    course.lastSliderValue = val;
    if (Trace* trace = Trace::Of(world())) trace->SetSlider(val);

    const std::vector<Track*> pieces = ReachablePieces(course);
    if (std::find(pieces.begin(), pieces.end(), cart->CurrentTrack()) == pieces.end()) PutCartOnCourse(course);

    // The first piece absorbs the change and the rest follow the flags. With preVal 20 and val 30
    // it stores 30 and sets increaseSpeed; the next piece finds the values equal and is raised
    // because of the flag.
    for (Track* piece : pieces) {
        if (val > preVal) {
            preVal = val;
            increaseSpeed = true;
            decreaseSpeed = false;
            RaiseSpeed(*piece, val);
        } else if (val < preVal) {
            preVal = val;
            increaseSpeed = false;
            decreaseSpeed = true;
            LowerSpeed(*piece, val);
        } else if (increaseSpeed) {
            RaiseSpeed(*piece, val);
        } else if (decreaseSpeed) {
            LowerSpeed(*piece, val);
        }
    }
}

std::vector<Track*> SpeedControl::ReachablePieces(const Course& course) const {
    std::vector<Track*> out;
    auto walk = [&out](Track* first) {
        for (Track* piece : GetPieces(first)) {
            // From a collected piece onwards the line is already in the list, so the walk can end.
            // This also ends loops that never return to their first piece.
            if (std::find(out.begin(), out.end(), piece) != out.end()) return;
            out.push_back(piece);
        }
    };
    walk(course.track.get());
    // Every branch of the junctions, linked in or not: a junction may swing
    // after the slider last moved, and the train must find its targets there.
    for (const Ref<TrackSwitcher>& junction : {tSwitcher, tSwitcher2})
        if (junction)
            for (const Ref<Track>& branch : junction->positions) walk(branch.get());
    return out;
}

void SpeedControl::PutCartOnCourse(const Course& course) {
    Track* first = course.track.get();
    if (!first) return;
    cart->SetCurrentTrack(first);
    first->TrackAbsoluteStart().ApplyTo(*cart->transform());
    if (auto* body = cart->GetComponent<Rigidbody>()) body->SetVelocity(Vec3::zero);
}

void SpeedControl::RaiseSpeed(Track& piece, float val) {
    if (AudioSource* squeal = BrakeSound(); squeal && squeal->isPlaying()) squeal->Stop();
    ThrottleHelp* help = ThrottleHelp::current;
    // Reaching or passing the middle ends the help alike: a player who pushes
    // past it would otherwise stand with the help showing for good.
    if (val >= 50 && help && help->AccelHelpShowing()) {
        if (val > 50) ShowAtMiddle(val);
        Time::SetTimeScale(1);
        DisableHudSlider();
        help->EndAccelHelp();
        SetTargets(piece, 55);
    } else if (!FirstLevelRules(help)) {
        // A slider at 30 gives 30 / 60 * 50 = 25. From 60 upwards the result reaches the limit of
        // 50, so further travel adds no speed.
        SetTargets(piece, val * kReferenceFrameTime * cartSpeedCalculator);
    }
    LimitTargets(piece);
}

void SpeedControl::ShowAtMiddle(float& val) {
    val = 50;
    // WipeSliders has zeroed the other last values, so one above 50 marks the slider that was
    // moved.
    for (Course& course : courses)
        if (course.speedSlider && course.lastSliderValue > 50) {
            course.speedSlider->SetValue(50);
            course.lastSliderValue = 50;
        }
    preVal = 50;
}

void SpeedControl::LowerSpeed(Track& piece, float val) {
    if (val <= 10) {
        AudioSource* squeal = BrakeSound();
        // This runs once per piece, so the isPlaying check keeps one slider move from starting the
        // squeal again and again.
        if (squeal && !squeal->isPlaying() && Preferences::GetInt("musicKey", 0) == 0) squeal->Play();
    }
    ThrottleHelp* help = ThrottleHelp::current;
    if (val == 0 && help && help->BrakeHelpShowing()) {
        Time::SetTimeScale(1);
        DisableHudSlider();
        help->EndBrakeHelp();
    } else if (!FirstLevelRules(help)) {
        SetTargets(piece, val * kReferenceFrameTime * cartSpeedCalculator);
    }
    LimitTargets(piece);
}

void SpeedControl::SetTargets(Track& piece, float speed) {
    // Whatever settings the piece holds now, including ones a station swapped in.
    if (piece.acceleration) piece.acceleration->targetSpeed = speed;
    if (piece.brakes) piece.brakes->targetSpeed = speed;
}

// Also runs when the first level's rules left the targets alone, so a setting that already held a
// higher speed is cut too.
void SpeedControl::LimitTargets(Track& piece) {
    for (SpeedAndForce* setting : {piece.acceleration.get(), piece.brakes.get()})
        if (setting && setting->targetSpeed >= cartMaxSpeed) setting->targetSpeed = cartMaxSpeed;
}

void SpeedControl::WipeSliders() {
    for (Course& course : courses) {
        if (course.speedSlider) course.speedSlider->SetValue(0);
        // Clearing the last value along with the slider keeps Update from taking the reset for a
        // move by the player.
        course.lastSliderValue = 0;
    }
}

// This and the four requests below are dropped, not queued, while canSwitch is false or the
// junction is unset.
void SpeedControl::SwitchTrack() {
    if (canSwitch && tSwitcher) tSwitcher->Switch();
}

void SpeedControl::SwitchTrack1() {
    if (canSwitch && tSwitcher) tSwitcher->Switch1();
}

void SpeedControl::SwitchTrack0() {
    if (canSwitch && tSwitcher) tSwitcher->Switch0();
}

void SpeedControl::SwitchSecondTrack1() {
    if (canSwitch && tSwitcher2) tSwitcher2->Switch1();
}

void SpeedControl::SwitchSecondTrack0() {
    if (canSwitch && tSwitcher2) tSwitcher2->Switch0();
}

}  // namespace Halvorn::Track

namespace {

using Halvorn::Track::SpeedControl;

const auto speedControlRegistration = engine::RegisterComponent<SpeedControl>("SpeedControl")
    .Field("courses", &SpeedControl::courses)
    .Field("tSwitcher", &SpeedControl::tSwitcher)
    .Field("tSwitcher2", &SpeedControl::tSwitcher2);

}  // namespace
