/*
 * Assembles a clip for the tests from its three stores. Frame appends key frames as raw words,
 * while Streamed, Dense and Constants set the remaining fields, and these calls can be chained.
 * Build copies what was collected into an allocator. Counts and contents are not checked against
 * each other, which lets tests build clips that ClipIsValid must refuse.
 */
#pragma once

#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Kinvora/Clip.h"

// Builds a kinvora clip in one allocator: a key-frame stream frame by
// frame, dense samples frame-major and constants.
struct ClipKey
{
    uint32_t curve;
    // Coefficients of the curve from this frame on: d is the value at the frame's time and c the
    // slope per second. With c = 2 and d = 10 at time 1, the value at 1.5 is 11.
    float a, b, c, d;
};

class ClipBuilder
{
public:
    // Writes the time, the key count and five words per key, so a frame with two keys takes 2 + 2
    // * 5 = 12 words. Frames stay in the order of the calls.
    ClipBuilder& Frame(float time, const std::vector<ClipKey>& keys)
    {
        m_Words.push_back(Bits(time));
        m_Words.push_back(uint32_t(keys.size()));
        for (const ClipKey& k : keys)
        {
            m_Words.push_back(k.curve);
            for (float f : {k.a, k.b, k.c, k.d})
                m_Words.push_back(Bits(f));
        }
        return *this;
    }
    ClipBuilder& Streamed(uint32_t curves)
    {
        m_StreamedCurves = curves;
        return *this;
    }
    // Samples hold the values of all curves for frame 0, then for frame 1, so a full table has
    // frames x curves entries.
    ClipBuilder& Dense(int32_t frames, uint32_t curves, float rate, float begin, const std::vector<float>& samples)
    {
        m_Frames = frames;
        m_DenseCurves = curves;
        m_Rate = rate;
        m_Begin = begin;
        m_Samples = samples;
        return *this;
    }
    ClipBuilder& Constants(const std::vector<float>& values)
    {
        m_Constants = values;
        return *this;
    }
    // The words of the stream, for tests that damage it.
    std::vector<uint32_t>& Words() { return m_Words; }

    // Leaves the builder unchanged, so it can be altered and built again.
    kinvora::Clip* Build(kinvora::memory::Allocator& allocator) const
    {
        kinvora::Clip* clip = kinvora::memory::Construct<kinvora::Clip>(allocator, 4);
        clip->m_StreamedClip.curveCount = m_StreamedCurves;
        clip->m_StreamedClip.dataSize = Copy(m_Words, clip->m_StreamedClip.data, allocator);
        clip->m_DenseClip.m_FrameCount = m_Frames;
        clip->m_DenseClip.m_CurveCount = m_DenseCurves;
        clip->m_DenseClip.m_SampleRate = m_Rate;
        clip->m_DenseClip.m_BeginTime = m_Begin;
        clip->m_DenseClip.m_SampleArraySize = Copy(m_Samples, clip->m_DenseClip.m_SampleArray, allocator);
        clip->m_ConstantClip.dataSize = Copy(m_Constants, clip->m_ConstantClip.data, allocator);
        return clip;
    }

    static uint32_t Bits(float f)
    {
        uint32_t u;
        // Copying the bytes keeps the exact bit pattern, infinities included, without reading a
        // float through a pointer of another type.
        std::memcpy(&u, &f, 4);
        return u;
    }
    static float MinusInfinity() { return -std::numeric_limits<float>::infinity(); }
    static float Infinity() { return std::numeric_limits<float>::infinity(); }

private:
    template <class T>
    static uint32_t Copy(const std::vector<T>& from, kinvora::OffsetPtr<T>& link, kinvora::memory::Allocator& allocator)
    {
        // An empty store keeps its link unset and its count at 0.
        if (from.empty())
            return 0;
        T* to = kinvora::memory::ConstructArray<T>(allocator, uint32_t(from.size()), 4);
        std::memcpy(to, from.data(), from.size() * sizeof(T));
        link.Set(to);
        return uint32_t(from.size());
    }

    std::vector<uint32_t> m_Words;
    uint32_t m_StreamedCurves = 0;
    int32_t m_Frames = 0;
    uint32_t m_DenseCurves = 0;
    float m_Rate = 0, m_Begin = 0;
    std::vector<float> m_Samples, m_Constants;
};
