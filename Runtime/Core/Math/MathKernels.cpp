/*
 * Multiplies 4x4 float matrices and runs vertex streams through them, either with one matrix for
 * the whole stream or with a blend of one, two or four bone matrices for each vertex. Matrices are
 * stored by column, and vertices are treated as column vectors. The multiply, transform and
 * skinning loops exist in a scalar form and, when SSE2 is compiled in, in a vector form that
 * follows the same layouts. Macros choose which form fills the main tables and wrappers, while the
 * entry points named Scalar stay scalar in both builds. Vertex layout and bone count are template
 * arguments, so a caller picks a finished loop from a table.
 */
#include "Runtime/Core/Math/MathKernels.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
// The choice follows the compiler's target settings, with no CPU test at run time.
#define KORVA_MATH_SSE 1
#else
#define KORVA_MATH_SSE 0
#endif

namespace
{
// Prefetch distances ahead of the streams being read.
const int kSkinPrefetchBytes = 256;
const int kTransformPrefetchBytes = 512;

inline void Prefetch(const void* p)
{
    // The arguments ask for a read with no need to keep the line cached afterwards, which suits
    // streams walked once. A prefetch is a hint that does not fault, so the loops may pass
    // addresses beyond the end of a stream.
    __builtin_prefetch(p, 0, 0);
}

// ---------------------------------------------------------------------------
// Scalar forms. The order of the additions is the one the vector forms use:
// a matrix product accumulates column 0, 1, 2, 3 in turn; a position starts
// from the translation column.

inline void MultiplyScalar(const float* a, const float* b, float* out)
{
    // The product is built in a local array so that out may be a or b; writing straight to out
    // would destroy elements that later sums still read.
    float r[16];
    // Row i of column j is at j * 4 + i. For j = 1 and i = 2, r[6] = a[2] * b[4] + a[6] * b[5] +
    // a[10] * b[6] + a[14] * b[7].
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            r[j * 4 + i] =
                ((a[i] * b[j * 4] + a[4 + i] * b[j * 4 + 1]) + a[8 + i] * b[j * 4 + 2]) + a[12 + i] * b[j * 4 + 3];
    std::memcpy(out, r, sizeof(r));
}

inline void TransformPointScalar(const float* m, const float* p, float* out)
{
    // The inputs are copied first, so p and out may be the same array. The bottom matrix row is
    // not read and nothing is divided by w, so a projection's perspective divide does not happen
    // here. With a pure translation of (5, 0, 0), the point (1, 2, 3) becomes (6, 2, 3).
    float x = p[0], y = p[1], z = p[2];
    out[0] = ((m[12] + m[0] * x) + m[4] * y) + m[8] * z;
    out[1] = ((m[13] + m[1] * x) + m[5] * y) + m[9] * z;
    out[2] = ((m[14] + m[2] * x) + m[6] * y) + m[10] * z;
}

// Leaves out the translation column, so moving an object does not change its directions. The
// result is not normalised: a matrix that scales by 2 doubles the vector's length.
inline void TransformDirScalar(const float* m, const float* v, float* out)
{
    float x = v[0], y = v[1], z = v[2];
    out[0] = (m[0] * x + m[4] * y) + m[8] * z;
    out[1] = (m[1] * x + m[5] * y) + m[9] * z;
    out[2] = (m[2] * x + m[6] * y) + m[10] * z;
}

// Row 0 writes a position, Row 1 adds the direction stored right after it, and Row 2 also adds a
// four-float tangent from its own stream. ExtraBytes are copied unchanged between direction and
// tangent. The output is packed: Row 2 with 8 extra bytes writes 12 + 12 + 8 + 16 = 48 bytes per
// vertex. The extra and tangent pointers are not dereferenced by layouts that do not use them.
template <int Row, int ExtraBytes>
void TransformVerticesScalarT(const void* srcPos, const void* srcEnd, const void* srcExtra, const Matrix4x4f* matrix,
                              void* dst, int stride, const void* srcTangent)
{
    const float* m = matrix->m_Data;
    const uint8_t* pos = static_cast<const uint8_t*>(srcPos);
    const uint8_t* end = static_cast<const uint8_t*>(srcEnd);
    const uint8_t* extra = static_cast<const uint8_t*>(srcExtra);
    const uint8_t* tangent = static_cast<const uint8_t*>(srcTangent);
    uint8_t* out = static_cast<uint8_t*>(dst);
    // The stride must be positive for the loop to advance. An empty range, with srcPos equal to
    // srcEnd, writes nothing.
    while (pos < end)
    {
        float in[3], res[3];
        // Going through memcpy means the source needs no float alignment.
        std::memcpy(in, pos, 12);
        TransformPointScalar(m, in, res);
        std::memcpy(out, res, 12);
        out += 12;
        if (Row >= 1)
        {
            std::memcpy(in, pos + 12, 12);
            TransformDirScalar(m, in, res);
            std::memcpy(out, res, 12);
            out += 12;
        }
        if (ExtraBytes > 0)
        {
            std::memcpy(out, extra, ExtraBytes);
            out += ExtraBytes;
            extra += stride;
        }
        if (Row == 2)
        {
            // Only the first three floats are transformed; the fourth is passed through as it was
            // read.
            float t[4];
            std::memcpy(t, tangent, 16);
            TransformDirScalar(m, t, res);
            std::memcpy(out, res, 12);
            std::memcpy(out + 12, &t[3], 4);
            out += 16;
            tangent += stride;
        }
        // The stride belongs to the inputs alone, since out has already moved on by the packed
        // size.
        pos += stride;
    }
}

// Blends the bone matrices once per vertex and then uses that one matrix for position, normal and
// tangent, instead of transforming each of them once per bone. Any Bones value other than 1 or 2
// takes the four-bone path.
template <int Bones, bool Normals, bool Tangents>
void SkinScalarT(const Matrix4x4f* bones, const void* srcStart, const void* srcEnd, const void* influences, void* dst)
{
    // Source and destination share this tight layout: 12 bytes for a position, 24 with a normal,
    // 40 with a tangent as well. The tangent code below uses fixed offsets 24 and 36, so Tangents
    // needs Normals; SkinSlot refuses the other combination.
    const size_t elementSize = 12 + (Normals ? 12 : 0) + (Tangents ? 16 : 0);
    const uint8_t* src = static_cast<const uint8_t*>(srcStart);
    const uint8_t* end = static_cast<const uint8_t*>(srcEnd);
    const uint8_t* inf = static_cast<const uint8_t*>(influences);
    uint8_t* out = static_cast<uint8_t*>(dst);
    while (src < end)
    {
        float b[16];
        if (Bones == 1)
        {
            // A one-bone record supplies only an index here; the matrix is used at full strength,
            // with no weight.
            int32_t index;
            std::memcpy(&index, inf, 4);
            std::memcpy(b, bones[index].m_Data, sizeof(b));
            inf += sizeof(BoneInfluence1);
        }
        else if (Bones == 2)
        {
            // Indices are not range checked and weights are not normalised, so both must be right
            // on entry. If two identity matrices are blended with weights 0.5 and 0.25, the result
            // scales by 0.75 and pulls the vertex towards the origin.
            BoneInfluence2 r;
            std::memcpy(&r, inf, sizeof(r));
            const float* m0 = bones[r.boneIndex[0]].m_Data;
            const float* m1 = bones[r.boneIndex[1]].m_Data;
            for (int e = 0; e < 16; ++e)
                b[e] = m0[e] * r.weight[0] + m1[e] * r.weight[1];
            inf += sizeof(BoneInfluence2);
        }
        else
        {
            BoneInfluence4 r;
            std::memcpy(&r, inf, sizeof(r));
            const float* m0 = bones[r.boneIndex[0]].m_Data;
            const float* m1 = bones[r.boneIndex[1]].m_Data;
            const float* m2 = bones[r.boneIndex[2]].m_Data;
            const float* m3 = bones[r.boneIndex[3]].m_Data;
            for (int e = 0; e < 16; ++e)
                b[e] = ((m0[e] * r.weight[0] + m1[e] * r.weight[1]) + m2[e] * r.weight[2]) + m3[e] * r.weight[3];
            inf += sizeof(BoneInfluence4);
        }
        // Four floats leave room for the tangent; the position and normal fill only the first
        // three.
        float in[4], res[3];
        std::memcpy(in, src, 12);
        TransformPointScalar(b, in, res);
        std::memcpy(out, res, 12);
        if (Normals)
        {
            std::memcpy(in, src + 12, 12);
            TransformDirScalar(b, in, res);
            std::memcpy(out + 12, res, 12);
        }
        if (Tangents)
        {
            std::memcpy(in, src + 24, 16);
            TransformDirScalar(b, in, res);
            std::memcpy(out + 24, res, 12);
            std::memcpy(out + 36, &in[3], 4);
        }
        // Both sides step by the same size, so vertex 3 of the 40-byte layout starts at byte 120
        // in source and destination alike.
        src += elementSize;
        out += elementSize;
    }
}

#if KORVA_MATH_SSE
// ---------------------------------------------------------------------------
// Vector forms: a matrix is held as four column registers.

struct Columns
{
    __m128 c0, c1, c2, c3;
};

inline Columns LoadColumns(const float* m)
{
    Columns c;
    // Unaligned loads let a matrix start at any float, without 16-byte alignment.
    c.c0 = _mm_loadu_ps(m);
    c.c1 = _mm_loadu_ps(m + 4);
    c.c2 = _mm_loadu_ps(m + 8);
    c.c3 = _mm_loadu_ps(m + 12);
    return c;
}

inline __m128 Splat(__m128 v, int lane)
{
    // The shuffle selector has to be a compile-time constant, so each lane needs its own case.
    // MulColumn passes literals 0 to 3, and lane 3 is the default.
    switch (lane)
    {
    case 0:
        return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
    case 1:
        return _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
    case 2:
        return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
    default:
        return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3));
    }
}

