/*
 * Turns JSON text into dormant game objects, or into one error text that says where the trouble
 * lies. Text is parsed under size and depth limits; Builder then creates the objects and
 * components, reads their fields through the codecs, checks them and lastly resolves references,
 * so a reference may name an object that comes later in the document. Component types come from
 * the shared ComponentRegistry, which has to be filled beforehand. Codecs return an empty string
 * for success and a message otherwise. A build that fails destroys the roots it made and returns
 * none.
 */
#include "engine/serialize.h"

#include "engine/assetpath.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/world.h"

#include <cfloat>
#include <fstream>
#include <sstream>
#include <string_view>

namespace engine {

std::string FieldCodec<bool>::Read(const Json& j, bool& out, LoadContext&) {
    if (!j.is_boolean()) return "expected true or false";
    out = j.get<bool>();
    return {};
}

std::string FieldCodec<std::string>::Read(const Json& j, std::string& out, LoadContext&) {
    // null counts as the empty string here, whereas the bool codec refuses it.
    if (j.is_null()) {
        out.clear();
        return {};
    }
    if (!j.is_string()) return "expected a string";
    out = j.get<std::string>();
    return {};
}

std::string ReadFiniteFloat(const Json& j, float& out) {
    if (!j.is_number()) return "expected a number";
    double v = j.get<double>();
    // Tested while still a double, because converting a value beyond float's range is undefined.
    // 1e39 is refused here, though it is a valid double.
    if (!std::isfinite(v) || std::fabs(v) > FLT_MAX) return "number out of range";
    out = static_cast<float>(v);
    return {};
}

// Accepts whole numbers that fit a long long; 3.0 is refused because JSON holds it as a float. The
// unsigned case goes first, since non-negative numbers are parsed as unsigned and one above
// LLONG_MAX, such as 9223372036854775808, would otherwise turn negative.
bool ReadInteger(const Json& j, long long& out) {
    if (j.is_number_unsigned()) {
        auto u = j.get<unsigned long long>();
        if (u > static_cast<unsigned long long>(LLONG_MAX)) return false;
        out = static_cast<long long>(u);
        return true;
    }
    if (!j.is_number_integer()) return false;
    out = j.get<long long>();
    return true;
}

namespace {

// Fills out with as many numbers as the array holds, so out needs room for maxCount floats; the
// size test ahead of the loop guards that. Elements the array leaves out keep the caller's values.
// On failure the numbers before the bad one have already been written.
std::string ReadFloats(const Json& j, float* out, size_t minCount, size_t maxCount, const char* what) {
    if (!j.is_array() || j.size() < minCount || j.size() > maxCount) return std::string("expected ") + what;
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) return std::string("expected ") + what;
        std::string e = ReadFiniteFloat(j[i], out[i]);
        if (!e.empty()) return e;
        if (std::fabs(out[i]) > kMaxCoordinate) return "values lie within -1e6 .. 1e6";
    }
    return {};
}

}  // namespace

std::string FieldCodec<Vector2>::Read(const Json& j, Vector2& out, LoadContext&) {
    // Written through a pointer to x, which relies on the components lying next to each other in
    // memory, as do the two codecs below.
    return ReadFloats(j, &out.x, 2, 2, "[x, y]");
}
std::string FieldCodec<Vector3>::Read(const Json& j, Vector3& out, LoadContext&) {
    return ReadFloats(j, &out.x, 3, 3, "[x, y, z]");
}
std::string FieldCodec<Vector4>::Read(const Json& j, Vector4& out, LoadContext&) {
    return ReadFloats(j, &out.x, 4, 4, "[x, y, z, w]");
}

std::string FieldCodec<Quaternion>::Read(const Json& j, Quaternion& out, LoadContext&) {
    // An object without "euler" falls through to the array form and fails there, with a message
    // that names both forms.
    if (j.is_object() && j.contains("euler")) {
        float e[3];
        std::string err = ReadFloats(j["euler"], e, 3, 3, "{\"euler\": [x, y, z]}");
        if (err.empty()) out = Quat::Euler(e[0], e[1], e[2]);
        return err;
    }
    float q[4];
    std::string err = ReadFloats(j, q, 4, 4, "[x, y, z, w] or {\"euler\": [x, y, z]}");
    if (!err.empty()) return err;
    Quaternion r = Quat::FromXYZW(q[0], q[1], q[2], q[3]);
    // Tested before normalising, which cannot give a direction to a zero length. Other lengths are
    // accepted: [0, 0, 0, 2] becomes [0, 0, 0, 1].
    if (glm::length(r) < 1e-6f) return "a rotation cannot be all zeros";
    out = Quat::Normalize(r);
    return {};
}

