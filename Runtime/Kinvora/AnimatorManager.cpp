/*
 * Drives animator evaluation from the player loop and answers the engine's skinning requests. Four
 * hook functions forward to one global manager, whose passes hand the frame list or the fixed list
 * to Animator::UpdateAnimators with the matching delta time. A list slot and the index cached in
 * its animator have to change together, so both are written in the same add and remove steps. A
 * separate interface object turns skeleton poses into skin matrices, at once or in a job, and uses
 * the avatar's default pose while an animator has no evaluated one.
 */
#include "Runtime/Kinvora/AnimatorManager.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Kinvora/Animator.h"
#include "Runtime/Kinvora/Avatar.h"
#include "Runtime/Core/BaseClasses/IAnimation.h"
#include "Runtime/Core/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/MathKernels.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Kinvora/KinvoraMath.h"
#include "Runtime/Kinvora/Skeleton.h"
#include "Runtime/Player/Loop/PlayerLoopHooks.h"
#include "Runtime/Player/Time/TimeManager.h"

using namespace kinvora;
using namespace kinvora::math;

namespace
{
AnimatorManager* s_AnimatorManager = nullptr;

// The hooks take no arguments, so they reach the manager through the global; with no manager a
// call does nothing.
void AnimatorHookFixedSecondPass()
{
    if (s_AnimatorManager)
        s_AnimatorManager->UpdateFixedSecondPass();
}
void AnimatorHookSecondPass()
{
    if (s_AnimatorManager)
        s_AnimatorManager->UpdateSecondPass();
}
void AnimatorHookFirstPass()
{
    if (s_AnimatorManager)
        s_AnimatorManager->UpdateFirstPass();
}
void AnimatorHookFixedFirstPass()
{
    if (s_AnimatorManager)
        s_AnimatorManager->UpdateFixedFirstPass();
}

// Gives 0 without a time manager. RunPass skips its work at 0, so no pass runs with an invented
// step.
float ManagerDeltaTime(bool fixed)
{
    TimeManager* time = GetTimeManagerPtr();
    if (!time)
        return 0;
    return fixed ? time->GetFixedDeltaTime() : time->GetDeltaTime();
}

// Removes in constant time without keeping the order: in [A, B, C], removing index 0 moves C
// there, tells C its index is now 0, and shrinks the list to [C, B].
void SwapRemove(dynamic_array<Animator*>& list, int index, void (Animator::*setIndex)(int))
{
    Animator* last = list[list.size() - 1];
    // When `index` is the last slot, the animator being removed overwrites itself and gets its old
    // index again. RemoveAnimator therefore writes -1 only after this call.
    list[index] = last;
    (last->*setIndex)(index);
    list.pop_back();
}

Matrix4x4f SkinMatrixOf(const xform& x)
{
    const float lengthSq = Dot4(x.q, x.q);
    // Blended rotations need not have unit length, so the quaternion is scaled to it before it
    // goes into the matrix. A zero quaternion stays zero instead of causing a division by zero.
    const float r = lengthSq > 0 ? 1.0f / std::sqrt(lengthSq) : 0.0f;
    Matrix4x4f m;
    m.SetTRS(Vector3f(x.t.x, x.t.y, x.t.z), Quaternionf(x.q.x * r, x.q.y * r, x.q.z * r, x.q.w * r),
             Vector3f(x.s.x, x.s.y, x.s.z));
    return m;
}

// Same conversion as ComputeSkinMatrices, followed by the bind poses. It works from the job data
// alone, so the pose and the arrays that data points to must outlive the job.
int SkinMatrixJob(void* userData)
{
    SkinMatrixJobData& data = *static_cast<SkinMatrixJobData*>(userData);
    if (!data.pose || !data.output || data.boneCount <= 0)
        return 0;
    for (int i = 0; i < data.boneCount; ++i)
        data.output[i] = SkinMatrixOf(data.pose->m_X[data.boneIndices[i]]);
    // `output` is an input and the destination at once: the bone matrices written above are
    // replaced in place by their products with the base and bind matrices.
    MultiplyMatrixArrayWithBase(&data.baseMatrix, data.output, data.bindPoses, data.output, size_t(data.boneCount));
    return 0;
}

class KinvoraAnimation final : public IAnimation
{
public:
    const SkeletonPose* GetAvatarGlobalPose(Object& object) override
    {
        Animator* animator = CastToClass<Animator>(&object);
        return animator ? animator->GetSkeletonPoseOutput() : nullptr;
    }