// a x column: the four lane-broadcast multiply-accumulates of one column.
inline __m128 MulColumn(const Columns& a, __m128 col)
{
    // Floating-point addition is not associative. Regrouping these sums into pairs could change
    // the last bits of the result compared with MultiplyScalar.
    __m128 r = _mm_mul_ps(a.c0, Splat(col, 0));
    r = _mm_add_ps(r, _mm_mul_ps(a.c1, Splat(col, 1)));
    r = _mm_add_ps(r, _mm_mul_ps(a.c2, Splat(col, 2)));
    r = _mm_add_ps(r, _mm_mul_ps(a.c3, Splat(col, 3)));
    return r;
}

// Column j of the product depends on all of a but only on column j of b, so the four columns are
// computed independently.
inline Columns Multiply(const Columns& a, const Columns& b)
{
    Columns r;
    r.c0 = MulColumn(a, b.c0);
    r.c1 = MulColumn(a, b.c1);
    r.c2 = MulColumn(a, b.c2);
    r.c3 = MulColumn(a, b.c3);
    return r;
}

inline void StoreColumns(float* out, const Columns& c)
{
    _mm_storeu_ps(out, c.c0);
    _mm_storeu_ps(out + 4, c.c1);
    _mm_storeu_ps(out + 8, c.c2);
    _mm_storeu_ps(out + 12, c.c3);
}

