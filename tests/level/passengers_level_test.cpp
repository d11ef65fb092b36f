// The passengers of the first level, played by the autopilot: they board at
// the first platform while the level opens, change at the station during the
// stop, and ride with the tram.

#include "LevelFixture.h"

#include "engine/audio.h"
#include "engine/transform.h"
#include "track/TrackCart.h"
#include "tram/CharactersAi.h"
#include "tram/PassengerFigure.h"
#include "tramline/Autopilot.h"

#include <map>
#include <optional>

using namespace Halvorn::Track;
using namespace Halvorn::Track::testing;

namespace {

class LevelPassengersTest : public LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        world.AddService<tramline::Autopilot>();
        MainMenu::selectedLevel = 1;
        ASSERT_TRUE(world.scenes().LoadSceneNow("Level1"));
        cart = Find("Cart1");
        ASSERT_TRUE(cart);
    }
    CharactersAi* Walker(const std::string& name) {
        engine::GameObject* g = Find(name.c_str());
        return g ? g->GetComponent<CharactersAi>() : nullptr;
    }
    bool RidesTheCart(const std::string& name) {
        engine::GameObject* g = Find(name.c_str());
        return g && g->transform()->parent() && g->transform()->parent()->parent() == cart->transform();
    }
    float CartSpeed() { return engine::Vec3::Magnitude(cart->GetComponent<engine::Rigidbody>()->velocity()); }
    // Runs until the train has stood at its n-th stop and left it again.
    double LeaveStop(int n) {
        double stopAt = -1;
        for (int f = 0; f < 64 * 200 && stopAt < 0; ++f) {
            Run(kDt);
            if (log->Count("station 1 ") == n) stopAt = now();
        }
        if (stopAt < 0) return -1;
        for (int f = 0; f < 64 * 20; ++f) {
            Run(kDt);
            if (now() > stopAt + 3 && CartSpeed() > 0.5f) return stopAt;
        }
        return -1;
    }
    // Everyone named sits in the lead cart, each on a seat of its own.
    void ExpectSeatsOfTheirOwn(const std::vector<std::string>& names) {
        std::map<std::string, engine::Vector3> at;
        for (const std::string& name : names) {
            ASSERT_TRUE(Find(name.c_str())) << name;
            EXPECT_TRUE(RidesTheCart(name)) << name;
            EXPECT_FALSE(Walker(name)->isMoving) << name << " seated";
            at[name] = cart->transform()->InverseTransformPoint(Find(name.c_str())->transform()->position());
        }
        for (auto a = at.begin(); a != at.end(); ++a)
            for (auto b = std::next(a); b != at.end(); ++b)
                EXPECT_GT(engine::Vec3::Distance(a->second, b->second), 0.5f) << a->first << " and " << b->first << " share a seat";
    }
    engine::GameObject* cart = nullptr;
};

TEST_F(LevelPassengersTest, BoardAtTheStartChangeAtTheStationAndRideAlong) {
    // The opening waits three seconds for the first platform's passengers.
    float widestStride = 0;
    for (int f = 0; f < 64 * 3; ++f) {
        Run(kDt);
        if (auto* fig = Find("FirstBoarding0")->GetComponent<PassengerFigure>())
            widestStride = std::max(widestStride, std::fabs(fig->stride));
    }
    for (const char* name : {"FirstBoarding0", "FirstBoarding1"}) {
        EXPECT_TRUE(RidesTheCart(name)) << name;
        ASSERT_TRUE(Walker(name)) << name;
        EXPECT_FALSE(Walker(name)->isMoving) << name << " seated before the doors close";
    }
    EXPECT_GT(widestStride, 20.0f) << "the legs swing while walking";

    // Drive to the station.
    double stationAt = -1;
    for (int f = 0; f < 64 * 200 && stationAt < 0; ++f) {
        Run(kDt);
        if (log->Contains("station 1 ")) stationAt = now();
    }
    ASSERT_GT(stationAt, 0) << "the train reached the station";
    ASSERT_TRUE(Find("Alighting0"));
    ASSERT_TRUE(Find("Boarding0"));
    EXPECT_FALSE(RidesTheCart("Boarding0"));

    // During the stop: the riders who alight walk off and go, the others come in.
    double leftAt = -1;
    for (int f = 0; f < 64 * 20 && leftAt < 0; ++f) {
        Run(kDt);
        if (now() > stationAt + 3 && CartSpeed() > 0.5f) leftAt = now();
    }
    ASSERT_GT(leftAt, 0) << "the train left the station";
    EXPECT_EQ(Find("Alighting0"), nullptr);
    EXPECT_EQ(Find("Alighting1"), nullptr);
    std::map<std::string, engine::Vector3> seatedAt;
    for (const char* name : {"Boarding0", "Boarding1", "Boarding2", "Seated2", "FirstBoarding0"}) {
        ASSERT_TRUE(Find(name)) << name;
        EXPECT_TRUE(RidesTheCart(name)) << name;
        EXPECT_FALSE(Walker(name)->isMoving) << name << " seated before the train left";
        seatedAt[name] = cart->transform()->InverseTransformPoint(Find(name)->transform()->position());
    }
    // Moving on, they keep their places in the tram.
    Run(5);
    EXPECT_GT(CartSpeed(), 1.0f);
    for (auto& [name, local] : seatedAt) {
        const engine::Vector3 now = cart->transform()->InverseTransformPoint(Find(name.c_str())->transform()->position());
        EXPECT_LT(engine::Vec3::Distance(now, local), 0.1f) << name;
    }
    ExpectSeatsOfTheirOwn({"FirstBoarding0", "FirstBoarding1", "Seated2", "Seated3", "Seated4", "Boarding0", "Boarding1", "Boarding2"});
}

