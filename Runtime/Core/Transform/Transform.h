#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/GameCode/Component.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Serialize/SerializeTraits.h"
#include "Runtime/Core/Transform/TransformChangeMessages.h"

class BinaryStreamReader;
struct MessageRecord;
struct MessageArgument;

class Transform;

// Bits carried by the change notification and the "OnTransformChanged"
// message. Descendants of a changed transform always get the position bit.
enum TransformChangeBits
{
    kPositionChanged = 0x1,
    kRotationChanged = 0x2,
    kScaleChanged = 0x8,
    kParentChanged = 0x20,
    kPositionRotationChanged = kPositionChanged | kRotationChanged,
    kPositionRotationScaleChanged = kPositionChanged | kRotationChanged | kScaleChanged,
    kAllTransformChanged = kPositionRotationScaleChanged | kParentChanged
};

// Options of Transform::Reparent.
enum ReparentOptions
{
    kReparentNoOptions = 0,
    // Keep the world position, rotation and (as far as it can be expressed
    // in the new father's space) scale.
    kReparentWorldPositionStays = 1,
    // Do not ask whether the transforms belong to a prefab.
    kReparentDisablePrefabCheck = 4,
    // Change the links only: no pose restore, no notification.
    kReparentNoChangeNotification = 8
};

// The pose of a game object relative to its father, its ordered children and
// its father: the scene graph. Everything in world space is derived by
// walking up the father chain; the local-to-world matrix is cached per
// transform and invalidated for the whole subtree by every change.


class Transform : public Korva::Component
{
    DECLARE_OBJECT_CLASS(Transform, Korva::Component, 4, "Transform", false)
public:
    typedef dynamic_array<CachedPPtr<Transform>> Container;

    Transform(MemLabel label, ObjectCreationMode mode);
    ~Transform() override;

    // Class start-up: the game object reaches the hierarchy through hooks
    // that these install and remove.
    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;
    void PostLoad(int mode) override;
    void CheckConsistency() override;
    uint32_t GetMessageInterest() const override;
    void MessageInterestChanged(uint32_t mask) override;
    DECLARE_OBJECT_SERIALIZE()

    // Hierarchy queries.
    Transform* GetFather() const { return m_Father.Get(); }
    // The father's id, read without resolving it (0 for a root).
    int32_t GetFatherInstanceID() const { return m_Father.GetInstanceID(); }
    int GetChildCount() const { return int(m_Children.size()); }
    // The i-th child; null (with an error logged) for an index outside the
    // children.
    Transform* GetChild(int index) const;
    Transform* GetTopmost();
    int GetDepth() const;
    bool IsChildOf(const Transform* other) const;
    // Position in the children, or the child count when absent.
    int IndexOfChild(const Transform* child) const;
    const Container& GetChildrenInternal() const { return m_Children; }

    // Hierarchy changes.
    bool Reparent(Transform* newParent, int options = kReparentWorldPositionStays);
    void DetachFromFather();
    void DetachChildren();
    void InvalidateCachedMatrices();
    void BroadcastMessage(const MessageRecord& message, MessageArgument& data);

    // Local pose.
    const Vector3f& GetLocalPosition() const { return m_LocalPosition; }
    const Quaternionf& GetLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetLocalScale() const { return m_LocalScale; }
    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    void SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    Vector3f GetLocalEulerAngles() const;
    void SetLocalEulerAngles(const Vector3f& degrees);
    // Writes the local fields without notifying; the caller then calls
    // ComputeScaleKind (after a scale change) and NotifyTransformChanged.
    Vector3f& GetLocalPositionRef() { return m_LocalPosition; }
    Quaternionf& GetLocalRotationRef() { return m_LocalRotation; }
    Vector3f& GetLocalScaleRef() { return m_LocalScale; }