inline __m128 TransformPoint(const Columns& m, const float* p)
{
    // Starting from c3 amounts to w = 1. Each load reads a single float, so nothing past the
    // vertex's third float is touched. The fourth lane holds the bottom-row sum, which StoreXYZ
    // drops.
    __m128 r = _mm_add_ps(m.c3, _mm_mul_ps(m.c0, _mm_load1_ps(p)));
    r = _mm_add_ps(r, _mm_mul_ps(m.c1, _mm_load1_ps(p + 1)));
    r = _mm_add_ps(r, _mm_mul_ps(m.c2, _mm_load1_ps(p + 2)));
    return r;
}

inline __m128 TransformDir(const Columns& m, const float* v)
{
    // The same sum without c3, which amounts to w = 0.
    __m128 r = _mm_mul_ps(m.c0, _mm_load1_ps(v));
    r = _mm_add_ps(r, _mm_mul_ps(m.c1, _mm_load1_ps(v + 1)));
    r = _mm_add_ps(r, _mm_mul_ps(m.c2, _mm_load1_ps(v + 2)));
    return r;
}

// Writes exactly three lanes, so nothing lands past an element.
inline void StoreXYZ(void* dst, __m128 v)
{
    // The first store writes lanes 0 and 1; movehl then brings lane 2 down to lane 0 for the
    // single-float store. For v = (1, 2, 3, 4) the moved register is (3, 4, 3, 4), and 3 is
    // written. A full 16-byte store would run 4 bytes past the last position of a packed buffer.
    float* d = static_cast<float*>(dst);
    _mm_storel_pi(reinterpret_cast<__m64*>(d), v);
    _mm_store_ss(d + 2, _mm_movehl_ps(v, v));
}

