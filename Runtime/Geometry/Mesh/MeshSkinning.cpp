/*
 * Deforms mesh vertices on the CPU. SkinMesh takes a filled SkinMeshInfo, applies blend shapes
 * into a temporary buffer when there are weights, then runs the bones over the result into the
 * destination; SkinMeshJob wraps it for a job system. Bone matrices and blend weights share one
 * block, obtained with AllocateStorage before they are filled and released with FreeStorage after
 * skinning. Separate helpers rebuild normals from triangles and check blend-shape data against a
 * vertex count.
 */
#include "Runtime/Geometry/Mesh/MeshSkinning.h"

#include <cmath>
#include <cstring>

#include "Runtime/Core/Math/MathKernels.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Geometry/Mesh/MeshTypes.h"

namespace
{
const float kBlendWeightEpsilon = 0.0001f;

// num / den for a positive den. Equal full weights of two frames, or a
// first frame at full weight 0, would divide by zero: the later frame then
// applies fully.
inline float FrameRatio(float num, float den)
{
    return den > 0.0f ? num / den : 1.0f;
}

inline Vector3f Load3(const uint8_t* p)
{
    // Copying bytes avoids any alignment demand on the vertex record.
    Vector3f v;
    std::memcpy(&v, p, 12);
    return v;
}

inline void Store3(uint8_t* p, const Vector3f& v)
{
    std::memcpy(p, &v, 12);
}

// Adds weight x the frame's deltas to the buffer's vertices.
void ApplyBlendShapeFrame(const SkinMeshInfo& info, const BlendShapeData& data, int frame, float weight,
                          uint8_t* buffer)
{
    // Negative weights end here too, which ApplyBlendShapes relies on when a weight lies past the
    // last frame.
    if (weight <= kBlendWeightEpsilon)
        return;
    if (weight > 1.0f)
        weight = 1.0f;
    const MeshBlendShape& shape = data.shapes[size_t(frame)];
    // The sum is taken in 64 bits, because two large 32-bit values could wrap round and pass the
    // test.
    if (uint64_t(shape.firstVertex) + shape.vertexCount > data.vertices.size())
        return;
    const bool normals = info.hasNormals && shape.hasNormals;
    // Tangent deltas are applied only when normals are present on both sides as well.
    const bool tangents = info.hasNormals && info.hasTangents && shape.hasNormals && shape.hasTangents;
    const BlendShapeVertex* v = data.vertices.data() + shape.firstVertex;
    const BlendShapeVertex* end = v + shape.vertexCount;
    for (; v != end; ++v)
    {
        // An index beyond the mesh would write outside the buffer, so that delta is skipped.
        if (v->index >= uint32_t(info.vertexCount))
            continue;
        uint8_t* vertex = buffer + size_t(v->index) * size_t(info.sourceStride);
        Store3(vertex, Load3(vertex) + v->vertex * weight);
        if (normals)
            Store3(vertex + info.normalOffset, Load3(vertex + info.normalOffset) + v->normal * weight);
        if (tangents)
            Store3(vertex + info.tangentOffset, Load3(vertex + info.tangentOffset) + v->tangent * weight);
    }
}

// Positions only, through the record's strides (tangents without normals).
void SkinPositionsStrided(const SkinMeshInfo& info)
{
    const uint8_t* src = info.source;
    uint8_t* dst = info.destination;
    const Matrix4x4f* bones = info.matrices;
    for (int i = 0; i < info.vertexCount; ++i)
    {
        Matrix4x4f m;
        // With one bone per vertex the influences are a plain array of bone indices, without
        // weights.
        if (info.bonesPerVertex == 1)
            m = bones[static_cast<const int32_t*>(info.influences)[i]];
        else
        {
            const int n = info.bonesPerVertex;
            const float* w;
            const int32_t* b;
            if (n == 2)
            {
                const BoneInfluence2Cached& r = static_cast<const BoneInfluence2Cached*>(info.influences)[i];
                w = r.weight;
                b = r.boneIndex;
            }
            else
            {
                const BoneInfluence& r = static_cast<const BoneInfluence*>(info.influences)[i];
                w = r.weight;
                b = r.boneIndex;
            }
            // Blends the matrices element by element. Weights 0.75 and 0.25 on translations 4 and
            // 8 give 3 + 2 = 5. The weights are used as given, so they should already add up to
            // one.
            for (int e = 0; e < 16; ++e)
            {
                float sum = bones[b[0]].m_Data[e] * w[0];
                for (int k = 1; k < n; ++k)
                    sum += bones[b[k]].m_Data[e] * w[k];
                m.m_Data[e] = sum;
            }
        }
        // Only the position is written; other fields of the destination record keep what they
        // held.
        Store3(dst, m.MultiplyPoint3(Load3(src)));
        src += info.sourceStride;
        dst += info.destinationStride;
    }
}

// Touches the first bytes of a block in 32-byte steps so the kernel starts
// on warm cache lines.
void WarmCache(const void* p, size_t bytes)
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < bytes; i += 32)
        __builtin_prefetch(b + i, 0, 3);
}
} // namespace

