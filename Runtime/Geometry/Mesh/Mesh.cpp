/*
 * Holds the editing, deformation-support and loading code of a mesh whose vertex channels are
 * interleaved in one vertex store and whose sub-meshes are consecutive byte ranges of one 16-bit
 * index buffer. Setters check their input, settle the vertex layout through ApplyVertexLayout,
 * copy the data and finish in SetChannelsDirty, which marks buffers for upload, drops caches and
 * tells the users. The skin and blend shapes decide which layout is chosen, so they must be in
 * place before the layout is applied. Loading runs Transfer, then ValidateLoadedData, which
 * empties a mesh whose parts do not agree.
 */
#include "Runtime/Geometry/Mesh/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Geometry/Mesh/MeshSkinning.h"
#include "Runtime/Geometry/Utilities/TriangleStripper.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"

namespace
{
// Mesh ids: 1, 2, 3, ...; a freed number is the next one handed out.
std::vector<uint32_t> s_FreeMeshIDs;
uint32_t s_NextMeshID = 1;

// Takes the most recently released number first. With 1, 2 and 3 handed out, releasing 2 and then
// 1 makes the next calls return 1, 2 and then 4. Zero is not handed out, because it marks a mesh
// that has no id. Nothing here locks the list, so allocation and release must not run on two
// threads at once.
uint32_t AllocateMeshID()
{
    if (!s_FreeMeshIDs.empty())
    {
        uint32_t id = s_FreeMeshIDs.back();
        s_FreeMeshIDs.pop_back();
        return id;
    }
    return s_NextMeshID++;
}

const float kInf = std::numeric_limits<float>::infinity();

// Starts inside out, with min at plus infinity and max at minus infinity, so the first point grown
// sets both corners without a special case.
struct MinMax
{
    Vector3f min = Vector3f(kInf, kInf, kInf);
    Vector3f max = Vector3f(-kInf, -kInf, -kInf);
    void Grow(const Vector3f& p)
    {
        min = Vector3f(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
        max = Vector3f(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
    }
    // Converts corners to centre and half size: corners (0,0,0) and (2,4,6) give centre (1,2,3)
    // and extent (1,2,3). At least one point must have been grown, since adding the two starting
    // infinities gives a value that is not a number.
    AABB ToAABB() const { return AABB((min + max) * 0.5f, (max - min) * 0.5f); }
};

// Copies the bytes instead of casting the pointer, so an interleaved stream does not have to meet
// the alignment of a float vector.
inline Vector3f ReadVector3(const uint8_t* p)
{
    Vector3f v;
    std::memcpy(&v, p, 12);
    return v;
}


std::string Quoted(const Mesh& mesh)
{
    return std::string("Mesh '") + mesh.GetName() + "'";
}
} // namespace

Mesh::Mesh(MemLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    // A new mesh already has sub-mesh 0, so SetTriangles can fill it without a call to
    // SetSubMeshCount first.
    m_SubMeshes.resize(1);
    m_LocalAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

Mesh::~Mesh()
{
    // Must come before the lists are cleared: it tells the users in them that the mesh is going
    // away.
    UnloadRuntimeData();
    m_MessageUsers.clear();
    m_ObjectUsers.Clear();
}

// Drops what was derived for the device, the collision code and the users, but keeps the vertices,
// indices and skin. Users are told first, while the vertex buffer and mesh id still exist.
bool Mesh::UnloadRuntimeData()
{
    WaitOnSkinningFence();
    SendToMessageUsers(kDidDeleteMesh);
    ObjectUserList::Notify(m_ObjectUsers, kObjectUserDeleted);
    m_CollisionData.Destroy();
    if (m_VBO)
    {
        // Without a device there is nothing to delete the buffer with, yet the pointer is still
        // cleared below so that it is not used again.
        if (GfxDevice* device = GetGfxDevicePtr())
            device->DeleteVBO(m_VBO);
        m_VBO = nullptr;
        m_UploadedChannels = 0;
    }
    // Both flags are raised because the uploaded copy is gone, and a later upload has to send
    // vertices and indices again.
    m_VerticesDirty = true;
    m_IndicesDirty = true;
    ReleaseMeshID();
    return true;
}

// Can be called repeatedly: the id is zeroed after it is returned, so one number cannot enter the
// free list twice and end up shared by two meshes.
void Mesh::ReleaseMeshID()
{
    if (m_MeshID)
        s_FreeMeshIDs.push_back(m_MeshID);
    m_MeshID = 0;
}

void Mesh::WaitOnSkinningFence()
{
    // The deformation jobs that read this mesh have all finished once the
    // skinning batch that stored the fence has ended; the device's wait is
    // empty on this device.
    m_HasSkinningFence = false;
}

void Mesh::PostLoadOnLoadingThread(int mode)
{
    (void)mode;
    // First half of the collision set-up; PostLoad runs the second half on the main thread.
    m_CollisionData.PrepareOnLoadingThread(*this, m_MeshUsageFlags);
}

void Mesh::PostLoad(int mode)
{
    m_CollisionData.FinishOnMainThread(mode);
    UploadMeshData(!m_IsReadable);
    // A mesh that is loaded again without being unloaded keeps its id; allocating unconditionally
    // would lose the old number.
    if (m_MeshID == 0)
        m_MeshID = AllocateMeshID();
}

// Ignores null and users already listed, so one user gets each message once however often it
// registers.
void Mesh::AddMessageUser(Object* user)
{
    if (user && std::find(m_MessageUsers.begin(), m_MessageUsers.end(), user) == m_MessageUsers.end())
        m_MessageUsers.push_back(user);
}

void Mesh::RemoveMessageUser(Object* user)
{
    m_MessageUsers.erase(std::remove(m_MessageUsers.begin(), m_MessageUsers.end(), user), m_MessageUsers.end());
}

void Mesh::SendToMessageUsers(const MessageRecord& message)
{
    if (m_MessageUsers.empty() || !GetMessageHandlerTable())
        return;
    // A user may leave the list while it handles the message.
    std::vector<Object*> users = m_MessageUsers;
    for (Object* user : users)
    {
        MessageArgument data = MessageArgument::FromObject(this, 43);
        SendMessageToObject(*user, message, data);
    }
}

// Depends on the current skin and blend shapes, so code that adds or removes a skin must call
// ApplyVertexLayout afterwards to bring the streams into line.
const VertexStreamsLayout& Mesh::GetStreamLayout() const
{
    return !m_Skin.empty() || !m_Shapes.channels.empty() ? kVertexStreamsSkinned : kVertexStreamsDefault;
}

const VertexChannelsLayout& Mesh::GetChannelFormatLayout() const
{
    // The skinning kernels read plain floats: skinned and blend-shape meshes
    // keep the plain layout whatever their compact-format mode.
    const bool deformed = !m_Skin.empty() || !m_Shapes.channels.empty();
    // Compact formats need device support for half floats; without it, or with a mode other than 1
    // or 2, the plain layout is used.
    if (gGraphicsCaps.supportsHalfFloatVertices && !deformed)
    {
        if (m_StreamCompression == 1)
            return kVertexChannelsCompressed;
        if (m_StreamCompression == 2)
            return kVertexChannelsCompressedAggressive;
    }
    return kVertexChannelsDefault;
}

// Returns the mask of channels that exist now but did not before: going from mask 0011 to 1011
// returns 1000. Zero means that no channel was added, not that nothing changed. Pointers taken
// from GetChannelAccess before the call must be fetched again after it.
uint32_t Mesh::ResizeVertices(uint32_t vertexCount, uint32_t channelMask, const VertexStreamsLayout& streams,
                              const VertexChannelsLayout& channels)
{
    const uint32_t oldMask = m_VertexData.GetChannelMask();
    // Nothing is touched when count, channels, streams and formats already match, so setters can
    // call this on every edit without rebuilding the store.
    if (vertexCount == GetVertexCount() && channelMask == oldMask && m_VertexData.StreamsMatchLayout(streams) &&
        m_VertexData.ChannelFormatsMatch(channels))
        return 0;
    WaitOnSkinningFence();
    m_VertexData.Resize(vertexCount, channelMask, streams, channels);
    // Keeps one influence per vertex, the rule that ValidateLoadedData checks on load. The two
    // cached skins compare their size with the skin, so a new count makes GetSkin rebuild them.
    if (!m_Skin.empty())
        m_Skin.resize(vertexCount);
    return m_VertexData.GetChannelMask() & ~oldMask;
}

uint32_t Mesh::ApplyVertexLayout(uint32_t vertexCount, uint32_t channelMask)
{
    return ResizeVertices(vertexCount, channelMask, GetStreamLayout(), GetChannelFormatLayout());
}

// The caller must pass a valid sub-mesh number. Returns null when the range starts at or past the
// end of the buffer, as it does for an empty last sub-mesh.
const uint16_t* Mesh::GetSubMeshIndexPointer(uint32_t subMesh) const
{
    if (m_IndexBuffer.empty() || m_SubMeshes[subMesh].firstByte >= m_IndexBuffer.size())
        return nullptr;
    return reinterpret_cast<const uint16_t*>(m_IndexBuffer.data() + m_SubMeshes[subMesh].firstByte);
}

uint32_t Mesh::GetPrimitiveCount() const
{
    uint32_t total = 0;
    for (const SubMesh& s : m_SubMeshes)
    {
        const uint32_t n = s.indexCount;
        switch (s.topology)
        {
        case kPrimitiveTriangles:
            total += n / 3;
            break;
        case kPrimitiveTriangleStrip:
            total += n - 2;
            break;
        case kPrimitiveQuads:
            // A quad counts as two triangles. Dividing first leaves out an unfinished quad: 6
            // indices give 6 / 4 * 2 = 2, not 3.
            total += n / 4 * 2;
            break;
        case kPrimitiveLines:
            total += n / 2;
            break;
        case kPrimitiveLineStrip:
            total += n - 1;
            break;
        case kPrimitivePoints:
            total += n;
            break;
        default:
            break;
        }
    }
    return total;
}

bool Mesh::HasNegativeBoneIndex()
{
    // Called for its side effect: the scan that finds the largest bone index also sets the flag
    // returned here, and both stay cached together.
    GetMaxBoneIndex();
    return m_HasNegativeBoneIndex;
}

// Must follow a change of the skin's contents. The reduced skins are otherwise rebuilt only when
// their size differs, so new weights for the same number of vertices would go unnoticed. The -1
// marks the largest bone index as not yet computed.
void Mesh::ForgetDerivedSkin()
{
    m_CachedBoneBounds.clear();
    m_CachedSkin1.clear();
    m_CachedSkin2.clear();
    m_MaxBoneIndex = -1;
}

// Returns influences in the form asked for: the stored array for 4 bones, and lazily built copies
// for 2 and 1. The pointer belongs to the mesh and holds until the skin changes or is resized.
// Null means no skin or an unsupported bone count.
const void* Mesh::GetSkin(int bonesPerVertex)
{
    if (m_Skin.empty())
        return nullptr;
    switch (bonesPerVertex)
    {
    case 4:
        return m_Skin.data();
    case 2:
        if (m_CachedSkin2.size() != m_Skin.size())
        {
            m_CachedSkin2.resize(m_Skin.size());
            for (size_t i = 0; i < m_Skin.size(); ++i)
            {
                const BoneInfluence& b = m_Skin[i];
                // The two kept weights are scaled to add up to 1 again: weights 0.6, 0.2, 0.1, 0.1
                // have a kept sum of 0.8 and become 0.75 and 0.25. Without this the vertex would
                // be pulled towards the origin.
                const float sum = b.weight[0] + b.weight[1];
                // Two zero weights would divide by zero: the vertex follows its
                // first bone.
                const float w0 = sum > 0.0f ? b.weight[0] / sum : 1.0f;
                const float w1 = sum > 0.0f ? b.weight[1] / sum : 0.0f;
                m_CachedSkin2[i] = BoneInfluence2Cached{{w0, w1}, {b.boneIndex[0], b.boneIndex[1]}};
            }
        }
        return m_CachedSkin2.data();
    case 1:
        if (m_CachedSkin1.size() != m_Skin.size())
        {
            m_CachedSkin1.resize(m_Skin.size());
            for (size_t i = 0; i < m_Skin.size(); ++i)
                m_CachedSkin1[i] = m_Skin[i].boneIndex[0];
        }
        return m_CachedSkin1.data();
    default:
        return nullptr;
    }
}

int Mesh::GetMaxBoneIndex()
{
    if (m_MaxBoneIndex >= 0)
        return m_MaxBoneIndex;
    // Starting from 0 keeps the cached maximum from being negative, so it cannot be confused with
    // the -1 that means not computed. A mesh without a skin also gives 0, the same as one that
    // uses only bone 0.
    int maxIndex = 0, minIndex = 0;
    for (const BoneInfluence& b : m_Skin)
        for (int k = 0; k < 4; ++k)
        {
            maxIndex = std::max(maxIndex, b.boneIndex[k]);
            minIndex = std::min(minIndex, b.boneIndex[k]);
        }
    m_MaxBoneIndex = maxIndex;
    m_HasNegativeBoneIndex = minIndex < 0;
    return maxIndex;
}

// A count of 0 removes the skin. Otherwise there must be exactly one influence per vertex and no
// negative bone index. A refused call leaves the stored skin as it was; the caches dropped above
// are simply rebuilt on demand.
bool Mesh::SetBoneWeights(const BoneInfluence* influences, int count)
{
    WaitOnSkinningFence();
    ForgetDerivedSkin();
    if (count == 0)
        m_Skin.clear();
    else if (count < 0 || uint32_t(count) != GetVertexCount() || !influences)
    {
        ErrorString("Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the "
                    "Mesh.vertices array.");
        return false;
    }
    else if (const BoneInfluence* bad = std::find_if(influences, influences + count,
                                                     [](const BoneInfluence& b) {
                                                         return b.boneIndex[0] < 0 || b.boneIndex[1] < 0 ||
                                                                b.boneIndex[2] < 0 || b.boneIndex[3] < 0;
                                                     });
             bad != influences + count)
    {
        ErrorString(Quoted(*this) + " refused bone weights: vertex " + std::to_string(bad - influences) +
                    " names a negative bone index.");
        return false;
    }
    else
    {
        m_Skin.assign(influences, influences + count);
        // An empty mask marks no buffer for upload and only tells the users that the mesh changed.
        SetChannelsDirty(0, false);
    }
    // Runs after the skin is set or cleared, because gaining or losing a skin switches both the
    // stream layout and the choice of compact formats.
    ApplyVertexLayout(GetVertexCount(), GetAvailableChannels());
    return true;
}

void Mesh::SetBindposes(const Matrix4x4f* poses, int count)
{
    m_CachedBoneBounds.clear();
    // A negative count is taken as 0 and so clears the poses.
    m_BindPose.assign(poses, poses + std::max(count, 0));
}

// The common end of an edit: call it once the new data is in place, because the users are told
// from here and may read the mesh at once.
void Mesh::SetChannelsDirty(uint32_t channelMask, bool indicesChanged)
{
    if (channelMask)
        m_VerticesDirty = true;
    if (indicesChanged)
        m_IndicesDirty = true;
    // Collision data and bone bounds depend on positions and triangles, so a change to normals,
    // colours or texture coordinates alone leaves them valid.
    if ((channelMask & (1u << kShaderChannelVertex)) || indicesChanged)
    {
        m_CollisionData.MarkDirty();
        m_CachedBoneBounds.clear();
    }
    SendToMessageUsers(kDidModifyMesh);
    ObjectUserList::Notify(m_ObjectUsers, kObjectUserChanged);
}

void Mesh::NotifyBoundsChanged()
{
    SendToMessageUsers(kDidModifyBounds);
    ObjectUserList::Notify(m_ObjectUsers, kObjectUserChanged);
}

// Finds the span of vertices the sub-mesh uses and the box around the vertices it really names. An
// empty sub-mesh, or one whose range runs past the index buffer, gets zeros instead.
void Mesh::RecalculateSubMeshBounds(SubMesh& subMesh)
{
    if (subMesh.indexCount == 0 || m_IndexBuffer.size() < subMesh.firstByte + 2 * size_t(subMesh.indexCount))
    {
        subMesh.firstVertex = 0;
        subMesh.vertexCount = 0;
        subMesh.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        return;
    }
    const uint16_t* idx = reinterpret_cast<const uint16_t*>(m_IndexBuffer.data() + subMesh.firstByte);
    // Starts from the extremes of a 16-bit index so that the first index replaces both.
    uint32_t lo = 0xFFFF, hi = 0;
    for (uint32_t i = 0; i < subMesh.indexCount; ++i)
    {
        lo = std::min<uint32_t>(lo, idx[i]);
        hi = std::max<uint32_t>(hi, idx[i]);
    }
    subMesh.firstVertex = lo;
    // The span counts unused vertices in between: indices 4, 7, 5 give firstVertex 4 and
    // vertexCount 4, although vertex 6 is not referenced.
    subMesh.vertexCount = hi - lo + 1;
    StrideIterator pos = m_VertexData.GetChannelAccess(kShaderChannelVertex);
    MinMax box;
    if (pos.begin)
        for (uint32_t i = 0; i < subMesh.indexCount; ++i)
            if (idx[i] < GetVertexCount())
                box.Grow(ReadVector3(pos.begin + size_t(idx[i]) * pos.stride));
    subMesh.localAABB = pos.begin ? box.ToAABB() : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

void Mesh::RecalculateBounds()
{
    MinMax box;
    StrideIterator pos = m_VertexData.GetChannelAccess(kShaderChannelVertex);
    const uint32_t count = GetVertexCount();
    if (pos.begin)
    {
        for (uint32_t i = 0; i < count; ++i)
            box.Grow(ReadVector3(pos.begin + size_t(i) * pos.stride));
        // Adds each blend-shape vertex at full offset from its base position, so the box also
        // covers a shape applied fully on its own. A base x of 1 with an offset of 3 stretches the
        // box to x = 4. Entries naming a vertex past the count are passed over.
        for (const BlendShapeVertex& v : m_Shapes.vertices)
            if (v.index < count)
                box.Grow(ReadVector3(pos.begin + size_t(v.index) * pos.stride) + v.vertex);
    }
    // With no vertices the box was never grown, so a zero box is stored in place of the
    // infinities.
    m_LocalAABB = count && pos.begin ? box.ToAABB() : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    for (SubMesh& s : m_SubMeshes)
        RecalculateSubMeshBounds(s);
    NotifyBoundsChanged();
}

// Replaces only the box of the whole mesh; the sub-mesh boxes stay as they are.
void Mesh::SetBounds(const AABB& box)
{
    m_LocalAABB = box;
    NotifyBoundsChanged();
}

// Writes defaults into vertices firstVertex to firstVertex + count - 1 for the channels in the
// mask that exist. Colours become opaque white, the second texture set copies the first when their
// formats match, and other channels become zero.
void Mesh::FillDefaults(uint32_t firstVertex, uint32_t count, uint32_t channelMask)
{
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!(channelMask & (1u << c)))
            continue;
        StrideIterator it = m_VertexData.GetChannelAccess(c);
        if (!it.begin)
            continue;
        StrideIterator uv0 = m_VertexData.GetChannelAccess(kShaderChannelTexCoord0);
        // The byte size comes from the channel's real format and dimension, because writing more
        // would run into the neighbouring channel of an interleaved stream.
        const int bytes = GetVertexFormatSize(m_VertexData.GetChannel(c).format) * m_VertexData.GetChannel(c).dimension;
        for (uint32_t i = firstVertex; i < firstVertex + count; ++i)
        {
            uint8_t* p = it.begin + size_t(i) * it.stride;
            if (c == kShaderChannelColor)
                std::memset(p, 0xFF, 4);
            else if (c == kShaderChannelTexCoord1 && uv0.begin &&
                     m_VertexData.GetChannel(kShaderChannelTexCoord0).format ==
                         m_VertexData.GetChannel(kShaderChannelTexCoord1).format)
                std::memcpy(p, uv0.begin + size_t(i) * uv0.stride, size_t(bytes));
            else
                std::memset(p, 0, size_t(bytes));
        }
    }
}

// Replaces all positions, and a new count resizes every other channel as well. Does nothing on a
// mesh with stream compression. Up to 65535 vertices pass, so the highest index, 65534, still fits
// the 16-bit index buffer.
void Mesh::SetVertices(const Vector3f* positions, int count)
{
    if (m_StreamCompression != 0)
        return;
    if (count >= 65536)
    {
        ErrorString("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.");
        return;
    }
    if (count < 0 || (count > 0 && !positions))
        count = 0;
    const uint32_t oldCount = GetVertexCount();
    // A smaller array is accepted only if no existing index points past it, so a caller who
    // shrinks a mesh has to replace or clear the triangles first. With 4 new vertices, an index of
    // 4 already causes a refusal.
    if (uint32_t(count) < oldCount)
    {
        const uint16_t* idx = reinterpret_cast<const uint16_t*>(m_IndexBuffer.data());
        for (size_t i = 0; i < m_IndexBuffer.size() / 2; ++i)
            if (idx[i] >= uint32_t(count))
            {
                ErrorString("Mesh.vertices is too small. The supplied vertex array has less vertices than are "
                            "referenced by the triangles array.");
                return;
            }
    }
    WaitOnSkinningFence();
    const bool countChanged = uint32_t(count) != oldCount;
    if (countChanged)
    {
        const uint32_t oldMask = GetAvailableChannels();
        ApplyVertexLayout(uint32_t(count), oldMask | 1u);
        const uint32_t others = GetAvailableChannels() & ~1u;
        // Only the added tail is filled: growing from 4 to 6 vertices writes vertices 4 and 5 and
        // leaves the values of the first four alone.
        if (uint32_t(count) > oldCount && others)
        {
            // Channels the caller does not set now would otherwise hold
            // uninitialised memory (a mesh without vertices before included):
            // they get their defaults.
            FillDefaults(oldCount, uint32_t(count) - oldCount, others);
        }
    }
    StrideIterator pos = m_VertexData.GetChannelAccess(kShaderChannelVertex);
    for (int i = 0; i < count && pos.begin; ++i)
        std::memcpy(pos.begin + size_t(i) * pos.stride, &positions[i], 12);
    SetChannelsDirty(1u << kShaderChannelVertex, false);
    // With an unchanged count the bounds are left alone, so a caller who moves vertices has to
    // call RecalculateBounds itself.
    if (countChanged)
        RecalculateBounds();
}

// Prepares a channel for one value per vertex and returns true only when the caller should now
// copy its data and report the change. False covers refusals as well as the removal of the
// channel.
template <class T> bool Mesh::SetChannel(int channel, const T* data, int count, const char* name)
{
    if (m_StreamCompression != 0)
        return false;
    WaitOnSkinningFence();
    // Null or empty input removes the channel. The change is reported here because the callers
    // return at once on false.
    if (!data || count <= 0)
    {
        ApplyVertexLayout(GetVertexCount(), GetAvailableChannels() & ~(1u << channel));
        SetChannelsDirty(1u << channel, false);
        return false;
    }
    if (uint32_t(count) != GetVertexCount())
    {
        ErrorString(std::string("Mesh.") + name +
                    " is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.");
        return false;
    }
    // Callers must fetch the channel's pointer after this step, since adding a channel can rebuild
    // the vertex store.
    ApplyVertexLayout(GetVertexCount(), GetAvailableChannels() | (1u << channel));
    return true;
}

namespace
{
// Copies sizeof(T) bytes per vertex with no conversion, so T has to match the stored format of the
// channel. The vertex data is const here, but its channel access still gives writable pointers.
template <class T> void CopyInto(const VertexData& vd, int channel, const T* data, int count)
{
    StrideIterator it = vd.GetChannelAccess(channel);
    for (int i = 0; i < count && it.begin; ++i)
        std::memcpy(it.begin + size_t(i) * it.stride, &data[i], sizeof(T));
}
} // namespace

void Mesh::SetNormals(const Vector3f* normals, int count)
{
    if (!SetChannel(kShaderChannelNormal, normals, count, "normals"))
        return;
    CopyInto(m_VertexData, kShaderChannelNormal, normals, count);
    SetChannelsDirty(1u << kShaderChannelNormal, false);
}

void Mesh::SetTangents(const Vector4f* tangents, int count)
{
    if (!SetChannel(kShaderChannelTangent, tangents, count, "tangents"))
        return;
    CopyInto(m_VertexData, kShaderChannelTangent, tangents, count);
    SetChannelsDirty(1u << kShaderChannelTangent, false);
}

void Mesh::SetUV(int set, const Vector2f* uv, int count)
{
    // Set 0 is the first texture set; any other number goes to the second.
    const int channel = set == 0 ? kShaderChannelTexCoord0 : kShaderChannelTexCoord1;
    if (!SetChannel(channel, uv, count, set == 0 ? "uv" : "uv2"))
        return;
    CopyInto(m_VertexData, channel, uv, count);
    SetChannelsDirty(1u << channel, false);
}

void Mesh::SetColors32(const ColorRGBA32* colors, int count)
{
    if (!SetChannel(kShaderChannelColor, colors, count, "colors"))
        return;
    CopyInto(m_VertexData, kShaderChannelColor, colors, count);
    SetChannelsDirty(1u << kShaderChannelColor, false);
}

void Mesh::SetColors(const ColorRGBAf* colors, int count)
{
    if (!SetChannel(kShaderChannelColor, colors, count, "colors"))
        return;
    StrideIterator it = m_VertexData.GetChannelAccess(kShaderChannelColor);
    for (int i = 0; i < count && it.begin; ++i)
    {
        // The channel holds four bytes per vertex, so each float colour is packed before it is
        // stored.
        const ColorRGBA32 packed = colors[i].ToColorRGBA32();
        std::memcpy(it.begin + size_t(i) * it.stride, &packed, 4);
    }
    SetChannelsDirty(1u << kShaderChannelColor, false);
}

// The caller provides room for GetVertexCount() elements. When the channel does not exist the
// output is left untouched, which also holds for the other channel getters below.
void Mesh::GetVertices(Vector3f* out) const
{
    StrideIterator it = m_VertexData.GetChannelAccess(kShaderChannelVertex);
    for (uint32_t i = 0; i < GetVertexCount() && it.begin; ++i)
        std::memcpy(&out[i], it.begin + size_t(i) * it.stride, 12);
}

void Mesh::GetUV(int set, Vector2f* out) const
{
    StrideIterator it = m_VertexData.GetChannelAccess(set == 0 ? kShaderChannelTexCoord0 : kShaderChannelTexCoord1);
    for (uint32_t i = 0; i < GetVertexCount() && it.begin; ++i)
        std::memcpy(&out[i], it.begin + size_t(i) * it.stride, 8);
}

void Mesh::GetColors32(ColorRGBA32* out) const
{
    StrideIterator it = m_VertexData.GetChannelAccess(kShaderChannelColor);
    for (uint32_t i = 0; i < GetVertexCount() && it.begin; ++i)
        std::memcpy(&out[i], it.begin + size_t(i) * it.stride, 4);
}

void Mesh::GetColors(ColorRGBAf* out) const
{
    StrideIterator it = m_VertexData.GetChannelAccess(kShaderChannelColor);
    for (uint32_t i = 0; i < GetVertexCount() && it.begin; ++i)
    {
        const uint8_t* c = it.begin + size_t(i) * it.stride;
        out[i] = ColorRGBAf(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f);
    }
}

// Shrinking drops the last sub-meshes along with their indices, growing adds sub-meshes at the
// end, and 0 removes every sub-mesh and index.
void Mesh::SetSubMeshCount(uint32_t count)
{
    WaitOnSkinningFence();
    if (count == 0)
    {
        m_IndexBuffer.clear();
        m_SubMeshes.clear();
        return;
    }
    if (count < m_SubMeshes.size())
    {
        // Ranges lie one after another, so the first dropped sub-mesh marks the cut: with starts
        // at bytes 0, 12 and 18, a count of 1 leaves 12 bytes.
        m_IndexBuffer.resize(std::min<size_t>(m_IndexBuffer.size(), m_SubMeshes[count].firstByte));
        m_SubMeshes.resize(count);
        return;
    }
    if (count == m_SubMeshes.size())
        return;
    while (m_SubMeshes.size() < count)
    {
        SubMesh s;
        // Starting at the end of the buffer keeps the ranges free of gaps, which
        // ValidateLoadedData requires.
        s.firstByte = uint32_t(m_IndexBuffer.size());
        m_SubMeshes.push_back(s);
    }
    RecalculateBounds();
}

// Replaces one sub-mesh's indices inside the shared buffer and moves the later sub-meshes along.
// All checks come before the first change, so a refused call leaves the mesh as it was. The input
// must not point into this mesh's own index buffer, which may be moved before the copy.
bool Mesh::SetTriangles(const void* indices, int count, int subMesh, int topology, int options)
{
    if (count < 0)
        count = 0;
    if (!indices && count != 0 && !(options & kSetTrianglesOnlyResize))
    {
        ErrorString("failed setting triangles. triangles is NULL");
        return false;
    }
    if (subMesh < 0 || uint32_t(subMesh) >= m_SubMeshes.size())
    {
        ErrorString("Failed setting triangles. Submesh index is out of bounds.");
        return false;
    }
    if (topology < kPrimitiveTriangles || topology > kPrimitivePoints)
    {
        ErrorString("Failed setting triangles. The topology is not one of triangles, triangle strip, quads, lines, "
                    "line strip or points.");
        return false;
    }
    if (topology == kPrimitiveTriangles && count % 3 != 0)
    {
        ErrorString("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.");
        return false;
    }
    const bool sixteen = (options & kSetTriangles16Bit) != 0;
    // A resize without data has no indices to check; room it adds is filled with zeros.
    if (!(options & kSetTrianglesOnlyResize))
    {
        const uint32_t vertexCount = GetVertexCount();
        for (int i = 0; i < count; ++i)
        {
            // Compared unsigned: a negative 32-bit index is out of range too.
            const uint32_t v =
                sixteen ? static_cast<const uint16_t*>(indices)[i] : static_cast<const uint32_t*>(indices)[i];
            if (v >= vertexCount)
            {
                ErrorString("Failed setting triangles. Some indices are referencing out of bounds vertices.");
                return false;
            }
        }
    }
    WaitOnSkinningFence();
    SubMesh& s = m_SubMeshes[size_t(subMesh)];
    const size_t oldBytes = size_t(s.indexCount) * 2, newBytes = size_t(count) * 2;
    const size_t at = std::min<size_t>(s.firstByte, m_IndexBuffer.size());
    // Grows or shrinks the range at its end, so that later indices slide as a block. If sub-mesh 0
    // goes from 6 to 9 indices, 6 bytes are inserted at byte 12 and sub-mesh 1 then starts at byte
    // 18 instead of 12.
    if (newBytes > oldBytes)
        m_IndexBuffer.insert(m_IndexBuffer.begin() + std::min(at + oldBytes, m_IndexBuffer.size()), newBytes - oldBytes,
                             0);
    else if (newBytes < oldBytes)
        m_IndexBuffer.erase(m_IndexBuffer.begin() + at + newBytes,
                            m_IndexBuffer.begin() + std::min(at + oldBytes, m_IndexBuffer.size()));
    s.indexCount = uint32_t(count);
    s.topology = topology;
    // Later starts are summed up again from the index counts, so they follow the bytes just moved.
    uint32_t next = s.firstByte + uint32_t(newBytes);
    for (size_t k = size_t(subMesh) + 1; k < m_SubMeshes.size(); ++k)
    {
        m_SubMeshes[k].firstByte = next;
        next += m_SubMeshes[k].indexCount * 2;
    }
    if (!(options & kSetTrianglesOnlyResize) && count)
    {
        uint16_t* dst = reinterpret_cast<uint16_t*>(m_IndexBuffer.data() + s.firstByte);
        for (int i = 0; i < count; ++i)
            dst[i] =
                sixteen ? static_cast<const uint16_t*>(indices)[i] : uint16_t(static_cast<const uint32_t*>(indices)[i]);
    }
    // Saves the scan over the indices by taking the full vertex range and the mesh's current box,
    // which must therefore be up to date. No bounds message is sent on this path.
    if (options & kSetTrianglesWholeMeshBounds)
    {
        s.firstVertex = 0;
        s.vertexCount = GetVertexCount();
        s.localAABB = m_LocalAABB;
    }
    else
    {
        RecalculateSubMeshBounds(s);
        NotifyBoundsChanged();
    }
    if (options & kSetTrianglesDirtyCollision)
        m_CollisionData.MarkDirty();
    SetChannelsDirty(0, true);
    return true;
}

// Joins the triangles of the sub-meshes in order. One made of lines or points logs an error and
// adds nothing, while the others are still returned.
void Mesh::GetTriangles(std::vector<uint32_t>& out) const
{
    out.clear();
    for (uint32_t s = 0; s < m_SubMeshes.size(); ++s)
    {
        std::vector<uint32_t> part;
        GetTriangles(part, int(s));
        out.insert(out.end(), part.begin(), part.end());
    }
}

void Mesh::GetTriangles(std::vector<uint32_t>& out, int subMesh) const
{
    out.clear();
    if (subMesh < 0 || uint32_t(subMesh) >= m_SubMeshes.size())
    {
        ErrorString("Failed getting triangles. Submesh index is out of bounds.");
        return;
    }
    const SubMesh& s = m_SubMeshes[size_t(subMesh)];
    const uint16_t* idx = GetSubMeshIndexPointer(uint32_t(subMesh));
    if (!idx)
        return;
    switch (s.topology)
    {
    case kPrimitiveTriangles:
        out.assign(idx, idx + s.indexCount);
        break;
    case kPrimitiveTriangleStrip:
        AppendStripAsTriangles(idx, int(s.indexCount), out);
        break;
    case kPrimitiveQuads:
        // Splits each quad along its first diagonal: 0, 1, 2, 3 becomes 0, 1, 2 and 0, 2, 3. The
        // test on q + 3 leaves out an unfinished last quad.
        for (uint32_t q = 0; q + 3 < s.indexCount; q += 4)
            out.insert(out.end(), {idx[q], idx[q + 1], idx[q + 2], idx[q], idx[q + 2], idx[q + 3]});
        break;
    default:
        ErrorString("Failed getting triangles. Submesh topology is lines or points.");
        break;
    }
}

// Returns the indices as stored, in the sub-mesh's own topology; unlike GetTriangles it accepts
// lines and points and does not split strips or quads.
void Mesh::GetIndices(std::vector<uint32_t>& out, int subMesh) const
{
    out.clear();
    if (subMesh < 0 || uint32_t(subMesh) >= m_SubMeshes.size())
    {
        ErrorString("Failed getting indices. Submesh index is out of bounds.");
        return;
    }
    const uint16_t* idx = GetSubMeshIndexPointer(uint32_t(subMesh));
    if (idx)
        out.assign(idx, idx + m_SubMeshes[size_t(subMesh)].indexCount);
}

// The index counts through all sub-meshes: if sub-mesh 0 has 2 triangles, index 2 is the first
// triangle of sub-mesh 1. Each call builds the full list, so loops are better served by one call
// to GetTriangles.
bool Mesh::GetTriangle(uint32_t index, uint32_t out[3]) const
{
    std::vector<uint32_t> all;
    GetTriangles(all);
    if (index >= all.size() / 3)
        return false;
    out[0] = all[index * 3];
    out[1] = all[index * 3 + 1];
    out[2] = all[index * 3 + 2];
    return true;
}

void Mesh::RecalculateNormals()
{
    // Past this check the stream mode is 0, so the layout applied below is the plain one and the
    // kernel can write float normals.
    if (m_StreamCompression != 0)
        return;
    WaitOnSkinningFence();
    const uint32_t count = GetVertexCount();
    if (count == 0)
    {
        SetChannelsDirty(1u << kShaderChannelNormal, false);
        return;
    }
    // The normal channel has to exist before the pointers below are taken, because creating it can
    // rebuild the store.
    ApplyVertexLayout(count, GetAvailableChannels() | (1u << kShaderChannelNormal));
    std::vector<uint32_t> tris;
    GetTriangles(tris);
    StrideIterator pos = m_VertexData.GetChannelAccess(kShaderChannelVertex);
    StrideIterator nrm = m_VertexData.GetChannelAccess(kShaderChannelNormal);
    if (pos.begin && nrm.begin)
        RecalculateNormalsKernel(pos.begin, pos.stride, tris.data(), int(count), int(tris.size() / 3), nrm.begin,
                                 nrm.stride);
    SetChannelsDirty(1u << kShaderChannelNormal, false);
}

// Returns the mesh to one empty sub-mesh without vertices, skin or blend shapes. Bind poses and
// the local box stay. keepVertexLayout decides whether the channels survive with zero vertices or
// the vertex store is replaced by an empty one.
void Mesh::Clear(bool keepVertexLayout)
{
    WaitOnSkinningFence();
    // Read before anything is emptied, so that the change report at the end still names the
    // channels that were lost.
    const uint32_t channels = GetAvailableChannels();
    m_SubMeshes.assign(1, SubMesh());
    m_Shapes = BlendShapeData();
    m_IndexBuffer.clear();
    if (GetVertexCount() > 0)
    {
        if (keepVertexLayout)
            ApplyVertexLayout(0, channels);
        else
        {
            VertexData empty;
            m_VertexData.Swap(empty);
        }
    }
    m_Skin.clear();
    ForgetDerivedSkin();
    SetChannelsDirty(channels, true);
}

void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix)
{
    WaitOnSkinningFence();
    // Set before the layout is applied, since a skin decides which streams and formats are chosen.
    m_Skin = source.m_Skin;
    ApplyVertexLayout(source.GetVertexCount(), source.GetAvailableChannels());
    const uint32_t count = source.GetVertexCount();
    const VertexData& src = source.m_VertexData;
    // Channels copied unchanged first, then the transformed ones rewritten.
    VertexData::CopyChannels(count, src.GetChannelMask(), src, m_VertexData);

    // Holds the upper 3x3 part column by column, so m3[3] is row 0 of column 1.
    float m3[9];
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            m3[c * 3 + r] = matrix.Get(r, c);
    // Inverse transpose of the 3x3 part by cofactors.
    const float det = m3[0] * (m3[4] * m3[8] - m3[7] * m3[5]) - m3[3] * (m3[1] * m3[8] - m3[7] * m3[2]) +
                      m3[6] * (m3[1] * m3[5] - m3[4] * m3[2]);
    // A matrix that flattens space has determinant 0; the inverse is then all zeros and
    // applyNormal returns zero vectors instead of dividing by zero.
    const float inv = det != 0.0f ? 1.0f / det : 0.0f;
    float it[9]; // column-major inverse transpose = cofactor matrix / det
    // Scaling x by 2 gives det 2, it[0] = 0.5 and it[4] = it[8] = 1. The normal (1,1,0) becomes
    // (0.5,1,0) before it is normalised and stays perpendicular to the stretched surface, which
    // the plain matrix would not ensure.
    it[0] = (m3[4] * m3[8] - m3[5] * m3[7]) * inv;
    it[1] = (m3[5] * m3[6] - m3[3] * m3[8]) * inv;
    it[2] = (m3[3] * m3[7] - m3[4] * m3[6]) * inv;
    it[3] = (m3[2] * m3[7] - m3[1] * m3[8]) * inv;
    it[4] = (m3[0] * m3[8] - m3[2] * m3[6]) * inv;
    it[5] = (m3[1] * m3[6] - m3[0] * m3[7]) * inv;
    it[6] = (m3[1] * m3[5] - m3[2] * m3[4]) * inv;
    it[7] = (m3[2] * m3[3] - m3[0] * m3[5]) * inv;
    it[8] = (m3[0] * m3[4] - m3[1] * m3[3]) * inv;
    auto applyNormal = [&](const Vector3f& v)
    {
        Vector3f r(it[0] * v.x + it[3] * v.y + it[6] * v.z, it[1] * v.x + it[4] * v.y + it[7] * v.z,
                   it[2] * v.x + it[5] * v.y + it[8] * v.z);
        const float len = Magnitude(r);
        return len > 1e-5f ? r / len : Vector3f(0, 0, 0);
    };
    StrideIterator pos = m_VertexData.GetChannelAccess(kShaderChannelVertex);
    StrideIterator nrm = m_VertexData.GetChannelAccess(kShaderChannelNormal);
    StrideIterator tan = m_VertexData.GetChannelAccess(kShaderChannelTangent);
    // Normals and tangents in other formats keep the values copied above, because the loop reads
    // and writes plain floats.
    const bool floatNormals = nrm.begin && m_VertexData.GetChannel(kShaderChannelNormal).format == kVertexFormatFloat;
    const bool floatTangents = tan.begin && m_VertexData.GetChannel(kShaderChannelTangent).format == kVertexFormatFloat;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (pos.begin)
        {
            Vector3f p = matrix.MultiplyPoint3(ReadVector3(pos.begin + size_t(i) * pos.stride));
            std::memcpy(pos.begin + size_t(i) * pos.stride, &p, 12);
        }
        if (floatNormals)
        {
            Vector3f n = applyNormal(ReadVector3(nrm.begin + size_t(i) * nrm.stride));
            std::memcpy(nrm.begin + size_t(i) * nrm.stride, &n, 12);
        }
        if (floatTangents)
        {
            Vector3f t = applyNormal(ReadVector3(tan.begin + size_t(i) * tan.stride));
            // Twelve bytes are written, so the fourth component of the tangent stays as copied.
            std::memcpy(tan.begin + size_t(i) * tan.stride, &t, 12);
        }
    }
    m_IndexBuffer = source.m_IndexBuffer;
    m_SubMeshes = source.m_SubMeshes;
    m_LocalAABB = source.m_LocalAABB;
    SetChannelsDirty(source.GetAvailableChannels(), true);
    ForgetDerivedSkin();
}

