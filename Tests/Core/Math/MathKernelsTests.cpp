/*
 * Checks the matrix, vertex transform and skinning kernels against scalar forms or a plain
 * reference, mostly byte for byte, and adds a few cases worked out by hand. Random input comes
 * from generators with fixed seeds, so a failure can be repeated. The vertex and skinning
 * comparisons write into buffers that are filled with a marker byte and are longer than needed,
 * which exposes writes past the end. Because bits are compared, the order of the float operations
 * is under test as well as the numeric result.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Core/Math/MathKernels.h"

namespace
{
// Plain reference product written from the definition of a matrix product
// (row r of a times column c of b), summed in the kernel's order.
Matrix4x4f ReferenceProduct(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f r;
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 4; ++c)
        {
            // The sum starts from the first product and not from 0, since adding 0 would turn a
            // sum of negative zeros into a positive zero. Float addition isn't associative, so the
            // terms must be added in the order of k: ((p0 + p1) + p2) + p3.
            float sum = a.Get(row, 0) * b.Get(0, c);
            for (int k = 1; k < 4; ++k)
                sum = sum + a.Get(row, k) * b.Get(k, c);
            r.Get(row, c) = sum;
        }
    return r;
}

Matrix4x4f RandomMatrix(std::mt19937& rng)
{
    std::uniform_real_distribution<float> d(-2.0f, 2.0f);
    Matrix4x4f m;
    for (float& e : m.m_Data)
        e = d(rng);
    return m;
}

std::vector<float> RandomFloats(std::mt19937& rng, size_t n)
{
    std::uniform_real_distribution<float> d(-10.0f, 10.0f);
    std::vector<float> v(n);
    for (float& f : v)
        f = d(rng);
    return v;
}

// Stricter than comparing floats: 0 and -0 count as different, and a NaN matches another NaN with
// the same bits.
bool SameBits(const void* a, const void* b, size_t bytes)
{
    return std::memcmp(a, b, bytes) == 0;
}
} // namespace

TEST(MathKernelsTest, MatrixProductsMatchTheReferenceBitForBit)
{
    std::mt19937 rng(1234);
    for (int i = 0; i < 200; ++i)
    {
        const Matrix4x4f a = RandomMatrix(rng), b = RandomMatrix(rng);
        const Matrix4x4f expected = ReferenceProduct(a, b);
        Matrix4x4f out, scalar;
        MultiplyMatrix4x4(&a, &b, &out);
        MultiplyMatrix4x4Scalar(&a, &b, &scalar);
        ASSERT_TRUE(SameBits(&out, &expected, sizeof(out))) << i;
        ASSERT_TRUE(SameBits(&scalar, &expected, sizeof(out))) << i;

        // In place on either operand.
        Matrix4x4f inA = a, inB = b;
        // The output is also an input here, so a kernel that stored results before loading all the
        // values it still needs would work on overwritten data.
        MultiplyMatrix4x4(&inA, &b, &inA);
        MultiplyMatrix4x4(&a, &inB, &inB);
        ASSERT_TRUE(SameBits(&inA, &expected, sizeof(out)));
        ASSERT_TRUE(SameBits(&inB, &expected, sizeof(out)));
    }
}

TEST(MathKernelsTest, IdentityAndTranslationProducts)
{
    std::mt19937 rng(7);
    const Matrix4x4f b = RandomMatrix(rng);
    // A default-constructed Matrix4x4f is the identity; the layout and skinning tests below rely
    // on this too.
    Matrix4x4f identity, out;
    MultiplyMatrix4x4(&identity, &b, &out);
    EXPECT_TRUE(SameBits(&out, &b, sizeof(b)));

    Matrix4x4f t1, t2;
    t1.SetTranslate(Vector3f(1, 2, 3));
    t2.SetTranslate(Vector3f(10, 20, 30));
    MultiplyMatrix4x4(&t1, &t2, &out);
    EXPECT_EQ(out.GetPosition(), Vector3f(11, 22, 33));
}

TEST(MathKernelsTest, ArrayProductsAndBase)
{
    std::mt19937 rng(99);
    // Count 0 passes empty ranges, and 1 and 5 are odd, so a kernel that takes matrices in pairs
    // would have to handle a leftover.
    for (size_t count : {0u, 1u, 2u, 5u, 8u})
    {
        std::vector<Matrix4x4f> a(count), b(count), out(count);
        for (size_t i = 0; i < count; ++i)
        {
            a[i] = RandomMatrix(rng);
            b[i] = RandomMatrix(rng);
        }
        const Matrix4x4f base = RandomMatrix(rng);
        MultiplyMatrixArray4x4(a.data(), b.data(), out.data(), count);
        for (size_t i = 0; i < count; ++i)
        {
            const Matrix4x4f expected = ReferenceProduct(a[i], b[i]);
            ASSERT_TRUE(SameBits(&out[i], &expected, sizeof(Matrix4x4f))) << count << " " << i;
        }

        MultiplyMatrixArrayWithBase(&base, a.data(), b.data(), out.data(), count);
        for (size_t i = 0; i < count; ++i)
        {
            // The base multiplies the finished product from the left. Grouping it as (base * a) *
            // b is equal in algebra but can round differently, which the bitwise check would
            // catch.
            const Matrix4x4f expected = ReferenceProduct(base, ReferenceProduct(a[i], b[i]));
            ASSERT_TRUE(SameBits(&out[i], &expected, sizeof(Matrix4x4f))) << count << " " << i;
        }
        // Writing over a gives the same as a separate output.
        std::vector<Matrix4x4f> over = a;
        MultiplyMatrixArrayWithBase(&base, over.data(), b.data(), over.data(), count);
        for (size_t i = 0; i < count; ++i)
            ASSERT_TRUE(SameBits(&over[i], &out[i], sizeof(Matrix4x4f)));
    }
}

TEST(MathKernelsTest, CopyAndTranspose)
{
    std::mt19937 rng(3);
    const Matrix4x4f m = RandomMatrix(rng);
    Matrix4x4f copy, t;
    CopyMatrix4x4(m.m_Data, copy.m_Data);
    EXPECT_TRUE(SameBits(&copy, &m, sizeof(m)));
    TransposeMatrix4x4(m.m_Data, t.m_Data);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(t.Get(r, c), m.Get(c, r));
}

namespace
{
// A source stream of `count` vertices with the given stride: position and
// normal at 0, extras at 24, tangent at 48 (room for every table entry).
const int kSourceStride = 64;

std::vector<uint8_t> RandomVertexSource(std::mt19937& rng, int count)
{
    // The 64 spare zero bytes keep a read that runs a little beyond the last vertex inside the
    // buffer.
    std::vector<uint8_t> bytes(size_t(count) * kSourceStride + 64, 0);
    for (int v = 0; v < count; ++v)
    {
        const std::vector<float> f = RandomFloats(rng, 16);
        std::memcpy(&bytes[v * kSourceStride], f.data(), 64);
        // Tangent w as a handedness sign.
        const float w = (v % 2) ? -1.0f : 1.0f;
        // Offset 60 is the fourth float of the tangent at 48. Alternating the sign puts both
        // values of w through the kernels.
        std::memcpy(&bytes[v * kSourceStride + 60], &w, 4);
    }
    return bytes;
}
} // namespace

// Runs each table entry on the same stream and wants the same bytes from both tables. An entry
// sits at row * 6 + column, so the 6 has to agree with kTransformVerticesColumns. With 37
// vertices, a kernel that works in even batches is left with a remainder.
TEST(MathKernelsTest, VertexTransformTableMatchesScalarForms)
{
    std::mt19937 rng(42);
    const int count = 37;
    const std::vector<uint8_t> src = RandomVertexSource(rng, count);
    const Matrix4x4f m = RandomMatrix(rng);
    for (int row = 0; row < kTransformVerticesRows; ++row)
        for (int column = 0; column < kTransformVerticesColumns; ++column)
        {
            const int outSize = TransformVerticesOutputSize(row, column);
            // A guard band after the output shows nothing is written past it.
            std::vector<uint8_t> vec(size_t(outSize) * count + 16, 0xAB), ref(vec.size(), 0xAB);
            const uint8_t* begin = src.data();
            const uint8_t* end = begin + size_t(count) * kSourceStride;
            TransformVerticesStrided[row * 6 + column](begin, end, begin + 24, &m, vec.data(), kSourceStride,
                                                       begin + 48);
            TransformVerticesStridedScalar[row * 6 + column](begin, end, begin + 24, &m, ref.data(), kSourceStride,
                                                             begin + 48);
            EXPECT_EQ(vec, ref) << row << " " << column;
            // The comparison above would pass if both forms overran in the same way, so the guard
            // bytes are checked on their own.
            for (size_t i = size_t(outSize) * count; i < vec.size(); ++i)
                ASSERT_EQ(vec[i], 0xAB) << row << " " << column;
        }
}

// The output packs position at 0, normal at 12, the 12 bytes of colour and uv at 24 and the
// tangent at 36. Source has the same 52-byte layout without gaps, since it holds just 4-byte
// values; the identity check depends on that.
TEST(MathKernelsTest, VertexTransformOutputLayout)
{
    // One vertex: position (1, 2, 3), normal (0, 1, 0), colour, uv, tangent.
    struct Source
    {
        float pos[3];
        float normal[3];
        uint32_t color;
        float uv[2];
        float tangent[4];
    } v = {{1, 2, 3}, {0, 1, 0}, 0x11223344u, {0.25f, 0.75f}, {1, 0, 0, -1}};
    Matrix4x4f m;
    m.SetTRS(Vector3f(10, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(2, 3, 4));

    // Row 2, column 3 (colour and one texture coordinate): 12 + 12 + 12 + 16.
    ASSERT_EQ(TransformVerticesOutputSize(2, 3), 52);
    uint8_t out[52 + 4];
    std::memset(out, 0xCD, sizeof(out));
    TransformVerticesStrided[2 * 6 + 3](&v, reinterpret_cast<const uint8_t*>(&v) + sizeof(v), &v.color, &m, out,
                                        sizeof(v), v.tangent);
    // Position goes to f[0] to f[2], normal to f[3] to f[5] and tangent to f[9] to f[12]. Slots 6
    // to 8 stay unset, as colour and uv are compared as raw bytes.
    float f[13];
    std::memcpy(f, out, 12);
    std::memcpy(f + 3, out + 12, 12);
    std::memcpy(f + 9, out + 36, 16);
    // Scale comes before translation: x is 1 * 2 + 10 = 12, y is 2 * 3 = 6 and z is 3 * 4 = 12.
    EXPECT_EQ(f[0], 12.0f);
    EXPECT_EQ(f[1], 6.0f);
    EXPECT_EQ(f[2], 12.0f);
    // The normal is scaled, not renormalised.
    EXPECT_EQ(f[3], 0.0f);
    EXPECT_EQ(f[4], 3.0f);
    EXPECT_EQ(f[5], 0.0f);
    EXPECT_EQ(std::memcmp(out + 24, &v.color, 12), 0);
    // The tangent takes the x scale of 2 but not the translation of 10.
    EXPECT_EQ(f[9], 2.0f);
    EXPECT_EQ(f[12], -1.0f); // handedness copied
    EXPECT_EQ(out[52], 0xCD);

    // Identity reproduces the source bytes; an empty range writes nothing.
    Matrix4x4f identity;
    uint8_t same[52];
    TransformVerticesStrided[2 * 6 + 3](&v, reinterpret_cast<const uint8_t*>(&v) + sizeof(v), &v.color, &identity, same,
                                        sizeof(v), v.tangent);
    EXPECT_EQ(std::memcmp(same, &v, 52), 0);
    std::memset(out, 0xCD, sizeof(out));
    TransformVerticesStrided[2 * 6 + 3](&v, &v, &v.color, &m, out, sizeof(v), v.tangent);
    EXPECT_EQ(out[0], 0xCD);
}

// An input vertex is five floats, 20 bytes; the output is the position, the constant colour at 12
// and the uv at 16. Vertex 4 is also checked directly: its output starts at byte 96 and its uv at
// float 4 * 5 + 3 = 23 of the input.
TEST(MathKernelsTest, TransformWithColorWrites24BytesPerVertex)
{
    std::mt19937 rng(5);
    const int count = 9;
    std::vector<float> quads = RandomFloats(rng, size_t(count) * 5); // position, uv
    const Matrix4x4f m = RandomMatrix(rng);
    std::vector<uint8_t> vec(size_t(count) * 24 + 8, 0xEE), ref(vec.size(), 0xEE);
    const float* begin = quads.data();
    const float* end = begin + count * 5;
    TransformVerticesWithColor(begin, end, begin + 3, &m, vec.data(), 20, 0xAABBCCDDu);
    TransformVerticesWithColorScalar(begin, end, begin + 3, &m, ref.data(), 20, 0xAABBCCDDu);
    EXPECT_EQ(vec, ref);
    uint32_t color;
    std::memcpy(&color, &vec[24 * 4 + 12], 4);
    EXPECT_EQ(color, 0xAABBCCDDu);
    EXPECT_EQ(std::memcmp(&vec[24 * 4 + 16], begin + 4 * 5 + 3, 8), 0);
    EXPECT_EQ(vec[24 * count], 0xEE);
}

namespace
{
// Holds one set of bones and vertices with influence lists for one, two and four bones. A test
// must pass the list that fits the function it calls.
struct SkinFixture
{
    std::vector<Matrix4x4f> bones;
    std::vector<uint8_t> vertices;
    std::vector<BoneInfluence1> one;
    std::vector<BoneInfluence2> two;
    std::vector<BoneInfluence4> four;
};

// The elementSize must be a multiple of 4, because the vertex data is generated as floats. Braced
// lists are evaluated from left to right, so the order of the random draws below is fixed.
SkinFixture MakeSkinFixture(std::mt19937& rng, int count, int elementSize)
{
    SkinFixture f;
    for (int i = 0; i < 6; ++i)
        f.bones.push_back(RandomMatrix(rng));
    const std::vector<float> data = RandomFloats(rng, size_t(count) * elementSize / 4);
    f.vertices.resize(size_t(count) * elementSize);
    std::memcpy(f.vertices.data(), data.data(), f.vertices.size());
    std::uniform_int_distribution<int> bone(0, 5);
    std::uniform_real_distribution<float> w(0.0f, 1.0f);
    for (int v = 0; v < count; ++v)
    {
        f.one.push_back(BoneInfluence1{bone(rng)});
        const float a = w(rng);
        // These two weights sum to 1 up to rounding. The four below are drawn freely and need not,
        // which is fine when two forms of the same sum are compared.
        f.two.push_back(BoneInfluence2{{a, 1.0f - a}, {bone(rng), bone(rng)}});
        f.four.push_back(
            BoneInfluence4{{w(rng), w(rng), w(rng), w(rng)}, {bone(rng), bone(rng), bone(rng), bone(rng)}});
    }
    return f;
}
} // namespace

TEST(MathKernelsTest, SkinningMatchesScalarFormsOnRandomData)
{
    std::mt19937 rng(2024);
    const int count = 53;
    for (int bones : {1, 2, 4})
        for (int channels = 0; channels < 3; ++channels)
        {
            // Channels 0, 1 and 2 give vertices of 12, 24 and 40 bytes. Tangents come only
            // together with normals, as the dispatch returns null for tangents alone.
            const bool normals = channels >= 1, tangents = channels == 2;
            const int elementSize = 12 + (normals ? 12 : 0) + (tangents ? 16 : 0);
            const SkinFixture f = MakeSkinFixture(rng, count, elementSize);
            // The influences are passed untyped, so this choice alone ties the element type of the
            // list to the bone count.
            const void* influences = bones == 1   ? static_cast<const void*>(f.one.data())
                                     : bones == 2 ? static_cast<const void*>(f.two.data())
                                                  : static_cast<const void*>(f.four.data());
            std::vector<uint8_t> vec(f.vertices.size() + 16, 0x5A), ref(vec.size(), 0x5A);
            const uint8_t* begin = f.vertices.data();
            GetSkinVerticesFunction(bones, normals, tangents)(f.bones.data(), begin, begin + f.vertices.size(),
                                                              influences, vec.data());
            GetSkinVerticesFunctionScalar(bones, normals, tangents)(f.bones.data(), begin, begin + f.vertices.size(),
                                                                    influences, ref.data());
            EXPECT_EQ(vec, ref) << bones << " bones, channels " << channels;
            for (size_t i = f.vertices.size(); i < vec.size(); ++i)
                ASSERT_EQ(vec[i], 0x5A);
            // Tangent w passes through.
            if (tangents)
            {
                // In a 40-byte vertex the tangent starts at 24, which puts its w at 36.
                for (int v = 0; v < count; ++v)
                    ASSERT_EQ(std::memcmp(&vec[v * 40 + 36], &f.vertices[v * 40 + 36], 4), 0);
            }
        }
}

TEST(MathKernelsTest, SkinningBlendsBoneMatrices)
{
    Matrix4x4f bones[2];
    bones[0].SetTranslate(Vector3f(2, 0, 0));
    bones[1].SetTranslate(Vector3f(0, 4, 0));
    const float src[6] = {1, 1, 1, 0, 0, 1}; // position, normal
    float out1[6], out2[6];

    const BoneInfluence1 one = {0};
    SkinVertices1PN(bones, src, src + 6, &one, out1);
    // Weights of 1 and 0 must reduce to the one-bone result, bit for bit; its x is 1 + 2 = 3.
    const BoneInfluence2 firstOnly = {{1.0f, 0.0f}, {0, 1}};
    SkinVertices2PN(bones, src, src + 6, &firstOnly, out2);
    EXPECT_EQ(std::memcmp(out1, out2, sizeof(out1)), 0);
    EXPECT_EQ(out1[0], 3.0f);

    // Half of each translation adds up to (1, 2, 0), which moves (1, 1, 1) to (2, 3, 1).
    const BoneInfluence2 half = {{0.5f, 0.5f}, {0, 1}};
    SkinVertices2P(bones, src, src + 3, &half, out2);
    EXPECT_EQ(out2[0], 2.0f);
    EXPECT_EQ(out2[1], 3.0f);
    EXPECT_EQ(out2[2], 1.0f);

    // Weights are used as stored: a quarter of each of four identities.
    Matrix4x4f ids[4];
    const BoneInfluence4 quarters = {{0.25f, 0.25f, 0.25f, 0.25f}, {0, 1, 2, 3}};
    float out4[3] = {0, 0, 0};
    SkinVertices4P(ids, src, src + 3, &quarters, out4);
    EXPECT_EQ(out4[0], 1.0f);
    // These weights sum to 2 and the result doubles, so the kernel does not normalise them.
    const BoneInfluence4 doubled = {{0.5f, 0.5f, 0.5f, 0.5f}, {0, 1, 2, 3}};
    SkinVertices4P(ids, src, src + 3, &doubled, out4);
    EXPECT_EQ(out4[0], 2.0f);
}

// Code that asks for a function has to expect null: neither tangents without normals nor a count
// of three bones has one. The last two checks tie the dispatch to the named kernels.
TEST(MathKernelsTest, SkinningDispatchRefusesTangentsWithoutNormals)
{
    EXPECT_EQ(GetSkinVerticesFunction(2, false, true), nullptr);
    EXPECT_EQ(GetSkinVerticesFunction(3, true, false), nullptr);
    EXPECT_EQ(GetSkinVerticesFunction(4, true, true), &SkinVertices4PNT);
    EXPECT_EQ(GetSkinVerticesFunction(1, false, false), &SkinVertices1P);
}
