#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Kinvora/HumanPose.h"
#include "Runtime/Kinvora/KinvoraMemory.h"
#include "Runtime/Kinvora/Clip.h"
#include "Runtime/Kinvora/ClipMuscle.h"
#include "Runtime/Kinvora/ValueArray.h"

// The animator-side form of a clip: its curves as streamed cubic segments,
// dense samples and constants, with the pose and root-motion data, as one
// kinvora constant. It is only ever loaded with its clip and written back.
namespace kinvora
{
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