// Checks that layout, sub-meshes, indices, skin and blend shapes agree, since later code indexes
// by them without checking again. The first problem found gives the reason; later groups of checks
// are then skipped, so they can rely on the earlier ones having passed.
bool Mesh::ValidateLoadedData()
{
    std::string reason;
    const char* layout = m_VertexData.ValidateLayout();
    const uint32_t vertexCount = GetVertexCount();
    // An empty string from the layout check means that no problem was found.
    if (*layout)
        reason = layout;
    else if (m_IndexBuffer.size() & 1)
        reason = "the index buffer has an odd number of bytes";
    if (reason.empty())
    {
        uint64_t expected = 0;
        for (const SubMesh& s : m_SubMeshes)
        {
            // Ranges must start at byte 0 and follow each other without gaps: 6 indices and then 3
            // need starts 0 and 12 and at least 18 bytes. The sums are 64-bit because a count of
            // 0x80000000, doubled in 32 bits, would wrap to 0 and pass.
            if (s.firstByte != expected || uint64_t(s.firstByte) + 2ull * s.indexCount > m_IndexBuffer.size())
            {
                reason = "a sub-mesh range lies outside the index buffer";
                break;
            }
            if (s.topology < kPrimitiveTriangles || s.topology > kPrimitivePoints)
            {
                reason = "a sub-mesh has an unknown topology";
                break;
            }
            // Batching copies a sub-mesh's vertex range out of the vertex
            // data: a range past the vertices would read beyond it.
            if (uint64_t(s.firstVertex) + s.vertexCount > vertexCount)
            {
                reason = "a sub-mesh's vertex range lies outside the vertices";
                break;
            }
            expected = uint64_t(s.firstByte) + 2ull * s.indexCount;
        }
    }
    if (reason.empty())
    {
        const uint16_t* idx = reinterpret_cast<const uint16_t*>(m_IndexBuffer.data());
        for (size_t i = 0; i < m_IndexBuffer.size() / 2; ++i)
            if (idx[i] >= vertexCount)
            {
                reason = "an index refers to a vertex beyond the vertex count";
                break;
            }
    }
    if (reason.empty() && !m_Skin.empty() && m_Skin.size() != vertexCount)
        reason = "the skin does not have one influence per vertex";
    if (reason.empty())
        for (const BoneInfluence& b : m_Skin)
            for (int k = 0; k < 4; ++k)
                if (b.boneIndex[k] < 0 || (!m_BindPose.empty() && size_t(b.boneIndex[k]) >= m_BindPose.size()))
                {
                    reason = "a bone index is negative or beyond the bind poses";
                    // Ends the loop over the four bones of this vertex; the loop over the vertices
                    // goes on and can only set the same text again.
                    k = 4;
                }
    if (reason.empty())
    {
        reason = ValidateBlendShapesForVertices(m_Shapes, vertexCount);
    }
    if (reason.empty())
        return true;
    ErrorString(Quoted(*this) + " refused: " + reason + ".");
    // Nothing of the refused data is kept where it could be read out of bounds.
    VertexData empty;
    m_VertexData.Swap(empty);
    m_IndexBuffer.clear();
    // One empty sub-mesh remains, the same state as in a new mesh.
    m_SubMeshes.assign(1, SubMesh());
    m_Skin.clear();
    m_Shapes = BlendShapeData();
    return false;
}

