#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Player/Behaviour/Behaviour.h"
#include "Runtime/Textures/Sprite.h"

class Rigidbody2D;
class Transform;

// Transform change bits the 2D colliders read.
enum
{
    kCollider2DPositionChanged = 1,
    kCollider2DRotationChanged = 2,
    kCollider2DScaleChanged = 8,
    kCollider2DParentChanged = 0x20,
};

// The abstract base of the 2D colliders: turns the shape into fixtures on
// the game object's rigid body, an ancestor's, or the world's ground body,
// and rebuilds them when the collider, its transform or its rigid body
// hierarchy changes.
class Collider2D : public Behaviour
{
    DECLARE_OBJECT_CLASS(Collider2D, Behaviour, 53, "Collider2D", true)
public:
    Collider2D(MemLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    ~Collider2D() override;
    DECLARE_OBJECT_SERIALIZE()

    static void InitializeClass();

    void PostLoad(int mode) override;
    void Reset() override;
    void Deactivate(int mode) override;

    // Destroys and rebuilds every fixture, putting them on a body other than
    // `ignore`'s. Each concrete collider builds its shapes; the registry
    // never makes an object of this abstract class.
    virtual void Create(Rigidbody2D* ignore) { Cleanup(); }
    void Cleanup();
    void Recreate(Rigidbody2D* ignore);
    bool GetBodyAndMatrix(Rigidbody2D* ignore, b2Body*& body, Matrix4x4f& matrix);
    bool CreateFixtures(b2FixtureDef& def, b2Body* body, const std::vector<b2Shape*>* shapes);
    Rigidbody2D* GetAttachedRigidbody() const;
    virtual int GetShapeCount() const { return int(m_FixtureList.size()); }
    const std::vector<b2Fixture*>& GetFixtures() const { return m_FixtureList; }
    bool UsesGroundBody() const { return m_UsesGroundBody; }

    bool GetIsTrigger() const { return m_IsTrigger; }
    void SetIsTrigger(bool trigger);
    PPtr<PhysicsMaterial2D> GetMaterial() const { return m_Material; }
    void SetMaterial(PPtr<PhysicsMaterial2D> material) { m_Material = material; }

    bool OverlapPoint(const Vector2f& point) const;
    // Whether circle and area overlap queries test this fixture. An edge
    // collider offers only its first segment to them.
    virtual bool FixtureCountsForOverlap(const b2Fixture* fixture) const { return true; }
    void OnTransformChanged(int changeBits);
    bool HasLocalPoseChanged() const;
    void CacheLocalPose();

    Transform& GetTransform() const;
    bool IsActiveAndEnabled() const { return IsGameObjectActive() && GetEnabled(); }

protected:
    void AddToManager() override;
    void RemoveFromManager() override;
    // Body space of a collider-space point.
    static Vector2f ToBodySpace(const Vector2f& p, const Vector3f& scale, const Matrix4x4f& matrix);

    PPtr<PhysicsMaterial2D> m_Material;
    bool m_IsTrigger = false;
    bool m_UsesGroundBody = false;
    std::vector<b2Fixture*> m_FixtureList;
    Vector3f m_CachedLocalPosition;
    Quaternionf m_CachedLocalRotation;
    bool m_LocalPoseValid = false;
};

class BoxCollider2D : public Collider2D
{
    DECLARE_OBJECT_CLASS(BoxCollider2D, Collider2D, 61, "BoxCollider2D", false)
public:
    BoxCollider2D(MemLabel label, ObjectCreationMode mode) : Collider2D(label, mode) {}
    DECLARE_OBJECT_SERIALIZE()

    void Reset() override;
    void ResetWithDefaults() override;
    void CheckConsistency() override;
    void Create(Rigidbody2D* ignore) override;

    const Vector2f& GetSize() const { return m_Size; }
    void SetSize(const Vector2f& size);
    const Vector2f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector2f& center);

private:
    Vector2f m_Size;
    Vector2f m_Center;
};

class CircleCollider2D : public Collider2D
{
    DECLARE_OBJECT_CLASS(CircleCollider2D, Collider2D, 58, "CircleCollider2D", false)
public:
    CircleCollider2D(MemLabel label, ObjectCreationMode mode) : Collider2D(label, mode) {}
    DECLARE_OBJECT_SERIALIZE()

    void Reset() override;
    void ResetWithDefaults() override;
    void CheckConsistency() override;
    void Create(Rigidbody2D* ignore) override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    const Vector2f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector2f& center);

private:
    float m_Radius = 0.0f;
    Vector2f m_Center;
};

// An open polyline. It collides from both sides: one two-sided edge fixture
// per segment, counted as one shape.
class EdgeCollider2D : public Collider2D
{
    DECLARE_OBJECT_CLASS(EdgeCollider2D, Collider2D, 68, "EdgeCollider2D", false)
public:
    EdgeCollider2D(MemLabel label, ObjectCreationMode mode) : Collider2D(label, mode) {}
    DECLARE_OBJECT_SERIALIZE()

