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
    static const char* TypeName() { return "MotionOutput"; }
    template <class C> void Transfer(C& c)
    {
        c.Field(m_DX, "m_DX");
        c.Field(m_MotionX, "m_MotionX");
        c.Field(m_MotionStartX, "m_MotionStartX");
        c.Field(m_MotionStopX, "m_MotionStopX");
        c.Field(m_PrevRootX, "m_PrevRootX");
        c.Field(m_PrevLeftFootX, "m_PrevLeftFootX");
        c.Field(m_PrevRightFootX, "m_PrevRightFootX");
        c.Field(m_TargetX, "m_TargetX");
        c.Field(m_GravityWeight, "m_GravityWeight");
    }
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