// Takes the same streams and writes the same packed layout as TransformVerticesScalarT, so a
// change to either layout has to be made in both.
template <int Row, int ExtraBytes>
void TransformVerticesSimdT(const void* srcPos, const void* srcEnd, const void* srcExtra, const Matrix4x4f* matrix,
                            void* dst, int stride, const void* srcTangent)
{
    // The matrix is loaded once, before the loop, and stays fixed for the whole run.
    const Columns m = LoadColumns(matrix->m_Data);
    const uint8_t* pos = static_cast<const uint8_t*>(srcPos);
    const uint8_t* end = static_cast<const uint8_t*>(srcEnd);
    const uint8_t* extra = static_cast<const uint8_t*>(srcExtra);
    const uint8_t* tangent = static_cast<const uint8_t*>(srcTangent);
    uint8_t* out = static_cast<uint8_t*>(dst);
    while (pos < end)
    {
        // With a stride of 32 bytes, 512 bytes is 16 vertices ahead.
        Prefetch(pos + kTransformPrefetchBytes);
        StoreXYZ(out, TransformPoint(m, reinterpret_cast<const float*>(pos)));
        out += 12;
        if (Row >= 1)
        {
            StoreXYZ(out, TransformDir(m, reinterpret_cast<const float*>(pos + 12)));
            out += 12;
        }
        if (ExtraBytes > 0)
        {
            std::memcpy(out, extra, ExtraBytes);
            out += ExtraBytes;
            extra += stride;
        }
        if (Row == 2)
        {
            // Transforms three floats and copies the fourth separately, because StoreXYZ leaves
            // bytes 12 to 15 of the output tangent unwritten.
            const float* t = reinterpret_cast<const float*>(tangent);
            StoreXYZ(out, TransformDir(m, t));
            std::memcpy(out + 12, t + 3, 4);
            out += 16;
            tangent += stride;
        }
        pos += stride;
    }
}