std::string FieldCodec<Color>::Read(const Json& j, Color& out, LoadContext&) {
    // Alpha starts at 1, so [0.2, 0.4, 0.6] gives an opaque colour. Channels are not clamped to 0
    // .. 1.
    float c[4] = {1, 1, 1, 1};
    std::string err = ReadFloats(j, c, 3, 4, "[r, g, b] or [r, g, b, a]");
    if (err.empty()) out = Color{c[0], c[1], c[2], c[3]};
    return err;
}

// Only extracts the number; finding the object is up to the caller. null is an error here despite
// the message, so a caller that allows null must test for it first.
std::string ResolveObjectRef(const Json& j, long long& id) {
    if (!j.is_object() || !j.contains("ref") || !ReadInteger(j["ref"], id))
        return "expected a reference {\"ref\": ID} or null";
    return {};
}

const FieldInfo* ComponentTypeInfo::FindField(std::string_view field) const {
    for (auto& f : fields)
        if (f.name == field) return &f;
    return nullptr;
}

ComponentRegistry& ComponentRegistry::Get() {
    // Built on the first call, so static initialisers in other files can register types whatever
    // order they run in.
    static ComponentRegistry registry;
    return registry;
}

// byName_ owns the entry and byType_ points at the same one. Each entry has its own heap
// allocation, so the returned reference stays valid while further types are added, and the caller
// can go on filling in fields and check through it.
ComponentTypeInfo& ComponentRegistry::Add(std::string name, std::type_index type,
                                          std::function<std::unique_ptr<Component>()> create) {
    auto info = std::make_unique<ComponentTypeInfo>();
    info->name = name;
    info->type = type;
    info->create = std::move(create);
    ComponentTypeInfo* raw = info.get();
    byType_[type] = raw;
    byName_[std::move(name)] = std::move(info);
    return *raw;
}

const ComponentTypeInfo* ComponentRegistry::Find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}

const ComponentTypeInfo* ComponentRegistry::Find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

// Matches the exact class: a behaviour derived from the named type is left out. An unknown name
// gives an empty list, the same as an object with no such behaviour.
std::vector<Behaviour*> BehavioursNamed(const GameObject& object, std::string_view typeName) {
    std::vector<Behaviour*> out;
    const ComponentTypeInfo* info = ComponentRegistry::Get().Find(typeName);
    if (!info) return out;
    for (auto& c : object.components())
        if (auto* b = dynamic_cast<Behaviour*>(c.get()))
            if (std::type_index(typeid(*b)) == info->type) out.push_back(b);
    return out;
}

std::vector<std::string> ComponentRegistry::Names() const {
    std::vector<std::string> out;
    for (auto& [name, info] : byName_) out.push_back(name);
    return out;
}

namespace {

// Serves a single Build call, since ids, pending fields, the count and the error pile up in its
// members. It keeps pointers into the document, and the deferred references capture this, so both
// must stay alive and in place until Build returns.
class Builder {
public:
    Builder(World& world, const std::string& file, const std::string& assetRoot) : world_(world) {
        ctx_.file = file;
        ctx_.assetRoot = assetRoot;
    }

    BuildResult Build(const Json& doc, Transform* parent) {
        BuildResult result;
        if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
            result.error = ctx_.file + ": expected an object with an \"objects\" array";
            return result;
        }
        for (auto& o : doc["objects"]) {
            GameObject* g = nullptr;
            bool ok = CreateObject(o, parent, g);
            // CreateObject sets g as soon as the object exists, so a root that fails halfway is
            // still listed for the clean-up below.
            if (g) created_.push_back(g);
            if (!ok) break;
            result.roots.push_back(g);
        }
        // Each pass needs the one before: fields are read once all ids are known, and checks see
        // fully read fields. The first error skips the remaining passes.
        if (error_.empty()) ReadAllFields();
        if (error_.empty()) CheckComponents();
        if (error_.empty()) ResolveReferences();
        if (!error_.empty()) {
            for (GameObject* g : created_) world_.DestroyImmediate(g);
            result.roots.clear();
            result.error = error_;
        }
        return result;
    }

private:
    struct PendingComponent {
        Component* component;
        const ComponentTypeInfo* info;
        const Json* fields;
        std::string object;
    };

    // Keeps the first error only, since later ones may just follow from it. The false result lets
    // callers write return Fail(...).
    bool Fail(const std::string& object, const std::string& message) {
        if (error_.empty()) error_ = ctx_.file + ": object '" + object + "': " + message;
        return false;
    }

