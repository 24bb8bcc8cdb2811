/*
 * Builds small avatars in T-pose from hard-coded tables. Each rig starts as a flat node list with
 * parent indices and global positions; from it come the slash-separated paths, the skeleton with
 * its local pose and, for the human rigs, a human with two hands. FillSampleAvatar runs the whole
 * chain and passes the constant and its path table to an Avatar. The code relies on a parent
 * standing before its children in the list, with the unnamed root at index 0.
 */
#include "Tools/DataBuilder/SampleAvatars.h"

#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Kinvora/Crc32.h"
#include "Runtime/Kinvora/Hand.h"
#include "Runtime/Kinvora/Human.h"
#include "Runtime/Kinvora/HumanTrait.h"
#include "Runtime/Kinvora/Skeleton.h"

namespace
{
struct SampleRigNode
{
    std::string name;
    int32_t parent;    // index in the rig's node list, -1 for the root
    float global[3];   // T-pose position
    int32_t humanBone; // 0..53, -1 for none
};

// Body bone positions of the T-pose (metres, facing +z, left at -x).
const float kSampleBodyPosition[kinvora::kHumanBoneCount][3] = {
    {0, 1.0f, 0},         {-0.1f, 0.95f, 0},      {0.1f, 0.95f, 0},      {-0.1f, 0.5f, 0},  {0.1f, 0.5f, 0},
    {-0.1f, 0.08f, 0},    {0.1f, 0.08f, 0},       {0, 1.1f, 0},          {0, 1.25f, 0},     {0, 1.45f, 0},
    {0, 1.55f, 0},        {-0.05f, 1.4f, 0},      {0.05f, 1.4f, 0},      {-0.17f, 1.4f, 0}, {0.17f, 1.4f, 0},
    {-0.45f, 1.4f, 0},    {0.45f, 1.4f, 0},       {-0.7f, 1.4f, 0},      {0.7f, 1.4f, 0},   {-0.1f, 0.03f, 0.12f},
    {0.1f, 0.03f, 0.12f}, {-0.03f, 1.63f, 0.08f}, {0.03f, 1.63f, 0.08f}, {0, 1.53f, 0.06f}};
// Parents are bone numbers, not node indices. Each is smaller than its own child's number, which
// lets one pass in bone order link the nodes.
const int32_t kSampleBodyParent[kinvora::kHumanBoneCount] = {-1, 0,  0,  1,  2,  3,  4,  0, 7, 8,  9,  8,
                                                             8,  11, 12, 13, 14, 15, 16, 5, 6, 10, 10, 10};
// Proximal finger offsets from the left hand (x mirrored on the right) and
// the length of each further phalanx.
const float kSampleFingerBase[kinvora::kFingerCount][3] = {
    {-0.02f, 0, 0.03f}, {-0.08f, 0, 0.03f}, {-0.08f, 0, 0.01f}, {-0.08f, 0, -0.01f}, {-0.075f, 0, -0.03f}};
const float kSamplePhalanxLength = 0.03f;

// The two generic rigs return early and have no human bones. A full human comes to 1 + 24 + 30 =
// 55 nodes, and to 54 without chest or neck.
std::vector<SampleRigNode> SampleRigNodes(SampleAvatarRig rig)
{
    std::vector<SampleRigNode> nodes;
    nodes.push_back({"", -1, {0, 0, 0}, -1});
    if (rig == kSampleAvatarChain)
    {
        nodes.push_back({"Bone1", 0, {0, 1, 0}, -1});
        nodes.push_back({"Bone2", 1, {0, 2, 0}, -1});
        return nodes;
    }
    if (rig == kSampleAvatarRootBone)
    {
        nodes.push_back({"Root", 0, {0, 0, 0}, -1});
        nodes.push_back({"Hips", 1, {0, 1, 0}, -1});
        nodes.push_back({"Leg", 2, {0, 0.5f, 0}, -1});
        return nodes;
    }
    // Body bones in bone order (every parent comes first), then the fingers;
    // a missing bone's children hang off its nearest present ancestor.
    std::vector<int32_t> nodeOfBone(kinvora::kHumanTraitBoneCount, -1);
    for (int32_t b = 0; b < kinvora::kHumanBoneCount; ++b)
    {
        if ((rig == kSampleAvatarHumanNoChest && b == kinvora::kChest) ||
            (rig == kSampleAvatarHumanNoNeck && b == kinvora::kNeck))
            continue;
        int32_t parent = kSampleBodyParent[b];
        // Climbs past bones that were left out. Without the chest, the neck (bone 9) starts at
        // parent 8, finds no node there and moves on to 7, the spine.
        while (parent >= 0 && nodeOfBone[size_t(parent)] < 0)
            parent = kSampleBodyParent[parent];
        const float* p = kSampleBodyPosition[b];
        nodeOfBone[size_t(b)] = int32_t(nodes.size());
        nodes.push_back({kinvora::BoneName(b), parent >= 0 ? nodeOfBone[size_t(parent)] : 0, {p[0], p[1], p[2]}, b});
    }
    for (int side = 0; side < 2; ++side)
    {
        const float mirror = side == 0 ? 1.0f : -1.0f;
        const int32_t hand = side == 0 ? kinvora::kLeftHand : kinvora::kRightHand;
        const float* h = kSampleBodyPosition[hand];
        for (int32_t f = 0; f < kinvora::kFingerCount; ++f)
            for (int32_t p = 0; p < kinvora::kPhalangeCount; ++p)
            {
                // Finger bones follow the 24 body bones, 15 for each hand: the right hand's finger
                // 1, phalanx 2 is 24 + 15 + 3 + 2 = 44.
                const int32_t bone = kinvora::kHumanBoneCount + side * kinvora::kHandBoneCount + 3 * f + p;
                // Fingers run outwards from the hand. For that finger and phalanx, the left x is
                // -0.7 - 0.08 - 0.06 = -0.84 and the right, mirrored, is 0.84.
                const float x = h[0] + mirror * (kSampleFingerBase[f][0] - p * kSamplePhalanxLength);
                // A first phalanx hangs off the hand, later ones off the node pushed just before,
                // so no other node may be pushed inside this loop.
                const int32_t parent = p == 0 ? nodeOfBone[size_t(hand)] : int32_t(nodes.size()) - 1;
                nodes.push_back({HumanTrait::GetHandBoneName(3 * f + p, side == 0),
                                 parent,
                                 {x, h[1] + kSampleFingerBase[f][1], h[2] + kSampleFingerBase[f][2]},
                                 bone});
            }
    }
    return nodes;
}

// Joins names from the root down in one pass, since a parent's path is complete before its
// children need it. The root's path stays empty and adds no slash: the chain gives "", "Bone1" and
// "Bone1/Bone2".
std::vector<std::string> SampleRigPaths(const std::vector<SampleRigNode>& nodes)
{
    std::vector<std::string> paths(nodes.size());
    for (size_t i = 1; i < nodes.size(); ++i)
    {
        const std::string& parentPath = paths[size_t(nodes[i].parent)];
        paths[i] = parentPath.empty() ? nodes[i].name : parentPath + "/" + nodes[i].name;
    }
    return paths;
}

kinvora::xform SampleTranslation(float x, float y, float z)
{
    kinvora::xform t;
    t.t = kinvora::float4(x, y, z, 0);
    return t;
}

// The human part over the rig: its skeleton is the avatar skeleton itself
// (every node but the root carries a human bone and gets axes).
kinvora::Human* BuildSampleHuman(const std::vector<SampleRigNode>& nodes, const kinvora::Skeleton& avatarSkeleton,
                                 const kinvora::SkeletonPose& globalPose, kinvora::memory::Allocator& allocator)
{
    const uint32_t n = uint32_t(nodes.size());
    kinvora::Skeleton* skeleton = kinvora::CreateSkeleton(n, n - 1, allocator);
    kinvora::SkeletonPose* pose = skeleton ? kinvora::CreateSkeletonPose(skeleton, allocator) : nullptr;
    if (!pose)
        return nullptr;
    uint32_t bodyBones = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        skeleton->m_ID[i] = avatarSkeleton.m_ID[i];
        skeleton->m_Node[i].m_ParentId = nodes[i].parent;
        // Node i uses axes i - 1, which fills the n - 1 sets asked for above and gives the root
        // -1, meaning none.
        skeleton->m_Node[i].m_AxesId = int32_t(i) - 1;
        bodyBones += nodes[i].humanBone >= 0 && nodes[i].humanBone < kinvora::kHumanBoneCount ? 1 : 0;
    }
    kinvora::Human* human = kinvora::CreateHuman(skeleton, pose, 0, bodyBones, allocator);
    kinvora::Hand* left = human ? kinvora::CreateHand(allocator) : nullptr;
    kinvora::Hand* right = left ? kinvora::CreateHand(allocator) : nullptr;
    // `right` is null if any of the three creations failed, because each is tried only after the
    // one before succeeded.
    if (!right || !human->m_LeftHand.Set(left) || !human->m_RightHand.Set(right))
        return nullptr;
    human->m_HasLeftHand = human->m_HasRightHand = true;
    for (uint32_t i = 0; i < n; ++i)
    {
        const int32_t bone = nodes[i].humanBone;
        if (bone < 0)
            continue;
        // Splits bone numbers into 0..23 for the body, 24..38 for the left hand and 39..53 for the
        // right, each stored from zero: bone 44 goes to index 5 of the right hand.
        if (bone < kinvora::kHumanBoneCount)
            human->m_HumanBoneIndex[bone] = int32_t(i);
        else if (bone < kinvora::kHumanBoneCount + kinvora::kHandBoneCount)
            left->m_HandBoneIndex[bone - kinvora::kHumanBoneCount] = int32_t(i);
        else
            right->m_HandBoneIndex[bone - kinvora::kHumanBoneCount - kinvora::kHandBoneCount] = int32_t(i);
    }
    // These run last, when the parents, axes ids, bone maps and hands they are given are filled
    // in.
    kinvora::HumanAdjustMass(*human);
    kinvora::HumanSetupAxes(*human, globalPose);
    kinvora::HandSetupAxes(*left, globalPose, *skeleton, true);
    kinvora::HandSetupAxes(*right, globalPose, *skeleton, false);
    kinvora::HumanSetupColliders(*human, globalPose);
    return human;
}
} // namespace

