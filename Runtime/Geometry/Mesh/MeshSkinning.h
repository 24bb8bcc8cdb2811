#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"

struct BlendShapeData;
struct GpuSkinBuffer;

// One deformation request: source vertices (stream 0 of a mesh) turned into
// destination vertices by blend shapes and bone skinning. Filled on the main
// thread, consumed by one worker job; it owns its matrix and weight block.
struct SkinMeshInfo
{
    int bonesPerVertex;     // 1, 2 or 4
    const void* influences; // influence records for that count
    int boneCount;
    const uint8_t* source;
    uint8_t* destination;
    int sourceStride;
    int destinationStride;
    int normalOffset;
    int tangentOffset;
    bool hasNormals;
    bool hasTangents;
    int vertexCount;
    void* storage; // matrices then weights, 64-byte aligned
    Matrix4x4f* matrices;
    float* blendWeights;
    int blendWeightCount;
    const BlendShapeData* blendShapes;
    bool onGpu;             // deformed on the graphics device instead
    GpuSkinBuffer* gpuSkin; // the device's object for that case

    // Zeroes every field.
    void Clear();
    // One block for boneCount matrices and blendWeightCount weights; nothing
    // when both are 0. False when the block could not be had.
    bool AllocateStorage();
    void FreeStorage();
};

// Deforms vertexCount vertices from source to destination.
void SkinMesh(SkinMeshInfo& info);
// Worker-job entry: runs SkinMesh on the record and returns 0.
int SkinMeshJob(void* info);
// Copies the source into buffer (sourceStride x vertexCount bytes) and applies
// the active blend-shape channels. Shape vertices outside the record's
// vertices are skipped, so the buffer is never written outside.
void ApplyBlendShapes(const SkinMeshInfo& info, uint8_t* buffer);
// Skins source into destination.
void SkinVertices(const SkinMeshInfo& info);

// Area-weighted vertex normals of a triangle list. Positions and normals are
// strided; every index must be below vertexCount.
void RecalculateNormalsKernel(const uint8_t* positions, int positionStride, const uint32_t* indices, int vertexCount,
                              int triangleCount, uint8_t* normals, int normalStride);

// Why a mesh's blend shapes cannot be applied to vertexCount vertices, or an
// empty text when they can.
const char* ValidateBlendShapesForVertices(const BlendShapeData& shapes, uint32_t vertexCount);