// Two stops: each lets its own riders off onto its own platform and takes its
// own waiting passengers in; the others wait for their stop.
TEST_F(LevelPassengersTest, AtEachOfTwoStopsItsOwnPassengersChangeAndFindSeats) {
    MainMenu::selectedLevel = 6;
    ASSERT_TRUE(world.scenes().LoadSceneNow("Level6"));
    cart = Find("Cart1");
    ASSERT_TRUE(cart);
    ASSERT_TRUE(Find("Boarding0Holder") && Find("Boarding1_0Holder"));
    const engine::Vector3 firstPlatform = Find("Boarding0Holder")->transform()->position();
    const engine::Vector3 secondPlatform = Find("Boarding1_0Holder")->transform()->position();

    ASSERT_GT(LeaveStop(1), 0) << "the train stood at the first stop and left it";
    EXPECT_EQ(Find("Alighting0"), nullptr);
    EXPECT_EQ(Find("Alighting1"), nullptr);
    for (const char* name : {"Alighting2", "Alighting3"}) {
        ASSERT_TRUE(Find(name)) << name << " rides on to the second stop";
        EXPECT_TRUE(RidesTheCart(name)) << name;
    }
    for (const char* name : {"Boarding1_0", "Boarding1_1"}) {
        ASSERT_TRUE(Walker(name));
        EXPECT_FALSE(Walker(name)->enabled()) << name << " waits for its own stop";
        EXPECT_FALSE(RidesTheCart(name)) << name;
    }

    // At the second stop its riders walk off across its own platform.
    double nearest[2] = {1e9, 1e9};
    double secondStop = -1;
    for (int f = 0; f < 64 * 200 && secondStop < 0; ++f) {
        Run(kDt);
        if (log->Count("station 1 ") == 2) secondStop = now();
    }
    ASSERT_GT(secondStop, 0);
    for (int f = 0; f < 64 * 10; ++f) {
        Run(kDt);
        for (int i = 0; i < 2; ++i)
            if (engine::GameObject* g = Find(i == 0 ? "Alighting2" : "Alighting3"))
                nearest[i] = std::min<double>(nearest[i], engine::Vec3::Distance(g->transform()->position(), secondPlatform));
    }
    for (double d : nearest) EXPECT_LT(d, 4.0) << "off onto the second platform";
    EXPECT_GT(engine::Vec3::Distance(firstPlatform, secondPlatform), 20.0f);
    EXPECT_EQ(Find("Alighting2"), nullptr);
    EXPECT_EQ(Find("Alighting3"), nullptr);
    ExpectSeatsOfTheirOwn({"FirstBoarding0", "FirstBoarding1", "Seated4", "Seated5", "Seated6", "Boarding0", "Boarding1",
                           "Boarding2", "Boarding1_0", "Boarding1_1"});
}

TEST_F(LevelPassengersTest, TheLeadCartRumblesOnlyWhileItRolls) {
    auto& audio = world.Get<engine::AudioSystem>();
    auto layer = [&](const char* clip) -> std::optional<engine::AudioVoiceState> {
        for (auto& v : audio.Voices())
            if (v.clip == clip) return v;
        return std::nullopt;
    };
    Run(2);
    // Standing at the first platform: silent, or a whisper while the couplings settle.
    if (auto v = layer("rail_rumble")) {
        EXPECT_LT(v->volume, 0.02f) << "speed " << CartSpeed();
    }
    float fastest = 0, highestPitch = 0, lowestPitch = 10;
    bool clatter = false;
    for (int f = 0; f < 64 * 40; ++f) {
        Run(kDt);
        if (auto v = layer("rail_rumble"); v && CartSpeed() > 0.5f) {
            fastest = std::max(fastest, CartSpeed());
            highestPitch = std::max(highestPitch, v->pitch);
            lowestPitch = std::min(lowestPitch, v->pitch);
            clatter = clatter || (layer("rail_clatter") && CartSpeed() > 5.0f);
        }
    }
    EXPECT_GT(fastest, 6.0f);
    // The rumble rises in pitch with speed: from below its own pitch to about it at the line's 8 m/s.
    EXPECT_LT(lowestPitch, 0.8f);
    EXPECT_NEAR(highestPitch, 0.5f + 0.5f * fastest / 8.0f, 0.1f);
    EXPECT_TRUE(clatter) << "the clatter comes in at speed";
}

}  // namespace
