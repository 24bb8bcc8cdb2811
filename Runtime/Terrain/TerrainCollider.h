#pragma once

#include <vector>

#include "Runtime/Physics/Collider.h"
#include "Runtime/Terrain/TerrainData.h"

class KitActor;

// Puts a terrain into the 3D physics world: a height-field shape on the
// heightmap's kit height field at the terrain's position (no rotation or
// scale), and, while playing, a static capsule per tree from the capsule
// collider of its prototype's prefab.
class TerrainCollider : public Collider
{
    DECLARE_OBJECT_CLASS(TerrainCollider, Collider, 154, "TerrainCollider", false)
public:
    TerrainCollider(MemLabel label, ObjectCreationMode mode) : Collider(label, mode) {}
    ~TerrainCollider() override;
    DECLARE_OBJECT_SERIALIZE()

    static void InitializeClass();

    bool SupportsMaterial() const override { return false; }
    void Create(Rigidbody* ignored) override;
    void CreateShape(Rigidbody* ignored) { Create(ignored); }
    void ScaleChanged() override {}
    void ReleaseShape() override;
    void OnTransformChanged(int flags) override;
    void GetShapeWorldPose(Vector3f& position, Quaternionf& rotation) const override;

    TerrainData* GetTerrainData() const { return m_TerrainData.Dereference(); }
    void SetTerrainData(TerrainData* data);
    const Vector3f& GetInverseSize() const { return m_InverseSize; }
    const std::vector<KitActor*>& GetTreeActors() const { return m_TreeActors; }
    // The heightmap is going away: drop the link without touching it.
    void ForgetHeightmap() { m_LinkedHeightmap = nullptr; }

    bool m_CreateTreeColliders = true;

private:
    void CreateTreeColliders(TerrainData& data);
    void Unlink();

    PPtr<TerrainData> m_TerrainData;
    Heightmap* m_LinkedHeightmap = nullptr;
    std::vector<KitActor*> m_TreeActors;
    Vector3f m_InverseSize = Vector3f(1, 1, 1);
};

template <class TransferFunction> void TerrainCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_TerrainData, "m_TerrainData");
    transfer.Transfer(m_CreateTreeColliders, "m_CreateTreeColliders");
}

// The texture coordinate of a hit on a terrain collider, from its stored
// inverse size; false for any other collider.
bool TerrainRaycastTexCoord(Collider* collider, const Vector3f& point, Vector2f& out);