    void Reset() override;
    void ResetWithDefaults() override;
    void Create(Rigidbody2D* ignore) override;
    int GetShapeCount() const override { return m_FixtureList.empty() ? 0 : 1; }
    bool FixtureCountsForOverlap(const b2Fixture* fixture) const override
    {
        return !m_FixtureList.empty() && fixture == m_FixtureList.front();
    }

    const std::vector<Vector2f>& GetPoints() const { return m_Points; }
    bool SetPoints(const Vector2f* points, int count);
    int GetPointCount() const { return int(m_Points.size()); }
    int GetEdgeCount() const { return int(m_Points.size()) - 1; }

    // The points put to body space by the body matrix and the world scale,
    // in order; points not finite, or as close to the last kept one as
    // 5.0249997e-5 squared or less, are left out (the first finite is kept).
    void TransformPoints(const Matrix4x4f& matrix, std::vector<Vector2f>& kept) const;

private:
    std::vector<Vector2f> m_Points;
};

// Turns outline paths (concave, overlapping, with holes) into convex
// fixtures through the engine's polygon tessellator.
class PolygonColliderBase2D : public Collider2D
{
    DECLARE_OBJECT_CLASS(PolygonColliderBase2D, Collider2D, 69, "PolygonColliderBase2D", true)
public:
    PolygonColliderBase2D(MemLabel label, ObjectCreationMode mode) : Collider2D(label, mode) {}
    void WriteBinary(BinaryStreamWriter& w) override { Collider2D::WriteBinary(w); }
    void ReadBinary(BinaryStreamReader& r) override { Collider2D::ReadBinary(r); }
    void RemapReferences(ReferenceRemapper& r) override { Collider2D::RemapReferences(r); }
    void DescribeFields(TypeTreeBuilder& b) override { Collider2D::DescribeFields(b); }

    void Create(Rigidbody2D* ignore) override;
    // The outline; each concrete class supplies its own.
    virtual const Polygon2D& GetPolygon() const;

    // The convex pieces of the outline in body space (scale `scale`, then
    // `matrix`); empty when nothing valid remains.
    static void CreateShapes(const Polygon2D& polygon, const Vector3f& scale, const Matrix4x4f& matrix,
                             std::vector<b2PolygonShape>& out);
    // One path to body space: the kept points, or none when any point is
    // not finite or too far out.
    static int TransformPath(const std::vector<Vector2f>& path, const Vector3f& scale, const Matrix4x4f& matrix,
                             Vector2f* out);
};

class PolygonCollider2D : public PolygonColliderBase2D
{
    DECLARE_OBJECT_CLASS(PolygonCollider2D, PolygonColliderBase2D, 60, "PolygonCollider2D", false)
public:
    PolygonCollider2D(MemLabel label, ObjectCreationMode mode) : PolygonColliderBase2D(label, mode)
    {
        m_Poly.SetPathCount(0);
    }
    DECLARE_OBJECT_SERIALIZE()

    void Reset() override;
    void ResetWithDefaults() override;
    const Polygon2D& GetPolygon() const override { return m_Poly; }
    Polygon2D& GetPolygonForEdit() { return m_Poly; }

    void CreatePrimitive(int sides, const Vector2f& scale, const Vector2f& offset);
    void RecreateCollider() { Create(nullptr); }

private:
    Polygon2D m_Poly;
};

// Fills the polygon with one regular polygon path: the first point straight
// above the offset, the points running clockwise.
void CreatePrimitivePolygon2D(int count, float scaleX, float scaleY, float offsetX, float offsetY, Polygon2D& out);

template <class TransferFunction> void Collider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_IsTrigger, "m_IsTrigger");
    transfer.Align();
}

template <class TransferFunction> void BoxCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_Center, "m_Center");
}

template <class TransferFunction> void CircleCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Center, "m_Center");
}

template <class TransferFunction> void EdgeCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Points, "m_Points");
}

// The stored form of an outline: "m_Paths", the list of point lists.
struct Polygon2DPaths
{
    std::vector<std::vector<Vector2f>> m_Paths;
    static const char* GetTypeString() { return "Polygon2D"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Paths, "m_Paths");
    }
};

template <class TransferFunction> void PolygonCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    Polygon2DPaths paths;
    for (int i = 0; i < m_Poly.GetPathCount(); ++i)
        paths.m_Paths.push_back(m_Poly.GetPath(i));
    transfer.Transfer(paths, "m_Poly");
    if (transfer.IsReading())
    {
        m_Poly.SetPathCount(int(paths.m_Paths.size()));
        for (size_t i = 0; i < paths.m_Paths.size(); ++i)
            m_Poly.SetPath(int(i), paths.m_Paths[i]);
    }
}
