#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Matrix4x4.h"

class Object;
namespace kinvora
{
struct SkeletonPose;
}

// The record one skin-matrix job works on: the bones' global transforms of
// an animator's evaluated pose, made into matrices and multiplied by the
// base matrix and the bind poses.
struct SkinMatrixJobData
{
    const kinvora::SkeletonPose* pose = nullptr;
    const uint16_t* boneIndices = nullptr;
    Matrix4x4f baseMatrix;
    int32_t boneCount = 0;
    const Matrix4x4f* bindPoses = nullptr;
    Matrix4x4f* output = nullptr;
};

typedef int (*SkinMatrixJobFunction)(void* data);

// How the rest of the engine reaches animators without depending on the
// animation module: skinning a mesh straight from an animator's evaluated
// skeleton pose when the animator keeps no transform hierarchy. The
// `animator` arguments are animator components.
class IAnimation
{
public:
    IAnimation() = default;
    IAnimation(const IAnimation&) = delete;
    IAnimation& operator=(const IAnimation&) = delete;

    // The evaluated global skeleton pose, or null (never binds).
    virtual const kinvora::SkeletonPose* GetAvatarGlobalPose(Object& animator) = 0;
    // True when the matrices of the `count` nodes were written.
    virtual bool ComputeSkinMatrices(Object& animator, const uint16_t* boneIndices, int count,
                                     Matrix4x4f* output) = 0;
    virtual SkinMatrixJobFunction GetSkinMatrixJob() = 0;
    // True when every hash names a skeleton node; indices before the first
    // unmatched hash are written.
    virtual bool MapBoneHashesToSkeleton(Object& animator, const uint32_t* hashes, int count,
                                         uint16_t* indices) = 0;

protected:
    ~IAnimation() = default;
};