// Vector counterpart of SkinScalarT, with the same records, element sizes and offsets. Each branch
// must fill all four columns of b before the shared transform code below uses them.
template <int Bones, bool Normals, bool Tangents>
void SkinSimdT(const Matrix4x4f* bones, const void* srcStart, const void* srcEnd, const void* influences, void* dst)
{
    const size_t elementSize = 12 + (Normals ? 12 : 0) + (Tangents ? 16 : 0);
    const uint8_t* src = static_cast<const uint8_t*>(srcStart);
    const uint8_t* end = static_cast<const uint8_t*>(srcEnd);
    const uint8_t* inf = static_cast<const uint8_t*>(influences);
    uint8_t* out = static_cast<uint8_t*>(dst);
    while (src < end)
    {
        Prefetch(src + kSkinPrefetchBytes);
        Columns b;
        if (Bones == 1)
        {
            const BoneInfluence1* r = reinterpret_cast<const BoneInfluence1*>(inf);
            b = LoadColumns(bones[r->boneIndex].m_Data);
            // The pointer moves on before the prefetch, so it already names the next vertex's
            // record. That record is really read to get its index, which is why the end test is
            // needed: on the last vertex it would lie past the influences.
            inf += sizeof(BoneInfluence1);
            // The next bone matrix as soon as its index is known.
            if (src + elementSize < end)
                Prefetch(&bones[reinterpret_cast<const BoneInfluence1*>(inf)->boneIndex]);
        }
        else if (Bones == 2)
        {
            const BoneInfluence2* r = reinterpret_cast<const BoneInfluence2*>(inf);
            const Columns m0 = LoadColumns(bones[r->boneIndex[0]].m_Data);
            const Columns m1 = LoadColumns(bones[r->boneIndex[1]].m_Data);
            // Each weight is spread over four lanes so that one multiply scales a whole matrix
            // column.
            const __m128 w0 = _mm_set1_ps(r->weight[0]);
            const __m128 w1 = _mm_set1_ps(r->weight[1]);
            b.c0 = _mm_add_ps(_mm_mul_ps(m0.c0, w0), _mm_mul_ps(m1.c0, w1));
            b.c1 = _mm_add_ps(_mm_mul_ps(m0.c1, w0), _mm_mul_ps(m1.c1, w1));
            b.c2 = _mm_add_ps(_mm_mul_ps(m0.c2, w0), _mm_mul_ps(m1.c2, w1));
            b.c3 = _mm_add_ps(_mm_mul_ps(m0.c3, w0), _mm_mul_ps(m1.c3, w1));
            inf += sizeof(BoneInfluence2);
        }
        else
        {
            // Of the three paths only this one prefetches the influence stream; the one-bone path
            // prefetches the next matrix instead.
            Prefetch(inf + kSkinPrefetchBytes);
            const BoneInfluence4* r = reinterpret_cast<const BoneInfluence4*>(inf);
            const Columns m0 = LoadColumns(bones[r->boneIndex[0]].m_Data);
            const Columns m1 = LoadColumns(bones[r->boneIndex[1]].m_Data);
            const Columns m2 = LoadColumns(bones[r->boneIndex[2]].m_Data);
            const Columns m3 = LoadColumns(bones[r->boneIndex[3]].m_Data);
            const __m128 w0 = _mm_set1_ps(r->weight[0]);
            const __m128 w1 = _mm_set1_ps(r->weight[1]);
            const __m128 w2 = _mm_set1_ps(r->weight[2]);
            const __m128 w3 = _mm_set1_ps(r->weight[3]);
// The argument is pasted in as a member name, so KORVA_BLEND4(c1) blends column c1 of all four
// matrices. The products are added from bone 0 to bone 3, the order SkinScalarT uses.
#define KORVA_BLEND4(c)                                                                                                \
    _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(m0.c, w0), _mm_mul_ps(m1.c, w1)), _mm_mul_ps(m2.c, w2)),               \
               _mm_mul_ps(m3.c, w3))
            b.c0 = KORVA_BLEND4(c0);
            b.c1 = KORVA_BLEND4(c1);
            b.c2 = KORVA_BLEND4(c2);
            b.c3 = KORVA_BLEND4(c3);
#undef KORVA_BLEND4
            inf += sizeof(BoneInfluence4);
        }
        // Offsets below count floats: 3, 6 and 9 here are bytes 12, 24 and 36 in the scalar form.
        const float* s = reinterpret_cast<const float*>(src);
        StoreXYZ(out, TransformPoint(b, s));
        if (Normals)
            StoreXYZ(out + 12, TransformDir(b, s + 3));
        if (Tangents)
        {
            StoreXYZ(out + 24, TransformDir(b, s + 6));
            std::memcpy(out + 36, s + 9, 4);
        }
        src += elementSize;
        out += elementSize;
    }
}

// Lists one table row, with the extra byte count rising from 0 to 20 in steps of 4. The position
// in this list becomes the column index, so the order must not change.
#define KORVA_TRANSFORM_ROW(impl, row)                                                                                 \
    impl<row, 0>, impl<row, 4>, impl<row, 8>, impl<row, 12>, impl<row, 16>, impl<row, 20>
// These two names let the tables and wrappers below be written once for both builds.
#define KORVA_VECTOR_TRANSFORM TransformVerticesSimdT
#define KORVA_VECTOR_SKIN SkinSimdT
#else
#define KORVA_TRANSFORM_ROW(impl, row)                                                                                 \
    impl<row, 0>, impl<row, 4>, impl<row, 8>, impl<row, 12>, impl<row, 16>, impl<row, 20>
