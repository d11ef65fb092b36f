#pragma once
// One small picture of another game on the level-complete page, a different
// one at each opening and continuing across runs; tapping it opens that
// game's store page. Builds its entries when the scene gives none.

#include "engine/object.h"

#include <vector>

namespace Halvorn::Ads {

class LCMoreGames : public engine::Behaviour {
public:
    static LCMoreGames* instance;

    engine::Ref<engine::GameObject> Strip;
    std::vector<engine::Ref<engine::GameObject>> MGList;
    bool IsCreatedMGList = false;

    void Awake() override;
    void OnDestroy() override;

    void CreateMGList(int count);
    void Open();
    void SetMGList();
    void MGBtnClick(int index);
    void Close();

    bool isOpen() const;
    // The entry up now, or -1.
    int shownEntry() const;
    int mgListCount() const { return MgListCount; }

private:
    void BuildStrip();
    void EnsureEntries(std::size_t count);
    void PutPictures();

    int MgListCount = 0;
    bool buildsOwnEntries_ = false;
};

}  // namespace Halvorn::Ads
