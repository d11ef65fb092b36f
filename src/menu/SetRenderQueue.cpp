#include "menu/SetRenderQueue.h"

#include "engine/mesh.h"
#include "engine/serialize.h"

namespace engine {

// null or absent: no value; otherwise the value's own kind.
template <class T>
struct FieldCodec<std::optional<T>> {
    static std::string Read(const Json& j, std::optional<T>& out, LoadContext& ctx) {
        if (j.is_null()) {
            out.reset();
            return {};
        }
        T value{};
        std::string e = FieldCodec<T>::Read(j, value, ctx);
        if (e.empty()) out = std::move(value);
        return e;
    }
    static void Copy(std::optional<T>& dst, const std::optional<T>& src, const CloneMap&) { dst = src; }
};

}  // namespace engine

namespace Halvorn::Track {

void SetRenderQueue::Start() {
    auto* renderer = GetComponent<engine::MeshRenderer>();
    if (!renderer || !renderer->material() || !queues) return;
    renderer->material()->renderQueue = queue;
    for (size_t i = 0; i < queues->size() && i < renderer->materials.size(); ++i)
        if (renderer->materials[i]) renderer->materials[i]->renderQueue = (*queues)[i];
}

namespace {
const auto registration = engine::RegisterComponent<SetRenderQueue>("SetRenderQueue")
                              .Field("queue", &SetRenderQueue::queue)
                              .Field("queues", &SetRenderQueue::queues);
}  // namespace

}  // namespace Halvorn::Track
