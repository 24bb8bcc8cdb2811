/*
 * Evaluates a clip whose curves are stored in three ways and writes them to one flat array:
 * streamed cubics, then dense samples, then constants. The streamed part depends on a cursor that
 * the caller keeps between calls, so playing forward only reads the frames newly reached. Counts
 * and sizes are checked against the stored data before they are used, and a part whose data is
 * missing yields zeros.
 */
#include "Runtime/Animation/MuscleClip.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace kinvora
{
namespace
{
// The three counts come from the stream separately; their sum is taken
// wide so that damaged counts cannot wrap to a small total.
uint64_t MuscleClipCurveTotal(const Clip& clip)
{
    // The cast on the first term makes both additions 64-bit.
    return uint64_t(clip.m_StreamedClip.curveCount) + clip.m_DenseClip.m_CurveCount + clip.m_ConstantClip.dataSize;
}
} // namespace

uint32_t GetClipCurveCount(const Clip& clip)
{
    const uint64_t total = MuscleClipCurveTotal(clip);
    return total > UINT32_MAX ? 0u : uint32_t(total);
}

namespace
{
float MuscleClipBitsToFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// A frame is a time, a key count and five words per key: the curve index and four coefficients. A
// frame of 3 keys thus takes 2 + 15 = 17 words. Each slot keeps its curve's latest key until a
// later frame replaces it. A cursor has to stay with one clip, because nextWord is a position in
// that clip's data.
void WalkStreamedFrames(const StreamedClip& streamed, StreamedClipCursor& cursor, float time)
{
    const uint32_t* words = streamed.data.Get();
    const uint32_t size = words ? streamed.dataSize : 0;
    if (cursor.keys.size() != streamed.curveCount)
        cursor.keys.assign(streamed.curveCount, StreamedClipCursor::Key());
    if (time < cursor.lastTime)
    {
        cursor.nextWord = 0;
        for (auto& key : cursor.keys)
            key.present = false;
    }
    cursor.lastTime = time;
    while (uint64_t(cursor.nextWord) + 2 <= size)
    {
        float frameTime = MuscleClipBitsToFloat(words[cursor.nextWord]);
        // The negated test also stops at a frame whose time is NaN.
        if (!(frameTime <= time))
            break;
        uint32_t keyCount = words[cursor.nextWord + 1];
        uint64_t end = uint64_t(cursor.nextWord) + 2 + uint64_t(keyCount) * 5;
        if (end > size)
        {
            // A frame that runs past the data: damaged, the walk stops here.
            cursor.nextWord = size;
            break;
        }
        const uint32_t* key = words + cursor.nextWord + 2;
        for (uint32_t k = 0; k < keyCount; ++k, key += 5)
        {
            uint32_t curve = key[0];
            // Only this key is passed over; the rest of the frame still applies.
            if (curve >= streamed.curveCount)
                continue;
            StreamedClipCursor::Key& slot = cursor.keys[curve];
            slot.time = frameTime;
            for (int c = 0; c < 4; ++c)
                slot.coefficients[c] = MuscleClipBitsToFloat(key[1 + c]);
            slot.present = true;
        }
        cursor.nextWord = uint32_t(end);
    }
}
} // namespace

void SampleClip(const Clip& clip, StreamedClipCursor& cursor, float time, float* out)
{
    if (MuscleClipCurveTotal(clip) > UINT32_MAX)
        return;
    const StreamedClip& streamed = clip.m_StreamedClip;
    WalkStreamedFrames(streamed, cursor, time);
    uint32_t index = 0;
    for (uint32_t c = 0; c < streamed.curveCount; ++c, ++index)
    {
        const StreamedClipCursor::Key& key = cursor.keys[c];
        float d = time - key.time;
        // A cubic in the time since the key's frame. Coefficients 1, 2, 3, 4 at d = 2 give ((1 * 2
        // + 2) * 2 + 3) * 2 + 4 = 26.
        out[index] = key.present ? ((key.coefficients[0] * d + key.coefficients[1]) * d + key.coefficients[2]) * d +
                                       key.coefficients[3]
                                 : 0.0f;
    }
    const DenseClip& dense = clip.m_DenseClip;
    const float* samples = dense.m_SampleArray.Get();
    uint64_t needed = uint64_t(dense.m_FrameCount > 0 ? dense.m_FrameCount : 0) * dense.m_CurveCount;
    bool denseValid = samples && dense.m_FrameCount > 0 && needed <= dense.m_SampleArraySize;
    float position = (time - dense.m_BeginTime) * dense.m_SampleRate;
    int frame = 0;
    float blend = 0;
    if (denseValid)
    {
        float last = float(dense.m_FrameCount - 1);
        position = std::min(std::max(position, 0.0f), last);
        // NaN passes through the clamp unchanged and must be caught before the conversion to int.
        if (!(position == position))
            position = 0;
        frame = int(position);
        blend = position - float(frame);
    }
    for (uint32_t c = 0; c < dense.m_CurveCount; ++c, ++index)
    {
        if (!denseValid)
        {
            out[index] = 0;
            continue;
        }
        // The last frame has no successor and blends with itself.
        int next = std::min(frame + 1, dense.m_FrameCount - 1);
        float a = samples[size_t(frame) * dense.m_CurveCount + c];
        float b = samples[size_t(next) * dense.m_CurveCount + c];
        out[index] = a + (b - a) * blend;
    }
    const float* constants = clip.m_ConstantClip.data.Get();
    for (uint32_t c = 0; c < clip.m_ConstantClip.dataSize; ++c, ++index)
        out[index] = constants ? constants[c] : 0.0f;
}
} // namespace kinvora

// The attribute numbers count only together with class 4; on another class attribute 2 takes one
// curve.
int GetBindingCurveCount(const GenericBinding& binding)
{
    if (binding.classID == 4 && (binding.attribute == 1 || binding.attribute == 3))
        return 3;
    if (binding.classID == 4 && binding.attribute == 2)
        return 4;
    return 1;
}
