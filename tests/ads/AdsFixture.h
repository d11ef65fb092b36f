/*
 * Gives a test its own world, captured log and scripted networks, and drives them by hand in fixed
 * frames. The constructor makes the world current, installs empty preferences and forces the
 * network online. MakeFramework then builds the components, and Frame or RunFor lets their delayed
 * work happen. AdsFixture inherits the rig, so test bodies use its members directly.
 */
#pragma once
// A world with the framework's single instances on one object, over
// scriptable networks and an in-memory preference store.

#include "ads/AdController.h"
#include "ads/AdManager.h"
#include "ads/CallbacksController.h"
#include "ads/CoinsAddedPopUp.h"
#include "ads/DontDestroyOnLoad.h"
#include "ads/bannerAd.h"
#include "engine/http.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "engine/scriptedadnetworks.h"
#include "engine/uisystem.h"
#include "engine/world.h"
#include "menu/PrefKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace AdsTest {

using namespace Halvorn::Ads;

// Everything one case needs; a table-driven test makes a fresh one per row.
struct AdsRig {
    static constexpr float kDt = 0.1f;

    // Construction follows this order: the networks are installed into a world that must already
    // exist.
    engine::World world;
    engine::ScopedLogCapture log;
    engine::ScriptedNetworks net = engine::InstallScriptedNetworks(world);
    AdManager* manager = nullptr;
    AdController* adapter = nullptr;
    CallbacksController* callbacks = nullptr;
    CoinsAddedPopUp* popUp = nullptr;
    bannerAd* banner = nullptr;

    // A row's rig built inside a fixture test takes over as current world and preference store, so
    // its wallet starts at 0.
    AdsRig() {
        world.MakeCurrent();
        engine::Preferences::Install(engine::PreferenceStore::OpenInMemory());
        SetOnline(true);
    }

    void SetOnline(bool online) {
        world.Get<engine::HttpService>().client.ForceReachability(
            online ? engine::Reachability::LocalNetwork : engine::Reachability::NotReachable);
    }

    // The framework's components; `start` runs the first frame so that every Start has run.
    void MakeFramework(bool openMenu = false, bool start = true) {
        engine::GameObject* g = world.CreateGameObject("Framework");
        adapter = g->AddComponent<AdController>();
        manager = g->AddComponent<AdManager>();
        manager->openMenuOnStart = openMenu;
        callbacks = g->AddComponent<CallbacksController>();
        banner = g->AddComponent<bannerAd>();
        g->AddComponent<DontDestroyOnLoad>();
        engine::GameObject* pop = world.CreateGameObject("RewardPopUp");
        pop->AddComponent<DontDestroyOnLoad>();
        popUp = pop->AddComponent<CoinsAddedPopUp>();
        // Without this frame the caller can still change settings that Start reads.
        if (start) Frame();
    }

    void Frame() { world.Frame(kDt); }
    void RunFor(double seconds) {
        // Rounded, not truncated: 0.3 / 0.1f is just under 3 and would lose a frame.
        for (long i = 0, n = std::lround(seconds / kDt); i < n; ++i) Frame();
    }

    int Wallet() const { return engine::Preferences::GetInt(Halvorn::Track::PrefKeys::TotalMoney, 0); }

    // Compares whole lines, so case and dashes count.
    bool Logged(const std::string& text) {
        for (const auto& line : log->lines)
            if (line.text == text) return true;
        return false;
    }
    int CountLogged(const std::string& text) {
        int n = 0;
        for (const auto& line : log->lines)
            if (line.text == text) ++n;
        return n;
    }
};

class AdsFixture : public ::testing::Test, public AdsRig {};

}  // namespace AdsTest