    // Fills `output` with one matrix per index, without bind poses. False means that there is no
    // animator, or neither a pose nor usable avatar data to build one from.
    bool ComputeSkinMatrices(Object& object, const uint16_t* indices, int count, Matrix4x4f* output) override
    {
        Animator* animator = CastToClass<Animator>(&object);
        if (!animator)
            return false;
        if (const SkeletonPose* pose = animator->GetSkeletonPoseOutput())
        {
            for (int i = 0; i < count; ++i)
                output[i] = SkinMatrixOf(pose->m_X[indices[i]]);
            return true;
        }
        // The animator's own constant comes first; the avatar asset is asked only when the
        // animator has none.
        const AvatarConstant* constant = animator->GetAvatarConstant();
        if (!constant)
            if (Avatar* avatar = animator->GetAvatar().Dereference())
                constant = avatar->GetAsset();
        const Skeleton* skeleton = constant ? constant->m_AvatarSkeleton.Get() : nullptr;
        const SkeletonPose* defaults = constant ? constant->m_DefaultPose.Get() : nullptr;
        if (!skeleton || !defaults)
            return false;
        // All indices are tested before the temporary pose is created, so a refusal leaves
        // `output` unwritten and nothing to free.
        for (int i = 0; i < count; ++i)
            if (indices[i] >= skeleton->m_NodeCount)
                return false;
        // Before the first evaluation: the stored default pose placed at the
        // animator's world transform.
        memory::KinvoraAllocator allocator(kMemAnimation);
        SkeletonPose* pose = CreateSkeletonPose(skeleton, allocator);
        if (!pose)
            return false;
        // The stored pose is copied because the next steps overwrite its root and turn it from
        // local to global in place; the avatar's constant has to stay as it is.
        SkeletonPoseCopy(*defaults, *pose);
        Korva::GameObject* go = animator->GetGameObjectPtr();
        if (Transform* own = go ? static_cast<Transform*>(go->GetTransformPtr()) : nullptr)
        {
            const Vector3f p = own->GetPosition();
            const Quaternionf q = own->GetRotation();
            const Vector3f s = own->GetApproximateWorldScale();
            // Node 0 takes the world transform before the global pass, which then carries it down
            // to the other nodes. Without a game object the default root stays.
            pose->m_X[0].t = float4(p.x, p.y, p.z, 0);
            pose->m_X[0].q = float4(q.x, q.y, q.z, q.w);
            pose->m_X[0].s = float4(s.x, s.y, s.z, 1);
        }
        SkeletonPoseComputeGlobal(*skeleton, *pose, *pose);
        for (int i = 0; i < count; ++i)
            output[i] = SkinMatrixOf(pose->m_X[indices[i]]);
        DestroySkeletonPose(pose, allocator);
        return true;
    }

    SkinMatrixJobFunction GetSkinMatrixJob() override { return &SkinMatrixJob; }

    // Gives for each hash the first node with that ID. A false return can leave the earlier
    // entries of `indices` already written.
    bool MapBoneHashesToSkeleton(Object& object, const uint32_t* hashes, int count, uint16_t* indices) override
    {
        Animator* animator = CastToClass<Animator>(&object);
        if (!animator || animator->GetHasTransformHierarchy())
            return false;
        const AvatarConstant* constant = animator->GetAvatarConstant();
        if (!constant)
            return false;
        // An empty request succeeds even when the constant has no skeleton; any hash would fail in
        // that case, since the node count is then 0.
        if (count == 0)
            return true;
        const Skeleton* skeleton = constant->m_AvatarSkeleton.Get();
        for (int i = 0; i < count; ++i)
        {
            int32_t found = -1;
            // 16-bit indices: nodes past 65535 cannot be named.
            const uint32_t nodes =
                skeleton ? std::min(std::min(skeleton->m_NodeCount, skeleton->m_IDCount), 0x10000u) : 0;
            for (uint32_t n = 0; n < nodes && found < 0; ++n)
                if (skeleton->m_ID[n] == hashes[i])
                    found = int32_t(n);
            if (found < 0)
            {
                Avatar* avatar = animator->GetAvatar().Dereference();
                ErrorStringObject(FormatString("The input bones do not match the skeleton of the Avatar(%s).\n"
                                               "Please check if the Avatar is generated in optimized mode, or if the "
                                               "Avatar is valid for the attached SkinnedMeshRenderer.",
                                               avatar ? avatar->GetName() : "")
                                      .c_str(),
                                  avatar ? avatar->GetInstanceID() : 0);
                return false;
            }
            indices[i] = uint16_t(found);
        }
        return true;
    }
};

KinvoraAnimation* s_KinvoraAnimation = nullptr;
} // namespace

