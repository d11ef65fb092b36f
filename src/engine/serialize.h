#pragma once
// Component types registered by name with a table of their fields, so that
// scene and prefab files can create them and Instantiate can copy them.
//
//     static const auto registration = engine::RegisterComponent<Timer>("Timer")
//         .Field("Minutes", &Timer::Minutes)
//         .Field("timerText", &Timer::timerText);
//
// Field kinds: numbers, bools, strings, vectors, quaternions, colours, enums
// (as 32-bit integers), std::vector of any kind, Ref<GameObject>, Ref<T> of a
// component, and assets (FieldCodec specialisations next to the asset type).

#include "engine/object.h"
#include "engine/transform.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {

using Json = nlohmann::json;

// Limits on data read from files (scenes, prefabs, level descriptions,
// settings). A file beyond them is refused like any other bad file.
inline constexpr std::size_t kMaxJsonBytes = 16 * 1024 * 1024;
inline constexpr int kMaxJsonDepth = 64;           // nested arrays and objects
inline constexpr int kMaxObjectDepth = 24;         // nested "children"
inline constexpr std::size_t kMaxSceneObjects = 20000;  // objects and components of one file
inline constexpr double kMaxCoordinate = 1e6;      // metres, and any vector component

// A JSON number as a float: finite and inside float's range. Empty on success.
std::string ReadFiniteFloat(const Json& j, float& out);
// A JSON integer as long long; false for non-integers and unsigned values above its range.
bool ReadInteger(const Json& j, long long& out);

// State of one file being read: where we are (for messages) and what ids
// name. References are resolved once every object of the file exists.
struct LoadContext {
    std::string file;
    std::string assetRoot;
    std::string object;
    std::unordered_map<long long, GameObject*> objectsById;
    std::unordered_map<long long, Component*> componentsById;
    std::vector<std::function<std::optional<std::string>()>> deferred;
};

// Originals to copies, for Instantiate.
struct CloneMap {
    std::unordered_map<const Object*, Object*> map;
    template <class T>
    T* Map(T* original) const {
        if (!original) return nullptr;
        auto it = map.find(original);
        return it == map.end() ? original : static_cast<T*>(it->second);
    }
};