void SkinMeshInfo::Clear()
{
    // This also forgets the storage pointer without releasing it, so FreeStorage has to come first
    // on an info that owns a block.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

bool SkinMeshInfo::AllocateStorage()
{
    // The matrices come first to get the block's 64-byte alignment, and the weights follow. Two
    // bones and three weights take 128 + 12 = 140 bytes, with the weights at offset 128.
    const size_t size = size_t(blendWeightCount) * 4 + size_t(boneCount) * 64;
    storage = nullptr;
    matrices = nullptr;
    blendWeights = nullptr;
    // Needing no storage counts as success, with all pointers null.
    if (size == 0)
        return true;
    storage = KORVA_MALLOC_ALIGNED(kMemSkinning, size, 64);
    if (!storage)
        return false;
    matrices = static_cast<Matrix4x4f*>(storage);
    blendWeights = reinterpret_cast<float*>(static_cast<uint8_t*>(storage) + size_t(boneCount) * 64);
    return true;
}

void SkinMeshInfo::FreeStorage()
{
    // One release covers both arrays, since they point into the same block. Clearing the pointers
    // makes a second call harmless.
    if (storage)
        KORVA_FREE(kMemSkinning, storage);
    storage = nullptr;
    matrices = nullptr;
    blendWeights = nullptr;
}

void ApplyBlendShapes(const SkinMeshInfo& info, uint8_t* buffer)
{
    // Starts from the full source, so vertices no shape touches come through unchanged. The buffer
    // must hold sourceStride times vertexCount bytes.
    std::memcpy(buffer, info.source, size_t(info.sourceStride) * size_t(info.vertexCount));
    if (!info.blendShapes)
        return;
    const BlendShapeData& data = *info.blendShapes;
    // Weights without a matching channel, and channels without a weight, are ignored.
    const int channels = std::min<int>(info.blendWeightCount, int(data.channels.size()));
    for (int c = 0; c < channels; ++c)
    {
        const float w = info.blendWeights[c];
        if (w <= kBlendWeightEpsilon)
            continue;
        const MeshBlendShapeChannel& channel = data.channels[size_t(c)];
        const int first = channel.frameIndex;
        const int k = channel.frameCount;
        if (k <= 0 || first < 0 || uint64_t(first) + uint64_t(k) > data.shapes.size() ||
            uint64_t(first) + uint64_t(k) > data.fullWeights.size())
            continue;
        const float* full = data.fullWeights.data() + first;
        // Below the first frame's full weight the shape fades in from the base mesh: weight 25
        // against a full weight of 50 applies half. A single frame always takes this path, capped
        // at full strength.
        if (w < full[0] || k == 1)
        {
            ApplyBlendShapeFrame(info, data, first, FrameRatio(w, full[0]), buffer);
            continue;
        }
        int j = 0;
        // Stopping at k - 2 keeps frame j + 1 valid. With full weights 25, 50 and 100, a weight of
        // 75 ends at j = 1.
        while (j < k - 2 && w > full[j + 1])
            ++j;
        // That example gives t = 25 / 50 = 0.5, so both frames apply by half. A weight of 120
        // gives t = 1.4: the earlier frame's share is negative and skipped, and the last one is
        // capped at 1.
        const float t = FrameRatio(w - full[j], full[j + 1] - full[j]);
        ApplyBlendShapeFrame(info, data, first + j, 1.0f - t, buffer);
        ApplyBlendShapeFrame(info, data, first + j + 1, t, buffer);
    }
}

void SkinVertices(const SkinMeshInfo& info)
{
    // Other influence counts have no record layout here, so the destination is left untouched.
    if (info.bonesPerVertex != 1 && info.bonesPerVertex != 2 && info.bonesPerVertex != 4)
        return;
    if (info.hasTangents && !info.hasNormals)
    {
        SkinPositionsStrided(info);
        return;
    }
    const SkinVerticesFunc kernel = GetSkinVerticesFunction(info.bonesPerVertex, info.hasNormals, info.hasTangents);
    if (!kernel)
        return;
    // Warming stops at 4096 bytes, which is 64 matrices, and at 512 bytes of vertices.
    WarmCache(info.matrices, std::min<size_t>(size_t(info.boneCount) * 64, 4096));
    WarmCache(info.source, std::min<size_t>(size_t(info.sourceStride) * size_t(info.vertexCount), 512));
    kernel(info.matrices, info.source, info.source + size_t(info.sourceStride) * size_t(info.vertexCount),
           info.influences, info.destination);
}

void SkinMesh(SkinMeshInfo& info)
{
    const size_t bytes = size_t(info.sourceStride) * size_t(info.vertexCount);
    // With nothing to deform the source is copied as it is, so the destination needs room for
    // records of the source's stride.
    if (info.boneCount == 0 && info.blendWeightCount == 0)
    {
        std::memcpy(info.destination, info.source, bytes);
        return;
    }
    if (info.blendWeightCount > 0)
    {
        // An empty mesh still asks for 16 bytes, so the allocation size is never zero.
        uint8_t* buffer = static_cast<uint8_t*>(KORVA_MALLOC_ALIGNED(kMemSkinning, bytes ? bytes : 16, 16));
        ApplyBlendShapes(info, buffer);
        if (info.boneCount > 0)
        {
            // The bones must read the shaped vertices. Working on a copy leaves the caller's
            // source pointer alone; the copy borrows the storage and must not release it.
            SkinMeshInfo skin = info;
            skin.source = buffer;
            SkinVertices(skin);
        }
        else
            std::memcpy(info.destination, buffer, bytes);
        KORVA_FREE(kMemSkinning, buffer);
        return;
    }
    SkinVertices(info);
}

int SkinMeshJob(void* info)
{
    // The info must stay alive and unchanged until the job has finished.
    SkinMesh(*static_cast<SkinMeshInfo*>(info));
    return 0;
}

void RecalculateNormalsKernel(const uint8_t* positions, int positionStride, const uint32_t* indices, int vertexCount,
                              int triangleCount, uint8_t* normals, int normalStride)
{
    const Vector3f zero(0, 0, 0);
    // The normals are summed up below, so they have to start from zero.
    for (int i = 0; i < vertexCount; ++i)
        Store3(normals + size_t(i) * normalStride, zero);
    for (int t = 0; t < triangleCount; ++t)
    {
        // Every index must be below vertexCount, as it addresses both the positions and the
        // normals directly.
        const uint32_t a = indices[t * 3], b = indices[t * 3 + 1], c = indices[t * 3 + 2];
        const Vector3f pa = Load3(positions + size_t(a) * positionStride);
        const Vector3f pb = Load3(positions + size_t(b) * positionStride);
        const Vector3f pc = Load3(positions + size_t(c) * positionStride);
        // Not normalised: larger triangles weigh more.
        const Vector3f n = Cross(pb - pa, pc - pa);
        for (uint32_t v : {a, b, c})
        {
            uint8_t* p = normals + size_t(v) * normalStride;
            Store3(p, Load3(p) + n);
        }
    }
    for (int i = 0; i < vertexCount; ++i)
    {
        uint8_t* p = normals + size_t(i) * normalStride;
        const Vector3f n = Load3(p);
        const float sq = Dot(n, n);
        // A vertex in no triangle, or whose sum cancels out, keeps a zero normal instead of
        // causing a division by zero.
        if (sq != 0.0f)
            Store3(p, n * (1.0f / std::sqrt(sq)));
    }
}

const char* ValidateBlendShapesForVertices(const BlendShapeData& shapes, uint32_t vertexCount)
{
    // The checks run in this order and the first failure is the one reported. Sums are taken in 64
    // bits so large values cannot wrap into range.
    for (const MeshBlendShape& s : shapes.shapes)
        if (uint64_t(s.firstVertex) + s.vertexCount > shapes.vertices.size())
            return "a blend shape's vertex range lies outside its vertices";
    for (const BlendShapeVertex& v : shapes.vertices)
        if (v.index >= vertexCount)
            return "a blend-shape vertex refers to a vertex beyond the vertex count";
    for (const MeshBlendShapeChannel& c : shapes.channels)
        if (c.frameIndex < 0 || c.frameCount < 0 ||
            uint64_t(c.frameIndex) + uint64_t(c.frameCount) > shapes.shapes.size())
            return "a blend-shape channel's frames lie outside its shapes";
    // The counts must match only when there are shapes; without any, the weights are not compared.
    if (shapes.fullWeights.size() != shapes.shapes.size() && !shapes.shapes.empty())
        return "the blend shapes do not have one full weight per frame";
    return "";
}
