#include "Runtime/Geometry/Mesh/CompressedAnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
const int kSlopeBits = 6;

// (t - earliest) x 100 truncated to an unsigned integer; a time that is not
// a number counts as 0 and one past the largest count as that count, so the
// conversion stays defined for a damaged curve.
uint32_t HundredthsOf(float time, float earliest)
{
    const float hundredths = (time - earliest) * 100.0f;
    if (!(hundredths >= 0.0f))
        return 0;
    if (hundredths >= 4294967296.0f)
        return 0xFFFFFFFFu;
    return uint32_t(hundredths);
}
} // namespace

void CompressedAnimationCurve::PackTimes(const AnimationCurveQuat& curve)
{
    const int count = curve.GetKeyCount();
    float earliest = 0.0f;
    for (int i = 0; i < count; ++i)
        earliest = std::min(earliest, curve.GetKey(i).time);
    std::vector<uint32_t> deltas(static_cast<size_t>(count));
    uint32_t previous = 0;
    for (int i = 0; i < count; ++i)
    {
        const uint32_t u = HundredthsOf(curve.GetKey(i).time, earliest);
        deltas[size_t(i)] = u - previous;
        previous = u;
    }
    m_Times.PackInts(deltas.data(), uint32_t(count));
}

void CompressedAnimationCurve::UnpackTimes(AnimationCurveQuat& curve) const
{
    std::vector<uint32_t> deltas(m_Times.m_NumItems);
    m_Times.UnpackInts(deltas.data());
    AnimationCurveQuat::KeyframeContainer& keys = curve.GetKeys();
    keys.resize(deltas.size());
    uint32_t sum = 0;
    for (size_t i = 0; i < deltas.size(); ++i)
    {
        sum += deltas[i];
        keys[i].time = float(double(sum) * 0.01);
    }
}

void CompressedAnimationCurve::CompressQuatCurve(const QuaternionCurve& source)
{
    const AnimationCurveQuat& curve = source.curve;
    const int count = curve.GetKeyCount();
    PackTimes(curve);

    std::vector<float> values(size_t(count) * 4);
    std::vector<float> slopes(size_t(count) * 8);
    bool inSlopesAreNumbers = true;
    for (int i = 0; i < count; ++i)
    {
        const AnimationCurveQuat::Keyframe& key = curve.GetKey(i);
        const float value[4] = {key.value.x, key.value.y, key.value.z, key.value.w};
        const float in[4] = {key.inSlope.x, key.inSlope.y, key.inSlope.z, key.inSlope.w};
        const float out[4] = {key.outSlope.x, key.outSlope.y, key.outSlope.z, key.outSlope.w};
        for (int c = 0; c < 4; ++c)
        {
            values[size_t(i) * 4 + c] = value[c];
            slopes[size_t(i) * 4 + c] = in[c];
            slopes[size_t(count + i) * 4 + c] = out[c];
            if (in[c] != in[c])
                inSlopesAreNumbers = false;
        }
    }
    m_Values.PackQuats(values.data(), uint32_t(count));
    // Out-slopes are stored only when an in-slope is not a number; otherwise
    // they come back equal to the in-slopes.
    const int slopeCount = count * (inSlopesAreNumbers ? 4 : 8);
    m_Slopes.PackFloats(slopes.data(), 1, 4, slopeCount, kSlopeBits, false);

    m_PreInfinity = curve.GetPreInfinityInternal();
    m_PostInfinity = curve.GetPostInfinityInternal();
    m_Path = source.path;
}

bool CompressedAnimationCurve::DecompressQuatCurve(QuaternionCurve& target, std::string* error) const
{
    // The counts come from the file: times, rotations and slopes must agree
    // before anything is written into the curve.
    const uint32_t n = m_Times.m_NumItems;
    const bool slopesFit = m_Slopes.m_NumItems == uint64_t(n) * 4 || m_Slopes.m_NumItems == uint64_t(n) * 8;
    if (!m_Times.IsConsistent() || !m_Values.IsConsistent() || !m_Slopes.IsConsistent() || m_Values.m_NumItems != n ||
        !slopesFit)
    {
        if (error)
            *error = "Compressed rotation curve '" + m_Path +
                     "' is damaged: its key times, rotations and slopes do "
                     "not fit together.";
        return false;
    }

    AnimationCurveQuat& curve = target.curve;
    UnpackTimes(curve);
    std::vector<float> values(size_t(n) * 4);
    m_Values.UnpackQuats(values.data());
    std::vector<float> slopes(m_Slopes.m_NumItems);
    m_Slopes.UnpackFloats(slopes.data(), 1, 4, 0, -1);
    const bool separateOutSlopes = m_Slopes.m_NumItems == uint64_t(n) * 8;
    AnimationCurveQuat::KeyframeContainer& keys = curve.GetKeys();
    for (uint32_t i = 0; i < n; ++i)
    {
        const float* v = &values[size_t(i) * 4];
        const float* in = &slopes[size_t(i) * 4];
        const float* out = separateOutSlopes ? &slopes[(size_t(n) + i) * 4] : in;
        keys[i].value = Quaternionf(v[0], v[1], v[2], v[3]);
        keys[i].inSlope = Quaternionf(in[0], in[1], in[2], in[3]);
        keys[i].outSlope = Quaternionf(out[0], out[1], out[2], out[3]);
    }
    // The stored modes are the curve's own codes: through the setters, which
    // take the scripts' codes, they come back as they were and the curve's
    // caches are reset.
    curve.SetPreWrapMode(AnimationCurve::InternalToScriptWrap(m_PreInfinity));
    curve.SetPostWrapMode(AnimationCurve::InternalToScriptWrap(m_PostInfinity));
    target.path = m_Path;
    return true;
}
