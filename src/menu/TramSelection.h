#pragma once
// The tram garage page: steps through the trams, shows whether the shown one
// is owned and what it costs, sells trams for coins and records the tram to
// drive ("currentTram").

#include "engine/object.h"
#include "engine/ui.h"

#include <string>
#include <vector>

namespace Halvorn::Track {

class TramSelection : public engine::Behaviour {
public:
    static TramSelection* _instance;

    std::vector<engine::Ref<engine::GameObject>> allTrams;
    std::vector<engine::Ref<engine::GameObject>> allTramNames;
    std::vector<engine::Ref<engine::GameObject>> allTramIcons;
    std::vector<int> costs;
    engine::Ref<engine::GameObject> buyBtn;
    engine::Ref<engine::GameObject> shareBtn;
    engine::Ref<engine::GameObject> fbIcon;
    engine::Ref<engine::GameObject> coinIcon;
    engine::Ref<engine::ui::Text> costText;
    engine::Ref<engine::ui::Text> totalMoneyTxt;
    engine::Ref<engine::GameObject> costPatch;
    engine::Ref<engine::GameObject> buyPanel;
    int indx = 0;

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

    void OnNext();
    void OnPrev();
    void CheckIndex();
    void ContinueToGame();
    void CheckBuyIndex(const std::string& buttonName);
    void ClosePanel();
    void ShareOnFb();

    int tramCount() const { return static_cast<int>(allTrams.size()); }

private:
    void ShowOnly(std::vector<engine::Ref<engine::GameObject>>& list, int index);
    void SetBuyButton(const char* label, bool shown);
    void ShowBalance(int money);
    void ShowDriveLock(bool locked);
    int CostOf(int index) const;

    engine::Color driveColour_{};
    bool driveColourKept_ = false;
};

}  // namespace Halvorn::Track
