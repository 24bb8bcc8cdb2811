/*
 * Keeps a mesh's vertices and indices uploaded and draws from them. DrawSubMesh goes through
 * GetSharedVBO, which compares the request with the dirty flags and the channels uploaded so far
 * and calls UpdateVBO when something is out of date. UpdateVBO describes the CPU arrays with
 * GetVertexBufferData and GetIndexBufferData and hands them to the buffer object. m_VBO,
 * m_UploadedChannels and the two dirty flags are shared state that must change together. Per-owner
 * instances and per-bone bounds are also made here.
 */
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Serialize/SerializeUtility.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"

// The mesh's GPU copy: one buffer object per mesh, created and refilled
// from the CPU data when a renderer asks for it with the channels it needs.

namespace
{
const uint32_t kColorBit = 1u << kShaderChannelColor;

inline uint32_t WithPosition(uint32_t mask)
{
    return mask | (1u << kShaderChannelVertex);
}
} // namespace

void Mesh::EnsureColorChannel(uint32_t channelMask)
{
    // Nothing to do when colour is not requested, is already present, or there are no vertices to
    // give it to.
    if (!(channelMask & kColorBit) || (GetAvailableChannels() & kColorBit) || GetVertexCount() == 0)
        return;
    ApplyVertexLayout(GetVertexCount(), GetAvailableChannels() | kColorBit);
    FillDefaults(0, GetVertexCount(), kColorBit);
}

// Describes the whole vertex layout whatever the mask says; the mask only decides whether a colour
// channel is added. The result points into the mesh's own data, so it must be used before the
// layout changes again.
void Mesh::GetVertexBufferData(VertexBufferData& out, uint32_t channelMask)
{
    // Has to come first: adding colour changes the layout, and the offsets, strides and data
    // pointer below are read from the result.
    EnsureColorChannel(channelMask);
    std::memset(&out, 0, sizeof(out));
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& ch = m_VertexData.GetChannel(c);
        out.channels[c] = VertexChannelInfo{ch.stream, ch.offset, ch.format, ch.dimension};
    }
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& st = m_VertexData.GetStream(s);
        out.source.streams[s] = VertexStreamInfo{st.channelMask, st.offset, st.stride};
    }
    // A shader that reads the second texture coordinates of a mesh that has
    // only the first reads the first.
    const ChannelInfo& uv0 = m_VertexData.GetChannel(kShaderChannelTexCoord0);
    if (uv0.IsValid() && !m_VertexData.GetChannel(kShaderChannelTexCoord1).IsValid())
    {
        out.channels[kShaderChannelTexCoord1] = out.channels[kShaderChannelTexCoord0];
        // Both coordinate sets now read the same bytes, so the stream that holds the first must
        // list the second as well.
        out.source.streams[uv0.stream].channelMask |= 1u << kShaderChannelTexCoord1;
    }
    out.source.data = m_VertexData.GetDataPtr();
    out.source.vertexCount = GetVertexCount();
}

void Mesh::GetIndexBufferData(IndexBufferData& out) const
{
    out.indices = m_IndexBuffer.empty() ? nullptr : reinterpret_cast<const uint16_t*>(m_IndexBuffer.data());
    // The buffer is held in bytes and the count is in 16-bit indices: 12 bytes give 6.
    out.count = uint32_t(m_IndexBuffer.size() / 2);
}

VBO* Mesh::GetSharedVBO(uint32_t channelMask)
{
    channelMask = WithPosition(channelMask);
    if (m_VBO)
    {
        // Lost contents are treated like changed data, so the test below refills them from the CPU
        // copy.
        if (m_VBO->IsVertexBufferLost())
            m_VerticesDirty = true;
        if (m_VBO->IsIndexBufferLost())
            m_IndicesDirty = true;
    }
    // The mask test finds requested channels not yet uploaded: with 0011 uploaded, a request for
    // 0101 leaves 0100 and forces an update.
    if ((channelMask & ~m_UploadedChannels) || m_VerticesDirty || m_IndicesDirty || !m_VBO)
        UpdateVBO(channelMask);
    return m_VBO;
}

