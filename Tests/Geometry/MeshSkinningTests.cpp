/*
 * Runs SkinMesh on small vertex buffers and compares the output with a double-precision reference,
 * with the scalar kernels or with values worked out by hand. A SkinMeshInfo record carries
 * everything into the call: Clear() comes first, then the pointers, strides, offsets and counts
 * are filled in, and what is left unset switches that stage off. Blend shapes are applied to the
 * source vertices before the bones. The last tests cover the record's storage block and the kernel
 * that recalculates normals.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Core/Math/MathKernels.h"
#include "Runtime/Geometry/Mesh/MeshSkinning.h"
#include "Runtime/Geometry/Mesh/MeshTypes.h"

namespace
{
// Vertices of the packed skinning layout: position, normal, tangent.
struct Vertex
{
    // The order of the members matters: the first 12, 24 or 40 bytes are exactly the three layouts
    // tested, so copying stride bytes from the front packs a vertex for any of them.
    float p[3];
    float n[3];
    float t[4];
};

// The upper three rows are arbitrary numbers, so the bones shear and scale as well as rotate. This
// exposes swapped rows and columns, which a symmetric or identity matrix would hide.
std::vector<Matrix4x4f> RandomBones(std::mt19937& rng, int count)
{
    std::uniform_real_distribution<float> u(-1.5f, 1.5f);
    std::vector<Matrix4x4f> bones{size_t(count)};
    for (Matrix4x4f& m : bones)
    {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                m.Get(r, c) = u(rng);
        // The bottom row stays (0, 0, 0, 1), which keeps the matrices affine; the reference leaves
        // this row out of its sums.
        m.Get(3, 0) = m.Get(3, 1) = m.Get(3, 2) = 0.0f;
        m.Get(3, 3) = 1.0f;
    }
    return bones;
}

std::vector<Vertex> RandomVertices(std::mt19937& rng, int count)
{
    std::uniform_real_distribution<float> u(-2.0f, 2.0f);
    std::vector<Vertex> v{size_t(count)};
    for (Vertex& x : v)
    {
        for (float& f : x.p)
            f = u(rng);
        for (float& f : x.n)
            f = u(rng);
        for (int i = 0; i < 3; ++i)
            x.t[i] = u(rng);
        // The w component is a sign and not part of the direction, so it gets a fixed value that
        // skinning has to pass through.
        x.t[3] = -1.0f;
    }
    return v;
}

// The skin of one vertex in double precision: M = sum w_i bone_i, then
// p' = M (p, 1), n' = M3 n, t' = M3 t.
void ReferenceSkin(const std::vector<Matrix4x4f>& bones, const int* index, const double* weight, int n, const float* in,
                   int components, bool point, double* out)
{
    // Blends the matrices first and transforms once. Storage is by columns: row r of column c is
    // at c * 4 + r, so the translation is at 12 to 14 and is added for points only. The weights
    // are used as given, without dividing by their sum.
    double m[16] = {};
    for (int k = 0; k < n; ++k)
        for (int e = 0; e < 16; ++e)
            m[e] += weight[k] * double(bones[size_t(index[k])].m_Data[e]);
    for (int r = 0; r < components; ++r)
    {
        double s = point ? m[12 + r] : 0.0;
        for (int c = 0; c < 3; ++c)
            s += m[c * 4 + r] * double(in[c]);
        out[r] = s;
    }
}

// The tolerance grows with the expected value: 1e-4 around 0, but 1e-3 around 9, since float
// rounding errors scale with the numbers.
void ExpectNear3(const float* got, const double* want, const char* what, int vertex)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(double(got[i]), want[i], 1e-4 * (1.0 + std::fabs(want[i]))) << what << " of vertex " << vertex;
}
} // namespace

// 1, 2 and 4 bones with positions only, with normals and with tangents,
// against a double-precision reference; the vector kernels equal the
// scalar loop bit for bit.
TEST(MeshSkinningTest, SkinningMatchesDoubleReferenceForEveryLayout)
{
    // The fixed seed repeats the same number sequence on each run, so a failure can be reproduced.
    std::mt19937 rng(7);
    // 37 is not a multiple of 2, 4 or 8, so a kernel that takes vertices in such groups also has
    // to deal with a remainder.
    const int kVertices = 37, kBones = 6;
    const std::vector<Matrix4x4f> bones = RandomBones(rng, kBones);
    const std::vector<Vertex> source = RandomVertices(rng, kVertices);
    std::uniform_int_distribution<int> pick(0, kBones - 1);
    std::uniform_real_distribution<float> w(0.0f, 1.0f);
    std::vector<BoneInfluence> four(kVertices);
    std::vector<BoneInfluence2Cached> two(kVertices);
    std::vector<int32_t> one(kVertices);
    for (int i = 0; i < kVertices; ++i)
    {
        for (int k = 0; k < 4; ++k)
        {
            // The four weights are drawn independently and do not add up to 1. Kernel and
            // reference must both use them unnormalised to agree.
            four[size_t(i)].boneIndex[k] = pick(rng);
            four[size_t(i)].weight[k] = w(rng);
        }
        two[size_t(i)] = {{0.25f, 0.75f}, {pick(rng), pick(rng)}};
        // With one bone per vertex the influence is a bare index and its weight is implicitly 1.
        one[size_t(i)] = pick(rng);
    }
    struct Layout
    {
        bool normals, tangents;
        int stride;
    };
    // Three layouts times three bone counts give nine runs over the same vertices.
    for (const Layout layout : {Layout{false, false, 12}, Layout{true, false, 24}, Layout{true, true, 40}})
        for (int n : {1, 2, 4})
        {
            SCOPED_TRACE(testing::Message() << n << " bones, stride " << layout.stride);
            // Pack the source into the layout's stride.
            std::vector<uint8_t> in(size_t(layout.stride) * kVertices), out(in.size(), 0xCD), plain(in.size());
            for (int i = 0; i < kVertices; ++i)
                std::memcpy(in.data() + size_t(i) * layout.stride, &source[size_t(i)], size_t(layout.stride));
            SkinMeshInfo info;
            info.Clear();
            info.bonesPerVertex = n;
            // The field is an untyped pointer, so bonesPerVertex is what tells the kernels how to
            // read it. The two must change together, or indices and weights would be read from the
            // wrong bytes.
            info.influences = n == 4   ? static_cast<const void*>(four.data())
                              : n == 2 ? static_cast<const void*>(two.data())
                                       : one.data();
            info.boneCount = kBones;
            // The field is a non-const pointer, hence the cast. The bones are a const object, so
            // nothing may be written through it.
            info.matrices = const_cast<Matrix4x4f*>(bones.data());
            info.source = in.data();
            info.destination = out.data();
            info.sourceStride = info.destinationStride = layout.stride;
            info.hasNormals = layout.normals;
            info.hasTangents = layout.tangents;
            // Both offsets are set even for the layouts that have no such channel, where they
            // point into later vertices. The two flags alone must decide whether they are used.
            info.normalOffset = 12;
            info.tangentOffset = 24;
            info.vertexCount = kVertices;
            SkinMesh(info);
            // The scalar kernel gets the end of the source instead of a vertex count and no
            // stride; it has to know the stride from the layout it was chosen for.
            GetSkinVerticesFunctionScalar(n, layout.normals, layout.tangents)(
                bones.data(), in.data(), in.data() + in.size(), info.influences, plain.data());
            // Compares bits and not values, so even a 0 and a -0 count as different. The two
            // buffers start with different fills (0xCD and 0), so a byte that both kernels failed
            // to write shows up too.
            EXPECT_EQ(0, std::memcmp(out.data(), plain.data(), out.size())) << "vector and scalar kernels differ";
            for (int i = 0; i < kVertices; ++i)
            {
                int index[4];
                double weight[4];
                for (int k = 0; k < n; ++k)
                {
                    index[k] = n == 4   ? four[size_t(i)].boneIndex[k]
                               : n == 2 ? two[size_t(i)].boneIndex[k]
                                        : one[size_t(i)];
                    weight[k] = n == 4 ? four[size_t(i)].weight[k] : n == 2 ? two[size_t(i)].weight[k] : 1.0;
                }
                const float* v = reinterpret_cast<const float*>(out.data() + size_t(i) * layout.stride);
                double want[3];
                ReferenceSkin(bones, index, weight, n, source[size_t(i)].p, 3, true, want);
                ExpectNear3(v, want, "position", i);
                if (layout.normals)
                {
                    ReferenceSkin(bones, index, weight, n, source[size_t(i)].n, 3, false, want);
                    // The offsets are in floats here: 3 floats are the normal offset of 12 bytes,
                    // and 6 floats are the tangent offset of 24.
                    ExpectNear3(v + 3, want, "normal", i);
                }
                if (layout.tangents)
                {
                    ReferenceSkin(bones, index, weight, n, source[size_t(i)].t, 3, false, want);
                    ExpectNear3(v + 6, want, "tangent", i);
                    EXPECT_EQ(v[9], -1.0f) << "tangent w comes through unchanged";
                }
            }
        }
}

// Tangents without normals take the strided path, which moves positions
// only and leaves the rest of the destination alone.
TEST(MeshSkinningTest, TangentsWithoutNormalsSkinPositionsThroughStrides)
{
    Matrix4x4f bone;
    // A pure translation gives exact results: (1, 1, 1) moves to (2, 3, 4) and (-1, 0, 2) to (0,
    // 2, 5).
    bone.SetTranslate(Vector3f(1, 2, 3));
    struct V
    {
        float p[3];
        float t[4];
    };
    V in[2] = {{{1, 1, 1}, {1, 0, 0, 1}}, {{-1, 0, 2}, {0, 1, 0, -1}}};
    V out[2];
    // The zeros mark what the call leaves alone. The second source tangent has y = 1, so a copied
    // tangent would no longer read 0.
    std::memset(out, 0, sizeof(out));
    const int32_t bones[2] = {0, 0};
    SkinMeshInfo info;
    info.Clear();
    info.bonesPerVertex = 1;
    info.influences = bones;
    info.boneCount = 1;
    info.matrices = &bone;
    info.source = reinterpret_cast<const uint8_t*>(in);
    info.destination = reinterpret_cast<uint8_t*>(out);
    info.sourceStride = info.destinationStride = sizeof(V);
    info.hasTangents = true;
    // The tangent directly follows the position because there is no normal, so this record has a
    // stride of 28 bytes that none of the packed layouts has.
    info.tangentOffset = 12;
    info.vertexCount = 2;
    SkinMesh(info);
    EXPECT_EQ(out[0].p[0], 2.0f);
    EXPECT_EQ(out[1].p[2], 5.0f);
    EXPECT_EQ(out[1].t[1], 0.0f) << "the strided path writes positions only";
}

// Blend-shape channel weights against frames at their full weights: the
// frame(s) applied and with what weight.
TEST(MeshSkinningTest, BlendShapeFramesInterpolateAndSaturate)
{
    struct Case
    {
        std::vector<float> fullWeights;
        float weight;
        // The sizes 1 and 10 reveal which frames took part. For weight 75 between full weights 50
        // and 100 the blend is (75 - 50) / (100 - 50) = 0.5, so 0.5 * 1 + 0.5 * 10 = 5.5. For
        // weight 25 the first frame gets 25 / 50 = 0.5.
        double expectedOffset; // frames move vertex 0 by 1 and 10 along x
    };
    const Case cases[] = {
        {{100}, 100, 1},          // the first frame's full weight applies it fully
        {{100}, 50, 0.5},         // half of it, half the frame
        {{100}, 300, 1},          // a single frame saturates
        {{50, 100}, 75, 0.5 + 5}, // halfway between two frames
        {{50, 100}, 150, 10},     // past the last frame: only the last, fully
        {{50, 100}, 25, 0.5},     // below the first frame
        {{50, 100}, 0.0001f, 0},  // at the threshold: nothing
        {{50, 100}, -20, 0},      // negative: nothing
        {{0}, 5, 1},              // a frame at full weight 0 applies fully, no division by zero
        {{50, 50}, 50, 10},       // equal full weights: the later frame, no division by zero
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "weight " << c.weight << " frames " << c.fullWeights.size());
        BlendShapeData data;
        const int frames = int(c.fullWeights.size());
        for (int f = 0; f < frames; ++f)
        {
            BlendShapeVertex v;
            v.index = 0;
            v.vertex = Vector3f(f == 0 ? 1.0f : 10.0f, 0, 0);
            v.normal = Vector3f(0, f == 0 ? 1.0f : 10.0f, 0);
            data.vertices.push_back(v);
            MeshBlendShape s;
            // Each frame owns one entry in the shared list of deltas: frame f starts at entry f.
            // The full weights below run parallel to the shapes, one for each frame.
            s.firstVertex = uint32_t(f);
            s.vertexCount = 1;
            s.hasNormals = true;
            data.shapes.push_back(s);
        }
        data.fullWeights = c.fullWeights;
        MeshBlendShapeChannel channel;
        channel.frameIndex = 0;
        channel.frameCount = frames;
        data.channels.push_back(channel);
        // Each vertex is a position followed by the normal (0, 0, 1). Only vertex 0 has deltas;
        // vertex 1 shows what happens to the others.
        float in[2][6] = {{0, 0, 0, 0, 0, 1}, {5, 5, 5, 0, 0, 1}};
        float out[2][6];
        float weight = c.weight;
        // No bones are set, so the destination receives the blended vertices directly.
        SkinMeshInfo info;
        info.Clear();
        info.source = reinterpret_cast<const uint8_t*>(in);
        info.destination = reinterpret_cast<uint8_t*>(out);
        info.sourceStride = info.destinationStride = 24;
        info.hasNormals = true;
        info.normalOffset = 12;
        info.vertexCount = 2;
        info.blendWeights = &weight;
        info.blendWeightCount = 1;
        info.blendShapes = &data;
        SkinMesh(info);
        EXPECT_NEAR(out[0][0], c.expectedOffset, 1e-5);
        // Element 4 is the y of the normal. It is expected to equal the plain sum, up to 10, so
        // the blend does not bring the normal back to unit length.
        EXPECT_NEAR(out[0][4], c.expectedOffset, 1e-5) << "normal deltas follow the same weights";
        EXPECT_EQ(out[1][0], 5.0f) << "vertices no frame lists are copied";
    }
}

// Blend shapes followed by skinning, against a double-precision reference;
// a shape vertex beyond the record's vertices is skipped, not written.
TEST(MeshSkinningTest, BlendShapesThenSkinAndOutOfRangeShapeVerticesAreSkipped)
{
    std::mt19937 rng(11);
    const std::vector<Matrix4x4f> bones = RandomBones(rng, 2);
    std::vector<Vertex> vertices = RandomVertices(rng, 3);
    BlendShapeData data;
    BlendShapeVertex a, b;
    a.index = 1;
    a.vertex = Vector3f(0.5f, -1, 2);
    // Index 3 is the first one outside the range 0 to 2, and the large delta would be easy to see
    // if it reached any vertex.
    b.index = 3; // beyond the 3 vertices
    b.vertex = Vector3f(100, 100, 100);
    data.vertices = {a, b};
    MeshBlendShape shape;
    // The shape covers both deltas, so the valid one must still be applied although its neighbour
    // is skipped.
    shape.vertexCount = 2;
    data.shapes = {shape};
    data.fullWeights = {100};
    MeshBlendShapeChannel channel;
    channel.frameCount = 1;
    data.channels = {channel};
    // With a single frame at full weight 100 this applies 40 / 100 = 0.4 of each delta.
    float weight = 40;
    // The first vertex follows bone 0 alone, the second both bones equally and the third bone 1
    // alone.
    std::vector<BoneInfluence2Cached> skin = {{{1, 0}, {0, 1}}, {{0.5f, 0.5f}, {0, 1}}, {{0, 1}, {0, 1}}};
    // The destination has room for a fourth vertex that the record does not count. Its 0xAB bytes
    // act as a guard: a write for shape vertex 3 would land there.
    std::vector<uint8_t> in(12 * 3), out(12 * 4, 0xAB);
    for (int i = 0; i < 3; ++i)
        std::memcpy(in.data() + i * 12, vertices[size_t(i)].p, 12);
    SkinMeshInfo info;
    info.Clear();
    info.bonesPerVertex = 2;
    info.influences = skin.data();
    info.boneCount = 2;
    info.matrices = const_cast<Matrix4x4f*>(bones.data());
    info.source = in.data();
    info.destination = out.data();
    info.sourceStride = info.destinationStride = 12;
    info.vertexCount = 3;
    info.blendWeights = &weight;
    info.blendWeightCount = 1;
    info.blendShapes = &data;
    SkinMesh(info);
    for (int i = 0; i < 3; ++i)
    {
        float p[3];
        std::memcpy(p, vertices[size_t(i)].p, 12);
        if (i == 1)
        {
            // The delta is added before the bones are applied, since that is the order in
            // SkinMesh; adding it to the skinned position would leave it unrotated and give
            // another result.
            p[0] += 0.4f * 0.5f;
            p[1] += 0.4f * -1.0f;
            p[2] += 0.4f * 2.0f;
        }
        const int index[2] = {0, 1};
        const double weights[2] = {skin[size_t(i)].weight[0], skin[size_t(i)].weight[1]};
        double want[3];
        ReferenceSkin(bones, index, weights, 2, p, 3, true, want);
        ExpectNear3(reinterpret_cast<const float*>(out.data() + i * 12), want, "position", i);
    }
    // Three vertices of 12 bytes end at byte 36, so the guard is bytes 36 to 47.
    for (int i = 36; i < 48; ++i)
        EXPECT_EQ(out[size_t(i)], 0xAB) << "nothing is written past the destination's vertices";
}

TEST(MeshSkinningTest, NoBonesNoWeightsCopiesAndStorageIsOneAlignedBlock)
{
    const float in[6] = {1, 2, 3, 4, 5, 6};
    float out[6] = {};
    SkinMeshInfo info;
    info.Clear();
    info.source = reinterpret_cast<const uint8_t*>(in);
    info.destination = reinterpret_cast<uint8_t*>(out);
    // The destination stride stays as Clear() left it; with nothing to blend or skin, the copy is
    // expected to come out right from the source stride.
    info.sourceStride = 12;
    info.vertexCount = 2;
    // Success with no block is a valid outcome, so callers must go by the return value and not by
    // whether storage is null.
    EXPECT_TRUE(info.AllocateStorage());
    EXPECT_EQ(nullptr, info.storage) << "no block for no bones and no weights";
    SkinMesh(info);
    EXPECT_EQ(0, std::memcmp(in, out, sizeof(in)));
    info.boneCount = 3;
    info.blendWeightCount = 5;
    ASSERT_TRUE(info.AllocateStorage());
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(info.storage) % 64);
    // The weights share the block with the matrices and begin right after them: 3 matrices of 16
    // floats take 3 * 64 = 192 bytes. Only the block as a whole is to be freed.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(info.blendWeights), reinterpret_cast<uint8_t*>(info.matrices) + 3 * 64);
    info.FreeStorage();
    EXPECT_EQ(nullptr, info.storage);
}

TEST(MeshSkinningTest, RecalculateNormalsKernelWeighsByAreaAndLeavesUnusedZero)
{
    // Triangle 0 in the z = 0 plane (area 2), triangle 1 in the x = 0 plane
    // (area 0.5), sharing vertex 0; vertex 5 is used by no triangle and
    // triangle 2 is degenerate.
    const float p[7][3] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 1, 0}, {0, 0, 1}, {9, 9, 9}, {3, 3, 3}};
    // The cross product of two edges has twice the triangle's area as its length: (0, 0, 4) for
    // triangle 0 and (1, 0, 0) for triangle 1. Summing them unnormalised is what gives the larger
    // triangle more say at vertex 0.
    const uint32_t tris[9] = {0, 1, 2, 0, 3, 4, 6, 6, 6};
    float n[7][3];
    // The output starts as large non-zero floats, so the kernel has to clear it before adding up.
    // Otherwise the sums would be swamped and vertex 5 would not read 0.
    std::memset(n, 0x7F, sizeof(n));
    RecalculateNormalsKernel(reinterpret_cast<const uint8_t*>(p), 12, tris, 7, 3, reinterpret_cast<uint8_t*>(n), 12);
    EXPECT_NEAR(n[1][2], 1.0f, 1e-6);
    // Vertex 0: (0, 0, 4) + (1, 0, 0) normalised.
    EXPECT_NEAR(n[0][0], 1.0 / std::sqrt(17.0), 1e-6);
    // The sum (1, 0, 4) has length sqrt(17), so x is about 0.243 and z about 0.970. Equal weights
    // for both triangles would have made them the same.
    EXPECT_NEAR(n[0][2], 4.0 / std::sqrt(17.0), 1e-6);
    // Vertex 5 receives no contribution and vertex 6 only a zero cross product. Dividing by their
    // zero length would give NaN, which fails the comparison with 0.
    for (int v : {5, 6})
        EXPECT_TRUE(n[v][0] == 0 && n[v][1] == 0 && n[v][2] == 0) << "vertex " << v << " keeps a zero normal";
}
