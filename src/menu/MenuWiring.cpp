/*
 * Looks up objects by name in a scene tree and attaches click listeners to their buttons. A failed
 * search passes null to the pointer overload, which reports it as false.
 */
#include "menu/MenuWiring.h"

#include "engine/transform.h"
#include "engine/ui.h"

namespace Halvorn::Track::MenuWiring {

bool OnClick(engine::GameObject* button, std::function<void()> action) {
    if (!button) return false;
    auto* b = button->GetComponent<engine::ui::Button>();
    if (!b) return false;
    b->onClick.AddListener(std::move(action));
    return true;
}

// Depth first, parent before children: a match nested under the first child wins over a second
// child of the same name.
engine::GameObject* FindChild(engine::GameObject* root, std::string_view name) {
    if (!root) return nullptr;
    if (root->name == name) return root;
    engine::Transform* t = root->transform();
    for (int i = 0; i < t->childCount(); ++i)
        if (engine::GameObject* found = FindChild(t->GetChild(i)->gameObject(), name)) return found;
    return nullptr;
}

bool OnClick(engine::GameObject* root, std::string_view name, std::function<void()> action) {
    return OnClick(FindChild(root, name), std::move(action));
}

}  // namespace Halvorn::Track::MenuWiring
