/*
 * Builds and tears down the avatar records, sizing them from the avatar constant.
 * CreateAvatarConstant comes first: it links the caller's skeletons, poses and human and computes
 * the bone index maps. The workspace and output builders then read that constant to decide which
 * poses the rig needs and leave the other pointers null. When a part cannot be had, they pass the
 * half-built record to the matching Destroy function and return null, so those functions must cope
 * with missing parts. A record has to be destroyed through the allocator that built it.
 */
#include "Runtime/Kinvora/AvatarRecords.h"

#include <initializer_list>

#include "Runtime/Kinvora/HumanPoseOps.h"

namespace kinvora
{
namespace
{
// A map array of `count` entries, or null for 0; false when the memory
// could not be had.
bool AvatarMapArray(uint32_t count, uint32_t& outCount, OffsetPtr<int32_t>& link, int32_t*& entries,
                    memory::Allocator& allocator)
{
    outCount = 0;
    entries = nullptr;
    if (count == 0)
        return true;
    entries = memory::ConstructArray<int32_t>(allocator, count, 4);
    if (!entries || !link.Set(entries))
        return false;
    // The count is published only once the array is linked, so a failed call leaves 0 here and not
    // a length over a null link.
    outCount = count;
    return true;
}
} // namespace

bool AvatarIsHuman(const AvatarConstant& constant)
{
    // A linked human is not enough: one without a skeleton, or with an empty one, counts as
    // generic here. CreateAvatarEvalOutput tests the link alone, so the two can differ for such a
    // human.
    const Human* human = constant.m_Human.Get();
    return human && !human->m_Skeleton.IsNull() && human->m_Skeleton->m_NodeCount > 0;
}

RootMotionOutput* NewRootMotionOutput(memory::Allocator& allocator)
{
    return InitRootMotionOutput(memory::Construct<RootMotionOutput>(allocator, 16));
}

HumanPose* NewHumanPose(memory::Allocator& allocator)
{
    HumanPose* pose = memory::Construct<HumanPose>(allocator, 16);
    if (pose)
        InitHumanPose(*pose);
    return pose;
}

// Links the given objects without taking them over; only the index maps and the record itself are
// allocated here. Returns null on failure, with the caller's objects untouched.
AvatarConstant* CreateAvatarConstant(Skeleton* skeleton, SkeletonPose* skeletonPose, SkeletonPose* defaultPose,
                                     Human* human, Skeleton* rootMotionSkeleton, int32_t rootMotionBoneIndex,
                                     const xform& rootMotionBoneX, memory::Allocator& allocator)
{
    AvatarConstant* c = memory::Construct<AvatarConstant>(allocator, 16);
    if (!c)
        return nullptr;
    // The chain stops at the first link that cannot be set; the later ones keep their initial
    // state and ok blocks the map building below.
    bool ok = c->m_AvatarSkeleton.Set(skeleton) && c->m_AvatarSkeletonPose.Set(skeletonPose) &&
              c->m_DefaultPose.Set(defaultPose) && c->m_Human.Set(human) &&
              c->m_RootMotionSkeleton.Set(rootMotionSkeleton);
    c->m_RootMotionBoneIndex = rootMotionBoneIndex;
    c->m_RootMotionBoneX = rootMotionBoneX;
    const Skeleton* humanSkeleton = human ? human->m_Skeleton.Get() : nullptr;
    int32_t* map = nullptr;
    int32_t* reverse = nullptr;
    if (ok && human && humanSkeleton && skeleton)
    {
        // Each map has one entry per node of the skeleton it is indexed by: a human skeleton of 20
        // nodes and an avatar skeleton of 50 give 20 forward and 50 reverse entries.
        ok = AvatarMapArray(humanSkeleton->m_NodeCount, c->m_HumanSkeletonIndexCount, c->m_HumanSkeletonIndexArray, map,
                            allocator) &&
             AvatarMapArray(skeleton->m_NodeCount, c->m_HumanSkeletonReverseIndexCount,
                            c->m_HumanSkeletonReverseIndexArray, reverse, allocator);
        if (ok && map)
            SkeletonBuildIndexMap(map, *humanSkeleton, *skeleton);
        // The reverse map is derived from the forward one, so it has to be filled second.
        if (ok && reverse)
            SkeletonInvertIndexMap(reverse, map ? map : reverse, *humanSkeleton, *skeleton);
    }
    else if (ok && !human && rootMotionBoneIndex != -1 && rootMotionSkeleton && skeleton)
    {
        // A generic rig with a root motion bone gets a forward map alone. Passing a human rules
        // this case out, even a human without a skeleton.
        ok = AvatarMapArray(rootMotionSkeleton->m_NodeCount, c->m_RootMotionSkeletonIndexCount,
                            c->m_RootMotionSkeletonIndexArray, map, allocator);
        if (ok && map)
            SkeletonBuildIndexMap(map, *rootMotionSkeleton, *skeleton);
    }
    if (!ok)
    {
        DestroyAvatarConstant(c, allocator);
        return nullptr;
    }
    return c;
}

void DestroyAvatarConstant(AvatarConstant* constant, memory::Allocator& allocator)
{
    if (!constant)
        return;
    // The skeletons, poses and human are not freed, since the record only links them. Maps that
    // were not built are passed on as null.
    allocator.Deallocate(constant->m_HumanSkeletonIndexArray.Get());
    allocator.Deallocate(constant->m_HumanSkeletonReverseIndexArray.Get());
    allocator.Deallocate(constant->m_RootMotionSkeletonIndexArray.Get());
    allocator.Deallocate(constant);
}

AvatarEvalInput* CreateAvatarEvalInput(const AvatarConstant*, memory::Allocator& allocator)
{
    return memory::Construct<AvatarEvalInput>(allocator, 4);
}

void DestroyAvatarEvalInput(AvatarEvalInput* input, memory::Allocator& allocator)
{
    if (!input)
        return;
    // The array goes with the input record, so whoever fills it in must allocate it from this same
    // allocator.
    allocator.Deallocate(input->m_GotoStateInfoArray);
    allocator.Deallocate(input);
}

AvatarEvalMemory* CreateAvatarEvalMemory(const AvatarConstant*, memory::Allocator& allocator)
{
    return memory::Construct<AvatarEvalMemory>(allocator, 16);
}

// Frees the record alone; the linked m_ControllerMemory is not released here.
void DestroyAvatarEvalMemory(AvatarEvalMemory* memory, memory::Allocator& allocator) { allocator.Deallocate(memory); }

AvatarEvalWorkspace* CreateAvatarEvalWorkspace(const AvatarConstant& constant, memory::Allocator& allocator)
{
    AvatarEvalWorkspace* w = memory::Construct<AvatarEvalWorkspace>(allocator, 16);
    if (!w)
        return nullptr;
    bool ok = true;
    if (AvatarIsHuman(constant))
    {
        // Without an avatar skeleton a human rig gets no poses at all, and it does not fall
        // through to the root motion case either.
        if (!constant.m_AvatarSkeleton.IsNull())
        {
            const Skeleton* humanSkeleton = constant.m_Human->m_Skeleton.Get();
            // Each step stores its pose and tests it; after the first failure the remaining
            // pointers keep their null initialisers, which the cleanup below depends on.
            ok = (w->m_HumanLocalPose = CreateSkeletonPose(humanSkeleton, allocator)) &&
                 (w->m_HumanGlobalPose = CreateSkeletonPose(humanSkeleton, allocator)) &&
                 (w->m_HumanScratchPose = CreateSkeletonPose(humanSkeleton, allocator)) &&
                 (w->m_WorkspaceHumanPose = NewHumanPose(allocator));
        }
    }
    else if (constant.m_RootMotionBoneIndex != -1 && !constant.m_RootMotionSkeleton.IsNull())
    {
        const Skeleton* skeleton = constant.m_RootMotionSkeleton.Get();
        ok = (w->m_RootMotionLocalPose = CreateSkeletonPose(skeleton, allocator)) &&
             (w->m_RootMotionGlobalPose = CreateSkeletonPose(skeleton, allocator));
    }
    if (!ok)
    {
        DestroyAvatarEvalWorkspace(w, allocator);
        return nullptr;
    }
    return w;
}

void DestroyAvatarEvalWorkspace(AvatarEvalWorkspace* w, memory::Allocator& allocator)
{
    if (!w)
        return;
    // m_ControllerWorkspace is not released here. The skeleton poses go through their own destroy
    // function, while the human pose is given straight back to the allocator.
    for (SkeletonPose* pose : {w->m_HumanLocalPose, w->m_HumanGlobalPose, w->m_HumanScratchPose,
                               w->m_RootMotionLocalPose, w->m_RootMotionGlobalPose})
        DestroySkeletonPose(pose, allocator);
    allocator.Deallocate(w->m_WorkspaceHumanPose);
    allocator.Deallocate(w);
}

AvatarEvalOutput* CreateAvatarEvalOutput(const AvatarConstant& constant, bool hasTransformHierarchy,
                                         memory::Allocator& allocator)
{
    AvatarEvalOutput* o = memory::Construct<AvatarEvalOutput>(allocator, 4);
    if (!o)
        return nullptr;
    const bool human = !constant.m_Human.IsNull();
    const Skeleton* skeleton = constant.m_AvatarSkeleton.Get();
    bool ok = true;
    // A generic rig that has a transform hierarchy gets no skeleton pose here; a human rig gets
    // one either way, provided the avatar skeleton has nodes.
    if ((!hasTransformHierarchy || human) && skeleton && skeleton->m_NodeCount > 0)
        ok = (o->m_SkeletonPose = CreateSkeletonPose(skeleton, allocator)) != nullptr;
    if (ok && (constant.m_RootMotionBoneIndex != -1 || human))
        ok = (o->m_MotionOutput = NewRootMotionOutput(allocator)) != nullptr;
    if (ok && human)
        ok = (o->m_MassCenterPose = NewHumanPose(allocator)) && (o->m_HumanPose = NewHumanPose(allocator));
    if (!ok)
    {
        DestroyAvatarEvalOutput(o, allocator);
        return nullptr;
    }
    return o;
}

void DestroyAvatarEvalOutput(AvatarEvalOutput* o, memory::Allocator& allocator)
{
    if (!o)
        return;
    // CreateAvatarEvalOutput leaves m_DynamicValues null, but the record owns whatever is attached
    // later.
    DestroyValueArray(o->m_DynamicValues, allocator);
    DestroySkeletonPose(o->m_SkeletonPose, allocator);
    allocator.Deallocate(o->m_MotionOutput);
    allocator.Deallocate(o->m_MassCenterPose);
    allocator.Deallocate(o->m_HumanPose);
    allocator.Deallocate(o);
}
} // namespace kinvora
