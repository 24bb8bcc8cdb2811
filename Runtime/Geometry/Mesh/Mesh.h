#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Camera/ObjectUserList.h"
#include "Runtime/Core/TagManager/NamedObject.h"
#include "Runtime/Geometry/Mesh/CompressedMesh.h"
#include "Runtime/Geometry/Mesh/CollisionMeshData.h"
#include "Runtime/Geometry/Mesh/MeshTypes.h"
#include "Runtime/Geometry/Mesh/VertexData.h"
#include "Runtime/Geometry/Utilities/BoundsGeometry.h"

// Options of Mesh::SetTriangles.
enum
{
    kSetTriangles16Bit = 1,
    kSetTrianglesDirtyCollision = 4,
    kSetTrianglesOnlyResize = 8,
    kSetTrianglesWholeMeshBounds = 0x10
};

enum
{
    kMeshMaxVertices = 65535
};

// Geometry: vertex data, a 16-bit index buffer cut into sub-meshes, local
// bounds, skin and blend shapes. Changes mark vertices or indices dirty and
// tell the mesh's users.
struct MessageRecord;
class VBO;
struct VertexBufferData;
struct IndexBufferData;
struct VertexChannelMap;

class Mesh : public NamedObject
{
    DECLARE_OBJECT_CLASS(Mesh, NamedObject, 43, "Mesh", false)
public:
    Mesh(MemLabel label, ObjectCreationMode mode);
    ~Mesh() override;
    DECLARE_OBJECT_SERIALIZE()

    bool UnloadRuntimeData() override;
    void PostLoad(int mode) override;
    // Cooks the collision shapes the usage flags ask for.
    void PostLoadOnLoadingThread(int mode) override;
    bool SkipReferenceWalk() const override { return true; }

    // Users told by engine message ("OnDidModifyMesh", ...).
    void AddMessageUser(Object* user);
    void RemoveMessageUser(Object* user);
    // Users told by callback when the geometry changes or goes away.
    ObjectUserList& GetObjectUsers() { return m_ObjectUsers; }

    // Queries.
    uint32_t GetVertexCount() const { return m_VertexData.GetVertexCount(); }
    uint32_t GetAvailableChannels() const { return m_VertexData.GetChannelMask(); }
    const VertexData& GetVertexData() const { return m_VertexData; }
    VertexData& GetVertexDataForWriting() { return m_VertexData; }
    const VertexStreamsLayout& GetStreamLayout() const;
    const VertexChannelsLayout& GetChannelFormatLayout() const;
    uint32_t ResizeVertices(uint32_t vertexCount, uint32_t channelMask, const VertexStreamsLayout& streams,
                            const VertexChannelsLayout& channels);
    uint32_t ApplyVertexLayout(uint32_t vertexCount, uint32_t channelMask);
    void ApplyLayoutAfterSkinChange() { ApplyVertexLayout(GetVertexCount(), GetAvailableChannels()); }
    uint32_t GetSubMeshCount() const { return uint32_t(m_SubMeshes.size()); }
    const SubMesh& GetSubMesh(uint32_t index) const { return m_SubMeshes[index]; }
    const uint16_t* GetSubMeshIndexPointer(uint32_t subMesh) const;
    const std::vector<uint8_t>& GetIndexBuffer() const { return m_IndexBuffer; }
    void CopySubMeshesFrom(const Mesh& source) { m_SubMeshes = source.m_SubMeshes; }
    std::vector<uint8_t>& GetIndexBufferForWriting() { return m_IndexBuffer; }
    uint32_t GetPrimitiveCount() const;
    const AABB& GetLocalAABB() const { return m_LocalAABB; }
    uint32_t GetMeshID() const { return m_MeshID; }

    // Skin.
    const void* GetSkin(int bonesPerVertex);
    const std::vector<BoneInfluence>& GetSkinInfluences() const { return m_Skin; }
    // Writers change influences in place: the derived skin forms and bone
    // extremes are rebuilt on their next use.
    std::vector<BoneInfluence>& GetSkinForWriting()
    {
        ForgetDerivedSkin();
        return m_Skin;
    }
    int GetMaxBoneIndex();
    // Whether some influence names a bone below 0 (kept with the maximum).
    bool HasNegativeBoneIndex();
    bool SetBoneWeights(const BoneInfluence* influences, int count);
    void SetBindposes(const Matrix4x4f* poses, int count);
    const std::vector<Matrix4x4f>& GetBindposes() const { return m_BindPose; }
    std::vector<Matrix4x4f>& GetBindposesForWriting() { return m_BindPose; }
    BlendShapeData& GetBlendShapeData() { return m_Shapes; }

    // Blend-shape channel lookups.
    const std::string& GetBlendShapeChannelName(int index) const { return m_Shapes.GetChannelName(index); }
    int GetBlendShapeChannelIndex(const std::string& name) const { return m_Shapes.FindChannelByName(name); }
    int FindBlendShapeChannelByHash(uint32_t hash) const { return m_Shapes.FindChannelByHash(hash); }
    // One box per bind pose around the vertices each bone moves, in the
    // bone's bind space; rebuilt after positions or bind poses change.
    const std::vector<MinMaxAABB>& GetCachedBoneBounds();

