#pragma once

#include <cstdint>

#include "Runtime/Kinvora/KinvoraMemory.h"
#include "Runtime/Kinvora/KinvoraTypes.h"
#include "Runtime/Kinvora/ValueArray.h"

// A clip's curves in three stores: streamed cubic segments in a time-ordered
// key-frame stream, dense samples at a fixed rate, and constants. Curves are
// numbered streamed first, then dense, then constant. A ClipMemory per
// animator and clip makes forward sampling of the stream incremental.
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

// The key of one streamed curve in force: the time of its frame and its
// cubic coefficients (value = ((a dt + b) dt + c) dt + d, dt = t - time).
struct StreamedCacheKey
{
    float m_Time;
    float m_Coefficients[4];
};

struct ClipMemory
{
    StreamedCacheKey* m_KeyCache = nullptr;
    uint32_t m_KeyCacheCount = 0;
    float m_Time = 0;
    uint32_t m_FrameOffset = 0;
    uint32_t m_ConstantCount = 0;
};

struct ClipInput
{
    float m_Time = 0;
};

struct ClipOutput
{
    float* m_CurveValues = nullptr;
    uint32_t m_Count = 0;
};

// The stored-data check run once when a clip is loaded or bound, before it
// is ever sampled: every frame of the stream lies inside the data, holds at
// least one key and keys only curves below the streamed count, frame times
// do not decrease, every streamed curve has a key in the first frame and
// the stream ends with a frame at +infinity; the dense samples cover
// frames x curves and there is at least one frame when there are dense
// curves; the constant data is present. A clip that fails is refused by its
// loader and never reaches the samplers, which then read without checks.
bool ClipIsValid(const Clip& clip);

ClipMemory* CreateClipMemory(const Clip& clip, uint32_t totalCurveCount, memory::Allocator& allocator);
bool CreateStreamedClipCache(const StreamedClip& streamedClip, ClipMemory& memory, memory::Allocator& allocator);
void DestroyStreamedClipCache(ClipMemory& memory, memory::Allocator& allocator);
void DestroyClipMemory(ClipMemory* memory, memory::Allocator& allocator);
ClipOutput* CreateClipOutput(uint32_t valueCount, memory::Allocator& allocator);
void DestroyClipOutput(ClipOutput* output, memory::Allocator& allocator);

uint32_t GetClipTotalCurveCount(const Clip& clip);
void SampleClip(const Clip& clip, const ClipInput& input, ClipMemory& memory, ClipOutput& output);
float SampleClipCurve(const Clip& clip, const ClipInput& input, ClipMemory& memory, uint32_t index);

void SeekStreamedClip(const StreamedClip& streamedClip, ClipMemory& memory, float time);
void SampleStreamedClip(const StreamedClip& streamedClip, ClipMemory& memory, float time, float* out);
float SampleStreamedClipCurve(const StreamedClip& streamedClip, ClipMemory& memory, uint32_t index, float time);

struct DenseClipFrames
{
    int32_t m_Frame0;
    int32_t m_Frame1;
    float m_Fraction;
};
DenseClipFrames FindDenseClipFrames(const DenseClip& denseClip, float time);
void SampleDenseClip(const DenseClip& denseClip, float time, float* out);
float SampleDenseClipCurve(const DenseClip& denseClip, uint32_t index, float time);
void CopyConstantClip(const ConstantClip& constantClip, uint32_t count, float* out);
float ConstantClipValue(const ConstantClip& constantClip, uint32_t index);
} // namespace kinvora