// Reads one field value from JSON (returns an error text, empty on success)
// and copies it for Instantiate.
template <class T, class Enable = void>
struct FieldCodec;

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static std::string Read(const Json& j, T& out, LoadContext&) {
        long long v = 0;
        if (!j.is_number_integer()) return "expected an integer";
        if (!ReadInteger(j, v)) return "integer out of range";
        if (v < static_cast<long long>(std::numeric_limits<T>::min()) ||
            v > static_cast<long long>(std::numeric_limits<T>::max()))
            return "integer out of range";
        out = static_cast<T>(v);
        return {};
    }
    static void Copy(T& dst, const T& src, const CloneMap&) { dst = src; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
    static std::string Read(const Json& j, T& out, LoadContext&) {
        long long v = 0;
        if (!j.is_number_integer()) return "expected an enum value (a 32-bit integer)";
        if (!ReadInteger(j, v) || v < INT_MIN || v > INT_MAX) return "enum value out of range";
        out = static_cast<T>(static_cast<int>(v));
        return {};
    }
    static void Copy(T& dst, const T& src, const CloneMap&) { dst = src; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static std::string Read(const Json& j, T& out, LoadContext&) {
        if constexpr (std::is_same_v<T, float>) {
            return ReadFiniteFloat(j, out);
        } else {
            if (!j.is_number()) return "expected a number";
            out = j.get<T>();
            if (!std::isfinite(out)) return "number out of range";
            return {};
        }
    }
    static void Copy(T& dst, const T& src, const CloneMap&) { dst = src; }
};

template <>
struct FieldCodec<bool> {
    static std::string Read(const Json& j, bool& out, LoadContext&);
    static void Copy(bool& dst, const bool& src, const CloneMap&) { dst = src; }
};
template <>
struct FieldCodec<std::string> {
    static std::string Read(const Json& j, std::string& out, LoadContext&);
    static void Copy(std::string& dst, const std::string& src, const CloneMap&) { dst = src; }
};
template <>
struct FieldCodec<Vector2> {
    static std::string Read(const Json& j, Vector2& out, LoadContext&);
    static void Copy(Vector2& dst, const Vector2& src, const CloneMap&) { dst = src; }
};
template <>
struct FieldCodec<Vector3> {
    static std::string Read(const Json& j, Vector3& out, LoadContext&);
    static void Copy(Vector3& dst, const Vector3& src, const CloneMap&) { dst = src; }
};
template <>
struct FieldCodec<Vector4> {
    static std::string Read(const Json& j, Vector4& out, LoadContext&);
    static void Copy(Vector4& dst, const Vector4& src, const CloneMap&) { dst = src; }
};
// [x, y, z, w], or {"euler": [x, y, z]}.
template <>
struct FieldCodec<Quaternion> {
    static std::string Read(const Json& j, Quaternion& out, LoadContext&);
    static void Copy(Quaternion& dst, const Quaternion& src, const CloneMap&) { dst = src; }
};
// [r, g, b] or [r, g, b, a], each 0..1.
template <>
struct FieldCodec<Color> {
    static std::string Read(const Json& j, Color& out, LoadContext&);
    static void Copy(Color& dst, const Color& src, const CloneMap&) { dst = src; }
};

inline constexpr std::size_t kMaxListLength = 65536;

template <class T>
struct FieldCodec<std::vector<T>> {
    static std::string Read(const Json& j, std::vector<T>& out, LoadContext& ctx) {
        if (!j.is_array()) return "expected an array";
        if (j.size() > kMaxListLength) return "a list holds at most " + std::to_string(kMaxListLength) + " elements";
        out.clear();
        out.resize(j.size());  // stable addresses for deferred references
        for (size_t i = 0; i < j.size(); ++i) {
            std::string e = FieldCodec<T>::Read(j[i], out[i], ctx);
            if (!e.empty()) return "element " + std::to_string(i) + ": " + e;
        }
        return {};
    }
    static void Copy(std::vector<T>& dst, const std::vector<T>& src, const CloneMap& map) {
        dst.resize(src.size());
        for (size_t i = 0; i < src.size(); ++i) FieldCodec<T>::Copy(dst[i], src[i], map);
    }
};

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

// References: {"ref": ID} or null. For a component type, ID may name the
// component itself or an object that has one.
std::string ResolveObjectRef(const Json& j, long long& id);
template <class T>
struct FieldCodec<Ref<T>> {
    static std::string Read(const Json& j, Ref<T>& out, LoadContext& ctx) {
        out.Reset();
        if (j.is_null()) return {};
        long long id = 0;
        std::string e = ResolveObjectRef(j, id);
        if (!e.empty()) return e;
        std::string object = ctx.object;
        ctx.deferred.push_back([&out, &ctx, id, object]() -> std::optional<std::string> {
            if constexpr (std::is_same_v<T, GameObject>) {
                auto it = ctx.objectsById.find(id);
                if (it != ctx.objectsById.end()) {
                    out.Reset(it->second);
                    return std::nullopt;
                }
                auto c = ctx.componentsById.find(id);
                if (c != ctx.componentsById.end()) {
                    out.Reset(c->second->gameObject());
                    return std::nullopt;
                }
            } else {
                auto c = ctx.componentsById.find(id);
                if (c != ctx.componentsById.end()) {
                    if (T* t = dynamic_cast<T*>(c->second)) {
                        out.Reset(t);
                        return std::nullopt;
                    }
                    return "reference " + std::to_string(id) + " is not a " + TypeName();
                }
                auto it = ctx.objectsById.find(id);
                if (it != ctx.objectsById.end()) {
                    if (T* t = it->second->template GetComponent<T>()) {
                        out.Reset(t);
                        return std::nullopt;
                    }
                    return "object " + std::to_string(id) + " has no " + TypeName();
                }
            }
            return "dangling reference " + std::to_string(id);
        });
        return {};
    }
    static void Copy(Ref<T>& dst, const Ref<T>& src, const CloneMap& map) { dst.Reset(map.Map(src.get())); }
    static std::string TypeName();
};

struct FieldInfo {
    std::string name;
    std::function<std::string(Component&, const Json&, LoadContext&)> read;
    std::function<void(Component&, const Component&, const CloneMap&)> copy;
};

struct ComponentTypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    // Limits across fields, checked once a file's fields are read: the error
    // text (naming the field), empty when the component is usable.
    std::function<std::string(const Component&)> check;
    const FieldInfo* FindField(std::string_view field) const;
};

class ComponentRegistry {
public:
    static ComponentRegistry& Get();
    ComponentTypeInfo& Add(std::string name, std::type_index type, std::function<std::unique_ptr<Component>()> create);
    const ComponentTypeInfo* Find(std::string_view name) const;
    const ComponentTypeInfo* Find(std::type_index type) const;
    std::vector<std::string> Names() const;

private:
    std::map<std::string, std::unique_ptr<ComponentTypeInfo>, std::less<>> byName_;
    std::unordered_map<std::type_index, ComponentTypeInfo*> byType_;
};