    // GPU copy. The buffer object is created and refilled lazily from the
    // CPU data, which is always kept.
    VBO* GetSharedVBO(uint32_t channelMask);
    void UpdateVBO(uint32_t channelMask);
    bool UploadToVBO(uint32_t channelMask, VBO& vbo);
    void EnsureColorChannel(uint32_t channelMask);
    void UploadMeshData(bool markNoLongerReadable);
    void MarkDynamic() { m_Dynamic = true; }
    bool IsDynamic() const { return m_Dynamic; }
    uint32_t GetUploadedChannels() const { return m_UploadedChannels; }
    VBO* GetVBO() const { return m_VBO; }
    // The vertex description the buffer object reads; colour is added first
    // when the mask asks for it.
    void GetVertexBufferData(VertexBufferData& out, uint32_t channelMask);
    void GetIndexBufferData(IndexBufferData& out) const;
    // Draws one sub-mesh (the last one for an index at or past the count)
    // through the buffer object; false when there is nothing to draw.
    bool DrawSubMesh(const VertexChannelMap& channels, uint32_t channelMask, int subMesh);
    // The mesh a mesh filter hands out when a script asks for its own.
    static Mesh* GetInstanceForOwner(Mesh* current, Object& owner);
    int32_t m_OwnerID = 0;
    bool m_InternalTextMesh = false;

    // Skinning fence of deformation jobs that read this mesh's data.
    void SetSkinningFence(uint32_t fence)
    {
        m_SkinningFence = fence;
        m_HasSkinningFence = true;
    }
    bool HasSkinningFence() const { return m_HasSkinningFence; }
    void WaitSkinningFence() { WaitOnSkinningFence(); }

    // Change notification.
    void SetChannelsDirty(uint32_t channelMask, bool indicesChanged);
    void NotifyBoundsChanged();
    void RecalculateBounds();
    void SetBounds(const AABB& box);

    // Editing.
    void SetVertices(const Vector3f* positions, int count);
    void SetNormals(const Vector3f* normals, int count);
    void SetTangents(const Vector4f* tangents, int count);
    void SetUV(int set, const Vector2f* uv, int count);
    void SetColors32(const ColorRGBA32* colors, int count);
    void SetColors(const ColorRGBAf* colors, int count);
    void GetVertices(Vector3f* out) const;
    void GetUV(int set, Vector2f* out) const;
    void GetColors32(ColorRGBA32* out) const;
    void GetColors(ColorRGBAf* out) const;
    void FillDefaults(uint32_t firstVertex, uint32_t count, uint32_t channelMask);

    void SetSubMeshCount(uint32_t count);
    bool SetTriangles(const void* indices, int count, int subMesh, int topology, int options);
    bool SetIndices(const uint32_t* indices, int count, int subMesh, int topology)
    {
        return SetTriangles(indices, count, subMesh, topology, kSetTrianglesDirtyCollision);
    }
    void GetTriangles(std::vector<uint32_t>& out) const;
    void GetTriangles(std::vector<uint32_t>& out, int subMesh) const;
    void GetIndices(std::vector<uint32_t>& out, int subMesh) const;
    bool GetTriangle(uint32_t index, uint32_t out[3]) const;
    void RecalculateNormals();
    void Clear(bool keepVertexLayout);
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);

    // Stored form. The compression level is used when the mesh is written.
    uint8_t m_MeshCompression = 0;
    uint8_t m_StreamCompression = 0;
    bool m_IsReadable = true;
    bool m_KeepVertices = false;
    bool m_KeepIndices = false;
    int32_t m_MeshUsageFlags = 0;
    uint32_t m_RootBoneNameHash = 0;
    std::vector<uint32_t> m_BoneNameHashes;

    // GPU state (mirrored lazily by the buffer code).
    bool m_VerticesDirty = true;
    bool m_IndicesDirty = true;
    // The shared cooked collision shapes.
    CollisionMeshData& GetCollisionData() { return m_CollisionData; }
    // The mesh's cached kit meshes, cooked through the physics module with
    // identity scale on first use; null when cooking fails.
    void* GetSharedTriangleKitMesh() { return m_CollisionData.GetSharedTriangleMesh(*this); }
    void* GetSharedConvexKitMesh() { return m_CollisionData.GetSharedConvexMesh(*this); }

private:
    void WaitOnSkinningFence();
    void ForgetDerivedSkin();
    void RecalculateSubMeshBounds(SubMesh& subMesh);
    void SendToMessageUsers(const MessageRecord& message);
    template <class T> bool SetChannel(int channel, const T* data, int count, const char* name);
    void ReleaseMeshID();
    // Refuses data read from outside that would index outside the mesh's
    // arrays; the reason, naming the mesh, goes to the log.
    bool ValidateLoadedData();

    VertexData m_VertexData;
    CollisionMeshData m_CollisionData;
    uint32_t m_MeshID = 0;
    std::vector<uint8_t> m_IndexBuffer;
    std::vector<SubMesh> m_SubMeshes;
    std::vector<Matrix4x4f> m_BindPose;
    BlendShapeData m_Shapes;
    std::vector<BoneInfluence> m_Skin;
    std::vector<BoneInfluence2Cached> m_CachedSkin2;
    std::vector<int32_t> m_CachedSkin1;
    int m_MaxBoneIndex = -1;
    bool m_HasNegativeBoneIndex = false;
    AABB m_LocalAABB;
    std::vector<Object*> m_MessageUsers;
    ObjectUserList m_ObjectUsers;
    bool m_HasSkinningFence = false;
    uint32_t m_SkinningFence = 0;
    std::vector<MinMaxAABB> m_CachedBoneBounds;
    VBO* m_VBO = nullptr;
    uint32_t m_UploadedChannels = 0;
    bool m_Dynamic = false;
};
