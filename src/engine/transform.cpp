/*
 * Keeps each node's pose relative to its parent and works out the world pose only when it is asked
 * for. World setters convert their value through the parent and end in the local setters, which
 * store it and call MarkDirty. World getters go through Refresh, which brings the parent up to
 * date first and caches the result. The dirty flag serves that cache and the version serves
 * callers that compare poses over time, so reading one does not settle the other.
 */
#include "engine/transform.h"

#include "engine/world.h"

#include <algorithm>
#include <atomic>

namespace engine {

namespace {
// One counter for all transforms, so no two changes share a number. A transform that was never
// marked has version 0, which is not handed out here.
std::atomic<std::uint64_t> poseVersion{1};
}

// A child is skipped only when it is both dirty and unread. A refreshed child needs its cache
// dropped again, and a child whose version was read needs a new number even if its matrix is still
// stale.
void Transform::MarkDirty() {
    dirty_ = true;
    version_ = poseVersion++;
    versionRead_ = false;
    for (Transform* c : children_)
        if (!c->dirty_ || c->versionRead_) c->MarkDirty();
}

void Transform::NoteVersionRead() const {
    // An ancestor dirty with an unread version would have this one dirty and
    // unread too; the first ancestor read or clean has every ancestor above
    // it out of that state as well.
    for (const Transform* t = this; t && !t->versionRead_; t = t->parent_) t->versionRead_ = true;
}

void Transform::Refresh() const {
    if (!dirty_) return;
    Matrix4 local = TRS(localPosition_, localRotation_, localScale_);
    // Asking the parent refreshes it first, so a clean transform has only clean ancestors.
    // Rotation is chained separately because the matrix also carries scale.
    if (parent_) {
        world_ = parent_->localToWorldMatrix() * local;
        worldRotation_ = Quat::Normalize(parent_->rotation() * localRotation_);
    } else {
        world_ = local;
        worldRotation_ = localRotation_;
    }
    worldPosition_ = Vector3(world_[3]);
    dirty_ = false;
}

const Matrix4& Transform::localToWorldMatrix() const {
    Refresh();
    return world_;
}
Matrix4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

Vector3 Transform::position() const {
    Refresh();
    return worldPosition_;
}

void Transform::SetPosition(const Vector3& p) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

Quaternion Transform::rotation() const {
    Refresh();
    return worldRotation_;
}

void Transform::SetRotation(const Quaternion& q) {
    SetLocalRotation(parent_ ? Quat::Inverse(parent_->rotation()) * q : q);
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    SetRotation(q);
    SetPosition(p);
}

void Transform::SetLocalPosition(const Vector3& p) {
    localPosition_ = p;
    MarkDirty();
}

void Transform::SetLocalRotation(const Quaternion& q) {
    localRotation_ = Quat::Normalize(q);
    MarkDirty();
}

void Transform::SetLocalScale(const Vector3& s) {
    localScale_ = s;
    MarkDirty();
}

Vector3 Transform::lossyScale() const {
    Vector3 s = localScale_;
    for (Transform* p = parent_; p; p = p->parent_) s *= p->localScale_;
    return s;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_ || parent == this) return;
    if (parent && parent->IsChildOf(this)) return;  // would make a cycle
    // The world pose must be read before the links change; afterwards it would be derived from the
    // new parent.
    Vector3 p = position();
    Quaternion r = rotation();
    Vector3 s = lossyScale();
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        Vector3 ps = parent_ ? parent_->lossyScale() : Vec3::one;
        // A world scale of 2 under a parent scale of 4 gives a local scale of 0.5. Where the
        // parent scale is 0 the world value is kept instead of dividing.
        localScale_ = Vector3(ps.x != 0 ? s.x / ps.x : s.x, ps.y != 0 ? s.y / ps.y : s.y, ps.z != 0 ? s.z / ps.z : s.z);
        localRotation_ = parent_ ? Quat::Normalize(Quat::Inverse(parent_->rotation()) * r) : r;
        MarkDirty();
        localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    }
    // Needed even when the local values are kept, because the same local pose means another world
    // pose under another parent.
    MarkDirty();
    if (gameObject()) world().OnHierarchyChanged();
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    // Each segment is looked up among direct children only and the first match wins: "a/b" takes
    // child a, then its child b. An empty path gives null.
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : at->children_)
            if (c->gameObject()->name == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        at = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return at == this ? nullptr : const_cast<Transform*>(at);
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return const_cast<Transform*>(t);
}

bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

size_t Transform::siblingCount() const { return parent_ ? parent_->children_.size() : 1; }

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto& s = parent_->children_;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& s = parent_->children_;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    // The range is taken after the removal, so the size itself is valid and means last: of 3
    // siblings 2 remain, and index 5 becomes 2.
    index = std::clamp(index, 0, static_cast<int>(s.size()));
    s.insert(s.begin() + index, this);
    if (gameObject()) world().OnHierarchyChanged();
}

Vector3 Transform::TransformPoint(const Vector3& p) const { return MultiplyPoint(localToWorldMatrix(), p); }
Vector3 Transform::InverseTransformPoint(const Vector3& p) const { return MultiplyPoint(worldToLocalMatrix(), p); }
Vector3 Transform::TransformVector(const Vector3& v) const { return MultiplyVector(localToWorldMatrix(), v); }
Vector3 Transform::InverseTransformVector(const Vector3& v) const { return MultiplyVector(worldToLocalMatrix(), v); }

void Transform::LookAt(const Vector3& target, const Vector3& worldUp) {
    Vector3 d = target - position();
    // With the target practically at this position there is no direction to face, so the rotation
    // stays.
    if (Vec3::SqrMagnitude(d) < 1e-12f) return;
    SetRotation(Quat::LookRotation(d, worldUp));
}

void Transform::Rotate(const Vector3& euler, Space relativeTo) {
    Quaternion q = Quat::Euler(euler);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (relativeTo == Space::Self)
        SetLocalRotation(localRotation_ * q);
    else
        SetRotation(q * rotation());
}

void Transform::Rotate(const Vector3& axis, float degrees, Space relativeTo) {
    Quaternion q = Quat::AngleAxis(degrees, axis);
    if (relativeTo == Space::Self)
        SetLocalRotation(localRotation_ * q);
    else
        SetRotation(q * rotation());
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float degrees) {
    Quaternion q = Quat::AngleAxis(degrees, axis);
    Vector3 p = position();
    SetPosition(point + q * (p - point));
    SetRotation(q * rotation());
}

void Transform::Translate(const Vector3& t, Space relativeTo) {
    if (relativeTo == Space::Self)
        SetPosition(position() + TransformDirection(t));
    else
        SetPosition(position() + t);
}

}  // namespace engine
