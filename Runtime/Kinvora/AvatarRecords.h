/*
 * Declares the evaluation records and the functions that pair their creation with their release.
 * The constant and the memory hold their links as OffsetPtr and list their members in Transfer,
 * while input, workspace and output use plain pointers and have no Transfer. What the constant
 * holds decides which workspace and output pointers get filled, so code that reads those must
 * allow for null. The controller parts are only forward declared and are attached from outside
 * these functions.
 */
#pragma once

#include <cstdint>

#include "Runtime/Kinvora/Human.h"
#include "Runtime/Kinvora/HumanPose.h"
#include "Runtime/Kinvora/KinvoraMemory.h"
#include "Runtime/Kinvora/RootMotion.h"
#include "Runtime/Kinvora/Skeleton.h"
#include "Runtime/Kinvora/StateMachine.h"
#include "Runtime/Kinvora/ValueArray.h"

// The records one animator evaluates with: the avatar constant it evaluates
// against, what it asks for each frame (input), what survives from one
// frame to the next (memory), its scratch (workspace) and what a frame
// produces (output). All are built when the animator binds and reused every
// frame.
namespace kinvora
{
struct ControllerMemory;
struct ControllerEvalWorkspace;

// Human rigs use the two human maps and generic rigs with a root motion bone use the root motion
// map; CreateAvatarConstant does not fill both kinds. The 16-byte alignment matches the one passed
// to Construct.
struct alignas(16) AvatarConstant
{
    OffsetPtr<Skeleton> m_AvatarSkeleton;
    OffsetPtr<SkeletonPose> m_AvatarSkeletonPose;
    OffsetPtr<SkeletonPose> m_DefaultPose;
    // CreateAvatarConstant leaves the name identifiers empty; of the code here, only Transfer
    // touches them.
    uint32_t m_SkeletonNameIDCount = 0;
    OffsetPtr<uint32_t> m_SkeletonNameIDArray;
    OffsetPtr<Human> m_Human;
    // One entry per node of the human's skeleton, leading into the avatar skeleton.
    uint32_t m_HumanSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonIndexArray;
    // The inverse of the map above, with one entry per avatar skeleton node.
    uint32_t m_HumanSkeletonReverseIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonReverseIndexArray;
    // -1 means no root motion bone: a generic rig then gets neither root motion poses nor a motion
    // output.
    int32_t m_RootMotionBoneIndex = -1;
    xform m_RootMotionBoneX;
    OffsetPtr<Skeleton> m_RootMotionSkeleton;
    // Not set by CreateAvatarConstant, so it stays unlinked in a record built there.
    OffsetPtr<SkeletonPose> m_RootMotionSkeletonPose;
    // One entry per root motion skeleton node; the count stays 0 for human rigs.
    uint32_t m_RootMotionSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_RootMotionSkeletonIndexArray;