std::vector<std::string> SampleAvatarNodePaths(SampleAvatarRig rig)
{
    return SampleRigPaths(SampleRigNodes(rig));
}

const char* SampleAvatarName(SampleAvatarRig rig)
{
    switch (rig)
    {
    case kSampleAvatarChain:
        return "Chain Avatar";
    case kSampleAvatarRootBone:
        return "Root Bone Avatar";
    case kSampleAvatarHuman:
        return "Human Avatar";
    case kSampleAvatarHumanNoChest:
        return "Human Avatar Without Chest";
    case kSampleAvatarHumanNoNeck:
        return "Human Avatar Without Neck";
    }
    return "";
}

// Builds the skeleton and local pose, then the part that depends on the rig: a root motion
// skeleton, a human, or neither for the chain. On null, `paths` may already hold entries.
kinvora::AvatarConstant* BuildSampleAvatarConstant(SampleAvatarRig rig, kinvora::memory::Allocator& allocator,
                                                   AvatarPathTable& paths)
{
    const std::vector<SampleRigNode> nodes = SampleRigNodes(rig);
    const std::vector<std::string> nodePaths = SampleRigPaths(nodes);
    const uint32_t n = uint32_t(nodes.size());
    kinvora::Skeleton* skeleton = kinvora::CreateSkeleton(n, 0, allocator);
    kinvora::SkeletonPose* local = skeleton ? kinvora::CreateSkeletonPose(skeleton, allocator) : nullptr;
    kinvora::SkeletonPose* global = skeleton ? kinvora::CreateSkeletonPose(skeleton, allocator) : nullptr;
    uint32_t* nameIDs = kinvora::memory::ConstructArray<uint32_t>(allocator, n, 4);
    if (!local || !global || !nameIDs)
        return nullptr;
    for (uint32_t i = 0; i < n; ++i)
    {
        const SampleRigNode& node = nodes[i];
        skeleton->m_Node[i].m_ParentId = node.parent;
        skeleton->m_Node[i].m_AxesId = -1;
        // m_ID stands for the whole path, nameIDs only for the last name: "Bone1/Bone2" against
        // "Bone2".
        skeleton->m_ID[i] = RegisterPathID(paths, nodePaths[i].c_str());
        nameIDs[i] = kinvora::StringToHash(node.name.c_str());
        const float* p = node.global;
        const float* q = node.parent >= 0 ? nodes[size_t(node.parent)].global : p;
        // With no rotations in the rig, a local position is the difference of two global ones:
        // Bone2 at y 2 under Bone1 at y 1 gets y 1.
        local->m_X[i] = node.parent >= 0 ? SampleTranslation(p[0] - q[0], p[1] - q[1], p[2] - q[2])
                                         : SampleTranslation(p[0], p[1], p[2]);
    }
    // The global pose is needed only in this method, for the human's setup and the root motion
    // transform; the constant gets the local one.
    kinvora::SkeletonPoseComputeGlobal(*skeleton, *local, *global);
    kinvora::Human* human = nullptr;
    kinvora::Skeleton* rootMotionSkeleton = nullptr;
    int32_t rootMotionIndex = -1;
    kinvora::xform rootMotionX;
    if (rig == kSampleAvatarRootBone)
    {
        rootMotionIndex = 1;
        rootMotionX = global->m_X[1];
        rootMotionSkeleton = kinvora::CreateSkeleton(2, 0, allocator);
        if (!rootMotionSkeleton)
            return nullptr;
        // Keeps just the root and "Root" (node 1), with the same ids as in the full skeleton.
        // Parent ids come out as -1 and 0, a chain of two.
        for (uint32_t i = 0; i < 2; ++i)
        {
            rootMotionSkeleton->m_ID[i] = skeleton->m_ID[i];
            rootMotionSkeleton->m_Node[i].m_ParentId = int32_t(i) - 1;
            rootMotionSkeleton->m_Node[i].m_AxesId = -1;
        }
    }
    else if (rig != kSampleAvatarChain)
    {
        human = BuildSampleHuman(nodes, *skeleton, *global, allocator);
        if (!human)
            return nullptr;
    }
    kinvora::AvatarConstant* constant = kinvora::CreateAvatarConstant(skeleton, local, local, human, rootMotionSkeleton,
                                                                      rootMotionIndex, rootMotionX, allocator);
    if (!constant || !constant->m_SkeletonNameIDArray.Set(nameIDs))
        return nullptr;
    constant->m_SkeletonNameIDCount = n;
    return constant;
}

// If the constant can't be built, the avatar is left untouched; past that point it has been given
// its name and asset even when IsValid returns false.
bool FillSampleAvatar(Avatar& avatar, SampleAvatarRig rig)
{
    kinvora::memory::ChainedAllocator allocator(30720);
    AvatarPathTable paths;
    kinvora::AvatarConstant* constant = BuildSampleAvatarConstant(rig, allocator, paths);
    if (!constant)
        return false;
    avatar.SetName(SampleAvatarName(rig));
    avatar.SetAsset(constant, paths);
    return avatar.IsValid();
}
