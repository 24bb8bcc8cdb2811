/*
 * Packs a mesh's vertices, indices and skin into bit vectors and rebuilds them. Compress quantises
 * Float channels with bit counts chosen by level, keeps only x, y and signs of normals and
 * tangents, and stores bone weights in 31sts with the last share implied where it can be.
 * Decompress checks the counts first, then sizes the mesh's buffers, and then decodes into them.
 * The skin loops of the two methods mirror each other, so a change to one needs the same change in
 * the other.
 */
#include "Runtime/Geometry/Mesh/CompressedMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Geometry/Mesh/Mesh.h"

namespace
{
// Bits for each stored number of a channel; levels 1 to 3 go from finest to coarsest, and any
// other level gets 0 throughout.
struct LevelBits
{
    int positions, uvs, normals, tangents;
};

LevelBits BitsForLevel(int level)
{
    switch (level)
    {
    case 1:
        return {20, 16, 8, 8};
    case 2:
        return {16, 10, 8, 8};
    case 3:
        return {10, 8, 6, 6};
    default:
        return {0, 0, 0, 0};
    }
}

// (x, y) of a 3- or 4-component float channel and the signs of z (and w).
void PackDirections(const VertexData& vd, int channel, uint32_t count, int bits, bool withW, PackedFloatVector& xy,
                    PackedIntVector& signs)
{
    // The size of z is left out because it follows from unit length. For (0.6, 0, -0.8) the pair
    // (0.6, 0) and sign 0 are stored; unpacking takes sqrt(1 - 0.36) = 0.8 and negates it.
    StrideIterator it = vd.GetChannelAccess(channel);
    std::vector<float> pairs(size_t(count) * 2);
    std::vector<uint32_t> s;
    s.reserve(size_t(count) * (withW ? 2 : 1));
    for (uint32_t i = 0; i < count; ++i)
    {
        float v[4] = {0, 0, 0, 0};
        std::memcpy(v, it.begin + size_t(i) * it.stride, withW ? 16 : 12);
        pairs[i * 2] = v[0];
        pairs[i * 2 + 1] = v[1];
        // With w the signs alternate z, w for each vertex; UnpackDirections relies on that order.
        // A value of exactly 0 is stored as sign 0, the negative case.
        s.push_back(v[2] > 0 ? 1 : 0);
        if (withW)
            s.push_back(v[3] > 0 ? 1 : 0);
    }
    xy.PackFloats(pairs.data(), 2, 8, int(count), bits, false);
    signs.PackInts(s.data(), uint32_t(s.size()));
}

void UnpackDirections(const PackedFloatVector& xy, const PackedIntVector& signsPacked, bool withW, uint8_t* out,
                      int stride, uint32_t maxVertices)
{
    std::vector<float> pairs(xy.m_NumItems);
    xy.UnpackFloats(pairs.data(), 1, 4, 0, -1);
    std::vector<uint32_t> signs(signsPacked.m_NumItems);
    signsPacked.UnpackInts(signs.data());
    const uint32_t perVertex = withW ? 2 : 1;
    // The smallest of stored pairs, room in the mesh and complete sign sets decides how many
    // vertices are written, so neither the inputs nor the output are overrun.
    uint32_t n = xy.m_NumItems > 1 ? xy.m_NumItems / 2 : 0;
    n = std::min(n, maxVertices);
    n = std::min<uint32_t>(n, uint32_t(signs.size() / perVertex));
    for (uint32_t i = 0; i < n; ++i)
    {
        float x = pairs[i * 2], y = pairs[i * 2 + 1], z;
        // Rounding can push x and y outside the unit circle: 0.8 and 0.61 give 1 - 0.64 - 0.3721 =
        // -0.0121, which has no real root. Such a pair is scaled back to length 1 and z becomes 0.
        const float zz = 1.0f - x * x - y * y;
        if (zz >= 0.0f)
            z = std::sqrt(zz);
        else
        {
            const float len = std::sqrt(x * x + y * y);
            x /= len;
            y /= len;
            z = 0.0f;
        }
        if (signs[i * perVertex] == 0)
            z = -z;
        float v[4] = {x, y, z, 0.0f};
        // Only the sign of w was kept, so it comes back as exactly 1 or -1.
        if (withW)
            v[3] = signs[i * 2 + 1] ? 1.0f : -1.0f;
        std::memcpy(out + size_t(i) * stride, v, withW ? 16 : 12);
    }
}
} // namespace

