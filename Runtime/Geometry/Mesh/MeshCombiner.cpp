/*
 * Merges several source meshes into one target mesh in two steps, vertices first and then
 * triangles. CombineMeshes checks the inputs, runs CombineMeshVertices, goes on to
 * CombineMeshIndices only if that succeeded, and finally refreshes the bounds and vertex layout.
 * The two steps share no offset table: each walks the instances in the same order and adds up
 * source vertex counts, so the order and the set of instances must agree between them. Sources are
 * only read, while the target is cleared and refilled.
 */
#include "Runtime/Geometry/Mesh/MeshCombiner.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"

namespace
{
const float kScaleTolerance = 0.00001f;

// The checks short-circuit, so a null mesh is never dereferenced. An instance that fails
// contributes no vertices and does not advance the vertex or bind pose offsets.
bool IsValid(const CombineInstance& ci)
{
    return ci.mesh && ci.mesh->GetVertexData().GetDataPtr() && ci.subMeshIndex >= 0 &&
           uint32_t(ci.subMeshIndex) < ci.mesh->GetSubMeshCount();
}

// The comparison is exact: a value merely close to (1, 1, 0, 0) counts as a real scale-offset and
// gives the target a second texture coordinate channel.
bool HasIdentityScaleOffset(const CombineInstance& ci)
{
    const Vector4f& s = ci.lightmapScaleOffset;
    return s.x == 1.0f && s.y == 1.0f && s.z == 0.0f && s.w == 0.0f;
}

// Copies bytes instead of casting the pointer, because an element inside an interleaved stream
// need not be aligned for T. T must match the size and format the channel is stored in; nothing
// here checks it.
template <class T> T Read(const StrideIterator& it, uint32_t i)
{
    T v;
    std::memcpy(&v, it.begin + size_t(i) * it.stride, sizeof(T));
    return v;
}

template <class T> void Write(const StrideIterator& it, uint32_t i, const T& v)
{
    std::memcpy(it.begin + size_t(i) * it.stride, &v, sizeof(T));
}

// Only the sign matters to the caller: negative means the transform mirrors, as scale (-1, 1, 1)
// does with determinant -1. Doubles keep the product of three very small scales from underflowing
// to zero and losing that sign.
double Determinant3x3(const Matrix4x4f& m)
{
    const double a = m.Get(0, 0), b = m.Get(0, 1), c = m.Get(0, 2);
    const double d = m.Get(1, 0), e = m.Get(1, 1), f = m.Get(1, 2);
    const double g = m.Get(2, 0), h = m.Get(2, 1), i = m.Get(2, 2);
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

// Unit length, or the vector itself when it has none.
Vector3f NormalizeOrKeep(const Vector3f& v)
{
    const float len = Magnitude(v);
    return len > 0.0f ? v / len : v;
}
} // namespace

// Works in two passes: the first sums vertices, channels and bind poses, the second copies. The
// target must not be among the sources, since it is cleared before they are read; CombineMeshes
// checks this, so a direct caller has to ensure it.
bool CombineMeshVertices(const CombineInstances& instances, const std::string& name, Mesh& target, bool useMatrices)
{
    uint64_t total = 0;
    uint32_t channels = 1u << kShaderChannelVertex;
    bool skinned = false;
    size_t bindPoseTotal = 0;
    for (const CombineInstance& ci : instances)
    {
        if (!IsValid(ci))
            continue;
        // The whole mesh is counted, not just the vertices its sub-mesh uses. A 40000-vertex mesh
        // listed twice for two of its sub-meshes adds up to 80000 and is refused.
        total += ci.mesh->GetVertexCount();
        const uint32_t has = ci.mesh->GetAvailableChannels();
        channels |= has & ((1u << kShaderChannelNormal) | (1u << kShaderChannelColor) |
                           (1u << kShaderChannelTexCoord0) | (1u << kShaderChannelTangent));
        // A scale-offset alone is enough to require the second set, because its result has to be
        // stored somewhere even if the source has only the first set.
        if ((has & (1u << kShaderChannelTexCoord1)) || !HasIdentityScaleOffset(ci))
            channels |= 1u << kShaderChannelTexCoord1;
        if (!ci.mesh->GetBindposes().empty() && !ci.mesh->GetSkinInfluences().empty())
            skinned = true;
        // Poses are counted for unskinned sources too, since the copy below appends the poses of
        // each valid instance once any source is skinned.
        bindPoseTotal += ci.mesh->GetBindposes().size();
    }
    // Indices are 16-bit: more vertices than that would wrap and corrupt
    // the combined triangles.
    if (total > kMeshMaxVertices)
    {
        ErrorString(std::string("Cannot combine meshes into '") + name + "': the combined mesh would have " +
                    std::to_string(total) + " vertices, more than the 65535 a mesh may have.");
        return false;
    }
    const uint32_t count = uint32_t(total);
    // First change to the target. The vertex limit has to be tested before this point for a
    // refusal to leave the target intact.
    target.Clear(true);
    target.ResizeVertices(count, channels, target.GetStreamLayout(), target.GetChannelFormatLayout());
    target.SetName(name.c_str());

    std::vector<BoneInfluence>& skin = target.GetSkinForWriting();
    std::vector<Matrix4x4f>& poses = target.GetBindposesForWriting();
    if (skinned)
    {
        skin.assign(count, BoneInfluence());
        poses.resize(bindPoseTotal);
        target.m_BoneNameHashes.assign(bindPoseTotal, 0);
    }

    // One normal matrix per instance; non-uniformly scaled ones renormalise.
    const bool needNormalMatrices =
        useMatrices && (channels & ((1u << kShaderChannelNormal) | (1u << kShaderChannelTangent)));
    // Sized by all instances, including invalid ones, so that index k means the same here as in
    // the copy loop. Both arrays stay empty when no normals or tangents need transforming.
    std::vector<Matrix3x3f> normalMatrices(needNormalMatrices ? instances.size() : 0);
    std::vector<uint8_t> renormalise(normalMatrices.size(), 0);
    for (size_t k = 0; k < normalMatrices.size(); ++k)
    {
        const Matrix4x4f& m = instances[k].transform;
        float scale = 1.0f;
        const ScaleKind kind = ClassifyMatrixScale(m, scale, kScaleTolerance);
        Matrix3x3f n(m);
        if (kind == kNonUniformScaleTransform)
        {
            // Scale (2, 1, 1) gives the inverse transpose (0.5, 1, 1), which turns the normal
            // (0.707, 0.707, 0) into (0.354, 0.707, 0). The direction is right but the length is
            // not, hence the renormalise flag.
            n.InvertTranspose();
            renormalise[k] = 1;
        }
        else
            for (float& e : n.m_Data)
                e /= scale;
        normalMatrices[k] = n;
    }

    // These iterators point into the target's vertex storage, so they are fetched after the
    // resize, and nothing may resize the target until the copy is done. A null begin marks a
    // channel the target lacks.
    const VertexData& out = target.GetVertexData();
    const StrideIterator dPos = out.GetChannelAccess(kShaderChannelVertex);
    const StrideIterator dNormal = out.GetChannelAccess(kShaderChannelNormal);
    const StrideIterator dTangent = out.GetChannelAccess(kShaderChannelTangent);
    const StrideIterator dUV0 = out.GetChannelAccess(kShaderChannelTexCoord0);
    const StrideIterator dUV1 = out.GetChannelAccess(kShaderChannelTexCoord1);
    const StrideIterator dColor = out.GetChannelAccess(kShaderChannelColor);
    uint32_t offset = 0;
    size_t poseOffset = 0;
    for (size_t k = 0; k < instances.size(); ++k)
    {
        const CombineInstance& ci = instances[k];
        if (!IsValid(ci))
            continue;
        const Mesh& src = *ci.mesh;
        const uint32_t n = src.GetVertexCount();
        const VertexData& in = src.GetVertexData();
        const StrideIterator sPos = in.GetChannelAccess(kShaderChannelVertex);
        for (uint32_t i = 0; i < n && dPos.begin && sPos.begin; ++i)
        {
            const Vector3f p = Read<Vector3f>(sPos, i);
            Write(dPos, offset + i, useMatrices ? ci.transform.MultiplyPoint3(p) : p);
        }
        if (dNormal.begin)
        {
            const StrideIterator s = in.GetChannelAccess(kShaderChannelNormal);
            for (uint32_t i = 0; i < n; ++i)
            {
                // A source without normals gets a constant up vector, which is deliberately left
                // untransformed by the s.begin test below.
                Vector3f v = s.begin ? Read<Vector3f>(s, i) : Vector3f(0, 1, 0);
                if (s.begin && needNormalMatrices)
                {
                    v = normalMatrices[k].MultiplyVector3(v);
                    if (renormalise[k])
                        v = NormalizeOrKeep(v);
                }
                Write(dNormal, offset + i, v);
            }
        }
        if (dTangent.begin)
        {
            const StrideIterator s = in.GetChannelAccess(kShaderChannelTangent);
            for (uint32_t i = 0; i < n; ++i)
            {
                Vector4f t = s.begin ? Read<Vector4f>(s, i) : Vector4f(1, 0, 0, 1);
                if (s.begin && needNormalMatrices)
                {
                    Vector3f v = normalMatrices[k].MultiplyVector3(Vector3f(t.x, t.y, t.z));
                    if (renormalise[k])
                        v = NormalizeOrKeep(v);
                    // The w component is carried over unchanged; only the direction goes through
                    // the matrix.
                    t = Vector4f(v.x, v.y, v.z, t.w);
                }
                Write(dTangent, offset + i, t);
            }
        }
        if (dUV0.begin)
        {
            const StrideIterator s = in.GetChannelAccess(kShaderChannelTexCoord0);
            for (uint32_t i = 0; i < n; ++i)
                Write(dUV0, offset + i, s.begin ? Read<Vector2f>(s, i) : Vector2f(0, 0));
        }
        if (dUV1.begin)
        {
            // Falls back to the first set when the source has no second one, and to zeros when it
            // has neither.
            StrideIterator s = in.GetChannelAccess(kShaderChannelTexCoord1);
            if (!s.begin)
                s = in.GetChannelAccess(kShaderChannelTexCoord0);
            const bool plain = HasIdentityScaleOffset(ci);
            const Vector4f& so = ci.lightmapScaleOffset;
            for (uint32_t i = 0; i < n; ++i)
            {
                Vector2f uv = s.begin ? Read<Vector2f>(s, i) : Vector2f(0, 0);
                // Scale is in x and y, offset in z and w: with (0.5, 0.5, 0.25, 0) the coordinate
                // (1, 1) becomes (0.75, 0.5).
                if (s.begin && !plain)
                    uv = Vector2f(so.z + so.x * uv.x, so.w + so.y * uv.y);
                Write(dUV1, offset + i, uv);
            }
        }
        if (dColor.begin)
        {
            const StrideIterator s = in.GetChannelAccess(kShaderChannelColor);
            // Colours move as raw 32-bit values with no conversion. The default sets all four
            // bytes to 255, opaque white.
            for (uint32_t i = 0; i < n; ++i)
                Write(dColor, offset + i, s.begin ? Read<uint32_t>(s, i) : 0xFFFFFFFFu);
        }
        if (skinned)
        {
            const std::vector<BoneInfluence>& srcSkin = src.GetSkinInfluences();
            // A source whose influence count differs from its vertex count keeps the default
            // influences assigned earlier.
            if (srcSkin.size() == n)
                for (uint32_t i = 0; i < n; ++i)
                {
                    BoneInfluence b = srcSkin[i];
                    for (int j = 0; j < 4; ++j)
                        b.boneIndex[j] += int32_t(poseOffset);
                    skin[offset + i] = b;
                }
            const std::vector<Matrix4x4f>& srcPoses = src.GetBindposes();
            std::copy(srcPoses.begin(), srcPoses.end(), poses.begin() + long(poseOffset));
            if (src.m_BoneNameHashes.size() == srcPoses.size())
                std::copy(src.m_BoneNameHashes.begin(), src.m_BoneNameHashes.end(),
                          target.m_BoneNameHashes.begin() + long(poseOffset));
            poseOffset += srcPoses.size();
        }
        offset += n;
    }
    // The root bone comes from the first entry alone; a null mesh there gives 0 even if later
    // sources have one.
    if (skinned)
        target.m_RootBoneNameHash = !instances.empty() && instances[0].mesh ? instances[0].mesh->m_RootBoneNameHash : 0;
    target.SetChannelsDirty(target.GetAvailableChannels(), false);
    return true;
}

void CombineMeshIndices(const CombineInstances& instances, Mesh& target, bool mergeSubMeshes, bool useVertexOffsets)
{
    size_t size = 0;
    for (const CombineInstance& ci : instances)
        if (IsValid(ci))
        {
            const size_t n = ci.mesh->GetSubMesh(uint32_t(ci.subMeshIndex)).indexCount;
            // A merged buffer holds the sum of all index counts, while separate sub-meshes reuse
            // one buffer that needs only the largest. This is just a reservation; push_back can
            // still grow it.
            size = mergeSubMeshes ? size + n : std::max(size, n);
        }
    std::vector<uint16_t> buffer;
    buffer.reserve(size + 1);
    std::vector<uint32_t> triangles;
    // Without merging, sub-mesh k belongs to instance k. Skipped instances keep their slot and
    // receive an empty index list, so the numbering stays aligned with the input.
    target.SetSubMeshCount(mergeSubMeshes ? 1 : uint32_t(std::max<size_t>(instances.size(), 1)));
    const int options = kSetTriangles16Bit | kSetTrianglesWholeMeshBounds;
    uint32_t running = 0;
    for (size_t k = 0; k < instances.size(); ++k)
    {
        const CombineInstance& ci = instances[k];
        if (!mergeSubMeshes)
            buffer.clear();
        if (ci.mesh && ci.subMeshIndex >= 0 && uint32_t(ci.subMeshIndex) < ci.mesh->GetSubMeshCount())
        {
            const uint32_t base = useVertexOffsets ? uint32_t(ci.vertexOffset) : running;
            // Advances by the full vertex count, as the vertex step does, and also when the
            // triangles are refused below. After sources of 4 and 6 vertices the third starts at
            // 10.
            running += ci.mesh->GetVertexCount();
            ci.mesh->GetTriangles(triangles, ci.subMeshIndex);
            // Indices are stored in 16 bits: a vertex past 65535 would wrap
            // onto another vertex and corrupt the triangles.
            const uint32_t highest = triangles.empty() ? 0 : *std::max_element(triangles.begin(), triangles.end());
            // The sum is 64-bit so it cannot wrap. A negative vertexOffset is caught as well: -1
            // converts to 4294967295, far past the limit.
            if (uint64_t(base) + highest > kMeshMaxVertices)
            {
                ErrorString(FormatString("Cannot combine the triangles of mesh %s: vertex %u lies past the 65535 "
                                         "a mesh may have.",
                                         ci.mesh->GetName(), unsigned(uint64_t(base) + highest))
                                .c_str());
                triangles.clear();
            }
            // Mirroring turns triangles inside out. Reading the list backwards restores the
            // facing: 0 1 2 3 4 5 becomes 5 4 3 2 1 0, which reverses each triangle's winding
            // along with the triangle order.
            if (Determinant3x3(ci.transform) >= 0)
                for (uint32_t v : triangles)
                    buffer.push_back(uint16_t(base + v));
            else
                for (auto it = triangles.rbegin(); it != triangles.rend(); ++it)
                    buffer.push_back(uint16_t(base + *it));
        }
        if (!mergeSubMeshes)
            target.SetTriangles(buffer.data(), int(buffer.size()), int(k), kPrimitiveTriangles, options);
    }
    if (mergeSubMeshes)
        target.SetTriangles(buffer.data(), int(buffer.size()), 0, kPrimitiveTriangles, options);
}

// All checks run before the target is touched. A null mesh or a bad sub-mesh index only warns and
// that instance is skipped later, while an unreadable mesh or the target among its own sources
// abandons the whole combine.
void CombineMeshes(const CombineInstances& instances, Mesh& target, bool mergeSubMeshes, bool useMatrices)
{
    if (!target.m_IsReadable)
    {
        ErrorString(FormatString("Cannot combine into mesh that does not allow access: %s", target.GetName()).c_str());
        return;
    }
    for (size_t i = 0; i < instances.size(); ++i)
    {
        const CombineInstance& ci = instances[i];
        if (!ci.mesh)
        {
            WarningString(FormatString("Combine mesh instance %zu is null.", i).c_str());
            continue;
        }
        if (ci.subMeshIndex < 0 || uint32_t(ci.subMeshIndex) >= ci.mesh->GetSubMeshCount())
            WarningString(
                FormatString("Submesh index %d is invalid for mesh %s.", ci.subMeshIndex, ci.mesh->GetName()).c_str());
        if (!ci.mesh->m_IsReadable)
        {
            ErrorString(FormatString("Cannot combine mesh that does not allow access: %s", ci.mesh->GetName()).c_str());
            return;
        }
        if (ci.mesh == &target)
        {
            ErrorString(FormatString("Cannot combine into a mesh that is also in the CombineInstances input: %s",
                                     target.GetName())
                            .c_str());
            return;
        }
    }
    if (!CombineMeshVertices(instances, target.GetName(), target, useMatrices))
        return;
    // Passing false ignores each instance's vertexOffset and uses running counts, which match how
    // the vertex step packed the sources.
    CombineMeshIndices(instances, target, mergeSubMeshes, false);
    target.RecalculateBounds();
    target.ApplyLayoutAfterSkinChange();
}
