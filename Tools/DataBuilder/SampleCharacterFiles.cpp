/*
 * Produces the sample character's controller and two clips as objects of one shared assets file.
 * The clips are filled before the controller that refers to them, and the three are returned
 * together or not at all. A separate test tells from file name and path id whether an object is
 * one of them.
 */
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Kinvora/AnimatorController.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Tools/DataBuilder/SampleCharacter.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

namespace
{
const char kSampleCharacterFile[] = "sharedassets0.assets";
// The controller, then the Idle and Swing clips.
const int kSampleCharacterFirstPathID = 2130;
// Covers ids 2130 to 2132, past the sample avatars' 2120 to 2124 in the same file.
const int kSampleCharacterObjectCount = 3;

AnimationClip* SampleCharacterClipObject(const std::string& fileName, int pathID, const char* name,
                                         SampleCharacterClip which)
{
    auto* clip = ProduceEngineObjectForFile<AnimationClip>(fileName, pathID);
    if (!clip)
        return nullptr;
    // Reset comes before the name and the contents so that it can't undo them.
    clip->Reset();
    clip->SetName(name);
    return FillSampleCharacterClip(*clip, which) ? clip : nullptr;
}
} // namespace

std::vector<Object*> MakeSampleCharacterAssetsForFile(const std::string& fileName)
{
    std::vector<Object*> objects;
    if (fileName != kSampleCharacterFile)
        return objects;
    auto* controller = ProduceEngineObjectForFile<AnimatorController>(fileName, kSampleCharacterFirstPathID);
    AnimationClip* idle =
        SampleCharacterClipObject(fileName, kSampleCharacterFirstPathID + 1, "Idle", kSampleCharacterIdle);
    AnimationClip* swing =
        SampleCharacterClipObject(fileName, kSampleCharacterFirstPathID + 2, "Swing", kSampleCharacterSwing);
    if (!controller || !idle || !swing)
    {
        ErrorString("The sample character's clips could not be made.");
        return objects;
    }
    controller->Reset();
    controller->SetName("Sample Character");
    if (!FillSampleCharacterController(*controller, *idle, *swing))
    {
        ErrorString("The sample character's controller could not be made.");
        return objects;
    }
    // Pushed only now, so each early return above gives an empty list; the order follows the path
    // ids.
    objects.push_back(controller);
    objects.push_back(idle);
    objects.push_back(swing);
    return objects;
}

bool IsSampleCharacterObject(const std::string& fileName, int pathID)
{
    return fileName == kSampleCharacterFile && pathID >= kSampleCharacterFirstPathID &&
           pathID < kSampleCharacterFirstPathID + kSampleCharacterObjectCount;
}
