/*
 * Checks the components used around a cart by advancing a small world in steps of 0.02 s and
 * reading back what they changed: wheel rotation, a pushed body's speed, the voices the audio
 * system plays, and where camera and player end up. The base fixture builds one straight piece
 * with a cart on it; the sound and rider fixtures run that setup first and then add their own
 * component to the same cart. The cart finds its rails in the first step, so motion and sound are
 * measured after it.
 */
#include "CartTestWorld.h"

#include "track/CharacterRidesCart.h"
#include "track/ReverseForce.h"
#include "track/TrackCartSound.h"
#include "track/WheelSpin.h"

#include "engine/audio.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "menu/PrefKeys.h"

#include <cmath>
#include <filesystem>
#include <string>

#include <unistd.h>

using namespace trackTest;

namespace {

// A cart rolling without drive, brakes or gravity along a long straight
// piece, at whatever speed a test gives it.
class Accessories : public CartTestWorld {
public:
    // With drive and brakes at zero force and gravity off, the cart keeps the speed a test gives
    // it. The longest ride, about 100 steps at up to 20 m/s, covers some 40 m, far short of the
    // end.
    void SetUp() override {
        piece = MakePiece("Long", {0, 0, 2000});
        SetDrive(piece, 0, 0);
        SetBrakes(piece, 0, 0);
        cart = MakeCart(piece, SimpleTransform({0, 0, 1}, Quat::identity), 1, false);
    }
    void Roll(float speed) { Body(cart)->SetVelocity({0, 0, speed}); }
    Track* piece = nullptr;
    TrackCart* cart = nullptr;
    ScopedLogCapture log;
};

TEST_F(Accessories, AWheelOfAQuarterMetreAtHalfPiMetresPerSecondTurnsOncePerSecond) {
    // A radius of 0.25 m gives a circumference of 2 x pi x 0.25 = 1.5708 m, so one second at this
    // speed is one full turn.
    EXPECT_NEAR(WheelSpin::TurnDegrees(1.5708f, 1.0f, 0.25f), 360.0f, 0.01f);
    GameObject* wheel = world.CreateGameObject("Wheel", cart->transform());
    wheel->transform()->SetLocalPosition({0.8f, 0.3f, 1});
    wheel->AddComponent<WheelSpin>();
    Roll(1.5708f);
    Steps(1);  // the cart finds its rails
    // Taken after the first step, in which the wheel already turns 7.2 degrees. The angles below
    // count from here, while the check of the up axis sees all eleven steps, 79.2 degrees.
    const Quaternion start = wheel->transform()->rotation();
    Steps(10);  // 0.2 s: a fifth of a turn
    EXPECT_NEAR(Quat::Angle(start, wheel->transform()->rotation()), 72.0f, 0.5f);
    EXPECT_GT(Vec3::Dot(wheel->transform()->up(), Vec3::forward), 0.9f)
        << "rolling forwards, the top of the wheel goes forwards (a first step's turn and a fifth)";
    Steps(15);  // 0.5 s in all: half a turn
    EXPECT_NEAR(Quat::Angle(start, wheel->transform()->rotation()), 180.0f, 0.5f);
    EXPECT_TRUE(Vec3::Approximately(wheel->transform()->right(), cart->transform()->right(), 1e-3f))
        << "turns about the cart's right axis only";
}

TEST_F(Accessories, AWheelWithoutACartSaysSoAndStaysStill) {
    GameObject* wheel = world.CreateGameObject("Loose");
    wheel->AddComponent<WheelSpin>();
    Steps(5);
    EXPECT_TRUE(log->Contains("No parent TrackCart, cannot spin wheels"));
    EXPECT_EQ(wheel->transform()->rotation(), Quat::identity);
}

TEST_F(Accessories, TheProximityForcePushesOnlyWithinItsDistance) {
    const struct {
        float distance;
        bool pushed;
    } rows[] = {{3, true}, {4.9f, true}, {5.1f, false}, {20, false}};
    // 4.9 and 5.1 lie just either side of the trigger distance of 5. The push is upwards and lifts
    // a ball about 0.2 m in ten steps, which takes the one at 4.9 only to 4.904, still inside.
    for (auto& r : rows) {
        GameObject* ball = world.CreateGameObject("ball");
        ball->transform()->SetPosition({100, 0, r.distance});
        auto* rb = ball->AddComponent<Rigidbody>();
        rb->useGravity = false;
        ball->AddComponent<SphereCollider>()->radius = 0.1f;
        GameObject* spot = world.CreateGameObject("spot");
        spot->transform()->SetPosition({100, 0, 0});
        auto* push = spot->AddComponent<ReverseForce>();
        push->thingToReverse = rb;
        push->triggerDistance = 5;
        push->force = {0, 10, 0};
        Steps(10);
        // 10 N on 1 kg for ten steps of 0.02 s.
        EXPECT_NEAR(rb->velocity().y, r.pushed ? 2.0f : 0.0f, 0.25f) << r.distance;
        // The extra step lets the destroyed pair go before the next row places its own in the same
        // area.
        Destroy(ball);
        Destroy(spot);
        Steps(1);
    }
}

// The rolling sound with one layer at the defaults, read back from what the
// audio system plays.
class RollingSound : public Accessories {
public:
    void SetUp() override {
        Accessories::SetUp();
        // An empty store has no MusicKey, and a missing key counts as on.
        Preferences::Install(PreferenceStore::OpenInMemory());  // sound on
        auto* primary = cart->gameObject()->AddComponent<AudioSource>();
        // Layer volumes are multiplied by this one, hence the 0.8 in the expected values.
        primary->volume = 0.8f;
        sound = cart->gameObject()->AddComponent<TrackCartSound>();
        CartSoundClipInfo layer;
        layer.clip = SynthesizeClip("rumble", ToneRecipe{});
        sound->clips.push_back(layer);
    }
    std::vector<AudioVoiceState> Playing() const { return world.FindService<AudioSystem>()->Voices(); }
    // Null when no voice plays the clip. The result points into a static list that the next call
    // refills, whatever clip it asks for, so finish reading it before calling again.
    const AudioVoiceState* Layer(const std::string& clip) const {
        static std::vector<AudioVoiceState> now;
        now = Playing();
        for (auto& v : now)
            if (v.clip == clip) return &v;
        return nullptr;
    }
    TrackCartSound* sound = nullptr;
};

TEST_F(RollingSound, LayerVolumeAndPitchFollowTheSpeed) {
    // Pitch is speed over 30, so 15 gives 0.5 and 45 gives 1.5. Volume is 0.8 times the layer's
    // curve, which yields 0.5 at 30 m/s, 0.25 at 15 and 45, and nothing at 0, 60 and 90.
    const struct {
        float speed;
        bool plays;
        float volume, pitch;
    } rows[] = {{0, false, 0, 0},        {15, true, 0.8f * 0.25f, 0.5f}, {30, true, 0.8f * 0.5f, 1.0f},
                {45, true, 0.8f * 0.25f, 1.5f}, {60, false, 0, 0},        {90, false, 0, 0}};
    for (auto& r : rows) {
        Roll(r.speed);
        Steps(5);  // the first steps after a change of speed feel it as a jolt
        Roll(r.speed);
        Steps(1);
        EXPECT_NEAR(sound->lastIntensity, 1.0f, 1e-3f) << r.speed;
        const AudioVoiceState* v = Layer("rumble");
        ASSERT_EQ(v != nullptr, r.plays) << r.speed;
        if (!v) continue;
        EXPECT_NEAR(v->volume, r.volume, 1e-3f) << r.speed;
        EXPECT_NEAR(v->pitch, r.pitch, 1e-3f) << r.speed;
    }
    // The last two rows are silent, yet one source is still listed: it is kept for the layer to
    // use again.
    EXPECT_EQ(sound->sources.size(), 1u) << "a layer that fell silent gave its source back";
}

TEST_F(RollingSound, PitchScaleAndReferenceSpeedShapeThePitchPerLayer) {
    CartSoundClipInfo flat;
    flat.clip = SynthesizeClip("hiss", ToneRecipe{});
    flat.referenceSpeedPercent = 0;  // always at its own pitch
    flat.volumeVsSpeed = AnimationCurve({{0, 1, 0, 0}, {1, 1, 0, 0}});
    // Half the pitch is now fixed and half follows the speed: at 15 m/s that is 0.5 + 0.5 x 15 /
    // 30 = 0.75.
    sound->clips[0].speedScale = 0.5f;
    sound->clips.push_back(flat);
    Roll(15);
    Steps(6);
    const AudioVoiceState* rumble = Layer("rumble");
    ASSERT_TRUE(rumble);
    EXPECT_NEAR(rumble->pitch, 0.5f + 0.5f * 15 / 30, 1e-3f);
    const AudioVoiceState* hiss = Layer("hiss");
    ASSERT_TRUE(hiss);
    EXPECT_NEAR(hiss->pitch, 1.0f, 1e-6f);
    EXPECT_NEAR(hiss->volume, 0.8f, 1e-3f);
    EXPECT_EQ(sound->sources.size(), 2u);
}

TEST_F(RollingSound, JoltsAndTurnsMakeItLouder) {
    Roll(30);
    Steps(6);
    const float steady = Layer("rumble")->volume;
    Roll(20);  // a sharp braking felt sideways? no: along the cart, dropped
    // Going from 30 to 20 m/s in one step is 500 m/s2, sharper than the bump below, yet it leaves
    // the intensity at 1.
    Steps(1);
    EXPECT_NEAR(sound->lastIntensity, 1.0f, 0.02f) << "braking along the rails is not felt";
    Roll(20);
    Steps(3);
    // Gaining 2 m/s in 0.02 s is 100 m/s2 across the rails.
    Body(cart)->SetVelocity({0, 2, 20});  // a bump: felt upwards
    Steps(1);
    EXPECT_GT(sound->lastIntensity, 1.2f);
    EXPECT_GT(steady, 0.0f);
}

TEST_F(RollingSound, OffTheRailsItFadesByAFifthEachStep) {
    Roll(30);
    Steps(6);
    const float volume = Layer("rumble")->volume;
    // Without gravity the cart keeps its 30 m/s after leaving, so the volume falls through
    // trackiness alone: 0.8 of it after one step, 0.64 after two, about 0.328 after five.
    cart->RemoveFromTrack();
    float expected = 1;
    for (int step = 0; step < 5; ++step) {
        Steps(1);
        expected *= 0.8f;
        EXPECT_NEAR(sound->trackiness, expected, 1e-5f) << step;
        ASSERT_TRUE(Layer("rumble"));
        EXPECT_NEAR(Layer("rumble")->volume, volume * expected, 1e-3f) << step;
    }
}

TEST_F(RollingSound, TheSoundSwitchSilencesItAndTurnsItBackOn) {
    Roll(30);
    Steps(6);
    ASSERT_TRUE(Layer("rumble"));
    const float volume = Layer("rumble")->volume;
    // The key works in reverse: 1 silences the sound and 0 lets it play.
    Preferences::SetInt(PrefKeys::MusicKey, 1);
    Steps(1);
    EXPECT_EQ(Layer("rumble"), nullptr) << "silent at full speed";
    Roll(30);
    Steps(10);
    EXPECT_TRUE(Playing().empty());
    Preferences::SetInt(PrefKeys::MusicKey, 0);
    Roll(30);
    Steps(1);
    ASSERT_TRUE(Layer("rumble")) << "plays again";
    EXPECT_NEAR(Layer("rumble")->volume, volume, 1e-3f);
    EXPECT_EQ(sound->sources.size(), 1u) << "the layer took its old source back";
}

// The switch kept in the file reaches a running level whoever writes it: the
// settings of another window, or `tramline prefs set` while the game runs.
TEST_F(RollingSound, FollowsTheSoundSwitchWrittenByAnotherConnection) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("rolling-sound-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "prefs.sqlite3").string();
    // Two connections share one file: the game uses the installed one and the test writes through
    // the other, so the change has to be noticed through the file.
    Preferences::Install(PreferenceStore::Open(path));
    auto other = PreferenceStore::Open(path);
    Roll(30);
    Steps(6);
    ASSERT_TRUE(Layer("rumble"));
    for (int round = 0; round < 2; ++round) {
        other->SetInt(PrefKeys::MusicKey, 1);
        Roll(30);
        Steps(1);
        EXPECT_EQ(Layer("rumble"), nullptr) << round;
        Steps(3);
        EXPECT_TRUE(Playing().empty()) << round << ": stays off";
        other->SetInt(PrefKeys::MusicKey, 0);
        Roll(30);
        Steps(1);
        EXPECT_TRUE(Layer("rumble")) << round << ": on again";
    }
    // Both connections are given up before the directory that holds their file is removed.
    Preferences::Install(PreferenceStore::OpenInMemory());
    other.reset();
    std::filesystem::remove_all(dir);
}

TEST_F(RollingSound, AtRestNothingPlays) {
    Steps(10);
    EXPECT_TRUE(Playing().empty());
    EXPECT_TRUE(world.FindService<AudioSystem>()->plays().empty());
}

// A walker with a camera, looking at a cart from behind it.
class Rider : public Accessories {
public:
    void SetUp() override {
        Accessories::SetUp();
        cart->gameObject()->name = "Ride";
        player = world.CreateGameObject("Player");
        player->transform()->SetPosition({0, 0, -6});
        auto* controller = player->AddComponent<CharacterController>();
        controller->center = {0, 1, 0};
        eye = world.CreateGameObject("Eye", player->transform());
        eye->tag = "MainCamera";
        eye->transform()->SetLocalPosition({0, 0.2f, 0});
        eye->AddComponent<Camera>();
        Input& input = world.Get<Input>();
        board = input.CreateVirtualButton("Board");
        drive = input.CreateVirtualAxis("Vertical");
        rider = cart->gameObject()->AddComponent<CharacterRidesCart>();
        // One button does both, so the same Press() boards the cart or leaves it, depending on
        // isInCart.
        rider->enterCartButton = rider->exitCartButton = "Board";
    }
    // The step after the release lets the next call count as a new press.
    void Press() {
        board->Pressed();
        Steps(1);
        board->Released();
        Steps(1);
    }
    GameObject* player = nullptr;
    GameObject* eye = nullptr;
    std::shared_ptr<VirtualButton> board;
    std::shared_ptr<VirtualAxis> drive;
    CharacterRidesCart* rider = nullptr;
};

TEST_F(Rider, BoardsTheCartItLooksAtDrivesItAndLeavesBesideIt) {
    Steps(1);
    ASSERT_TRUE(rider->enabled());
    EXPECT_EQ(rider->character.get(), player->transform()) << "found from the main camera";
    eye->transform()->SetLocalEulerAngles({0, 90, 0});  // looking away
    Press();
    EXPECT_FALSE(rider->isInCart);
    eye->transform()->SetLocalEulerAngles({0, 0, 0});
    Press();
    ASSERT_TRUE(rider->isInCart);
    EXPECT_EQ(eye->transform()->parent(), cart->transform());
    EXPECT_EQ(eye->transform()->localPosition(), rider->headPosition);
    EXPECT_FALSE(player->activeSelf());
    // The piece's own drive has no force, so the speed comes from the rider's axis. Two seconds at
    // 20 m/s2 would reach 40 m/s; ending near 20 shows the limit at work.
    drive->Update(1);
    Steps(100);  // 20 N on 1 kg, at most 20 m/s
    const float speed = OwnForwardSpeed(cart);
    EXPECT_GT(speed, 15.0f);
    EXPECT_LT(speed, 20.5f);
    drive->Update(0);
    // The yaw of 30 becomes the player's heading, compared at the end; the pitch of 20 must not
    // disturb it.
    eye->transform()->SetLocalEulerAngles({20, 30, 0});
    Press();
    EXPECT_FALSE(rider->isInCart);
    EXPECT_TRUE(player->activeSelf());
    EXPECT_EQ(eye->transform()->parent(), player->transform());
    // At 20 m/s the cart rolls 0.4 m in one step, which fits within the half metre allowed here.
    EXPECT_TRUE(Vec3::Approximately(player->transform()->position(),
                                    cart->transform()->position() + cart->transform()->rotation() * rider->exitOffset,
                                    0.5f));
    EXPECT_NEAR(player->transform()->eulerAngles().y, 30.0f, 0.5f) << "faces where the camera looked";
}

TEST_F(Rider, WithoutACharacterItSwitchesItselfOff) {
    // Removed at once, before the first step, so the rider finds nobody when it looks. The camera
    // is the player's child and goes with it.
    world.DestroyImmediate(player);
    Steps(1);
    EXPECT_FALSE(rider->enabled());
    EXPECT_TRUE(log->Contains("Could not find character controller and none assigned, disabling"));
}

}  // namespace