    static const char* TypeName() { return "AvatarConstant"; }
    // Every kind of C visits the members in this one order; the describing kind also receives the
    // version number first. A count travels with its array in a single Array call, so the two
    // cannot get out of step.
    template <class C> void Transfer(C& c)
    {
        if constexpr (C::kKind == C::kDescribe)
            c.Visitor().SetVersion(3);
        c.Field(m_AvatarSkeleton, "m_AvatarSkeleton");
        c.Field(m_AvatarSkeletonPose, "m_AvatarSkeletonPose");
        c.Field(m_DefaultPose, "m_DefaultPose");
        c.Array(m_SkeletonNameIDCount, m_SkeletonNameIDArray, "m_SkeletonNameIDArray");
        // A generic rig's stream holds the default human (-1 bone maps,
        // normalised masses), not a zero one.
        memory::MaterialiseDefaultLink(c, m_Human, &InitHuman);
        c.Field(m_Human, "m_Human");
        c.Array(m_HumanSkeletonIndexCount, m_HumanSkeletonIndexArray, "m_HumanSkeletonIndexArray");
        c.Array(m_HumanSkeletonReverseIndexCount, m_HumanSkeletonReverseIndexArray,
                "m_HumanSkeletonReverseIndexArray");
        c.Field(m_RootMotionBoneIndex, "m_RootMotionBoneIndex");
        c.Field(m_RootMotionBoneX, "m_RootMotionBoneX");
        c.Field(m_RootMotionSkeleton, "m_RootMotionSkeleton");
        c.Field(m_RootMotionSkeletonPose, "m_RootMotionSkeletonPose");
        c.Array(m_RootMotionSkeletonIndexCount, m_RootMotionSkeletonIndexArray, "m_RootMotionSkeletonIndexArray");
        c.AlignStream();
    }
};

struct AvatarEvalInput
{
    // Owned by the record: DestroyAvatarEvalInput frees it.
    GotoStateInfo* m_GotoStateInfoArray = nullptr;
    float m_DeltaTime = 0;
    int32_t m_TargetIndex = -1;
    float m_TargetTime = 1.0f;
    float m_FeetPivotActive = 1.0f;
    bool m_StabilizeFeet = false;
    bool m_Flag = false;
    int32_t m_Value = 0;
    bool m_LayersAffectMassCenter = false;
};

struct alignas(16) AvatarEvalMemory
{
    // Not owned as far as DestroyAvatarEvalMemory goes, which frees the record alone.
    OffsetPtr<ControllerMemory> m_ControllerMemory;
    xform m_AvatarX;
    xform m_LeftFootX;
    xform m_RightFootX;
    float4 m_Pivot;
    float m_PivotWeight = 0.5f;
    // A fresh record starts as not yet evaluated, with no skeleton pose output ready.
    bool m_FirstEval = true;
    bool m_SkeletonPoseOutputReady = false;
    // The reported name is not the C++ name, so renaming the struct is no reason to change this
    // string.
    static const char* TypeName() { return "AvatarMemory"; }
    // Copying the memory needs ControllerMemory complete (ControllerRecords.h).
    template <class C> void Transfer(C& c)
    {
        c.Field(m_ControllerMemory, "m_ControllerMemory");
        c.Field(m_AvatarX, "m_AvatarX");
        c.Field(m_LeftFootX, "m_LeftFootX");
        c.Field(m_RightFootX, "m_RightFootX");
        c.Field(m_Pivot, "m_Pivot");
        c.Field(m_PivotWeight, "m_PivotWeight");
        c.Field(m_FirstEval, "m_FirstEval");
        c.Field(m_SkeletonPoseOutputReady, "m_SkeletonPoseOutputReady");
    }
};

// The three human poses are all sized by the human skeleton and the two root motion poses by the
// root motion skeleton. CreateAvatarEvalWorkspace makes at most one of the two groups.
struct alignas(16) AvatarEvalWorkspace
{
    SkeletonPose* m_HumanLocalPose = nullptr;
    SkeletonPose* m_HumanGlobalPose = nullptr;
    SkeletonPose* m_HumanScratchPose = nullptr;
    SkeletonPose* m_RootMotionLocalPose = nullptr;
    SkeletonPose* m_RootMotionGlobalPose = nullptr;
    HumanPose* m_WorkspaceHumanPose = nullptr;
    // Neither made nor freed by the workspace functions here; whoever attaches it also has to
    // release it.
    ControllerEvalWorkspace* m_ControllerWorkspace = nullptr;
    xform m_NextAvatarX;
    float4 m_FootSpeeds;
    bool m_IKOnFeetRequested = false;
};

// The record owns all five objects. Null means that the rig did not need that part, or, for
// m_DynamicValues, that nothing has been attached yet.
struct AvatarEvalOutput
{
    ValueArray* m_DynamicValues = nullptr;
    SkeletonPose* m_SkeletonPose = nullptr;
    RootMotionOutput* m_MotionOutput = nullptr;
    HumanPose* m_MassCenterPose = nullptr;
    HumanPose* m_HumanPose = nullptr;
};

// Humanoid: a human whose skeleton has at least one node.
bool AvatarIsHuman(const AvatarConstant& constant);

// The objects passed in are linked and not copied, so they must outlive the returned constant.
AvatarConstant* CreateAvatarConstant(Skeleton* skeleton, SkeletonPose* skeletonPose, SkeletonPose* defaultPose,
                                     Human* human, Skeleton* rootMotionSkeleton, int32_t rootMotionBoneIndex,
                                     const xform& rootMotionBoneX, memory::Allocator& allocator);
void DestroyAvatarConstant(AvatarConstant* constant, memory::Allocator& allocator);
// The constant is not read, so the input has the same shape for every rig; the same goes for the
// memory below.
AvatarEvalInput* CreateAvatarEvalInput(const AvatarConstant* constant, memory::Allocator& allocator);
void DestroyAvatarEvalInput(AvatarEvalInput* input, memory::Allocator& allocator);
AvatarEvalMemory* CreateAvatarEvalMemory(const AvatarConstant* constant, memory::Allocator& allocator);
void DestroyAvatarEvalMemory(AvatarEvalMemory* memory, memory::Allocator& allocator);
AvatarEvalWorkspace* CreateAvatarEvalWorkspace(const AvatarConstant& constant, memory::Allocator& allocator);
void DestroyAvatarEvalWorkspace(AvatarEvalWorkspace* workspace, memory::Allocator& allocator);
AvatarEvalOutput* CreateAvatarEvalOutput(const AvatarConstant& constant, bool hasTransformHierarchy,
                                         memory::Allocator& allocator);
void DestroyAvatarEvalOutput(AvatarEvalOutput* output, memory::Allocator& allocator);
RootMotionOutput* NewRootMotionOutput(memory::Allocator& allocator);
HumanPose* NewHumanPose(memory::Allocator& allocator);
} // namespace kinvora