void Mesh::UpdateVBO(uint32_t channelMask)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (!device)
        return;
    channelMask = WithPosition(channelMask);
    // Without indices there is nothing to draw, so the buffer object is dropped and the channel
    // record reset with it; GetSharedVBO then returns null.
    if (m_IndexBuffer.empty())
    {
        if (m_VBO)
            device->DeleteVBO(m_VBO);
        m_VBO = nullptr;
        m_UploadedChannels = 0;
        return;
    }
    if (!m_VBO)
    {
        m_VBO = device->CreateVBO();
        if (!m_VBO)
            return;
        m_VBO->UnusedFlagHook(m_InternalTextMesh);
        m_UploadedChannels = 0;
        // A new buffer object holds nothing, so both halves are marked for upload even if the CPU
        // data has not changed.
        m_VerticesDirty = true;
        m_IndicesDirty = true;
    }
    if (m_VerticesDirty || (channelMask & ~m_UploadedChannels))
    {
        if (m_Dynamic)
            m_VBO->SetVertexStreamMode(0, kVertexStreamDynamicMode);
        VertexBufferData data;
        // Earlier channels are requested again, so renderers with different needs can share the
        // buffer without undoing each other's uploads.
        GetVertexBufferData(data, channelMask | m_UploadedChannels);
        m_VBO->UpdateVertexData(data);
    }
    if (m_IndicesDirty)
    {
        if (m_Dynamic)
            m_VBO->SetIndicesDynamic(true);
        IndexBufferData indices;
        GetIndexBufferData(indices);
        m_VBO->UpdateIndexData(indices);
    }
    m_VerticesDirty = false;
    m_IndicesDirty = false;
    // Requested channels are recorded even if the mesh lacks them; otherwise the same request
    // would refill the buffer on every draw.
    m_UploadedChannels |= channelMask;
}

// Fills a buffer object supplied by the caller and leaves m_VBO, the dirty flags and the uploaded
// mask alone. It can still add a colour channel to the mesh.
bool Mesh::UploadToVBO(uint32_t channelMask, VBO& vbo)
{
    if (m_IndexBuffer.empty())
        return false;
    VertexBufferData data;
    GetVertexBufferData(data, channelMask);
    vbo.UpdateVertexData(data);
    IndexBufferData indices;
    GetIndexBufferData(indices);
    vbo.UpdateIndexData(indices);
    return true;
}

void Mesh::UploadMeshData(bool markNoLongerReadable)
{
    // The flag is only ever lowered here; passing false does not make the mesh readable again.
    if (markNoLongerReadable)
        m_IsReadable = false;
    m_CachedBoneBounds.clear();
    ForgetDerivedSkin();
    ApplyVertexLayout(GetVertexCount(), GetAvailableChannels());
    // A mesh with skin data is not uploaded here; its buffer is filled when GetSharedVBO is
    // called.
    if (m_Skin.empty())
        UpdateVBO(GetAvailableChannels());
}

bool Mesh::DrawSubMesh(const VertexChannelMap& channels, uint32_t channelMask, int subMesh)
{
    // Also protects the fallback below, where size() - 1 would wrap around on an empty list.
    if (m_SubMeshes.empty())
        return false;
    VBO* vbo = GetSharedVBO(channelMask);
    if (!vbo)
        return false;
    // An index out of range, negative ones included, picks the last sub-mesh: with three, both -1
    // and 7 draw number 2.
    const SubMesh& s =
        m_SubMeshes[subMesh >= 0 && size_t(subMesh) < m_SubMeshes.size() ? size_t(subMesh) : m_SubMeshes.size() - 1];
    if (s.indexCount == 0)
        return false;
    vbo->DrawVBO(channels, s.firstByte, s.indexCount, s.topology, s.firstVertex, s.vertexCount);
    return true;
}

