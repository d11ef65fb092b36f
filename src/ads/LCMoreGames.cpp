/*
 * Shows one picture from the ad manager's list of other games and opens its store link on a tap.
 * Awake puts hooks into the manager, through which it can create the list and open or close the
 * strip. Entry i shows picture i of MgImgList and opens link i of MgLinkToList, so the three lists
 * must keep the same order. The index shown last is stored in the preferences, and the next
 * opening goes on from there.
 */
#include "ads/LCMoreGames.h"

#include "ads/AdManager.h"
#include "engine/device.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/serialize.h"
#include "engine/uifactory.h"
#include "menu/PrefKeys.h"

namespace Halvorn::Ads {

using namespace engine::ui;
namespace Keys = Track::PrefKeys;

LCMoreGames* LCMoreGames::instance = nullptr;

void LCMoreGames::Awake() {
    instance = this;
    if (!Strip) BuildStrip();
    if (auto* manager = AdManager::instance) {
        // The hooks stay with the manager and may be called after this object is gone, so each one
        // tests a Ref first.
        engine::Ref<LCMoreGames> self(this);
        manager->hooks.createMGList = [self](int count) { if (self) self->CreateMGList(count); };
        manager->hooks.showLCMoreGames = [self] { if (self) self->Open(); };
        manager->hooks.hideLCMoreGames = [self] { if (self) self->Close(); };
    }
    // Wires the entries the scene gave. Those made later get their listener in EnsureEntries, so
    // none is wired twice.
    for (std::size_t i = 0; i < MGList.size(); ++i)
        if (MGList[i])
            if (auto* b = MGList[i]->GetComponent<Button>()) {
                engine::Ref<LCMoreGames> self(this);
                const int index = static_cast<int>(i);
                b->onClick.AddListener([self, index] { if (self) self->MGBtnClick(index); });
            }
    if (Strip) Strip->SetActive(false);
}

void LCMoreGames::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void LCMoreGames::BuildStrip() {
    EnsurePopUpCanvas(*this, 35);
    Image* strip = MakePanel(*this, "LCMoreGames", Placement::At({0, 0}, {140, 160}, {12, 12}), {0, 0, 0, 0.4f});
    Strip = strip->gameObject();
    MakeText(*strip, "LCMoreGamesTitle", Placement::At({0.5f, 1}, {140, 28}, {0, -2}), "More games", 20);
    // Only a strip built here grows entries by code; a scene's strip keeps the ones it came with.
    buildsOwnEntries_ = true;
}

void LCMoreGames::EnsureEntries(std::size_t count) {
    if (!buildsOwnEntries_ || !Strip) return;
    // Adds just the missing entries and removes none: with 2 present and a count of 5, it makes
    // entries 2, 3 and 4.
    while (MGList.size() < count) {
        const int index = static_cast<int>(MGList.size());
        // The entries all sit at the same spot, which works because Open and SetMGList leave at
        // most one of them active.
        Button* entry = MakeButton(*Strip->transform(), "MGEntry" + std::to_string(index),
                                   Placement::At({0.5f, 0}, {120, 120}, {0, 8}), "", engine::Color::White());
        engine::Ref<LCMoreGames> self(this);
        entry->onClick.AddListener([self, index] { if (self) self->MGBtnClick(index); });
        entry->gameObject()->SetActive(false);
        MGList.push_back(entry->gameObject());
    }
}

void LCMoreGames::PutPictures() {
    auto* manager = AdManager::instance;
    if (!manager) return;
    // Stops at the shorter of the two lists, so a surplus picture isn't shown and a surplus entry
    // keeps its texture.
    for (std::size_t i = 0; i < manager->MgImgList.size() && i < MGList.size(); ++i)
        if (MGList[i])
            if (auto* image = MGList[i]->GetComponent<Image>()) image->texture = manager->MgImgList[i];
}

void LCMoreGames::CreateMGList(int count) {
    MgListCount = count;
    IsCreatedMGList = true;
    // The number of entries follows the pictures the manager holds, while count only sets where
    // SetMGList wraps.
    if (auto* manager = AdManager::instance) EnsureEntries(manager->MgImgList.size());
    PutPictures();
}

void LCMoreGames::Open() {
    auto* manager = AdManager::instance;
    if (!manager || manager->MgImgList.empty()) return;
    // Repeated at each opening, since the manager's pictures may have changed after CreateMGList
    // ran.
    EnsureEntries(manager->MgImgList.size());
    PutPictures();
    if (Strip) Strip->SetActive(true);
    for (auto& entry : MGList)
        if (entry) entry->SetActive(false);
    SetMGList();
}

void LCMoreGames::SetMGList() {
    if (MGList.empty()) return;
    int next = engine::Preferences::GetInt(Keys::LastShownMGIndex, Keys::LastShownMGIndexDefault) + 1;
    // Wraps at the count given to CreateMGList: with a count of 3, a stored 1 leads to 2 and a
    // stored 2 leads to 0. While the count is still 0, the result is entry 0 each time.
    if (next >= MgListCount) next = 0;
    // A stored index from a longer list of an earlier run, or a negative one, starts over.
    if (next < 0 || next >= static_cast<int>(MGList.size())) next = 0;
    if (auto& entry = MGList[static_cast<std::size_t>(next)]) entry->SetActive(true);
    // Stored even when the entry at that place is null, so the next opening moves past the gap.
    engine::Preferences::SetInt(Keys::LastShownMGIndex, next);
}

void LCMoreGames::MGBtnClick(int index) {
    auto* manager = AdManager::instance;
    if (!manager || index < 0 || index >= static_cast<int>(manager->MgLinkToList.size())) {
        engine::Log::Warning("---- more games: no store link at {}", index);
        return;
    }
    const std::string& link = manager->MgLinkToList[static_cast<std::size_t>(index)];
    if (!link.empty()) world().Get<engine::Device>().OpenURL(link);
}

void LCMoreGames::Close() {
    if (Strip) Strip->SetActive(false);
}

bool LCMoreGames::isOpen() const { return Strip && Strip->activeInHierarchy(); }

int LCMoreGames::shownEntry() const {
    for (std::size_t i = 0; i < MGList.size(); ++i)
        if (MGList[i] && MGList[i]->activeSelf()) return static_cast<int>(i);
    return -1;
}

namespace {
const auto registration = engine::RegisterComponent<LCMoreGames>("LCMoreGames")
                              .Field("Strip", &LCMoreGames::Strip)
                              .Field("MGList", &LCMoreGames::MGList);
}

}  // namespace Halvorn::Ads
