#pragma once
// Steps the failure watchers share: freezing the train, holding the lead
// cart on its piece and its couplings together, and pointing the level
// camera at the crash.

#include "engine/object.h"

#include <vector>

namespace Halvorn::Track {

class TrackCart;

class CrashSteps {
public:
    using Carts = std::vector<engine::Ref<TrackCart>>;

    // Every cart of the scene, in creation order.
    static Carts AllCarts();
    // All six constraints on each cart's body, so it can no longer move.
    static void FreezeAllCarts(const Carts& carts);
    // The drive and brake targets of the lead cart's piece to 0.
    static void HoldLeadCart();
    // Enables the look-at camera (and the shake, where the camera has one).
    static void WatchCrash();
    // Takes each cart off the rails: its TrackCart stops holding it.
    static void ReleaseFromRails(const Carts& carts);
    // Makes every coupling of the scene unbreakable: a wrecked train's
    // couplings stay as they are, so nothing breaks after the failure and no
    // second cause follows the first.
    static void HoldCouplings();
    // Whether the level has failed in a way that wrecks the train (any
    // failure watcher, a coupling's among them, has acted).
    static bool TrainWrecked();
};

}  // namespace Halvorn::Track
