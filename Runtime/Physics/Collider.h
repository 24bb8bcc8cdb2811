#pragma once

#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/Core/GameCode/Component.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Physics/PhysicsManager.h"

class GameObject;
class Transform;
class Rigidbody;

namespace Korva
{
class GameObject;
}

// The box in the game object's local space that a collider added from code
// fits itself to: an active, enabled renderer's bounds, else the mesh
// filter's mesh bounds; false (and an empty box at the origin) without
// either.
bool GetLocalAABBForFitting(Korva::GameObject& go, AABB& out);

// Transform change bits the colliders read, and the bit they add when they
// re-pose themselves after a centre or axis change.
enum
{
    kColliderPositionChanged = 1,
    kColliderRotationChanged = 2,
    kColliderScaleChanged = 8,
    kColliderParentChanged = 0x20,
    kColliderSelfChanged = int(0x80000000u),
};

// The abstract base of the 3D collision components. A collider owns at most
// one kit shape: on the actor of the nearest active rigid body on its game
// object or a parent, else on a static actor of its own.
class Collider : public Korva::Component
{
    DECLARE_OBJECT_CLASS(Collider, Korva::Component, 56, "Collider", true)
public:
    Collider(MemLabel label, ObjectCreationMode mode) : Korva::Component(label, mode) {}
    ~Collider() override;
    DECLARE_OBJECT_SERIALIZE()

    static void InitializeClass();

    void PostLoad(int mode) override;
    void MessageInterestChanged(uint32_t mask) override;
    void Deactivate(int mode) override;

    virtual void SetEnabled(bool enabled);
    bool GetEnabled() const { return m_Enabled; }
    virtual bool SupportsMaterial() const { return true; }
    virtual void SetIsTrigger(bool trigger);
    bool GetIsTrigger() const { return m_IsTrigger; }
    virtual AABB GetBounds();
    // Each concrete class builds its shape and re-applies its scaled sizes;
    // the registry never makes an object of this abstract class itself.
    virtual void Create(Rigidbody* ignored) {}
    virtual void ScaleChanged() {}
    virtual void ReleaseShape();
    virtual void Recreate();
    virtual void OnTransformChanged(int flags);
    // Where the shape sits in the world: the transform's pose, or the
    // class's own (around its centre, turned to its axis).
    virtual void GetShapeWorldPose(Vector3f& position, Quaternionf& rotation) const;
    void UpdateStaticPose();
    // The shape's pose in the body's frame (scale folded into the shape
    // sizes, never into the pose); false and logged when not finite.
    bool GetRelativePose(Rigidbody& body, KitPose& out) const;

    KitShape* GetShape() const { return m_Shape; }
    KitShape* CreateIfNeeded();
    void CreateIgnoringRigidbody(Rigidbody* body);
    Rigidbody* FindNewAttachedRigidbody(Rigidbody* ignored);
    Rigidbody* GetAttachedRigidbody() const;
    void SetMaterial(PPtr<Object> material);
    PPtr<Object> GetMaterial() const { return m_Material; }
    // The kit index of the material the shape uses: 0 (the scene default)
    // when the reference names no material.
    int GetMaterialIndex() const;
    void UpdateMassDistribution();
    void OnLayersChanged();
    // The inner mesh continuous detection sweeps, at k times the shape's
    // scaled size (a new kit mesh the caller releases); null for none.
    virtual KitMesh* CreateCCDSkeleton(float k) { return nullptr; }
    // Gives the live shape a fresh skeleton when its body asks for
    // continuous detection.
    void UpdateCCDSkeleton();

    // The point of the world bounds nearest to position, and its squared
    // distance (0 inside).
    Vector3f ClosestPointOnBounds(const Vector3f& position, float& squaredDistance);
    bool Raycast(const PhysicsRay& ray, float maxDistance, RaycastHitRecord& hit);

    Transform& GetTransform() const;

protected:
    void FinalizeCreate(KitShapeDesc& desc, bool useMaterial, Rigidbody* ignored);
    bool ActiveAndEnabled() const;

    PPtr<Object> m_Material;
    KitShape* m_Shape = nullptr;
    bool m_IsTrigger = false;
    bool m_Enabled = true;
};

class BoxCollider : public Collider
{
    DECLARE_OBJECT_CLASS(BoxCollider, Collider, 65, "BoxCollider", false)
public:
    BoxCollider(MemLabel label, ObjectCreationMode mode) : Collider(label, mode) {}
    DECLARE_OBJECT_SERIALIZE()

    void Reset() override;
    void ResetWithDefaults() override;
    void PostLoad(int mode) override;
    void Create(Rigidbody* ignored) override;
    void ScaleChanged() override;
    KitMesh* CreateCCDSkeleton(float k) override;
    void GetShapeWorldPose(Vector3f& position, Quaternionf& rotation) const override;

    const Vector3f& GetSize() const { return m_Size; }
    void SetSize(const Vector3f& size);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    Vector3f GetScaledHalfExtents() const;

private:
    Vector3f m_Center = Vector3f(0, 0, 0);
    Vector3f m_Size = Vector3f(0, 0, 0);
};

