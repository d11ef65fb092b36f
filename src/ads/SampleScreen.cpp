/*
 * Lays out a sample page on a full-screen panel: the constructor makes the panel and title, and
 * later calls add children to it. Buttons take the next free grid place in the order they are
 * added.
 */
#include "ads/SampleScreen.h"

#include "engine/uifactory.h"

namespace Halvorn::Ads {

using namespace engine::ui;

SampleScreen::SampleScreen(engine::Behaviour& owner, const std::string& name, const std::string& title,
                           int sortingOrder) {
    EnsurePopUpCanvas(owner, sortingOrder);
    Image* panel = MakePanel(owner, name, Placement::Fill(), {0.1f, 0.12f, 0.18f, 1});
    root_ = panel->gameObject();
    MakeText(*panel, name + "Title", Placement::At({0.5f, 1}, {680, 60}, {0, -16}), title, 36, {1, 0.85f, 0.2f, 1});
}

Button* SampleScreen::AddButton(const std::string& name, const std::string& label, std::function<void()> onClick) {
    // Two columns of buttons below the title, within the pop-up square.
    const int column = buttons_ % 2, row = buttons_ / 2;
    ++buttons_;
    // The third button has column 0 and row 1, so it sits at x -172 and y -170 - 66 = -236,
    // directly below the first.
    Button* b = MakeButton(*root_->transform(), name,
                           Placement::At({0.5f, 1}, {330, 56}, {column == 0 ? -172.0f : 172.0f, -170 - 66.0f * row}),
                           label, {0.22f, 0.32f, 0.5f, 1});
    b->onClick.AddListener(std::move(onClick));
    return b;
}

Text* SampleScreen::AddText(const std::string& name, const std::string& text, float y) {
    return MakeText(*root_->transform(), name, Placement::At({0.5f, 1}, {680, 40}, {0, y}), text, 26);
}

}  // namespace Halvorn::Ads