    bool CreateObject(const Json& o, Transform* parent, GameObject*& out, int depth = 0) {
        if (!o.is_object()) return Fail("?", "each object must be a JSON object");
        std::string name = "GameObject";
        if (o.contains("name")) {
            if (!o["name"].is_string()) return Fail("?", "field 'name': expected a string");
            name = o["name"].get<std::string>();
        }
        // A root has depth 0, so a limit of 3 would allow depths 0, 1 and 2. Tested before the
        // object is made, which also bounds this function's own recursion.
        if (depth >= kMaxObjectDepth)
            return Fail(name, "children nest deeper than " + std::to_string(kMaxObjectDepth) + " levels");
        if (!Count()) return Fail(name, "more than " + std::to_string(kMaxSceneObjects) + " objects and components");
        // Created dormant, so nothing here starts running while its fields and references are
        // still unset.
        GameObject* g = world_.CreateDormant(name, parent);
        out = g;
        for (auto& [key, value] : o.items()) {
            // As a view the key compares its length before its bytes.
            const std::string_view field = key;
            // These keys are handled outside the loop; components and children wait until the
            // object's own fields are set.
            if (field == "name" || field == "components" || field == "children") continue;
            std::string e;
            if (field == "id") {
                long long id = 0;
                if (!ReadInteger(value, id)) return Fail(name, "field 'id': expected an integer");
                // Objects and components share one set of ids, so a number may be used once in the
                // whole document. The id itself is optional.
                if (ctx_.objectsById.count(id) || ctx_.componentsById.count(id))
                    return Fail(name, "field 'id': id " + std::to_string(id) + " is used twice");
                ctx_.objectsById[id] = g;
            } else if (field == "tag") {
                e = FieldCodec<std::string>::Read(value, g->tag, ctx_);
            } else if (field == "layer") {
                e = FieldCodec<int>::Read(value, g->layer, ctx_);
            } else if (field == "active") {
                bool active = true;
                e = FieldCodec<bool>::Read(value, active, ctx_);
                if (e.empty()) g->SetActive(active);
            } else if (field == "position") {
                Vector3 v;
                e = FieldCodec<Vector3>::Read(value, v, ctx_);
                if (e.empty()) g->transform()->SetLocalPosition(v);
            } else if (field == "rotation") {
                // "rotation" and "euler" set the same value; when an object has both, the one
                // visited later wins.
                Quaternion q;
                e = FieldCodec<Quaternion>::Read(value, q, ctx_);
                if (e.empty()) g->transform()->SetLocalRotation(q);
            } else if (field == "euler") {
                Vector3 v;
                e = FieldCodec<Vector3>::Read(value, v, ctx_);
                if (e.empty()) g->transform()->SetLocalRotation(Quat::Euler(v));
            } else if (field == "scale") {
                Vector3 v;
                e = FieldCodec<Vector3>::Read(value, v, ctx_);
                if (e.empty()) g->transform()->SetLocalScale(v);
            } else {
                // Unknown keys are refused so that a misspelt field is reported and not silently
                // ignored.
                return Fail(name, "unknown field '" + key + "'");
            }
            if (!e.empty()) return Fail(name, "field '" + key + "': " + e);
        }
        if (o.contains("components")) {
            const Json& comps = o["components"];
            if (!comps.is_array()) return Fail(name, "field 'components': expected an array");
            for (auto& c : comps)
                if (!CreateComponent(c, *g)) return false;
        }
        if (o.contains("children")) {
            const Json& kids = o["children"];
            if (!kids.is_array()) return Fail(name, "field 'children': expected an array");
            for (auto& k : kids) {
                GameObject* child = nullptr;
                // The child isn't added to created_ or to the roots: it belongs to its parent
                // through the transform.
                if (!CreateObject(k, g->transform(), child, depth + 1)) return false;
            }
        }
        return true;
    }

