/*
 * Turns each sample rig into a named Avatar object of one shared assets file, and tells from file
 * name and path id alone whether an object belongs to that set.
 */
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Tools/DataBuilder/SampleAvatars.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

namespace
{
const char kSampleAvatarFile[] = "sharedassets0.assets";
const int kSampleAvatarFirstPathID = 2120;
// Rig r gets id 2120 + r, so this must equal the number of SampleAvatarRig values.
const int kSampleAvatarRigCount = 5;
} // namespace

std::vector<Object*> MakeSampleAvatarsForFile(const std::string& fileName)
{
    std::vector<Object*> avatars;
    if (fileName != kSampleAvatarFile)
        return avatars;
    for (int rig = 0; rig < kSampleAvatarRigCount; ++rig)
    {
        auto* avatar = ProduceEngineObjectForFile<Avatar>(fileName, kSampleAvatarFirstPathID + rig);
        // A failed rig is logged and left out; the others keep their ids.
        if (avatar && FillSampleAvatar(*avatar, SampleAvatarRig(rig)))
            avatars.push_back(avatar);
        else
            ErrorString(std::string("The sample avatar '") + SampleAvatarName(SampleAvatarRig(rig)) +
                        "' could not be made.");
    }
    return avatars;
}

bool IsSampleAvatarObject(const std::string& fileName, int pathID)
{
    return fileName == kSampleAvatarFile && pathID >= kSampleAvatarFirstPathID &&
           pathID < kSampleAvatarFirstPathID + kSampleAvatarRigCount;
}
