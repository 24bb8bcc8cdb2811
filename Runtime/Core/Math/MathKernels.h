#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Math/Matrix4x4.h"

// The engine's hot loops over matrices and vertex streams. They take raw
// pointers and counts, allocate nothing and call nothing. The vector forms
// run on four-lane SSE registers; the scalar forms compute the same results
// with the same order of operations, so both agree bit for bit.

// Matrix kernels. All matrices are 16 column-major floats.
void CopyMatrix4x4(const float* src, float* dst);
void TransposeMatrix4x4(const float* src, float* dst);
// out = a x b; out may be a or b.
void MultiplyMatrix4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);
// out[i] = a[i] x b[i].
void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count);
// out[i] = base x (a[i] x b[i]); out may be the same array as a.
void MultiplyMatrixArrayWithBase(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out,
                                 size_t count);
void MultiplyMatrix4x4Scalar(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);

// Vertex transform. The source has one stride for all its channels; the
// normal follows the position directly; the extra channels (colour 4 bytes,
// texture coordinates 8 bytes each) lie together at srcExtra; the tangent
// (4 floats) is at srcTangent. The output is tightly packed: position,
// normal, extras, tangent. Normals and tangents get the 3x3 part and are not
// renormalised; the tangent's w is copied.
typedef void (*TransformVerticesStridedFunc)(const void* srcPos, const void* srcEnd, const void* srcExtra,
                                             const Matrix4x4f* m, void* dst, int stride, const void* srcTangent);

enum
{
    kTransformVerticesRows = 3,   // 0 position, 1 + normal, 2 + normal and tangent
    kTransformVerticesColumns = 6 // extra bytes 0, 4, 8, 12, 16, 20
};

// 3 rows x 6 columns, stored row after row: entry row * 6 + column.
extern const TransformVerticesStridedFunc TransformVerticesStrided[kTransformVerticesRows * kTransformVerticesColumns];
extern const TransformVerticesStridedFunc
    TransformVerticesStridedScalar[kTransformVerticesRows * kTransformVerticesColumns];

inline int TransformVerticesExtraBytes(int column)
{
    return column * 4;
}
inline int TransformVerticesOutputSize(int row, int column)
{
    return 12 + (row >= 1 ? 12 : 0) + TransformVerticesExtraBytes(column) + (row == 2 ? 16 : 0);
}

// Per vertex: the transformed position, the given colour, then 8 bytes of
// texture coordinate from srcUV: 24 bytes out.
void TransformVerticesWithColor(const void* srcPos, const void* srcEnd, const void* srcUV, const Matrix4x4f* m,
                                void* dst, int stride, uint32_t color);
void TransformVerticesWithColorScalar(const void* srcPos, const void* srcEnd, const void* srcUV, const Matrix4x4f* m,
                                      void* dst, int stride, uint32_t color);

// Bone influences, one record per vertex, parallel to the vertices.
struct BoneInfluence1
{
    int32_t boneIndex;
};
struct BoneInfluence2
{
    float weight[2];
    int32_t boneIndex[2];
};
struct BoneInfluence4
{
    float weight[4];
    int32_t boneIndex[4];
};

// Skinning. Streams are tightly packed, the same layout in and out:
// position (12), then normal (12), then tangent (16, w last) when present.
// Each vertex is moved by the blend of its bones' matrices, weights used as
// stored.
typedef void (*SkinVerticesFunc)(const Matrix4x4f* bones, const void* srcStart, const void* srcEnd,
                                 const void* influences, void* dst);

void SkinVertices1P(const Matrix4x4f* bones, const void* srcStart, const void* srcEnd, const void* influences,
                    void* dst);
void SkinVertices1PN(const Matrix4x4f* bones, const void* srcStart, const void* srcEnd, const void* influences,
                     void* dst);
void SkinVertices1PNT(const Matrix4x4f* bones, const void* srcStart, const void* srcEnd, const void* influences,
                      void* dst);
void SkinVertices2P(const Matrix4x4f* bones, const void* srcStart, const void* srcEnd, const void* influences,
                    void* dst);
void SkinVertices2PN(const Matrix4x4f* bones, const void* srcStart, const void* srcEnd, const void* influences,
                     void* dst);
void SkinVertices2PNT(const Matrix4x4f* bones, const void* srcStart, const void* srcEnd, const void* influences,
                      void* dst);
void SkinVertices4P(const Matrix4x4f* bones, const void* srcStart, const void* srcEnd, const void* influences,
                    void* dst);
void SkinVertices4PN(const Matrix4x4f* bones, const void* srcStart, const void* srcEnd, const void* influences,
                     void* dst);
void SkinVertices4PNT(const Matrix4x4f* bones, const void* srcStart, const void* srcEnd, const void* influences,
                      void* dst);

// The member for 1, 2 or 4 bones with the given channels; null for any
// other bone count and for tangents without normals.
SkinVerticesFunc GetSkinVerticesFunction(int bonesPerVertex, bool normals, bool tangents);
// Scalar forms with the same arguments and results.
SkinVerticesFunc GetSkinVerticesFunctionScalar(int bonesPerVertex, bool normals, bool tangents);