void CompressedMesh::Compress(Mesh& mesh, int level)
{
    const LevelBits bits = BitsForLevel(level);
    const VertexData& vd = mesh.GetVertexData();
    const uint32_t count = mesh.GetVertexCount();
    // The packing below reads channel memory directly as floats, so other formats are refused
    // here, before any vector is filled, the indices included.
    const bool floatChannels = vd.ChannelFormatsMatch(kVertexChannelsDefault);
    if (!floatChannels)
    {
        // Compact stored formats are not quantised again: they are written
        // as Float first.
        ErrorString(std::string("Mesh '") + mesh.GetName() +
                    "' has compact vertex formats and cannot be compressed; it is written without vertices.");
        return;
    }

    StrideIterator pos = vd.GetChannelAccess(kShaderChannelVertex);
    if (pos.begin)
        m_Vertices.PackFloats(reinterpret_cast<const float*>(pos.begin), 3, pos.stride, int(count), bits.positions,
                              false);

    const std::vector<uint8_t>& ib = mesh.GetIndexBuffer();
    // The index buffer is held as bytes, two to an index.
    m_Triangles.PackUInt16(reinterpret_cast<const uint16_t*>(ib.data()), uint32_t(ib.size() / 2));

    const bool uv0 = vd.HasChannel(kShaderChannelTexCoord0), uv1 = vd.HasChannel(kShaderChannelTexCoord1);
    if (uv0 && uv1)
    {
        // Both sets go into one vector, all of the first and then all of the second. With 100
        // vertices that is 400 floats, the second set starting at float 200. Decompress recognises
        // the second set by a count of exactly four floats a vertex.
        std::vector<float> buffer(size_t(count) * 4, 0.0f);
        mesh.GetUV(0, reinterpret_cast<Vector2f*>(buffer.data()));
        mesh.GetUV(1, reinterpret_cast<Vector2f*>(buffer.data() + size_t(count) * 2));
        m_UV.PackFloats(buffer.data(), 2, 8, int(count) * 2, bits.uvs, true);
    }
    else if (uv0)
    {
        StrideIterator it = vd.GetChannelAccess(kShaderChannelTexCoord0);
        m_UV.PackFloats(reinterpret_cast<const float*>(it.begin), 2, it.stride, int(count), bits.uvs, true);
    }
    else if (uv1)
        ErrorString("Mesh compression doesn't work on Meshes wich only have a UV1 channel but no UV0 channel. UVs "
                    "will be dropped.");

    if (vd.HasChannel(kShaderChannelNormal))
        PackDirections(vd, kShaderChannelNormal, count, bits.normals, false, m_Normals, m_NormalSigns);
    if (vd.HasChannel(kShaderChannelTangent))
        PackDirections(vd, kShaderChannelTangent, count, bits.tangents, true, m_Tangents, m_TangentSigns);

    if (vd.HasChannel(kShaderChannelColor))
    {
        StrideIterator it = vd.GetChannelAccess(kShaderChannelColor);
        std::vector<uint32_t> colors(count);
        // Each colour's four bytes are carried as one 32-bit integer, without conversion.
        for (uint32_t i = 0; i < count; ++i)
            std::memcpy(&colors[i], it.begin + size_t(i) * it.stride, 4);
        m_Colors.PackInts(colors.data(), count);
    }

    const std::vector<BoneInfluence>& skin = mesh.GetSkinInfluences();
    if (!skin.empty())
    {
        std::vector<uint32_t> weights, bones;
        for (const BoneInfluence& b : skin)
        {
            // Slot of the last non-zero weight, 0 when just the first slot is used. Zero weights
            // before it are still written, since the slots are stored by position.
            int last = 0;
            for (int l = 1; l < 4; ++l)
                if (b.weight[l] != 0.0f)
                    last = l;
            int sum = 0;
            for (int l = 0;; ++l)
            {
                // Truncation loses some 31sts: 0.5, 0.3 and 0.2 become 15, 9 and 6, a sum of 30.
                const int q = int(b.weight[l] * 31.0f);
                weights.push_back(uint32_t(std::max(0, q)));
                bones.push_back(uint32_t(b.boneIndex[l]));
                sum += q;
                // At most three weights are written for a vertex. A sum of 31 also ends it,
                // because the decoder takes 31 as the end of a vertex.
                if (l + 1 > last || l + 1 > 2 || sum >= 31)
                    break;
            }
            // With four influences the fourth stores only its bone: 0.4, 0.3, 0.2, 0.1 write 12,
            // 9, 6 and four bones, and the decoder gives the fourth 31 - 27 = 4 parts. With fewer,
            // the shortfall goes to the last weight written, so 15, 9, 6 becomes 15, 9, 7; without
            // that the sum would miss 31 and the decoder would run on into the next vertex's
            // weights.
            if (last == 3 && sum <= 30)
                bones.push_back(uint32_t(b.boneIndex[3]));
            else if (last <= 2 && sum <= 30)
                weights.back() += uint32_t(31 - sum);
        }
        m_Weights.PackInts(weights.data(), uint32_t(weights.size()));
        m_BoneIndices.PackInts(bones.data(), uint32_t(bones.size()));
    }
}