    bool CreateComponent(const Json& c, GameObject& g) {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
            return Fail(g.name, "each component needs a \"type\" string");
        std::string type = c["type"].get<std::string>();
        const ComponentTypeInfo* info = ComponentRegistry::Get().Find(type);
        if (!info) return Fail(g.name, "unknown component type '" + type + "'");
        // Components draw on the same budget as objects: one object with two components uses
        // three.
        if (!Count()) return Fail(g.name, "more than " + std::to_string(kMaxSceneObjects) + " objects and components");
        for (auto& [key, value] : c.items()) {
            const std::string_view field = key;
            if (field != "type" && field != "id" && field != "enabled" && field != "fields")
                return Fail(g.name, "component '" + type + "': unknown key '" + key + "'");
        }
        // The object owns the component from here on; comp is a plain pointer to it.
        Component* comp = g.AddComponent(info->create());
        if (c.contains("id")) {
            long long id = 0;
            if (!ReadInteger(c["id"], id)) return Fail(g.name, "component '" + type + "': field 'id': expected an integer");
            if (ctx_.objectsById.count(id) || ctx_.componentsById.count(id))
                return Fail(g.name, "component '" + type + "': id " + std::to_string(id) + " is used twice");
            ctx_.componentsById[id] = comp;
        }
        if (c.contains("enabled")) {
            // Only a Behaviour can be switched on or off, so "enabled" on another kind of
            // component fails even with a valid boolean.
            auto* b = dynamic_cast<Behaviour*>(comp);
            if (!c["enabled"].is_boolean() || !b)
                return Fail(g.name, "component '" + type + "': field 'enabled': expected true or false");
            b->SetEnabled(c["enabled"].get<bool>());
        }
        if (c.contains("fields")) {
            if (!c["fields"].is_object()) return Fail(g.name, "component '" + type + "': 'fields' must be an object");
            // Holds a pointer to the JSON fields, not a copy. Reading them waits until the whole
            // object tree exists.
            pending_.push_back({comp, info, &c["fields"], g.name});
        }
        return true;
    }

    void ReadAllFields() {
        for (auto& p : pending_) {
            ctx_.object = p.object;
            for (auto& [key, value] : p.fields->items()) {
                const FieldInfo* f = p.info->FindField(key);
                if (!f) {
                    Fail(p.object, "component '" + p.info->name + "': unknown field '" + key + "'");
                    return;
                }
                // Marks where this field's own deferred lookups begin. With 3 in the list before
                // and 5 after the read, entries 3 and 4 get wrapped.
                size_t before = ctx_.deferred.size();
                std::string e = f->read(*p.component, value, ctx_);
                if (!e.empty()) {
                    Fail(p.object, "component '" + p.info->name + "': field '" + key + "': " + e);
                    return;
                }
                for (size_t i = before; i < ctx_.deferred.size(); ++i) {
                    // The lookup runs much later, when the loop's component and key are gone, so
                    // it is wrapped with its own copy of the place to name in an error. An empty
                    // optional still means success.
                    auto inner = std::move(ctx_.deferred[i]);
                    std::string where = "component '" + p.info->name + "': field '" + key + "': ";
                    std::string object = p.object;
                    ctx_.deferred[i] = [inner = std::move(inner), where, object, this]() -> std::optional<std::string> {
                        auto e2 = inner();
                        if (e2) Fail(object, where + *e2);
                        return e2;
                    };
                }
            }
        }
    }

    // Limits across a component's fields, once all files' fields are read.
    void CheckComponents() {
        // Covers just the components that gave "fields"; one left at its defaults never enters
        // pending_. References aren't resolved yet, so a check can't rely on them.
        for (auto& p : pending_) {
            if (!p.info->check) continue;
            std::string e = p.info->check(*p.component);
            if (!e.empty()) {
                Fail(p.object, "component '" + p.info->name + "': " + e);
                return;
            }
        }
    }

    // Counts the refused item too: exactly kMaxSceneObjects pass and the next one fails.
    bool Count() { return ++count_ <= kMaxSceneObjects; }

    void ResolveReferences() {
        for (auto& d : ctx_.deferred)
            if (d()) return;
    }

    World& world_;
    LoadContext ctx_;
    std::vector<GameObject*> created_;
    std::vector<PendingComponent> pending_;
    std::string error_;
    std::size_t count_ = 0;
};

std::string LineAndColumn(const std::string& text, size_t byte) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + " column " + std::to_string(column);
}

}  // namespace

// The roots come back dormant, and the caller has to activate them, as InstantiatePrefab does.
BuildResult BuildObjects(World& world, const Json& document, const std::string& file, const std::string& assetRoot,
                         Transform* parent) {
    Builder builder(world, file, assetRoot);
    return builder.Build(document, parent);
}

std::optional<std::string> ReadTextFile(const std::string& path, std::string* error, std::size_t maxBytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = path + ": cannot be opened";
        return std::nullopt;
    }
    std::string text;
    char buffer[65536];
    // The last read usually falls short and fails, yet its bytes count, hence the gcount test. A
    // file of 70000 bytes arrives as 65536 and then 4464. Checking the size after each chunk keeps
    // the overshoot to one buffer at most.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > maxBytes) {
            if (error) *error = path + ": larger than " + std::to_string(maxBytes) + " bytes";
            return std::nullopt;
        }
    }
    // Reaching the end sets only the eof and fail bits; bad means the read itself broke off, so
    // the text would be incomplete.
    if (in.bad()) {
        if (error) *error = path + ": read error";
        return std::nullopt;
    }
    return text;
}