    // World pose.
    Vector3f GetPosition() const;
    void SetPosition(const Vector3f& position);
    void SetPositionSilently(const Vector3f& position);
    Quaternionf GetRotation() const;
    void SetRotation(const Quaternionf& rotation);
    void SetRotationUnnormalized(const Quaternionf& rotation);
    void SetRotationSilently(const Quaternionf& rotation);
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const;
    ScaleKind GetPositionRotationAndType(Vector3f& position, Quaternionf& rotation) const;
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionAndRotationUnnormalized(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionAndRotationSilently(const Vector3f& position, const Quaternionf& rotation);
    void RotateAroundLocal(const Vector3f& axis, float angle);
    void RotateAround(const Vector3f& worldAxis, float angle);
    Matrix3x3f GetWorldRotationScale3x3() const;
    Matrix3x3f GetWorldScale() const;
    Vector3f GetApproximateWorldScale() const;
    void SetWorldRotationScale3x3(const Matrix3x3f& worldRotationScale);
    void MoveLocalPointTo(const Vector3f& worldPoint, const Vector3f& localPoint);
    Vector3f GetPositionForLocalPointAt(const Vector3f& worldPoint, const Vector3f& localPoint) const;

    // Conversions.
    Vector3f TransformPoint(const Vector3f& point) const;
    Vector3f InverseTransformPoint(const Vector3f& point) const;
    Vector3f TransformDirection(const Vector3f& direction) const;
    Vector3f InverseTransformDirection(const Vector3f& direction) const;

    // Matrices.
    ScaleKind ComputeWorldMatrix(Matrix4x4f& out);
    Matrix4x4f GetLocalToWorldMatrix();
    Matrix4x4f GetWorldToLocalMatrix() const;
    Matrix4x4f GetWorldPoseMatrix() const;
    Matrix4x4f GetInverseWorldPoseMatrix() const;
    ScaleKind ComputeWorldMatrixAndScale(Matrix4x4f& out, Matrix4x4f& scaleOnly, float& uniformScale) const;
    ScaleKind CalculateScaleOnlyMatrix(Matrix4x4f& out);
    // The local matrix (translation-rotation, with scale unless unscaled).
    ScaleKind GetLocalMatrix(Matrix4x4f& out) const;

    // Change notification.
    void NotifyTransformChanged(int changeBits);
    // NotifyTransformChanged in two halves. The first sets the cache and
    // change flags of this transform and of every one below it and notes in
    // `owed` the ones that owe a message (they send change messages, or the
    // parent changed); it touches nothing outside the hierarchy, so a job
    // may run it on a hierarchy no other thread changes meanwhile. The
    // second, on the main thread, sends one transform's messages.
    void MarkHierarchyChanged(int changeBits, TransformChangeMessages& owed);
    void SendChangeMessages(int changeBits);
    // Recomputes the scale kind of the local scale.
    void ComputeScaleKind();
    static ScaleKind ComputeScaleKind(const Vector3f& scale);

    // Cache and change state.
    bool HasCachedWorldMatrix() const { return m_HasCachedTransformMatrix; }
    ScaleKind GetCachedWorldType() const { return ScaleKind(m_CachedTransformType); }
    ScaleKind GetLocalType() const { return ScaleKind(m_InternalTransformType); }
    bool GetHasChanged() const { return m_HasChanged; }
    void SetHasChanged(bool changed) { m_HasChanged = changed; }
    bool SendsChangeMessages() const { return m_SupportsTransformChanged; }

    // Finds a transform by a "/"-separated path of names below transform
    // (".." is the father, a leading "/" searches the active roots). Null
    // when nothing matches or the search nests deeper than 2000 steps.
    static Transform* FindChildByPath(Transform* transform, const char* path);

private:
    ScaleKind CalculateTransformMatrixRecursive(Matrix4x4f& out);
    ScaleKind CombineScaleKinds(int type) const;
    void SetRotationInternal(const Quaternionf& rotation, bool normalize);
    void SetPositionInternal(const Vector3f& position);
    template <class TransferFunction> void TransferChildren(TransferFunction& transfer);
    void TransferChildren(BinaryStreamReader& reader);
    // The children walk of the consistency check: drops entries that do not
    // load, that name another father, or that repeat an earlier child.
    void ReleaseChildrenLinkedElsewhere();
    // Makes this transform a root when its father chain comes back to it.
    void BreakFatherCycle();

    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    Matrix4x4f m_CachedTransformMatrix;
    uint8_t m_CachedTransformType;
    bool m_HasCachedTransformMatrix;
    bool m_HasChanged;
    uint8_t m_InternalTransformType;
    bool m_SupportsTransformChanged;
    Container m_Children;
    CachedPPtr<Transform> m_Father;
};

// A transform reference in every pass: an instance id in memory, a file and
// path id pair (or the instance id) in streams. A read or a remap that writes
// back stores the id, resolved on first use.
template <> struct SerializeTraits<CachedPPtr<Transform>>
{
    static const char* GetTypeString()
    {
        static const std::string name = "PPtr<Transform>";
        return name.c_str();
    }
    static const bool kIsBasicType = false;
    template <class TransferFunction> static void Transfer(CachedPPtr<Transform>& data, TransferFunction& transfer)
    {
        int32_t id = data.GetInstanceID();
        const int32_t before = id;
        transfer.TransferPPtr(id);
        if (transfer.IsReading() || (transfer.IsRemapping() && id != before))
            data.SetInstanceID(id);
    }
};

// The game object with the given path among the active game objects (the
// tagged ones first), as its transform. A relative path may start at any
// depth, an absolute one ("/Name/...") only at a root.
Transform* FindGameObjectByPath(const char* path);
// The names from transform up to root (root excluded), topmost first, joined
// by "/"; empty when transform is root or null.
std::string BuildTransformPath(Transform* transform, Transform* root);
// Appends "/" and name, or sets path to name when path is empty.
void AppendPathComponent(std::string& path, const char* name);
