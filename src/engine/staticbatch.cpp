#include "engine/staticbatch.h"

#include "engine/mesh.h"
#include "engine/meshbuilder.h"
#include "engine/transform.h"

#include <cmath>
#include <map>
#include <tuple>

namespace engine {

namespace {

// Meshes merge when their materials would draw them alike.
using BatchKey = std::tuple<int, int, float, float, float, float, int>;  // cell x, cell z, colour, queue

BatchKey KeyOf(const Vector3& position, float cellSize, const Material& m) {
    return {static_cast<int>(std::floor(position.x / cellSize)), static_cast<int>(std::floor(position.z / cellSize)),
            m.color.r, m.color.g, m.color.b, m.color.a, m.renderQueue};
}

bool Mergeable(const MeshRenderer& renderer) {
    const Material* m = renderer.material().get();
    auto* filter = renderer.GetComponent<MeshFilter>();
    return renderer.isActiveAndEnabled() && m && !m->transparent && m->renderQueue < 3000 && !m->texture &&
           renderer.materials.size() == 1 && filter && filter->mesh && !filter->mesh->vertices().empty();
}

}  // namespace

GameObject* BatchStaticMeshes(World& world, GameObject& root, float cellSize) {
    struct Batch {
        MeshBuilder builder;
        MaterialPtr material;
        Vector3 origin{0};  // where the batch object stands: its first mesh's place
    };
    std::map<BatchKey, Batch> batches;
    for (MeshRenderer* renderer : root.GetComponentsInChildren<MeshRenderer>()) {
        if (!Mergeable(*renderer)) continue;
        Transform* t = renderer->transform();
        Batch& batch = batches[KeyOf(t->position(), cellSize, *renderer->material())];
        if (!batch.material) {
            batch.material = std::make_shared<Material>(*renderer->material());
            batch.origin = t->position();
        }
        // Relative to the batch's place, so that the renderer's near-to-far
        // order of opaque meshes still sees where the batch is.
        Matrix4 toBatch = glm::translate(Matrix4(1.0f), -batch.origin) * t->localToWorldMatrix();
        batch.builder.Append(*renderer->GetComponent<MeshFilter>()->mesh, toBatch);
        renderer->SetEnabled(false);
    }
    if (batches.empty()) return nullptr;
    GameObject* holder = world.CreateGameObject("Static Batches");
    for (auto& [key, batch] : batches) {
        GameObject* g = world.CreateGameObject("Static Batch", holder->transform());
        g->transform()->SetPosition(batch.origin);
        g->AddComponent<MeshFilter>()->mesh = batch.builder.Build("Static Batch");
        g->AddComponent<MeshRenderer>()->SetMaterial(batch.material);
    }
    return holder;
}

}  // namespace engine
