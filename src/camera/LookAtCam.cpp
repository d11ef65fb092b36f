/*
 * Start looks the target up by tag and overwrites any scene value, with null if nothing carries
 * the tag; LateUpdate then leaves the rotation alone.
 */
#include "camera/LookAtCam.h"

#include "engine/serialize.h"
#include "engine/transform.h"
#include "menu/SceneVocabulary.h"

namespace Halvorn::Track {

void LookAtCam::Start() {
    engine::GameObject* model = engine::GameObject::FindWithTag(SceneVocabulary::Tags::TramModel);
    target = model ? model->transform() : nullptr;
}

void LookAtCam::LateUpdate() {
    if (target) transform()->LookAt(*target);
}

namespace {
const auto registration = engine::RegisterComponent<LookAtCam>("LookAtCam").Field("target", &LookAtCam::target);
}

}  // namespace Halvorn::Track