#define KORVA_VECTOR_TRANSFORM TransformVerticesScalarT
#define KORVA_VECTOR_SKIN SkinScalarT
#endif

} // namespace

void CopyMatrix4x4(const float* src, float* dst)
{
#if KORVA_MATH_SSE
    // All sixteen floats are loaded before the first store, so overlapping src and dst work as
    // they do with memmove.
    StoreColumns(dst, LoadColumns(src));
#else
    std::memmove(dst, src, 16 * sizeof(float));
#endif
}

void TransposeMatrix4x4(const float* src, float* dst)
{
#if KORVA_MATH_SSE
    // The whole matrix is in registers before anything is stored, so it can be transposed in
    // place.
    __m128 c0 = _mm_loadu_ps(src), c1 = _mm_loadu_ps(src + 4), c2 = _mm_loadu_ps(src + 8), c3 = _mm_loadu_ps(src + 12);
    _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
    _mm_storeu_ps(dst, c0);
    _mm_storeu_ps(dst + 4, c1);
    _mm_storeu_ps(dst + 8, c2);
    _mm_storeu_ps(dst + 12, c3);
#else
    // The local array allows src and dst to be the same matrix. As an example of the mapping,
    // src[1] ends up in r[4].
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[i * 4 + j] = src[j * 4 + i];
    std::memcpy(dst, r, sizeof(r));
#endif
}

// Stays on the scalar path even when SSE2 is compiled in, which gives a reference to compare
// MultiplyMatrix4x4 with.
void MultiplyMatrix4x4Scalar(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    MultiplyScalar(a->m_Data, b->m_Data, out->m_Data);
}

void MultiplyMatrix4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
#if KORVA_MATH_SSE
    // Both operands are in registers before anything is stored, so out may
    // alias either of them.
    StoreColumns(out->m_Data, Multiply(LoadColumns(a->m_Data), LoadColumns(b->m_Data)));
#else
    MultiplyScalar(a->m_Data, b->m_Data, out->m_Data);
#endif
}

// out may be exactly a or b, because each element is read before it is written. An overlap shifted
// by one does not work: with out = a + 1, the first products overwrite inputs that later ones
// need.
void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
{
#if KORVA_MATH_SSE
    // The loop bound below is i + 2 <= count, not i <= count - 2, because the unsigned subtraction
    // would wrap for a count of 0 or 1.
    size_t i = 0;
    // Two products per turn: the loads of the second overlap the arithmetic
    // of the first.
    for (; i + 2 <= count; i += 2)
    {
        const Columns a0 = LoadColumns(a[i].m_Data), b0 = LoadColumns(b[i].m_Data);
        const Columns a1 = LoadColumns(a[i + 1].m_Data), b1 = LoadColumns(b[i + 1].m_Data);
        const Columns r0 = Multiply(a0, b0);
        const Columns r1 = Multiply(a1, b1);
        StoreColumns(out[i].m_Data, r0);
        StoreColumns(out[i + 1].m_Data, r1);
    }
    // Takes the odd one left over: for a count of 5, the pairs cover 0 to 3 and this loop does 4.
    for (; i < count; ++i)
        StoreColumns(out[i].m_Data, Multiply(LoadColumns(a[i].m_Data), LoadColumns(b[i].m_Data)));
#else
    for (size_t i = 0; i < count; ++i)
        MultiplyScalar(a[i].m_Data, b[i].m_Data, out[i].m_Data);
#endif
}

// Computes base x (a[i] x b[i]), so a column vector meets b first, then a, then base. Regrouping
// it as (base x a) x b could round differently.
void MultiplyMatrixArrayWithBase(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out,
                                 size_t count)
{
#if KORVA_MATH_SSE
    // Loaded once, since base is the same for the whole array.
    const Columns m = LoadColumns(base->m_Data);
    size_t i = 0;
    for (; i + 2 <= count; i += 2)
    {
        const Columns t0 = Multiply(LoadColumns(a[i].m_Data), LoadColumns(b[i].m_Data));
        const Columns t1 = Multiply(LoadColumns(a[i + 1].m_Data), LoadColumns(b[i + 1].m_Data));
        const Columns r0 = Multiply(m, t0);
        const Columns r1 = Multiply(m, t1);
        StoreColumns(out[i].m_Data, r0);
        StoreColumns(out[i + 1].m_Data, r1);
    }
    for (; i < count; ++i)
        StoreColumns(out[i].m_Data, Multiply(m, Multiply(LoadColumns(a[i].m_Data), LoadColumns(b[i].m_Data))));
#else
    // Here base is read again for each product, so out must not overlap it.
    for (size_t i = 0; i < count; ++i)
    {
        float t[16];
        MultiplyScalar(a[i].m_Data, b[i].m_Data, t);
        MultiplyScalar(base->m_Data, t, out[i].m_Data);
    }
#endif
}

