#pragma once

// Builds the streamed curve data of a muscle clip from float curves, for
// test and benchmark fixtures only: nothing in the player turns curves into
// a muscle clip. Each segment of each curve becomes one key (the segment's
// cubic from its start) in the frame at the segment's start time; a last
// frame at +infinity ends the data.

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

#include "Runtime/Animation/MuscleClip.h"
#include "Runtime/Core/Math/AnimationCurve.h"

namespace muscle_clip_baker
{
inline uint32_t FloatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// The streamed words of the curves.
inline std::vector<uint32_t> BakeStreamedWords(const std::vector<AnimationCurve>& curves)
{
    std::map<float, std::vector<std::vector<float>>> frames; // time -> keys (curve, 4 coefficients)
    for (size_t c = 0; c < curves.size(); ++c)
    {
        const auto& keys = curves[c].GetKeys();
        for (size_t k = 0; k + 1 < keys.size(); ++k)
        {
            const Keyframe& a = keys[k];
            const Keyframe& b = keys[k + 1];
            float dt = b.time - a.time;
            float dv = b.value - a.value;
            float cubic = (a.outSlope + b.inSlope) * dt - 2 * dv;
            float quadratic = 3 * dv - (2 * a.outSlope + b.inSlope) * dt;
            frames[a.time].push_back({float(c), cubic / (dt * dt * dt), quadratic / (dt * dt), a.outSlope, a.value});
        }
        if (keys.size() == 1)
            frames[keys[0].time].push_back({float(c), 0, 0, 0, keys[0].value});
    }
    std::vector<uint32_t> words;
    for (auto& frame : frames)
    {
        words.push_back(FloatBits(frame.first));
        words.push_back(uint32_t(frame.second.size()));
        for (auto& key : frame.second)
        {
            words.push_back(uint32_t(key[0]));
            for (int i = 1; i < 5; ++i)
                words.push_back(FloatBits(key[i]));
        }
    }
    words.push_back(FloatBits(std::numeric_limits<float>::infinity()));
    words.push_back(0);
    return words;
}

// A Clip in the allocator with the curves streamed.
inline kinvora::Clip* BakeClip(const std::vector<AnimationCurve>& curves, kinvora::memory::Allocator& allocator)
{
    kinvora::Clip* clip = kinvora::memory::Construct<kinvora::Clip>(allocator, 4);
    std::vector<uint32_t> words = BakeStreamedWords(curves);
    uint32_t* data = kinvora::memory::ConstructArray<uint32_t>(allocator, uint32_t(words.size()), 4);
    std::copy(words.begin(), words.end(), data);
    clip->m_StreamedClip.dataSize = uint32_t(words.size());
    clip->m_StreamedClip.data.Set(data);
    clip->m_StreamedClip.curveCount = uint32_t(curves.size());
    clip->m_Binding.Set(kinvora::AllocateValueArrayConstant(allocator, 4));
    return clip;
}
} // namespace muscle_clip_baker