// ---------------------------------------------------------------------------
// Serialisation.

template <class TransferFunction> void Mesh::Transfer(TransferFunction& transfer)
{
    // One routine describes, remaps, reads and writes the mesh. The order of the calls is the
    // order in the stream, so moving, adding or removing one changes the stored form.
    Super::Transfer(transfer);
    transfer.SetVersion(8);
    transfer.Transfer(m_SubMeshes, "m_SubMeshes", 1);
    transfer.Transfer(m_Shapes, "m_Shapes", 1);
    transfer.Transfer(m_BindPose, "m_BindPose", 1);
    transfer.Transfer(m_BoneNameHashes, "m_BoneNameHashes", 1);
    transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash", 1);
    // Has to be transferred before the branch below: when reading, the value just loaded decides
    // which form the rest is treated as.
    transfer.Transfer(m_MeshCompression, "m_MeshCompression", 1);
    transfer.Transfer(m_StreamCompression, "m_StreamCompression", 1);
    transfer.Transfer(m_IsReadable, "m_IsReadable", 1);
    transfer.Transfer(m_KeepVertices, "m_KeepVertices", 1);
    transfer.Transfer(m_KeepIndices, "m_KeepIndices", 1);
    transfer.Align();

    const bool plain = m_MeshCompression == 0 || (transfer.GetFlags() & kTransferCopy);
    // Copies use the plain form whatever the compression setting, which keeps them free of
    // quantising loss. Describing and remapping also go this way, so they visit the real members.
    if (plain || transfer.IsDescribing() || transfer.IsRemapping())
    {
        transfer.Transfer(m_IndexBuffer, "m_IndexBuffer", 1);
        transfer.Transfer(m_Skin, "m_Skin", 1);
        transfer.Transfer(m_VertexData, "m_VertexData", 1);
        transfer.Align();
        // Both forms carry the same fields in the same order, so the plain form has an empty
        // compressed block here and the other form has empty plain fields.
        CompressedMesh empty;
        transfer.Transfer(empty, "m_CompressedMesh", 1);
    }
    else
    {
        std::vector<uint8_t> indexBuffer;
        std::vector<BoneInfluence> skin;
        VertexData vertexData;
        CompressedMesh compressed;
        // Only writing fills the block from the mesh; when reading, it starts empty and is filled
        // from the stream.
        if (transfer.IsWriting())
            compressed.Compress(*this, m_MeshCompression);
        transfer.Transfer(indexBuffer, "m_IndexBuffer", 1);
        transfer.Transfer(skin, "m_Skin", 1);
        transfer.Transfer(vertexData, "m_VertexData", 1);
        transfer.Align();
        transfer.Transfer(compressed, "m_CompressedMesh", 1);
        if constexpr (std::is_same<TransferFunction, BinaryStreamReader>::value)
        {
            // After a failed read the block may be incomplete, so it is not unpacked.
            if (!transfer.HasFailed())
            {
                std::string error;
                if (!compressed.Decompress(*this, &error))
                    ErrorString(Quoted(*this) + " refused: " + error + ".");
            }
        }
    }
    // Comes after the unpacking, so the stored box is the one that remains on the loaded mesh.
    transfer.Transfer(m_LocalAABB, "m_LocalAABB", 1);
    transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", 1);
    // Runs only for the binary reader, after both forms have reached the same members, so plain
    // and unpacked data pass the same checks.
    if constexpr (std::is_same<TransferFunction, BinaryStreamReader>::value)
        ValidateLoadedData();
}

IMPLEMENT_OBJECT_SERIALIZE(Mesh)