// An entry's index is row * 6 + ExtraBytes / 4. Row 1 with 8 extra bytes is entry 8, the third of
// the second group.
const TransformVerticesStridedFunc TransformVerticesStrided[kTransformVerticesRows * kTransformVerticesColumns] = {
    KORVA_TRANSFORM_ROW(KORVA_VECTOR_TRANSFORM, 0), KORVA_TRANSFORM_ROW(KORVA_VECTOR_TRANSFORM, 1),
    KORVA_TRANSFORM_ROW(KORVA_VECTOR_TRANSFORM, 2)};

// Ordered exactly like TransformVerticesStrided, so one index selects the same layout in either
// table.
const TransformVerticesStridedFunc TransformVerticesStridedScalar[kTransformVerticesRows * kTransformVerticesColumns] =
    {KORVA_TRANSFORM_ROW(TransformVerticesScalarT, 0), KORVA_TRANSFORM_ROW(TransformVerticesScalarT, 1),
     KORVA_TRANSFORM_ROW(TransformVerticesScalarT, 2)};

// Writes fixed 24-byte vertices: the position at 0, the colour at 12 and the eight UV bytes at 16.
// The one colour word goes into each vertex with its bytes as they lie in memory, and the position
// and UV streams share the stride.
void TransformVerticesWithColorScalar(const void* srcPos, const void* srcEnd, const void* srcUV,
                                      const Matrix4x4f* matrix, void* dst, int stride, uint32_t color)
{
    const float* m = matrix->m_Data;
    const uint8_t* pos = static_cast<const uint8_t*>(srcPos);
    const uint8_t* end = static_cast<const uint8_t*>(srcEnd);
    const uint8_t* uv = static_cast<const uint8_t*>(srcUV);
    uint8_t* out = static_cast<uint8_t*>(dst);
    while (pos < end)
    {
        float in[3], res[3];
        std::memcpy(in, pos, 12);
        TransformPointScalar(m, in, res);
        std::memcpy(out, res, 12);
        std::memcpy(out + 12, &color, 4);
        std::memcpy(out + 16, uv, 8);
        out += 24;
        pos += stride;
        uv += stride;
    }
}

void TransformVerticesWithColor(const void* srcPos, const void* srcEnd, const void* srcUV, const Matrix4x4f* matrix,
                                void* dst, int stride, uint32_t color)
{
#if KORVA_MATH_SSE
    const Columns m = LoadColumns(matrix->m_Data);
    const uint8_t* pos = static_cast<const uint8_t*>(srcPos);
    const uint8_t* end = static_cast<const uint8_t*>(srcEnd);
    const uint8_t* uv = static_cast<const uint8_t*>(srcUV);
    uint8_t* out = static_cast<uint8_t*>(dst);
    while (pos < end)
    {
        Prefetch(pos + kTransformPrefetchBytes);
        // StoreXYZ stops at byte 12, where the colour begins.
        StoreXYZ(out, TransformPoint(m, reinterpret_cast<const float*>(pos)));
        std::memcpy(out + 12, &color, 4);
        std::memcpy(out + 16, uv, 8);
        out += 24;
        pos += stride;
        uv += stride;
    }
#else
    TransformVerticesWithColorScalar(srcPos, srcEnd, srcUV, matrix, dst, stride, color);
#endif
}

