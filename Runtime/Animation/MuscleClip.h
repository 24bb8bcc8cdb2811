#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Kinvora/HumanPose.h"
#include "Runtime/Kinvora/KinvoraMemory.h"
#include "Runtime/Kinvora/ValueArray.h"

// The animator-side form of a clip: its curves as streamed cubic segments,
// dense samples and constants, with the pose and root-motion data, as one
// kinvora constant. It is only ever loaded with its clip and written back.
namespace kinvora
{
struct StreamedClip
{
    uint32_t dataSize = 0;
    OffsetPtr<uint32_t> data;
    uint32_t curveCount = 0;
    static const char* TypeName() { return "StreamedClip"; }
    template <class C> void Transfer(C& c)
    {
        c.Array(dataSize, data, "data");
        c.Field(curveCount, "curveCount");
    }
};

struct DenseClip
{
    int32_t m_FrameCount = 0;
    uint32_t m_CurveCount = 0;
    float m_SampleRate = 0;
    float m_BeginTime = 0;
    uint32_t m_SampleArraySize = 0;
    OffsetPtr<float> m_SampleArray;
    static const char* TypeName() { return "DenseClip"; }
    template <class C> void Transfer(C& c)
    {
        c.Field(m_FrameCount, "m_FrameCount");
        c.Field(m_CurveCount, "m_CurveCount");
        c.Field(m_SampleRate, "m_SampleRate");
        c.Field(m_BeginTime, "m_BeginTime");
        c.Array(m_SampleArraySize, m_SampleArray, "m_SampleArray");
    }
};

struct ConstantClip
{
    uint32_t dataSize = 0;
    OffsetPtr<float> data;
    static const char* TypeName() { return "ConstantClip"; }
    template <class C> void Transfer(C& c) { c.Array(dataSize, data, "data"); }
};

struct Clip
{
    StreamedClip m_StreamedClip;
    DenseClip m_DenseClip;
    ConstantClip m_ConstantClip;
    OffsetPtr<ValueArrayConstant> m_Binding;
    static const char* TypeName() { return "Clip"; }
    template <class C> void Transfer(C& c)
    {
        c.Field(m_StreamedClip, "m_StreamedClip");
        c.Field(m_DenseClip, "m_DenseClip");
        c.Field(m_ConstantClip, "m_ConstantClip");
        c.Field(m_Binding, "m_Binding");
    }
};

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

// Sampling, the least the animation side needs of the kinvora runtime: a
// muscle clip's curves are numbered streamed, then dense, then constant.
struct StreamedClipCursor
{
    struct Key
    {
        float time = 0;
        float coefficients[4] = {0, 0, 0, 0};
        bool present = false;
    };
    uint32_t nextWord = 0;
    float lastTime = -1e30f;
    std::vector<Key> keys;
};

// The number of curves of a clip (streamed + dense + constant); 0 for a
// damaged clip whose three counts add up past 32 bits.
uint32_t GetClipCurveCount(const Clip& clip);
// Values of every curve at `time` into `out` (GetClipCurveCount entries;
// nothing for a clip whose count is 0).
// Streamed frames are walked forward from the cursor while their time is at
// most `time`, restarting at the first frame when the time goes back; a frame
// whose key count or curve index lies outside the clip's tables ends the walk.
void SampleClip(const Clip& clip, StreamedClipCursor& cursor, float time, float* out);
} // namespace kinvora

// Which object and field each of a muscle clip's curves drives.
struct GenericBinding
{
    uint32_t path = 0;
    uint32_t attribute = 0;
    PPtr<Object> script;
    uint16_t classID = 0;
    uint8_t customType = 0;
    uint8_t isPPtrCurve = 0;
    static const char* GetTypeString() { return "GenericBinding"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(path, "path");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(script, "script");
        transfer.Transfer(classID, "classID");
        transfer.Transfer(customType, "customType");
        transfer.Transfer(isPPtrCurve, "isPPtrCurve");
    }
};
static_assert(sizeof(GenericBinding) == 16, "binding layout");

struct AnimationClipBindingConstant
{
    dynamic_array<GenericBinding> genericBindings{kMemDynamicArray};
    dynamic_array<PPtr<Object>> pptrCurveMapping{kMemDynamicArray};
    static const char* GetTypeString() { return "AnimationClipBindingConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(genericBindings, "genericBindings");
        transfer.Transfer(pptrCurveMapping, "pptrCurveMapping");
    }
};

// The curves a binding takes: transform positions and scales three,
// rotations four, everything else one.
int GetBindingCurveCount(const GenericBinding& binding);
