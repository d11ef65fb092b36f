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