namespace {
// A type of its own, so that the catch below can tell the depth limit from the parser's
// exceptions.
struct TooDeep {};
}  // namespace

std::optional<Json> ParseJsonText(const std::string& text, const std::string& name, std::string* error) {
    auto refuse = [&](const std::string& why) {
        if (error) *error = name + ": " + why;
        return std::nullopt;
    };
    if (text.size() > kMaxJsonBytes) return refuse("larger than " + std::to_string(kMaxJsonBytes) + " bytes");
    // The parser itself does not recurse, but everything that walks the
    // document afterwards does: bound the nesting while reading.
    auto depthLimit = [](int depth, Json::parse_event_t, Json&) {
        // Thrown because returning false would merely drop the value and carry on parsing.
        if (depth >= kMaxJsonDepth) throw TooDeep{};
        return true;
    };
    try {
        return Json::parse(text, depthLimit);
    } catch (const TooDeep&) {
        return refuse("nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    } catch (const Json::parse_error& e) {
        // The parser counts bytes from 1 and LineAndColumn from 0. The guard keeps a byte of 0
        // from wrapping round to a huge offset.
        return refuse(LineAndColumn(text, e.byte > 0 ? e.byte - 1 : 0) + ": syntax error");
    } catch (const Json::out_of_range&) {
        return refuse("a number is out of range");
    } catch (const Json::exception& e) {
        // The base class has to be caught last, or it would take the two specific cases above.
        return refuse(e.what());
    }
}

std::optional<Json> ParseJsonFile(const std::string& path, std::string* error) {
    auto text = ReadTextFile(path, error);
    if (!text) return std::nullopt;
    return ParseJsonText(*text, path, error);
}

std::shared_ptr<const Prefab> Prefab::Load(const std::string& assetRoot, const std::string& path, std::string* error) {
    // Shared by the whole process and never emptied, so a file changed on disk isn't read again.
    // Failures are not stored, and a later call tries the file afresh.
    static std::map<std::string, std::shared_ptr<const Prefab>> cache;
    auto resolved = ResolveAssetPath(assetRoot, path, error);
    if (!resolved) return nullptr;
    const std::string& full = *resolved;
    if (auto it = cache.find(full); it != cache.end()) return it->second;
    auto doc = ParseJsonFile(full, error);
    if (!doc) return nullptr;
    // is_object must come first, since looking up a key in an array or number throws. A missing
    // "objects" reads as null and so fails the array test.
    if (!doc->is_object() || !(*doc)["objects"].is_array() || (*doc)["objects"].size() != 1) {
        if (error) *error = full + ": a prefab has exactly one root object";
        return nullptr;
    }
    auto prefab = FromJson(full, std::move(*doc));
    cache[full] = prefab;
    return prefab;
}

// Doesn't check for a single root as Load does. The name stands in for the path in error messages.
std::shared_ptr<const Prefab> Prefab::FromJson(std::string name, Json document) {
    auto p = std::make_shared<Prefab>();
    p->path = std::move(name);
    p->document = std::move(document);
    return p;
}

std::string FieldCodec<PrefabRef>::Read(const Json& j, PrefabRef& out, LoadContext& ctx) {
    if (j.is_null()) {
        out.reset();
        return {};
    }
    if (!j.is_string()) return "expected a prefab path";
    std::string error;
    // A failed load leaves out null as well as returning the message.
    out = Prefab::Load(ctx.assetRoot, j.get<std::string>(), &error);
    return out ? std::string() : error;
}

GameObject* InstantiatePrefab(World& world, const Prefab& prefab, Transform* parent) {
    BuildResult built = BuildObjects(world, prefab.document, prefab.path, world.scenes().assetRoot(), parent);
    if (!built.ok()) {
        Log::Error("prefab not instantiated: {}", built.error);
        return nullptr;
    }
    // Possible for a prefab made by FromJson with an empty "objects" array, which builds without
    // error.
    if (built.roots.empty()) return nullptr;
    // A root under no parent joins the active scene, as Instantiate does.
    world.ActivateDormant(built.roots);
    // With several roots all are activated, but only the first is returned.
    return built.roots.front();
}

}  // namespace engine
