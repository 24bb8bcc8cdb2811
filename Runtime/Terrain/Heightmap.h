#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Physics/PhysicMaterial.h"

class VBO;
struct SubMesh;
class TerrainData;
class TerrainCollider;
class TerrainPatchRenderer;
class KitHeightField;

// The height samples of one terrain and what is derived from them: the
// per-patch level-of-detail error and height range, the height and normal
// queries, and the physics height field the terrain colliders stand on.
//
// A heightmap of (16 * 2^L + 1)^2 samples is a quadtree of 17 x 17-sample
// patches from level 0 (finest) to level L (one patch). Per-patch arrays are
// level-major, level 0 first. Sample (x, y) is at index x * m_Height + y and
// lies at (x * scale.x, s * scale.y / 32766, y * scale.z) in terrain space.
class Heightmap
{
public:
    static const int kPatchSize = 17;
    static constexpr int kMaxSample = 32766;
    // The largest map made on request has 16 * 2^8 + 1 = 4097 samples a side.
    static const int kMaxResolutionLevels = 8;

    explicit Heightmap(TerrainData* owner);
    virtual ~Heightmap();
    Heightmap(const Heightmap&) = delete;
    Heightmap& operator=(const Heightmap&) = delete;

    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "Heightmap"; }

    // Queries.
    float GetHeight(int x, int y) const;
    // Normalised heights (0..1) of a block the caller keeps inside the map.
    void GetHeights(int xBase, int yBase, int width, int height, float* out) const;
    float GetInterpolatedHeight(float u, float v) const;
    Vector3f GetInterpolatedNormal(float u, float v) const;
    float GetSteepness(float u, float v) const;
    Vector3f GetSampleNormal(int x, int y) const;
    Vector3f GetSampleNormalAcrossNeighbors(int x, int y, const TerrainPatchRenderer* renderer) const;
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetLevels() const { return m_Levels; }
    const Vector3f& GetScale() const { return m_Scale; }
    Vector3f GetSize() const;
    static int GetAdjustedSize(int n);
    int16_t GetRawSample(int x, int y) const { return m_Heights[size_t(x) * size_t(m_Height) + size_t(y)]; }
    const std::vector<int16_t>& GetRawHeights() const { return m_Heights; }

    // Changes. The block must lie inside the map (callers check it).
    void SetHeights(int xBase, int yBase, int width, int height, const float* values, bool deferLod);
    void SetResolution(int n);
    void SetSize(const Vector3f& size);
    void SetDefaultPhysicMaterial(PPtr<PhysicMaterial> material);
    PPtr<PhysicMaterial> GetDefaultPhysicMaterial() const { return m_DefaultPhysicMaterial; }

    // Level-of-detail data.
    int GetPatchCount() const { return int(m_PrecomputedError.size()); }
    int GetPatchIndex(int px, int py, int level) const;
    float GetPatchError(int px, int py, int level) const { return m_PrecomputedError[GetPatchIndex(px, py, level)]; }
    float GetPatchErrorAt(int index) const { return m_PrecomputedError[index]; }
    AABB GetPatchBounds(int px, int py, int level) const;
    std::vector<int> RecomputeInvalidPatches();
    void RecomputePatchErrors(int x0, int y0, int w, int h, bool deferred);
    float ComputePatchError(int px, int py, int level) const;

    // The 17 x 17 vertices of a patch, 32 bytes each: position, normal and
    // texture coordinate (Part of the patch renderer's buffers).
    void BuildPatchVertices(int x, int y, int level, const TerrainPatchRenderer* renderer, float* out) const;
    // A patch renderer's vertex buffer for one patch: the vertices above
    // (the texture coordinate also as the second set), and the draw range's
    // vertex count and local bounds.
    void UpdatePatchMesh(VBO& vbo, SubMesh& range, int x, int y, int level,
                         const TerrainPatchRenderer* renderer) const;
    // The cached index strip of the edge mask (PatchMeshes.h), and the draw
    // range's index count.
    void UpdatePatchIndices(VBO& vbo, SubMesh& range, int edgeMask) const;

    // Physics.
    KitHeightField* GetPhysicsHeightField();
    int GetMaterialIndex() const;
    void UpdatePhysics();
    void NotifyColliders();
    void AddCollider(TerrainCollider* collider);
    void RemoveCollider(TerrainCollider* collider);

    // Whether the stored fields agree with each other: the sample count with
    // the width and height, the patch arrays with the levels. A loaded map
    // that does not is not used.
    bool IsConsistent() const;

private:
    void ComputePatchMinMax(int px, int py, int level);
    void FillKitSamples(std::vector<uint8_t>& block) const;
    void CreateOrReloadHeightField();

    TerrainData* m_Owner;
    std::vector<int16_t> m_Heights;
    std::vector<float> m_PrecomputedError;
    std::vector<float> m_MinMaxPatchHeights;
    std::vector<TerrainCollider*> m_Colliders;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Levels = 0;
    Vector3f m_Scale = Vector3f(1, 1, 1);
    PPtr<PhysicMaterial> m_DefaultPhysicMaterial;
    KitHeightField* m_HeightField = nullptr;
};

template <class TransferFunction> void Heightmap::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Heights, "m_Heights");
    transfer.Align();
    transfer.Transfer(m_PrecomputedError, "m_PrecomputedError");
    transfer.Transfer(m_MinMaxPatchHeights, "m_MinMaxPatchHeights");
    transfer.Transfer(m_DefaultPhysicMaterial, "m_DefaultPhysicMaterial");
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Levels, "m_Levels");
    transfer.Transfer(m_Scale, "m_Scale", 0x200000);
}