// Does nothing for an animator that is disabled, inactive or without a controller, so calling it
// again after such a state changes is how the animator gets listed.
void AnimatorManager::AddAnimator(Animator& animator)
{
    Korva::GameObject* go = animator.GetGameObjectPtr();
    if (!animator.GetEnabled() || !go || !go->IsActiveInHierarchy() || !animator.HasController())
        return;
    // Already listed: adding again would list it twice.
    if (animator.GetFrameListIndex() != -1 || animator.GetFixedListIndex() != -1)
        return;
    if (animator.GetAnimatePhysics())
    {
        // The size before the append is the index the animator is about to occupy.
        animator.SetFixedListIndex(int(m_FixedList.size()));
        m_FixedList.push_back(&animator);
    }
    else
    {
        animator.SetFrameListIndex(int(m_FrameList.size()));
        m_FrameList.push_back(&animator);
    }
}

// Can be called for an animator that is in neither list. The cached index counts only if that slot
// really holds this animator, so a stale index cannot remove another one.
void AnimatorManager::RemoveAnimator(Animator& animator)
{
    const int frame = animator.GetFrameListIndex();
    if (frame != -1 && size_t(frame) < m_FrameList.size() && m_FrameList[frame] == &animator)
        SwapRemove(m_FrameList, frame, &Animator::SetFrameListIndex);
    animator.SetFrameListIndex(-1);
    const int fixed = animator.GetFixedListIndex();
    if (fixed != -1 && size_t(fixed) < m_FixedList.size() && m_FixedList[fixed] == &animator)
        SwapRemove(m_FixedList, fixed, &Animator::SetFixedListIndex);
    animator.SetFixedListIndex(-1);
}

void AnimatorManager::RunPass(dynamic_array<Animator*>& list, float deltaTime, bool firstPass, bool secondPass)
{
    if (list.empty() || deltaTime == 0)
        return;
    Animator::UpdateAnimators(list.data(), int(list.size()), deltaTime, firstPass, secondPass);
}

void AnimatorManager::UpdateFixedFirstPass()
{
    RunPass(m_FixedList, ManagerDeltaTime(true), true, false);
}

void AnimatorManager::UpdateFixedSecondPass()
{
    RunPass(m_FixedList, ManagerDeltaTime(true), false, true);
}

void AnimatorManager::UpdateFirstPass()
{
    RunPass(m_FrameList, ManagerDeltaTime(false), true, false);
}

void AnimatorManager::UpdateSecondPass()
{
    RunPass(m_FrameList, ManagerDeltaTime(false), false, true);
}

void CreateAnimatorManager()
{
    if (!s_AnimatorManager)
        s_AnimatorManager = new AnimatorManager();
    // The hooks are written even when the manager already exists, so a second call repairs them
    // without losing the lists.
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.kinvoraFixedStepEnd = &AnimatorHookFixedSecondPass;
    hooks.kinvoraUpdateEnd = &AnimatorHookSecondPass;
    hooks.kinvoraUpdateBegin = &AnimatorHookFirstPass;
    hooks.kinvoraFixedStepBegin = &AnimatorHookFixedFirstPass;
}

void DestroyAnimatorManager()
{
    // The hooks go first, so the player loop has no entry left that leads to the manager when it
    // is deleted.
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.kinvoraFixedStepEnd = nullptr;
    hooks.kinvoraUpdateEnd = nullptr;
    hooks.kinvoraUpdateBegin = nullptr;
    hooks.kinvoraFixedStepBegin = nullptr;
    delete s_AnimatorManager;
    s_AnimatorManager = nullptr;
}

AnimatorManager* GetAnimatorManager()
{
    return s_AnimatorManager;
}

void CreateKinvoraAnimation()
{
    if (!s_KinvoraAnimation)
        s_KinvoraAnimation = new KinvoraAnimation();
    SetAnimationInterface(s_KinvoraAnimation);
}

void DestroyKinvoraAnimation()
{
    // The registration is cleared only if it is still this object; another interface installed
    // since then stays in place.
    if (GetAnimationInterface() == s_KinvoraAnimation)
        SetAnimationInterface(nullptr);
    delete s_KinvoraAnimation;
    s_KinvoraAnimation = nullptr;
}
