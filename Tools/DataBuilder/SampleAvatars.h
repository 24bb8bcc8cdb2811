#pragma once

#include <string>
#include <vector>

#include "Runtime/Kinvora/Avatar.h"
#include "Runtime/Kinvora/AvatarRecords.h"
#include "Runtime/Kinvora/KinvoraMemory.h"

class Object;

// Avatar rigs made straight from the evaluation core's constructors
// (skeletons, poses, the human and its hands, the avatar constant), without
// a transform hierarchy: fixtures for tests and the sample data's avatars.
enum SampleAvatarRig
{
    // Three nodes in a chain: the root, "Bone1", "Bone1/Bone2".
    kSampleAvatarChain,
    // A generic rig whose "Root" node carries root motion.
    kSampleAvatarRootBone,
    // A human in T-pose: the 24 body bones and both hands' 30 finger bones.
    kSampleAvatarHuman,
    // The same human without "Chest" (neck and shoulders hang off the spine).
    kSampleAvatarHumanNoChest,
    // The same human without "Neck" (the head hangs off the chest).
    kSampleAvatarHumanNoNeck
};

// The rig's constant in `allocator` and its path table; null when the
// allocator gives no memory.
kinvora::AvatarConstant* BuildSampleAvatarConstant(SampleAvatarRig rig, kinvora::memory::Allocator& allocator,
                                                   AvatarPathTable& paths);
// The rig's node names in skeleton order (the root's is empty).
std::vector<std::string> SampleAvatarNodePaths(SampleAvatarRig rig);
const char* SampleAvatarName(SampleAvatarRig rig);
// Installs the rig in the avatar (and names it after the rig).
bool FillSampleAvatar(Avatar& avatar, SampleAvatarRig rig);

// The sample data's avatars, one per rig, made as objects of the first
// level's shared assets under path ids 2120 onwards; empty for any other
// file. The caller writes them with the file's other objects.
std::vector<Object*> MakeSampleAvatarsForFile(const std::string& fileName);
bool IsSampleAvatarObject(const std::string& fileName, int pathID);
