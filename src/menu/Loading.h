#pragma once
// The loading scene's controller: loads the scene named by `nextlevel`
// asynchronously behind a progress bar, a slider and a percentage text.

#include "engine/object.h"
#include "engine/scene.h"
#include "engine/ui.h"

#include <memory>
#include <string>

namespace Halvorn::Track {

class Loading : public engine::Behaviour {
public:
    // Name of the scene the loading scene loads; empty means "Menu".
    static std::string nextlevel;
    static Loading* instance;

    engine::Ref<engine::ui::Image> fillBar;
    engine::Ref<engine::ui::Slider> slider;
    engine::Ref<engine::ui::Text> progressTxt;
    std::shared_ptr<engine::AsyncOperation> AsyncOperationObj;
    float progressScaleValue = 0.0f;

    // The loading controller, looked up in the scene when not yet set.
    static Loading* _instance();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void Update() override;
    void NextScene();

    // The bar's fill for a load progress p: clamp(p * 1.15, 0, 1).
    static float BarValue(float p);
    // The percentage text for p: round-half-even of p * 100 * 1.115, then "%".
    static std::string PercentText(float p);

private:
    void ShowProgress(float p);
};

}  // namespace Halvorn::Track