bool CompressedMesh::Decompress(Mesh& mesh, std::string* error) const
{
    // Empties indices, vertices and skin, so a refused mesh keeps no partly decoded geometry. It
    // is also used from the skin loop, after the other channels have been written.
    auto fail = [&](const char* why)
    {
        if (error)
            *error = why;
        mesh.GetIndexBufferForWriting().clear();
        mesh.ResizeVertices(0, 0, mesh.GetStreamLayout(), mesh.GetChannelFormatLayout());
        mesh.GetSkinForWriting().clear();
        return false;
    };
    // Every packed vector must hold the bytes its count and bit size claim
    // before anything is read from it.
    const PackedFloatVector* floats[] = {&m_Vertices, &m_UV, &m_BindPoses, &m_Normals, &m_Tangents};
    const PackedIntVector* ints[] = {&m_NormalSigns, &m_TangentSigns, &m_Weights,
                                     &m_BoneIndices, &m_Triangles,    &m_Colors};
    for (const PackedFloatVector* v : floats)
        if (!v->IsConsistent())
            return fail("a compressed vector's bit size is above 32 or its data is shorter than its items");
    for (const PackedIntVector* v : ints)
        if (!v->IsConsistent())
            return fail("a compressed vector's bit size is above 32 or its data is shorter than its items");

    // Three floats make a vertex, and a remainder is dropped: 301 items give 100 vertices.
    const uint32_t vertexCount = m_Vertices.m_NumItems / 3;
    if (vertexCount > kMeshMaxVertices)
        return fail("the compressed mesh has more than 65535 vertices");

    // Items of bit size 0 take no bytes, so a damaged count could claim
    // billions of them and each would be decoded into memory. Per-vertex
    // vectors hold at most a few items a vertex; the indices and bind poses
    // of bit size 0 are bounded by the sub-meshes and the bone names.
    const struct
    {
        uint32_t items, perVertex;
    } perVertex[] = {{m_UV.m_NumItems, 4},      {m_Normals.m_NumItems, 2},      {m_NormalSigns.m_NumItems, 1},
                     {m_Tangents.m_NumItems, 2}, {m_TangentSigns.m_NumItems, 2}, {m_Colors.m_NumItems, 1},
                     {m_Weights.m_NumItems, 4},  {m_BoneIndices.m_NumItems, 4}};
    for (const auto& v : perVertex)
        if (uint64_t(v.items) > uint64_t(vertexCount) * v.perVertex)
            return fail("a compressed vector holds more items than the vertices need");
    uint64_t subMeshIndices = 0;
    for (uint32_t s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        // The furthest index any sub-mesh reaches: a first byte of 12 and a count of 6 end at
        // index 12.
        const SubMesh& sub = mesh.GetSubMesh(s);
        subMeshIndices = std::max<uint64_t>(subMeshIndices, sub.firstByte / 2 + uint64_t(sub.indexCount));
    }
    if (m_Triangles.m_BitSize == 0 && m_Triangles.m_NumItems > subMeshIndices)
        return fail("the compressed indices reach beyond the sub-meshes");
    // Indices of bit size 0 are all vertex 0, so every triangle of them is
    // degenerate; the sub-mesh counts bounding them are themselves only
    // numbers in the data. More of them than three for each vertex a mesh
    // may have are refused rather than decoded into memory.
    if (m_Triangles.m_BitSize == 0 && m_Triangles.m_NumItems > 3u * kMeshMaxVertices)
        return fail("the compressed indices are more degenerate triangles than a mesh can hold");
    if (m_BindPoses.m_BitSize == 0 && m_BindPoses.m_NumItems / 16 > mesh.m_BoneNameHashes.size())
        return fail("the compressed bind poses outnumber the bones");

    // Writing into the mesh starts here. The buffer gets its full size first, because the
    // unpacking stores every index straight into it.
    std::vector<uint8_t>& ib = mesh.GetIndexBufferForWriting();
    ib.assign(size_t(m_Triangles.m_NumItems) * 2, 0);
    m_Triangles.UnpackUInt16(reinterpret_cast<uint16_t*>(ib.data()));

    // A channel is created only when its vector holds items, so the unpacking below finds storage
    // for each one it decodes.
    uint32_t mask = 0;
    if (m_Vertices.m_NumItems)
        mask |= 1u << kShaderChannelVertex;
    if (m_Normals.m_NumItems)
        mask |= 1u << kShaderChannelNormal;
    if (m_UV.m_NumItems)
        mask |= 1u << kShaderChannelTexCoord0;
    if (m_UV.m_NumItems && m_UV.m_NumItems == vertexCount * 4)
        mask |= 1u << kShaderChannelTexCoord1;
    if (m_Tangents.m_NumItems)
        mask |= 1u << kShaderChannelTangent;
    if (m_Colors.m_NumItems)
        mask |= 1u << kShaderChannelColor;
    // Decoded data is Float: the compact formats apply afterwards, when the
    // mesh's layout is next applied.
    if (!m_Weights.m_NumItems)
        mesh.GetSkinForWriting().clear();
    else
        mesh.GetSkinForWriting().assign(vertexCount, BoneInfluence());
    // Channel pointers are taken only after this call, which sets the vertex count, channels and
    // formats they depend on.
    mesh.ResizeVertices(vertexCount, mask, mesh.GetStreamLayout(), kVertexChannelsDefault);
    const VertexData& vd = mesh.GetVertexData();

    StrideIterator pos = vd.GetChannelAccess(kShaderChannelVertex);
    if (pos.begin)
        m_Vertices.UnpackFloats(reinterpret_cast<float*>(pos.begin), 3, pos.stride, 0, int(vertexCount));

    if (m_UV.m_NumItems)
    {
        StrideIterator uv0 = vd.GetChannelAccess(kShaderChannelTexCoord0);
        // A vector with fewer pairs than vertices fills only the first ones.
        const uint32_t pairs = std::min(vertexCount, m_UV.m_NumItems / 2);
        m_UV.UnpackFloats(reinterpret_cast<float*>(uv0.begin), 2, uv0.stride, 0, int(pairs));
        if (m_UV.m_NumItems == vertexCount * 4)
        {
            // The second set's floats start after two for each vertex of the first set.
            StrideIterator uv1 = vd.GetChannelAccess(kShaderChannelTexCoord1);
            m_UV.UnpackFloats(reinterpret_cast<float*>(uv1.begin), 2, uv1.stride, int(vertexCount) * 2,
                              int(vertexCount));
        }
    }

    if (m_BindPoses.m_NumItems)
    {
        std::vector<Matrix4x4f>& poses = mesh.GetBindposesForWriting();
        // Sixteen floats make a matrix, written 64 bytes apart; an incomplete last matrix is
        // dropped.
        poses.resize(m_BindPoses.m_NumItems / 16);
        m_BindPoses.UnpackFloats(poses.empty() ? nullptr : poses[0].m_Data, 16, 64, 0, int(poses.size()));
    }

    if (m_Normals.m_NumItems)
    {
        StrideIterator it = vd.GetChannelAccess(kShaderChannelNormal);
        UnpackDirections(m_Normals, m_NormalSigns, false, it.begin, it.stride, vertexCount);
    }
    if (m_Tangents.m_NumItems)
    {
        StrideIterator it = vd.GetChannelAccess(kShaderChannelTangent);
        UnpackDirections(m_Tangents, m_TangentSigns, true, it.begin, it.stride, vertexCount);
    }
    if (m_Colors.m_NumItems)
    {
        StrideIterator it = vd.GetChannelAccess(kShaderChannelColor);
        std::vector<uint32_t> colors(m_Colors.m_NumItems);
        m_Colors.UnpackInts(colors.data());
        const uint32_t n = std::min<uint32_t>(vertexCount, m_Colors.m_NumItems);
        for (uint32_t i = 0; i < n; ++i)
            std::memcpy(it.begin + size_t(i) * it.stride, &colors[i], 4);
    }

    if (m_Weights.m_NumItems)
    {
        std::vector<uint32_t> weights(m_Weights.m_NumItems), bones(m_BoneIndices.m_NumItems);
        m_Weights.UnpackInts(weights.data());
        m_BoneIndices.UnpackInts(bones.data());
        std::vector<BoneInfluence>& skin = mesh.GetSkinForWriting();
        // j is the vertex, k the next bone index, s the influence slot within the vertex and sum
        // its 31sts so far. Weights and bones need separate positions because a fourth influence
        // uses a bone but no stored weight. Vertices left when the weights run out keep the
        // default influence assigned above.
        uint32_t j = 0, k = 0;
        int s = 0, sum = 0;
        // A damaged file may hold more weights or fewer bone indices than
        // the vertices need: decoding stops at whichever ends first.
        for (size_t w = 0; w < weights.size() && j < vertexCount; ++w)
        {
            if (k >= bones.size())
                return fail("the compressed skin has fewer bone indices than weights");
            BoneInfluence& b = skin[j];
            b.weight[s] = float(double(weights[w]) / 31.0);
            b.boneIndex[s] = int32_t(bones[k]);
            sum += int(weights[w]);
            if (sum < 31)
            {
                // Three weights short of 31 mean an implied fourth: 12, 9, 6 sum to 27, so slot 3
                // gets 4/31 and the bone after the current one. Both bones are then used up, hence
                // the step of 2.
                if (s == 2)
                {
                    if (k + 1 >= bones.size())
                        return fail("the compressed skin has fewer bone indices than weights");
                    b.weight[3] = float(double(31 - sum) / 31.0);
                    b.boneIndex[3] = int32_t(bones[k + 1]);
                    k += 2;
                    ++j;
                    s = 0;
                    sum = 0;
                }
                else
                {
                    ++s;
                    ++k;
                }
            }
            else
            {
                // The sum has reached 31, so the vertex is complete and its unused slots are
                // cleared. A lone weight of 31 ends here at once with slots 1 to 3 zero.
                for (int r = s + 1; r < 4; ++r)
                {
                    b.weight[r] = 0.0f;
                    b.boneIndex[r] = 0;
                }
                ++k;
                ++j;
                s = 0;
                sum = 0;
            }
        }
    }
    return true;
}
