#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/CachedReader.h"
#include "Runtime/Core/Serialize/CachedWriter.h"
#include "Runtime/Player/Startup/PlayerClassRegistration.h"
#include "Tests/Core/Objects/ObjectTestSupport.h"

// Damaged copies of a stored object for the fixed-seed mutation tests: the
// stream cut after every `cutStep` bytes, then `count` copies in which one
// byte (even copies) or one aligned word taken from `words` (odd copies) is
// replaced at a place drawn from random().
inline std::vector<std::vector<uint8_t>> DamagedCopies(const std::vector<uint8_t>& bytes, size_t cutStep, int count,
                                                       const std::vector<uint32_t>& words)
{
    std::vector<std::vector<uint8_t>> damaged;
    for (size_t length = 0; length < bytes.size(); length += cutStep)
        damaged.emplace_back(bytes.begin(), bytes.begin() + long(length));
    for (int i = 0; i < count; ++i)
    {
        std::vector<uint8_t> copy = bytes;
        const size_t at = size_t(random()) % (copy.size() - 4) & ~size_t(3);
        if (i % 2)
        {
            const uint32_t word = words[size_t(random()) % words.size()];
            std::memcpy(&copy[at], &word, 4);
        }
        else
            copy[at + size_t(random()) % 4] = uint8_t(random());
        damaged.push_back(copy);
    }
    return damaged;
}

inline void RecordAnimationTestClasses()
{
    RecordPlayerClassEntries();
    RegisterAnimationModuleClasses();
}

// The object model with the animation classes; the animation module's
// start-up callback has run (hook, update lists, provider).
class AnimationTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        SetExtraClassRecorder(&RecordAnimationTestClasses);
        ObjectModelTest::SetUp();
        InitializeAnimationModule();
    }

    // A clip as a script makes one: created, reset and post-loaded.
    AnimationClip* NewClip(const char* name = "clip")
    {
        auto* clip = static_cast<AnimationClip*>(
            CreateObjectFromClassID(AnimationClip::GetClassIDStatic(), 0, kMemAnimation, kCreateObjectDefault));
        clip->Reset();
        clip->SetName(name);
        clip->PostLoad(4);
        return clip;
    }

    static AnimationCurve Linear(float t0, float v0, float t1, float v1)
    {
        AnimationCurve c;
        float slope = (v1 - v0) / (t1 - t0);
        Keyframe a(t0, v0), b(t1, v1);
        a.outSlope = a.inSlope = slope;
        b.inSlope = b.outSlope = slope;
        c.AddKey(a);
        c.AddKey(b);
        return c;
    }

    static std::vector<uint8_t> Write(Object& object)
    {
        CachedWriter cache;
        BinaryStreamWriter writer(cache, 0);
        object.WriteBinary(writer);
        return std::vector<uint8_t>(cache.GetData(), cache.GetData() + cache.GetPosition());
    }

    static bool Read(Object& object, const std::vector<uint8_t>& bytes)
    {
        CachedReader cache(bytes.data(), bytes.size());
        BinaryStreamReader reader(cache, 0);
        object.ReadBinary(reader);
        return !cache.HasFailed() && cache.GetPosition() == bytes.size();
    }
};