// Returns current if the owner already has it, or a copy if it holds vertex data. Otherwise
// current itself, or a new mesh when there is none, is reset and assigned to the owner.
Mesh* Mesh::GetInstanceForOwner(Mesh* current, Object& owner)
{
    const int32_t ownerID = owner.GetInstanceID();
    if (current && current->m_OwnerID == ownerID)
        return current;
    const std::string ownerName = owner.GetName();
    if (current && current->GetVertexData().GetDataPtr())
    {
        Mesh* copy = static_cast<Mesh*>(CreateObjectFromClassID(43, 0, kMemGeometry, kCreateObjectDefault));
        if (!copy)
            return current;
        CopyObjectBySerialization(*current, *copy);
        copy->SetName((std::string(current->GetName()) + " Instance").c_str());
        // Marks the copy as the owner's, so passing it in again returns it without another copy.
        copy->m_OwnerID = ownerID;
        return copy;
    }
    Mesh* mesh = current;
    if (!mesh)
    {
        mesh = static_cast<Mesh*>(CreateObjectFromClassID(43, 0, kMemGeometry, kCreateObjectDefault));
        if (!mesh)
            return nullptr;
    }
    mesh->Reset();
    mesh->SetName(ownerName.c_str());
    mesh->m_OwnerID = ownerID;
    mesh->PostLoad(4);
    return mesh;
}

const std::vector<MinMaxAABB>& Mesh::GetCachedBoneBounds()
{
    // The cache counts as valid when its size matches the bone count, so a change to vertices,
    // weights or shapes must clear it, as UploadMeshData does.
    if (m_CachedBoneBounds.size() == m_BindPose.size())
        return m_CachedBoneBounds;
    // Sized before the checks below, so a mesh without positions or with mismatched skin data
    // still gets one default box per bone, and that result is cached too.
    m_CachedBoneBounds.assign(m_BindPose.size(), MinMaxAABB());
    StrideIterator pos = m_VertexData.GetChannelAccess(kShaderChannelVertex);
    const uint32_t count = GetVertexCount();
    if (!pos.begin || m_Skin.size() != count)
        return m_CachedBoneBounds;
    // Per vertex, the box its blend shapes can move it through.
    std::vector<MinMaxAABB> vertexBoxes;
    if (!m_Shapes.vertices.empty())
    {
        vertexBoxes.resize(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            Vector3f p;
            std::memcpy(&p, pos.begin + size_t(i) * pos.stride, 12);
            vertexBoxes[i] = MinMaxAABB(p, p);
        }
        for (const BlendShapeVertex& v : m_Shapes.vertices)
            if (v.index < count)
            {
                Vector3f p;
                std::memcpy(&p, pos.begin + size_t(v.index) * pos.stride, 12);
                // Each offset is applied alone to the rest position: x = 1 with offsets +2 and -1
                // gives a box from 0 to 3.
                vertexBoxes[v.index].Encapsulate(p + v.vertex);
            }
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        const BoneInfluence& b = m_Skin[i];
        for (int k = 0; k < 4; ++k)
        {
            // Influences naming a bone outside the bind poses are left out.
            if (!(b.weight[k] > 0.0f) || b.boneIndex[k] < 0 || size_t(b.boneIndex[k]) >= m_BindPose.size())
                continue;
            // The bind pose takes the mesh-space point into the bone's space, so each box can
            // later move with its bone.
            const Matrix4x4f& m = m_BindPose[size_t(b.boneIndex[k])];
            MinMaxAABB& box = m_CachedBoneBounds[size_t(b.boneIndex[k])];
            if (vertexBoxes.empty())
            {
                Vector3f p;
                std::memcpy(&p, pos.begin + size_t(i) * pos.stride, 12);
                box.Encapsulate(m.MultiplyPoint3(p));
            }
            else
            {
                box.Encapsulate(m.MultiplyPoint3(vertexBoxes[i].m_Min));
                box.Encapsulate(m.MultiplyPoint3(vertexBoxes[i].m_Max));
            }
        }
    }
    return m_CachedBoneBounds;
}