class SphereCollider : public Collider
{
    DECLARE_OBJECT_CLASS(SphereCollider, Collider, 135, "SphereCollider", false)
public:
    SphereCollider(MemLabel label, ObjectCreationMode mode) : Collider(label, mode) {}
    DECLARE_OBJECT_SERIALIZE()

    void Reset() override;
    void ResetWithDefaults() override;
    void PostLoad(int mode) override;
    void Create(Rigidbody* ignored) override;
    void ScaleChanged() override;
    KitMesh* CreateCCDSkeleton(float k) override;
    void GetShapeWorldPose(Vector3f& position, Quaternionf& rotation) const override;
    AABB GetBounds() override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    float GetScaledRadius() const;

private:
    float m_Radius = 0.5f;
    Vector3f m_Center = Vector3f(0, 0, 0);
};

class CapsuleCollider : public Collider
{
    DECLARE_OBJECT_CLASS(CapsuleCollider, Collider, 136, "CapsuleCollider", false)
public:
    CapsuleCollider(MemLabel label, ObjectCreationMode mode) : Collider(label, mode) {}
    DECLARE_OBJECT_SERIALIZE()

    void Reset() override;
    void ResetWithDefaults() override;
    void PostLoad(int mode) override;
    void Create(Rigidbody* ignored) override;
    void ScaleChanged() override;
    KitMesh* CreateCCDSkeleton(float k) override;
    void GetShapeWorldPose(Vector3f& position, Quaternionf& rotation) const override;
    AABB GetBounds() override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    int GetDirection() const { return m_Direction; }
    void SetDirection(int direction);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    float GetScaledRadius() const;
    float GetScaledHeight() const;

private:
    float m_Radius = 0.5f;
    float m_Height = 1.0f;
    int m_Direction = 1;
    Vector3f m_Center = Vector3f(0, 0, 0);
};

// A thin downward probe: a swept capsule of almost no radius from the
// centre down by the length; it collides for its body but adds no mass.
class RaycastCollider : public Collider
{
    DECLARE_OBJECT_CLASS(RaycastCollider, Collider, 140, "RaycastCollider", false)
public:
    RaycastCollider(MemLabel label, ObjectCreationMode mode) : Collider(label, mode) {}
    DECLARE_OBJECT_SERIALIZE()

    void Reset() override;
    void ResetWithDefaults() override;
    void PostLoad(int mode) override;
    void Create(Rigidbody* ignored) override;
    void ScaleChanged() override;
    void OnTransformChanged(int flags) override;
    void GetShapeWorldPose(Vector3f& position, Quaternionf& rotation) const override;

    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    float GetLength() const { return m_Length; }
    void SetLength(float length);
    float GetScaledLength() const;

private:
    Vector3f m_Center = Vector3f(0, 0, 0);
    float m_Length = 1.0f;
};

class Mesh;

// Collides with the triangles of a mesh, or with their convex hull. An
// unscaled collider shares the kit mesh the mesh keeps; a scaled one cooks
// a private copy with its scale in the vertices.
class MeshCollider : public Collider
{
    DECLARE_OBJECT_CLASS(MeshCollider, Collider, 64, "MeshCollider", false)
public:
    MeshCollider(MemLabel label, ObjectCreationMode mode) : Collider(label, mode) {}
    ~MeshCollider() override;
    DECLARE_OBJECT_SERIALIZE()

    void Reset() override;
    void PostLoad(int mode) override;
    void Create(Rigidbody* ignored) override;
    void ScaleChanged() override;
    void ReleaseShape() override;
    void OnTransformChanged(int flags) override;

    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    void SetSharedMesh(PPtr<Mesh> mesh);
    bool GetConvex() const { return m_Convex; }
    void SetConvex(bool convex);
    bool GetSmoothSphereCollisions() const { return m_SmoothSphereCollisions; }
    void SetSmoothSphereCollisions(bool smooth);
    bool UsesSharedMesh() const { return m_SharedCook; }

private:
    bool m_SmoothSphereCollisions = false;
    bool m_Convex = false;
    bool m_SharedCook = false;
    PPtr<Mesh> m_Mesh;
    int32_t m_MeshInUse = 0;
    KitMesh* m_PrivateMesh = nullptr;
};

template <class TransferFunction> void MeshCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_SmoothSphereCollisions, "m_SmoothSphereCollisions");
    transfer.Transfer(m_Convex, "m_Convex");
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
}

template <class TransferFunction> void RaycastCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Center, "m_Center", 0x800);
    transfer.Transfer(m_Length, "m_Length", 0x800);
}

template <class TransferFunction> void Collider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (SupportsMaterial())
        transfer.Transfer(m_Material, "m_Material", 0x800);
    transfer.Transfer(m_IsTrigger, "m_IsTrigger", 0x800);
    transfer.Transfer(m_Enabled, "m_Enabled", 0x101);
    transfer.Align();
}

template <class TransferFunction> void BoxCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Size, "m_Size", 0x800);
    transfer.Transfer(m_Center, "m_Center");
}

template <class TransferFunction> void SphereCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Radius, "m_Radius", 0x800);
    transfer.Transfer(m_Center, "m_Center");
}

template <class TransferFunction> void CapsuleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius", 0x800);
    transfer.Transfer(m_Height, "m_Height", 0x800);
    transfer.Transfer(m_Direction, "m_Direction");
    transfer.Transfer(m_Center, "m_Center");
}
