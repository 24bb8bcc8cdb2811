#pragma once

#include "Runtime/Kinvora/HumanPose.h"
#include "Runtime/Kinvora/KinvoraTypes.h"

// The root motion a motion yields each frame, and its blending: within a
// layer (N-way), and a layer over the layers below (override or additive).
// Every operation touches only the transform groups its flags select, so a
// layer that does not own the root or leaves the legs out cannot disturb
// what the layers below produced.
namespace kinvora
{
struct alignas(16) RootMotionOutput
{
    xform m_DX;
    xform m_MotionX;
    xform m_MotionStartX;
    xform m_MotionStopX;
    xform m_PrevRootX;
    xform m_PrevLeftFootX;
    xform m_PrevRightFootX;
    xform m_TargetX;
    float m_GravityWeight = 0;
};

RootMotionOutput* InitRootMotionOutput(RootMotionOutput* out);
void CopyRootMotionOutputMasked(RootMotionOutput& dst, const RootMotionOutput& src, int hasRootMotion, int isHuman,
                                const HumanPoseMask& mask);
void BlendRootMotionOutputs(RootMotionOutput& dst, const RootMotionOutput* const* sources, const float* weights,
                            uint32_t count, int hasRootMotion, int isHuman, const HumanPoseMask& mask);
void BlendRootMotionOutputLayer(RootMotionOutput& dst, const RootMotionOutput& src, float weight, int hasRootMotion,
                                int isHuman, const HumanPoseMask& mask);
void AddRootMotionOutputLayer(RootMotionOutput& dst, const RootMotionOutput& src, float weight, int hasRootMotion,
                              int isHuman, const HumanPoseMask& mask);
} // namespace kinvora
