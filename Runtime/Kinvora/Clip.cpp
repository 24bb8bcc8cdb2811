#include "Runtime/Kinvora/Clip.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

namespace kinvora
{
namespace
{
const float kClipMinusInfinity = -std::numeric_limits<float>::infinity();

float ClipWordAsFloat(uint32_t word)
{
    float f;
    std::memcpy(&f, &word, 4);
    return f;
}

uint32_t ClipStreamWords(const StreamedClip& streamed) { return streamed.data.IsNull() ? 0 : streamed.dataSize; }

float EvaluateCachedKey(const StreamedCacheKey& key, float time)
{
    const float dt = time - key.m_Time;
    return ((key.m_Coefficients[0] * dt + key.m_Coefficients[1]) * dt + key.m_Coefficients[2]) * dt +
           key.m_Coefficients[3];
}
} // namespace

bool ClipIsValid(const Clip& clip)
{
    const StreamedClip& streamed = clip.m_StreamedClip;
    const uint32_t words = ClipStreamWords(streamed);
    if (streamed.dataSize && streamed.data.IsNull())
        return false;
    if (streamed.curveCount)
    {
        const uint32_t* data = streamed.data.Get();
        uint64_t offset = 0;
        float previousTime = kClipMinusInfinity;
        bool sawEnd = false;
        bool first = true;
        while (offset < words)
        {
            if (sawEnd || offset + 2 > words)
                return false;
            const float time = ClipWordAsFloat(data[offset]);
            const uint32_t keys = data[offset + 1];
            const uint64_t next = offset + 2 + uint64_t(keys) * 5;
            if (keys == 0 || next > words || !(time >= previousTime))
                return false;
            for (uint32_t k = 0; k < keys; ++k)
                if (data[offset + 2 + k * 5] >= streamed.curveCount)
                    return false;
            if (first)
            {
                // Every curve keyed in the first frame, so no sample time
                // reads a key that was never stored.
                for (uint32_t c = 0; c < streamed.curveCount; ++c)
                {
                    bool keyed = false;
                    for (uint32_t k = 0; k < keys && !keyed; ++k)
                        keyed = data[offset + 2 + k * 5] == c;
                    if (!keyed)
                        return false;
                }
                first = false;
            }
            sawEnd = time == std::numeric_limits<float>::infinity();
            previousTime = time;
            offset = next;
        }
        if (!sawEnd)
            return false;
    }
    const DenseClip& dense = clip.m_DenseClip;
    if (dense.m_CurveCount)
    {
        if (dense.m_FrameCount < 1 || dense.m_SampleArray.IsNull() ||
            uint64_t(dense.m_FrameCount) * dense.m_CurveCount > dense.m_SampleArraySize)
            return false;
    }
    if (clip.m_ConstantClip.dataSize && clip.m_ConstantClip.data.IsNull())
        return false;
    return true;
}

uint32_t GetClipTotalCurveCount(const Clip& clip)
{
    const uint64_t total =
        uint64_t(clip.m_StreamedClip.curveCount) + clip.m_DenseClip.m_CurveCount + clip.m_ConstantClip.dataSize;
    return total > UINT32_MAX ? 0u : uint32_t(total);
}

bool CreateStreamedClipCache(const StreamedClip& streamedClip, ClipMemory& memory, memory::Allocator& allocator)
{
    memory.m_KeyCache = nullptr;
    memory.m_KeyCacheCount = 0;
    memory.m_Time = kClipMinusInfinity;
    memory.m_FrameOffset = 0;
    if (streamedClip.curveCount)
    {
        // Zeroed so that a curve not yet keyed reads 0 rather than old heap.
        memory.m_KeyCache = memory::ConstructArray<StreamedCacheKey>(allocator, streamedClip.curveCount, 4);
        if (!memory.m_KeyCache)
            return false;
        std::memset(memory.m_KeyCache, 0, sizeof(StreamedCacheKey) * streamedClip.curveCount);
        memory.m_KeyCacheCount = streamedClip.curveCount;
    }
    return true;
}

void DestroyStreamedClipCache(ClipMemory& memory, memory::Allocator& allocator)
{
    allocator.Deallocate(memory.m_KeyCache);
    memory.m_KeyCache = nullptr;
    memory.m_KeyCacheCount = 0;
}

ClipMemory* CreateClipMemory(const Clip& clip, uint32_t totalCurveCount, memory::Allocator& allocator)
{
    ClipMemory* memory = memory::Construct<ClipMemory>(allocator, 4);
    if (!memory)
        return nullptr;
    // The constant curves the caller reads: never more than the clip has,
    // and none when the count given does not reach past the other stores.
    const uint64_t before = uint64_t(clip.m_StreamedClip.curveCount) + clip.m_DenseClip.m_CurveCount;
    uint64_t constants = totalCurveCount > before ? totalCurveCount - before : 0;
    if (constants > clip.m_ConstantClip.dataSize)
        constants = clip.m_ConstantClip.dataSize;
    memory->m_ConstantCount = uint32_t(constants);
    if (!CreateStreamedClipCache(clip.m_StreamedClip, *memory, allocator))
    {
        allocator.Deallocate(memory);
        return nullptr;
    }
    return memory;
}

void DestroyClipMemory(ClipMemory* memory, memory::Allocator& allocator)
{
    if (!memory)
        return;
    DestroyStreamedClipCache(*memory, allocator);
    allocator.Deallocate(memory);
}

ClipOutput* CreateClipOutput(uint32_t valueCount, memory::Allocator& allocator)
{
    ClipOutput* output = memory::Construct<ClipOutput>(allocator, 4);
    if (!output || valueCount == 0)
        return output;
    output->m_CurveValues = memory::ConstructArray<float>(allocator, valueCount, 4);
    if (!output->m_CurveValues)
    {
        allocator.Deallocate(output);
        return nullptr;
    }
    for (uint32_t i = 0; i < valueCount; ++i)
        output->m_CurveValues[i] = 0;
    output->m_Count = valueCount;
    return output;
}

void DestroyClipOutput(ClipOutput* output, memory::Allocator& allocator)
{
    if (!output)
        return;
    allocator.Deallocate(output->m_CurveValues);
    allocator.Deallocate(output);
}

void SeekStreamedClip(const StreamedClip& streamedClip, ClipMemory& memory, float time)
{
    if (memory.m_Time == time)
        return;
    if (memory.m_Time > time)
    {
        memory.m_Time = kClipMinusInfinity;
        memory.m_FrameOffset = 0;
    }
    const uint32_t* data = streamedClip.data.Get();
    const uint32_t words = ClipStreamWords(streamedClip);
    uint32_t offset = memory.m_FrameOffset / 4;
    // The data end bounds the walk as well as the +infinity frame of a
    // valid stream.
    while (uint64_t(offset) + 2 <= words)
    {
        const float frameTime = ClipWordAsFloat(data[offset]);
        if (!(frameTime <= time))
            break;
        const uint32_t keys = data[offset + 1];
        const uint32_t* key = data + offset + 2;
        for (uint32_t k = 0; k < keys; ++k, key += 5)
        {
            StreamedCacheKey& entry = memory.m_KeyCache[key[0]];
            entry.m_Time = frameTime;
            std::memcpy(entry.m_Coefficients, key + 1, 16);
        }
        offset += 2 + keys * 5;
    }
    memory.m_Time = time;
    memory.m_FrameOffset = offset * 4;
}

void SampleStreamedClip(const StreamedClip& streamedClip, ClipMemory& memory, float time, float* out)
{
    SeekStreamedClip(streamedClip, memory, time);
    const StreamedCacheKey* cache = memory.m_KeyCache;
    const uint32_t count = memory.m_KeyCacheCount;
    uint32_t i = 0;
    // Four curves per step, each lane in the one-at-a-time order.
    for (; i + 4 <= count; i += 4)
    {
        float dt[4], v[4];
        for (int l = 0; l < 4; ++l)
            dt[l] = time - cache[i + l].m_Time;
        for (int l = 0; l < 4; ++l)
            v[l] = cache[i + l].m_Coefficients[0] * dt[l] + cache[i + l].m_Coefficients[1];
        for (int l = 0; l < 4; ++l)
            v[l] = v[l] * dt[l] + cache[i + l].m_Coefficients[2];
        for (int l = 0; l < 4; ++l)
            out[i + l] = v[l] * dt[l] + cache[i + l].m_Coefficients[3];
    }
    for (; i < count; ++i)
        out[i] = EvaluateCachedKey(cache[i], time);
}

float SampleStreamedClipCurve(const StreamedClip& streamedClip, ClipMemory& memory, uint32_t index, float time)
{
    SeekStreamedClip(streamedClip, memory, time);
    return index < memory.m_KeyCacheCount ? EvaluateCachedKey(memory.m_KeyCache[index], time) : 0.0f;
}

DenseClipFrames FindDenseClipFrames(const DenseClip& denseClip, float time)
{
    float x = (time - denseClip.m_BeginTime) * denseClip.m_SampleRate;
    if (!(x == x))
        x = 0;
    float whole;
    float fraction = std::modf(x, &whole);
    // Far outside the clip both frames clamp anyway; the integral part is
    // kept inside the int range first.
    if (whole > float(INT_MAX / 2))
        whole = float(INT_MAX / 2);
    if (whole < float(INT_MIN / 2))
        whole = float(INT_MIN / 2);
    const int32_t i = int32_t(whole);
    const int32_t last = denseClip.m_FrameCount - 1;
    auto clampFrame = [last](int32_t f) { return f < 0 ? 0 : f > last ? last : f; };
    return {clampFrame(i), clampFrame(i + 1), fraction};
}

void SampleDenseClip(const DenseClip& denseClip, float time, float* out)
{
    const DenseClipFrames frames = FindDenseClipFrames(denseClip, time);
    const uint32_t curves = denseClip.m_CurveCount;
    const float* s0 = denseClip.m_SampleArray.Get() + size_t(frames.m_Frame0) * curves;
    const float* s1 = denseClip.m_SampleArray.Get() + size_t(frames.m_Frame1) * curves;
    for (uint32_t j = 0; j < curves; ++j)
        out[j] = s0[j] + (s1[j] - s0[j]) * frames.m_Fraction;
}

float SampleDenseClipCurve(const DenseClip& denseClip, uint32_t index, float time)
{
    const DenseClipFrames frames = FindDenseClipFrames(denseClip, time);
    const uint32_t curves = denseClip.m_CurveCount;
    const float s0 = denseClip.m_SampleArray[size_t(frames.m_Frame0) * curves + index];
    const float s1 = denseClip.m_SampleArray[size_t(frames.m_Frame1) * curves + index];
    return s0 + (s1 - s0) * frames.m_Fraction;
}

void CopyConstantClip(const ConstantClip& constantClip, uint32_t count, float* out)
{
    const float* data = constantClip.data.Get();
    for (uint32_t i = 0; i < count; ++i)
        out[i] = data[i];
}

float ConstantClipValue(const ConstantClip& constantClip, uint32_t index)
{
    return index < constantClip.dataSize ? constantClip.data[index] : 0.0f;
}

void SampleClip(const Clip& clip, const ClipInput& input, ClipMemory& memory, ClipOutput& output)
{
    float* out = output.m_CurveValues;
    const uint32_t streamed = clip.m_StreamedClip.curveCount;
    const uint32_t dense = clip.m_DenseClip.m_CurveCount;
    if (streamed)
        SampleStreamedClip(clip.m_StreamedClip, memory, input.m_Time, out);
    if (dense)
        SampleDenseClip(clip.m_DenseClip, input.m_Time, out + streamed);
    if (memory.m_ConstantCount)
        CopyConstantClip(clip.m_ConstantClip, memory.m_ConstantCount, out + streamed + dense);
}

float SampleClipCurve(const Clip& clip, const ClipInput& input, ClipMemory& memory, uint32_t index)
{
    const uint32_t streamed = clip.m_StreamedClip.curveCount;
    if (index < streamed)
        return SampleStreamedClipCurve(clip.m_StreamedClip, memory, index, input.m_Time);
    const uint32_t j = index - streamed;
    if (j < clip.m_DenseClip.m_CurveCount)
        return SampleDenseClipCurve(clip.m_DenseClip, j, input.m_Time);
    return ConstantClipValue(clip.m_ConstantClip, j - clip.m_DenseClip.m_CurveCount);
}
} // namespace kinvora
