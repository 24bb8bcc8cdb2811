#pragma once

#include <cstdint>

#include "Runtime/Kinvora/Clip.h"
#include "Runtime/Kinvora/HumanPose.h"
#include "Runtime/Kinvora/KinvoraMemory.h"
#include "Runtime/Kinvora/RootMotion.h"

// The per-clip constant of a clip played by the animator: its curves, the
// map from the 134 human curves to them, the reference transforms at its
// start and stop and its import options; and what every clip evaluation
// shares: clip time from normalised time, motion and root transforms out of
// the human curves, frame deltas across loop boundaries and the generic
// root motion of avatars that are not human.
namespace kinvora
{
struct ValueDelta
{
    float m_Start = 0;
    float m_Stop = 0;
    static const char* TypeName() { return "ValueDelta"; }
    template <class C> void Transfer(C& c)
    {
        c.Field(m_Start, "m_Start");
        c.Field(m_Stop, "m_Stop");
    }
};

enum
{
    kClipMuscleIndexCount = 134
};

struct alignas(16) ClipMuscleConstant
{
    ClipMuscleConstant();

    HumanPose m_DeltaPose;
    xform m_StartX;
    xform m_LeftFootStartX;
    xform m_RightFootStartX;
    xform m_MotionStartX;
    xform m_MotionStopX;
    float4 m_AverageSpeed;
    OffsetPtr<Clip> m_Clip;
    float m_StartTime = 0;
    float m_StopTime = 1;
    float m_OrientationOffsetY = 0;
    float m_Level = 0;
    float m_CycleOffset = 0;
    float m_AverageAngularSpeed = 0;
    staticvector<int32_t, kClipMuscleIndexCount> m_IndexArray;
    uint32_t m_ValueArrayDeltaCount = 0;
    OffsetPtr<ValueDelta> m_ValueArrayDelta;
    bool m_Mirror = false;
    bool m_LoopTime = false;
    bool m_LoopBlend = false;
    bool m_LoopBlendOrientation = false;
    bool m_LoopBlendPositionY = false;
    bool m_LoopBlendPositionXZ = false;
    bool m_KeepOriginalOrientation = false;
    bool m_KeepOriginalPositionY = true;
    bool m_KeepOriginalPositionXZ = false;
    bool m_HeightFromFeet = false;

    static const char* TypeName() { return "ClipMuscleConstant"; }
    template <class C> void Transfer(C& c)
    {
        c.Field(m_DeltaPose, "m_DeltaPose");
        c.Field(m_StartX, "m_StartX");
        c.Field(m_LeftFootStartX, "m_LeftFootStartX");
        c.Field(m_RightFootStartX, "m_RightFootStartX");
        c.Field(m_MotionStartX, "m_MotionStartX");
        c.Field(m_MotionStopX, "m_MotionStopX");
        c.Field(m_AverageSpeed, "m_AverageSpeed");
        c.Field(m_Clip, "m_Clip");
        c.Field(m_StartTime, "m_StartTime");
        c.Field(m_StopTime, "m_StopTime");
        c.Field(m_OrientationOffsetY, "m_OrientationOffsetY");
        c.Field(m_Level, "m_Level");
        c.Field(m_CycleOffset, "m_CycleOffset");
        c.Field(m_AverageAngularSpeed, "m_AverageAngularSpeed");
        c.Field(m_IndexArray, "m_IndexArray");
        c.Array(m_ValueArrayDeltaCount, m_ValueArrayDelta, "m_ValueArrayDelta");
        c.Field(m_Mirror, "m_Mirror");
        c.Field(m_LoopTime, "m_LoopTime");
        c.Field(m_LoopBlend, "m_LoopBlend");
        // Only the lowest bit of the loop flag counts.
        m_LoopTime = (uint8_t(m_LoopTime) & 1) != 0;
        c.Field(m_LoopBlendOrientation, "m_LoopBlendOrientation");
        c.Field(m_LoopBlendPositionY, "m_LoopBlendPositionY");
        c.Field(m_LoopBlendPositionXZ, "m_LoopBlendPositionXZ");
        c.Field(m_KeepOriginalOrientation, "m_KeepOriginalOrientation");
        c.Field(m_KeepOriginalPositionY, "m_KeepOriginalPositionY");
        c.Field(m_KeepOriginalPositionXZ, "m_KeepOriginalPositionXZ");
        c.Field(m_HeightFromFeet, "m_HeightFromFeet");
        c.AlignStream();
    }
};
static_assert(sizeof(ClipMuscleConstant) == 1680, "muscle clip layout");
static_assert(sizeof(Clip) == 64 && sizeof(StreamedClip) == 16 && sizeof(DenseClip) == 28 &&
                  sizeof(ConstantClip) == 12 && sizeof(ValueArrayConstant) == 12 && sizeof(ValueConstant) == 16,
              "clip layouts");

// A default muscle clip (no curve data yet) in allocator memory; null when
// the allocator gives none.
ClipMuscleConstant* CreateClipMuscleConstant(memory::Allocator& allocator, uint32_t alignment);

// The clip inputs the layer evaluation builds per playing clip.
struct ClipMuscleInput
{
    float m_Time = 0;
    float m_PreviousTime = 0;
    int32_t m_TargetIndex = 0;
    float m_TargetTime = 1.0f;
    bool m_Reverse = false;
    bool m_Mirror = false;
    float m_CycleOffset = 0;
};

// The stored-data check run once when a muscle clip is loaded: its clip
// passes ClipIsValid and every human curve index is -1 or a curve of it.
bool ClipMuscleConstantIsValid(const ClipMuscleConstant& constant);

float ComputeClipTime(float normalizedTime, float startTime, float stopTime, float cycleOffset, bool loop,
                      bool reverse, float& outNormalizedTime, float& outCycles);
uint32_t GetClipMuscleCurveCount(const ClipMuscleConstant& constant);
void GetClipMotionX(xform& out, const ClipMuscleConstant& constant, ClipMemory& memory, float time);
void GetClipRootX(xform& out, const ClipMuscleConstant& constant, ClipMemory& memory, float time);
// Goals 0 to 3 (left foot, right foot, left hand, right hand).
void GetClipGoalX(xform& out, const ClipMuscleConstant& constant, ClipMemory& memory, float time, int32_t goal);
// a . inverse(b).
void xformMulInv(xform& out, const xform& a, const xform& b);
// The motion transform rule: the parts of X the clip's options keep, with
// start S (heights hS and hX given separately).
xform ClipMotionTransform(const ClipMuscleConstant& constant, const xform& x, float hX, const xform& start, float hS);
// The frame delta from previous P to current C with start A and stop B at
// processed times tp and tc.
xform ClipMotionDelta(const ClipMuscleConstant& constant, const ClipMuscleInput& input, const xform& previous,
                      const xform& current, const xform& start, const xform& stop, float tp, float tc);
void EvaluateClipRootMotion(const ClipMuscleConstant& constant, const ClipMuscleInput& input, RootMotionOutput& out,
                            ClipMemory& memory);
} // namespace kinvora