// This wrapper and the eight after it fix the template arguments: the digit is the bone count, N
// adds normals and T adds tangents. The layout is thus settled before the loop starts and needs no
// test per vertex at run time.
void SkinVertices1P(const Matrix4x4f* b, const void* s, const void* e, const void* i, void* d)
{
    KORVA_VECTOR_SKIN<1, false, false>(b, s, e, i, d);
}
void SkinVertices1PN(const Matrix4x4f* b, const void* s, const void* e, const void* i, void* d)
{
    KORVA_VECTOR_SKIN<1, true, false>(b, s, e, i, d);
}
void SkinVertices1PNT(const Matrix4x4f* b, const void* s, const void* e, const void* i, void* d)
{
    KORVA_VECTOR_SKIN<1, true, true>(b, s, e, i, d);
}
void SkinVertices2P(const Matrix4x4f* b, const void* s, const void* e, const void* i, void* d)
{
    KORVA_VECTOR_SKIN<2, false, false>(b, s, e, i, d);
}
void SkinVertices2PN(const Matrix4x4f* b, const void* s, const void* e, const void* i, void* d)
{
    KORVA_VECTOR_SKIN<2, true, false>(b, s, e, i, d);
}
void SkinVertices2PNT(const Matrix4x4f* b, const void* s, const void* e, const void* i, void* d)
{
    KORVA_VECTOR_SKIN<2, true, true>(b, s, e, i, d);
}
void SkinVertices4P(const Matrix4x4f* b, const void* s, const void* e, const void* i, void* d)
{
    KORVA_VECTOR_SKIN<4, false, false>(b, s, e, i, d);
}
void SkinVertices4PN(const Matrix4x4f* b, const void* s, const void* e, const void* i, void* d)
{
    KORVA_VECTOR_SKIN<4, true, false>(b, s, e, i, d);
}
void SkinVertices4PNT(const Matrix4x4f* b, const void* s, const void* e, const void* i, void* d)
{
    KORVA_VECTOR_SKIN<4, true, true>(b, s, e, i, d);
}

namespace
{
// Maps a layout to a table index, three entries per bone count. Four bones with normals but no
// tangents give 6 + 1 = 7, which is SkinVertices4PN.
int SkinSlot(int bonesPerVertex, bool normals, bool tangents)
{
    // The kernels expect the tangent at byte 24, after a normal, so a tangent without a normal has
    // no slot.
    if (tangents && !normals)
        return -1;
    const int channels = tangents ? 2 : (normals ? 1 : 0);
    switch (bonesPerVertex)
    {
    case 1:
        return channels;
    case 2:
        return 3 + channels;
    case 4:
        return 6 + channels;
    // Other bone counts, 3 included, have no kernel.
    default:
        return -1;
    }
}
} // namespace

// Returns null for a combination without a kernel, so callers must test the result before calling
// it.
SkinVerticesFunc GetSkinVerticesFunction(int bonesPerVertex, bool normals, bool tangents)
{
    // The order has to match SkinSlot: bone counts 1, 2, 4, and within each P, PN, PNT.
    static const SkinVerticesFunc kTable[9] = {SkinVertices1P, SkinVertices1PN, SkinVertices1PNT,
                                               SkinVertices2P, SkinVertices2PN, SkinVertices2PNT,
                                               SkinVertices4P, SkinVertices4PN, SkinVertices4PNT};
    const int slot = SkinSlot(bonesPerVertex, normals, tangents);
    return slot < 0 ? nullptr : kTable[slot];
}

// Uses the same slots and gives null in the same cases as GetSkinVerticesFunction, but returns the
// scalar loops in both builds.
SkinVerticesFunc GetSkinVerticesFunctionScalar(int bonesPerVertex, bool normals, bool tangents)
{
    static const SkinVerticesFunc kTable[9] = {
        SkinScalarT<1, false, false>, SkinScalarT<1, true, false>, SkinScalarT<1, true, true>,
        SkinScalarT<2, false, false>, SkinScalarT<2, true, false>, SkinScalarT<2, true, true>,
        SkinScalarT<4, false, false>, SkinScalarT<4, true, false>, SkinScalarT<4, true, true>};
    const int slot = SkinSlot(bonesPerVertex, normals, tangents);
    return slot < 0 ? nullptr : kTable[slot];
}