template <class C>
class ComponentRegistration {
public:
    explicit ComponentRegistration(const char* name)
        : info_(&ComponentRegistry::Get().Add(name, typeid(C), [] { return std::make_unique<C>(); })) {}

    template <class F, class B>
    ComponentRegistration& Field(const char* name, F B::*member) {
        static_assert(std::is_base_of_v<B, C>, "the field must belong to the component or a base");
        info_->fields.push_back(FieldInfo{
            name,
            [member](Component& c, const Json& j, LoadContext& ctx) {
                return FieldCodec<F>::Read(j, static_cast<C&>(c).*member, ctx);
            },
            [member](Component& dst, const Component& src, const CloneMap& map) {
                FieldCodec<F>::Copy(static_cast<C&>(dst).*member, static_cast<const C&>(src).*member, map);
            }});
        return *this;
    }
    // A field set through a member function (for fields whose change has effects).
    template <class F, class Get, class Set>
    ComponentRegistration& Property(const char* name, Get get, Set set) {
        info_->fields.push_back(FieldInfo{
            name,
            [set](Component& c, const Json& j, LoadContext& ctx) {
                F value{};
                std::string e = FieldCodec<F>::Read(j, value, ctx);
                if (e.empty()) (static_cast<C&>(c).*set)(value);
                return e;
            },
            [get, set](Component& dst, const Component& src, const CloneMap&) {
                (static_cast<C&>(dst).*set)((static_cast<const C&>(src).*get)());
            }});
        return *this;
    }

    // Refuses a file whose values for this component break `check`'s limits.
    template <class F>
    ComponentRegistration& Check(F check) {
        info_->check = [check](const Component& c) { return check(static_cast<const C&>(c)); };
        return *this;
    }

private:
    ComponentTypeInfo* info_;
};

template <class C>
ComponentRegistration<C> RegisterComponent(const char* name) { return ComponentRegistration<C>(name); }

template <class T>
std::string FieldCodec<Ref<T>>::TypeName() {
    if constexpr (std::is_same_v<T, GameObject>) {
        return "GameObject";
    } else {
        const ComponentTypeInfo* info = ComponentRegistry::Get().Find(typeid(T));
        return info ? info->name : typeid(T).name();
    }
}

// The behaviours on an object whose registered type name is `typeName`: how
// code reaches components of subsystems it does not depend on.
std::vector<Behaviour*> BehavioursNamed(const GameObject& object, std::string_view typeName);

// Builds the objects of a scene or prefab document as dormant objects under
// `parent` (none: roots of the active scene). On failure nothing is left
// behind and the message names the file, the object and the field.
struct BuildResult {
    std::vector<GameObject*> roots;
    std::string error;
    bool ok() const { return error.empty(); }
};
BuildResult BuildObjects(World& world, const Json& document, const std::string& file, const std::string& assetRoot,
                         Transform* parent = nullptr);

// Prefabs: files with the scene format and exactly one root object.
class Prefab {
public:
    std::string path;
    Json document;
    // Reads <assetRoot>/<path>; nullptr with `error` set when unreadable.
    static std::shared_ptr<const Prefab> Load(const std::string& assetRoot, const std::string& path,
                                              std::string* error);
    static std::shared_ptr<const Prefab> FromJson(std::string name, Json document);
};
using PrefabRef = std::shared_ptr<const Prefab>;

template <>
struct FieldCodec<PrefabRef> {
    static std::string Read(const Json& j, PrefabRef& out, LoadContext& ctx);
    static void Copy(PrefabRef& dst, const PrefabRef& src, const CloneMap&) { dst = src; }
};

// Instantiates a prefab: Awake and OnEnable run before it returns. Null with the
// error logged when the prefab does not build.
GameObject* InstantiatePrefab(World& world, const Prefab& prefab, Transform* parent = nullptr);

// Reads a whole file of at most `maxBytes`; nullopt with `error` set when it cannot.
std::optional<std::string> ReadTextFile(const std::string& path, std::string* error,
                                        std::size_t maxBytes = kMaxJsonBytes);
// Parses JSON text within the limits above; `name` prefixes the message.
std::optional<Json> ParseJsonText(const std::string& text, const std::string& name, std::string* error);
std::optional<Json> ParseJsonFile(const std::string& path, std::string* error);

}  // namespace engine
