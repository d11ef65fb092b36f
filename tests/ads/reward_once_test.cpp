// The promise the scheduler relies on: for every rewarded video shown, the end
// is reported exactly once, true only when it earned its reward; nothing is
// reported when nothing could be shown; coins are paid once or not at all.

#include "AdsFixture.h"

namespace AdsTest {
namespace {

using engine::ScriptedLoad;
using engine::ScriptedShow;

// Scripts how a network loads and shows a rewarded video, requests it through the manager and
// counts the callback reports and the coins paid. AllRows lists the combinations, and Prepare
// builds a rig for one of them, with LoadOf and ShowOf turning the row into a network script. The
// large test runs each row twice on separate rigs, once with a callback and once for coins. Two
// further tests look closely at a failed show and at a request made while a video is on screen.
enum class NetState { Ready, NotReady, LoadFailed, ShowFailed };
// Makes a difference only for a network that is ready; in the other states no video is shown.
enum class Outcome { Finished, Skipped, ClosedBeforeReward };

const char* Name(NetState s) {
    switch (s) {
        case NetState::Ready: return "ready";
        case NetState::NotReady: return "not ready";
        case NetState::LoadFailed: return "load failed";
        case NetState::ShowFailed: return "show failed";
    }
    // Reached only by a value outside the enum, since the switch handles each enumerator.
    return "?";
}
const char* Name(Outcome o) {
    switch (o) {
        case Outcome::Finished: return "finished";
        case Outcome::Skipped: return "skipped";
        case Outcome::ClosedBeforeReward: return "closed before the reward";
    }
    return "?";
}

ScriptedShow ShowOf(NetState state, Outcome outcome) {
    // A show that fails has no outcome, so the state takes precedence here.
    if (state == NetState::ShowFailed) return ScriptedShow::ShowFails;
    switch (outcome) {
        case Outcome::Finished: return ScriptedShow::Finished;
        case Outcome::Skipped: return ScriptedShow::Skipped;
        case Outcome::ClosedBeforeReward: return ScriptedShow::ClosedBeforeReward;
    }
    return ScriptedShow::Finished;
}

ScriptedLoad LoadOf(NetState state) {
    switch (state) {
        case NetState::Ready:
        // A show can fail only after a load that worked, so ShowFailed loads like Ready and
        // differs in ShowOf.
        case NetState::ShowFailed: return ScriptedLoad::Ready;
        case NetState::NotReady: return ScriptedLoad::NotReady;
        case NetState::LoadFailed: return ScriptedLoad::LoadFails;
    }
    return ScriptedLoad::NotReady;
}

// Only the network of `slot` is set up; the others have nothing, so no
// fallback can hide what the slot's network did.
void SetNetwork(AdsRig& rig, int slot, ScriptedLoad load, ScriptedShow show) {
    switch (slot) {
        case kNetworkA:
            rig.net.a->rewarded = load;
            rig.net.a->rewardedShow = show;
            break;
        case kNetworkB:
            rig.net.b->rewarded = load;
            rig.net.b->rewardedShow = show;
            // Network B also has to fill the requests already waiting, and it must do so after the
            // new script is in place.
            if (load == ScriptedLoad::Ready) rig.net.b->FillPendingRewarded();
            break;
        case kNetworkC:
            rig.net.c->state = load;
            rig.net.c->show = show;
            break;
    }
    // Requests a load under the new script and gives it half a second to settle, so callers can
    // show straight away.
    rig.manager->RequestRewardVideo();
    rig.RunFor(0.5);
}

struct Row {
    int slot;
    NetState state;
    Outcome outcome;
    // Two requests follow each other with no time run in between.
    bool twice;
};

// Gives 3 slots x 4 states x 3 outcomes x 2 request counts = 72 rows. The outcome is varied even
// where nothing is shown, to prove that it has no effect there.
std::vector<Row> AllRows() {
    std::vector<Row> rows;
    for (int slot : {kNetworkA, kNetworkB, kNetworkC})
        for (NetState state : {NetState::Ready, NetState::NotReady, NetState::LoadFailed, NetState::ShowFailed})
            for (Outcome outcome : {Outcome::Finished, Outcome::Skipped, Outcome::ClosedBeforeReward})
                for (bool twice : {false, true}) rows.push_back({slot, state, outcome, twice});
    return rows;
}

void Prepare(AdsRig& rig, const Row& row) {
    rig.MakeFramework();
    // With a single slot in the rotation, the manager starts on the network under test.
    rig.manager->RotationVideoAdsList = {row.slot};
    rig.manager->SetInitialAdIndex();
    SetNetwork(rig, row.slot, LoadOf(row.state), ShowOf(row.state, row.outcome));
}

}  // namespace

TEST(RewardOnce, EveryRotationSlotNetworkStateAndOutcome) {
    for (const Row& row : AllRows()) {
        SCOPED_TRACE(testing::Message() << "slot " << row.slot << ", " << Name(row.state) << ", "
                                        << Name(row.outcome) << (row.twice ? ", two requests in a row" : ""));
        const bool shown = row.state == NetState::Ready;
        // Of the twelve pairs of state and outcome, only ready with finished earns the reward.
        const bool rewarded = shown && row.outcome == Outcome::Finished;
        const int requests = row.twice ? 2 : 1;

        // The callback form: count the reports.
        {
            AdsRig rig;
            Prepare(rig, row);
            std::vector<bool> reports;
            for (int i = 0; i < requests; ++i)
                rig.manager->ShowRewardVideoWithCallback([&reports](bool r) { reports.push_back(r); });
            rig.RunFor(1);
            // With two requests the count is still 1, so the second is dropped and not queued. The
            // assert also protects the access to reports[0] below.
            ASSERT_EQ(reports.size(), shown ? 1u : 0u);
            if (shown) {
                EXPECT_EQ(reports[0], rewarded);
            }
            EXPECT_FALSE(rig.adapter->isRewardVideoRequested()) << "a finished attempt must not block the next one";
            if (!shown) {
                // A network that failed to show had put nothing up; the others say "not ready".
                const bool toast = row.state != NetState::ShowFailed || row.slot == kNetworkC;
                EXPECT_EQ(rig.CountLogged("toast: Video not ready to display") > 0, toast);
            }

            // Whatever happened, the next video can be shown and is reported once.
            SetNetwork(rig, row.slot, ScriptedLoad::Ready, ScriptedShow::Finished);
            std::vector<bool> next;
            rig.manager->ShowRewardVideoWithCallback([&next](bool r) { next.push_back(r); });
            rig.RunFor(1);
            EXPECT_EQ(next, std::vector<bool>{true});
            // Checked again after the second video, because a callback kept too long would be
            // called by the later report.
            EXPECT_EQ(reports.size(), shown ? 1u : 0u) << "an earlier callback was called again";
        }
        // The coins form: paid once or not at all.
        {
            // A new rig starts with an empty wallet and no open pop-up, so the sums below are
            // absolute.
            AdsRig rig;
            Prepare(rig, row);
            for (int i = 0; i < requests; ++i) rig.manager->ShowRewardVideo(100, RewardType::Coins);
            rig.RunFor(1);
            // Two requests in a row must give 100 and not 200.
            EXPECT_EQ(rig.Wallet(), rewarded ? 100 : 0);
            EXPECT_EQ(rig.popUp->isOpen(), rewarded);
        }
    }
}

TEST(RewardOnce, ShowFailedOnNetworkAClearsTheWayForTheNextVideo) {
    AdsRig rig;
    rig.MakeFramework();
    rig.manager->RotationVideoAdsList = {kNetworkA};
    rig.manager->SetInitialAdIndex();
    rig.net.a->rewarded = ScriptedLoad::Ready;
    rig.net.a->rewardedShow = ScriptedShow::ShowFails;
    rig.manager->ShowRewardVideo(100, RewardType::Coins);
    // The request counts as pending as soon as it is made; the failure arrives with the next frame
    // and clears it.
    EXPECT_TRUE(rig.adapter->isRewardVideoRequested());
    rig.Frame();
    EXPECT_FALSE(rig.adapter->isRewardVideoRequested());
    EXPECT_EQ(rig.Wallet(), 0);

    rig.net.a->rewardedShow = ScriptedShow::Finished;
    rig.manager->ShowRewardVideo(100, RewardType::Coins);
    rig.RunFor(0.5);
    // The failed show is counted as well, so one failure and one success make 2.
    EXPECT_EQ(rig.net.a->rewardedShows, 2);
    EXPECT_EQ(rig.Wallet(), 100);
}

TEST(RewardOnce, SecondRequestWhileAVideoIsOnScreenIsIgnored) {
    AdsRig rig;
    rig.MakeFramework();
    rig.manager->RotationVideoAdsList = {kNetworkA};
    rig.manager->SetInitialAdIndex();
    rig.net.a->rewarded = ScriptedLoad::Ready;
    // Keeps the video on screen until EndShow, so the second request surely arrives during the
    // show.
    rig.net.a->holdShows = true;
    int reports = 0;
    rig.manager->ShowRewardVideoWithCallback([&](bool) { ++reports; });
    rig.RunFor(1);
    ASSERT_TRUE(rig.net.a->showOnScreen());
    rig.manager->ShowRewardVideoWithCallback([&](bool) { ++reports; });
    rig.RunFor(1);
    EXPECT_EQ(rig.net.a->rewardedShows, 1);
    rig.net.a->EndShow();
    rig.RunFor(1);
    // Both callbacks raise the same counter, so a report through the ignored request would make it
    // 2.
    EXPECT_EQ(reports, 1);
}

}  // namespace AdsTest
