// One update of a group of animators: the controllers are evaluated in
// parallel jobs, each a run of neighbouring animators, and the results applied on the main
// thread between the job groups (events, root motion, the IK callbacks, the
// notifications and the property writes). Each group is waited for before
// the next step begins; no lock is taken. Steps with nothing on the main
// thread between them are stages of one group: a pass in which no
// animator needs the main thread (no bind, seek or event due, no root
// motion to apply, no visible human) is one group over the caller's list,
// and a frame of both passes takes its evaluation and write-back in one.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <sched.h>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Kinvora/AnimationSet.h"
#include "Runtime/Kinvora/Animator.h"
#include "Runtime/Kinvora/AnimatorBindings.h"
#include "Runtime/Kinvora/AnimatorController.h"
#include "Runtime/Kinvora/Avatar.h"
#include "Runtime/Kinvora/RuntimeAnimatorController.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Messages/RootMotionData.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Kinvora/AvatarPoseStages.h"
#include "Runtime/Kinvora/BlendTree.h"
#include "Runtime/Kinvora/Crc32.h"
#include "Runtime/Kinvora/HumanPoseOps.h"
#include "Runtime/Kinvora/KinvoraMath.h"

using namespace kinvora;
using namespace kinvora::math;

namespace
{
// The lists one update collects. Kept from update to update so that an
// update allocates nothing once the lists have grown; a script callback
// that updates animators by hand nests one level deeper.
struct AnimatorUpdateLists
{
    dynamic_array<Animator*> bound{kMemDynamicArray};
    dynamic_array<Animator*> visible{kMemDynamicArray};
    dynamic_array<Animator*> human{kMemDynamicArray};
    // The animators of a step that have work in it.
    dynamic_array<Animator*> pending{kMemDynamicArray};
    // The first pass's animators whose root-motion walk is still owed.
    dynamic_array<Animator*> rootMotion{kMemDynamicArray};
    // The visible animators that are not human.
    dynamic_array<Animator*> generic{kMemDynamicArray};
};
const int kAnimatorUpdateDepths = 4;
AnimatorUpdateLists s_AnimatorUpdateLists[kAnimatorUpdateDepths];
int s_AnimatorUpdateDepth = 0;
// The list of owed root-motion walks of the first pass running now (null
// outside one); a nested update keeps its own and gives this one back.
dynamic_array<Animator*>* s_DeferredRootMotion = nullptr;
// The write-back jobs of the second pass running now that found their
// animator's finish has work. Only the jobs of one update are ever in flight
// (a nested update runs between its groups, from a callback, and then the
// outer one finishes every animator whatever the count says).
std::atomic<int> s_FinishesWithWork{0};
// The delta time of the evaluation jobs in flight (set before their group).
float s_EvaluationDeltaTime = 0;

// Runs of a step's animators per thread that takes part (the workers and
// the waiting owner): enough for the threads to even out (a thread that
// starts late or runs on a slow core gives most of its share away, and the
// step's end waits at most for one short run), few enough that a run is not
// dwarfed by claiming it.
const int kAnimatorRunsPerThread = 8;
const int kAnimatorMaxRuns = 128;
const int kAnimatorMaxStages = 3;

// One step over a list: the list is cut into runs of neighbours, and each
// thread that takes part owns the same runs every frame (the owner the
// first share, worker w the share w + 1), so an animator's records and
// transforms stay in the cache of the thread that touched them last. A
// thread runs its own runs first, then takes the runs others have not
// started, from the far end of their shares, so a late or busy thread
// holds nobody up.
//
// A step may have up to three stages, each a function for every animator.
// Each thread that has no run of a stage left to take waits until every
// run of it is done, then, unless an animator's call of that stage
// returned non-zero, the runs are taken again for the next stage, in the
// same shares. The threads are already running, so this costs far less
// than another job group (whose workers have to arrive again) or a walk
// of the main thread over animators whose lines sit in the workers'
// caches; a step whose work per animator can be done in one call has one
// stage, with no such wait at all.
struct alignas(64) AnimatorStep
{
    // Read by every run; on a line of its own, which no claim takes for
    // writing.
    JobFunction functions[kAnimatorMaxStages];
    int stages;
    Animator* const* animators;
    int count;
    int runs;
    int shares;
    alignas(64) std::atomic<bool> claimed[kAnimatorMaxStages][kAnimatorMaxRuns];
    // Runs of each stage finished (each on a line of its own), and the
    // first stage one of whose calls returned non-zero (read once every
    // run of that stage is finished, the last stage's once the group is).
    struct alignas(64) StageCount
    {
        std::atomic<int> done;
    };
    StageCount stageDone[kAnimatorMaxStages];
    alignas(64) std::atomic<int> refusedStage;
};

int FirstRunOfShare(const AnimatorStep& step, int share)
{
    return int(int64_t(step.runs) * share / step.shares);
}

void RunAnimatorRun(AnimatorStep& step, int run, int stage)
{
    std::atomic<bool>& claimed = step.claimed[stage][run];
    // A plain read first: the flags share a line that every thread's walk
    // over the others' runs would otherwise keep taking for writing.
    if (claimed.load(std::memory_order_relaxed) || claimed.exchange(true, std::memory_order_acq_rel))
        return;
    const int begin = int(int64_t(step.count) * run / step.runs);
    const int end = int(int64_t(step.count) * (run + 1) / step.runs);
    const JobFunction function = step.functions[stage];
    int refused = 0;
    for (int i = begin; i < end; ++i)
        refused |= function(step.animators[i]);
    if (refused)
    {
        // The earliest refusing stage is kept: a later one cannot have run.
        int expected = step.stages;
        step.refusedStage.compare_exchange_strong(expected, stage, std::memory_order_relaxed);
    }
    if (stage + 1 == step.stages)
        return;
    // Publishes this run's work to the threads that go on to the next
    // stage.
    step.stageDone[stage].done.fetch_add(1, std::memory_order_acq_rel);
}

void RunAnimatorShareRuns(AnimatorStep& step, int share, int stage)
{
    for (int run = FirstRunOfShare(step, share); run < FirstRunOfShare(step, share + 1); ++run)
        RunAnimatorRun(step, run, stage);
    for (int n = 1; n < step.shares; ++n)
    {
        const int other = (share + n) % step.shares;
        for (int run = FirstRunOfShare(step, other + 1) - 1; run >= FirstRunOfShare(step, other); --run)
            RunAnimatorRun(step, run, stage);
    }
}

// How long a worker that has no run of a stage left waits for the others'
// runs to end before it leaves.
const std::chrono::microseconds kAnimatorStageRunsWait(20);

// Waits until every run of the stage is done; false when a worker has
// waited long enough to leave the rest to the threads still here (the
// owner always stays): a run whose thread the system has put aside would
// otherwise keep it from the next group's jobs, and the group from its end.
bool WaitForAnimatorStage(const AnimatorStep& step, int stage, bool owner)
{
    const std::atomic<int>& done = step.stageDone[stage].done;
    const auto until = std::chrono::steady_clock::now() + kAnimatorStageRunsWait;
    for (;;)
    {
        int i = 0;
        while (i < 32 && done.load(std::memory_order_acquire) != step.runs)
        {
            __builtin_ia32_pause();
            ++i;
        }
        if (i < 32)
            return true;
        if (std::chrono::steady_clock::now() < until)
            continue;
        if (!owner)
            return false;
        // The owner gives up this processor between its looks, as the
        // thread it waits for may be waiting for it.
        sched_yield();
    }
}

// The owner stays until every stage has run (it takes whatever the others
// left), whichever thread it is; a worker may leave at a stage's end.
void RunAnimatorStepShareAs(AnimatorStep& step, int share, bool owner)
{
    for (int stage = 0;; ++stage)
    {
        RunAnimatorShareRuns(step, share, stage);
        if (stage + 1 == step.stages)
            return;
        // Every run is taken: the ones left are running on other threads,
        // each a few microseconds from its end.
        if (!WaitForAnimatorStage(step, stage, owner))
            return;
        if (step.refusedStage.load(std::memory_order_relaxed) <= stage)
            return;
    }
}

int RunAnimatorStepShare(void* userData)
{
    AnimatorStep& step = *static_cast<AnimatorStep*>(userData);
    RunAnimatorStepShareAs(step, (JobScheduler::CurrentWorkerIndex() + 1) % step.shares, false);
    return 0;
}

// Runs the stages for every animator of the list as one job group and
// waits for it; without a scheduler (or a free group) on this thread. The
// animators are independent, so the order they run in changes nothing.
// Each stage runs for every animator after the one before has run for all,
// unless a call of the one before returned non-zero. Returns the first
// stage that had such a call (the last stage included), or the count of
// stages when every call returned 0 (as for an empty list).
int RunAnimatorStages(Animator* const* animators, int count, const JobFunction* functions, int stages)
{
    if (count <= 0)
        return stages;
    JobScheduler* scheduler = GetJobScheduler();
    const int threads = scheduler ? scheduler->GetWorkerCount() + 1 : 1;
    const int runs = std::min(std::min(count, threads * kAnimatorRunsPerThread), kAnimatorMaxRuns);
    const int shares = std::min(threads, runs);
    // One job per worker share; the owner runs its own share directly.
    const int group = shares > 1 ? scheduler->ClaimGroup(shares - 1) : -1;
    if (group < 0)
    {
        for (int stage = 0; stage < stages; ++stage)
        {
            int refused = 0;
            for (int i = 0; i < count; ++i)
                refused |= functions[stage](animators[i]);
            if (refused)
                return stage;
        }
        return stages;
    }
    AnimatorStep step;
    for (int stage = 0; stage < stages; ++stage)
    {
        step.functions[stage] = functions[stage];
        for (int run = 0; run < runs; ++run)
            step.claimed[stage][run].store(false, std::memory_order_relaxed);
        step.stageDone[stage].done.store(0, std::memory_order_relaxed);
    }
    step.stages = stages;
    step.animators = animators;
    step.count = count;
    step.runs = runs;
    step.shares = shares;
    step.refusedStage.store(stages, std::memory_order_relaxed);
    // Refused only for a group this call claimed for as many jobs: the
    // owner would then run every share itself.
    scheduler->AddJobs(group, &RunAnimatorStepShare, &step, shares - 1);
    // The owner takes share 0 (the workers' shares follow their indices).
    RunAnimatorStepShareAs(step, 0, true);
    scheduler->CompleteGroup(group);
    return step.refusedStage.load(std::memory_order_relaxed);
}

// Runs `function` for every animator of the list as one job group (see
// RunAnimatorStages) and waits for it.
void RunAnimatorJobs(const dynamic_array<Animator*>& list, JobFunction function)
{
    RunAnimatorStages(list.data(), int(list.size()), &function, 1);
}

Transform* AnimatorOwnTransform(const Animator& animator)
{
    Korva::GameObject* go = animator.GetGameObjectPtr();
    return go ? static_cast<Transform*>(go->GetTransformPtr()) : nullptr;
}

Vector3f EvalVector(const float4& v)
{
    return Vector3f(v.x, v.y, v.z);
}

Quaternionf EvalQuaternion(const float4& q)
{
    const float4 n = Normalize4(q);
    if (Dot4(n, n) == 0)
        return Quaternionf();
    return Quaternionf(n.x, n.y, n.z, n.w);
}

// The bound transforms from which an animator's root-motion walk goes to a
// job (a human's hierarchy is fifty-odd).
const uint32_t kDeferredRootMotionMinTransforms = 16;

// Whether a message sent to the object's components reaches a handler:
// the test the sending itself makes of each component.
bool AnyComponentTakes(Korva::GameObject& go, const MessageRecord& message)
{
    MessageHandlerTable* table = GetMessageHandlerTable();
    if (!table || !message.HasValidMessageID())
        return false;
    for (int i = 0; i < go.GetComponentCount(); ++i)
        if (table->HasMessageCallback(message.messageID, go.GetComponentClassIDAtIndex(i)))
            return true;
    return false;
}

// Whether a father of the transform carries an animator, whose job may be
// writing the fathers' poses while this animator's job reads them. Reads
// component class ids only, so it may run on a job.
bool HasAnimatorAbove(const Transform& transform)
{
    for (Transform* a = transform.GetFather(); a; a = a->GetFather())
    {
        Korva::GameObject* above = a->GetGameObjectPtr();
        if (!above)
            continue;
        for (int i = 0; i < above->GetComponentCount(); ++i)
            if (above->GetComponentClassIDAtIndex(i) == Animator::GetClassIDStatic())
                return true;
    }
    return false;
}

bool EvalIsHuman(const AnimatorEvaluationSet& set)
{
    return set.avatarConstant && AvatarIsHuman(*set.avatarConstant);
}
} // namespace

float4 AnimatorGoalAxisOffset(int goal)
{
    switch (goal)
    {
    case 0:
    case 1:
        return float4(0.5f, -0.5f, 0.5f, 0.5f);
    case 2:
        return float4(0.707107f, 0, 0.707107f, 0);
    case 3:
        return float4(0, 0.707107f, 0, 0.707107f);
    default:
        return QuatIdentity();
    }
}

void Animator::UpdateAnimators(Animator* const* animators, int count, float deltaTime, bool firstPass,
                               bool secondPass)
{
    AnimatorUpdateLists ownLists;
    AnimatorUpdateLists& lists =
        s_AnimatorUpdateDepth < kAnimatorUpdateDepths ? s_AnimatorUpdateLists[s_AnimatorUpdateDepth] : ownLists;
    ++s_AnimatorUpdateDepth;

    bool quietFrame = false;
    // The first pass's walk on the main thread (events, root motion) is
    // owed: some animator's evaluation asked for it.
    bool walkOwed = false;
    if (firstPass)
    {
        s_EvaluationDeltaTime = deltaTime;
        s_FinishesWithWork.store(0, std::memory_order_relaxed);
        // The update's steps as stages of one job group over the caller's
        // list: the evaluations, then what the main thread would do after
        // them when no animator asked for it (no lazy bind or recorder's
        // seek owed before its evaluation, no event due, no root motion to
        // apply, and with both passes here no visible human): the settled
        // poses' copies, and with both passes the write-backs. The frame
        // ends as the separate steps would end it, without the main thread
        // walking animators whose lines the workers hold.
        // A first pass alone takes each settled pose in its evaluation's
        // call, one stage with no wait of every thread for the others; a
        // pass that needs the walk after all gives the poses back first.
        const JobFunction stages[2] = {&Animator::EvaluateListedQuietJob, &Animator::FinishListedQuietJob};
        const JobFunction firstPassAlone = &Animator::EvaluateFirstPassJob;
        const bool quiet = secondPass ? RunAnimatorStages(animators, count, stages, 2) != 0
                                      : RunAnimatorStages(animators, count, &firstPassAlone, 1) != 0;
        if (!quiet)
        {
            if (!secondPass)
                for (int i = 0; i < count; ++i)
                    if (animators[i])
                        animators[i]->GiveBackSettledPose();
            // An animator asked for the main thread. The ones whose
            // evaluation waits for it are bound, then sought, here in list
            // order, and evaluated; the animators are independent, so the
            // others' evaluations before them change nothing. Then the walk
            // runs over the animators that are bound.
            lists.pending.clear();
            for (int i = 0; i < count; ++i)
            {
                Animator* animator = animators[i];
                if (animator && animator->NeedsMainThreadBeforeEvaluation() && animator->IsBound())
                    lists.pending.push_back(animator);
            }
            // A recorder's seek runs here; every other animator's delta time
            // touches its own records only, so its evaluation job prepares
            // it.
            for (Animator* animator : lists.pending)
                if (animator->SeeksRecording())
                    animator->PrepareDeltaTime(deltaTime);
            RunAnimatorJobs(lists.pending, &Animator::EvaluateControllerJob);
            lists.bound.clear();
            for (int i = 0; i < count; ++i)
                if (IsListedBound(animators[i]))
                    lists.bound.push_back(animators[i]);
            walkOwed = true;
        }
        else
            quietFrame = secondPass;
    }

    if (walkOwed)
    {
        // Events and root-motion callbacks may run scripts that unbind an
        // animator; each step checks the set again. Root motion that only
        // moves an animator's own transform leaves the walk over its
        // hierarchy owed; the owed walks run as one job group before
        // anything that may look at the hierarchies (an event, a callback, a
        // handler of the built-in motion) and at the end of the pass.
        dynamic_array<Animator*>* outerRootMotion = s_DeferredRootMotion;
        lists.rootMotion.clear();
        s_DeferredRootMotion = &lists.rootMotion;
        // An animator whose root motion the job settled only copies the
        // pose the job read, until a message that may run other code (an
        // event, a motion callback or handler) has been sent: from then on
        // each reads its transform again at its turn, as it always did.
        bool othersMayHaveRun = false;
        for (Animator* animator : lists.bound)
        {
            const bool noEventsDue = animator->m_NoEventsDue && !othersMayHaveRun;
            animator->m_NoEventsDue = false;
            if (!noEventsDue && animator->m_Set.IsBound() && animator->FireAnimationEvents())
                othersMayHaveRun = true;
            const bool settled = animator->m_RootMotionSettled;
            animator->m_RootMotionSettled = false;
            if (!animator->m_Set.IsBound())
                continue;
            if (settled && !othersMayHaveRun)
            {
                xform& x = animator->m_Set.avatarMemory->m_AvatarX;
                const Vector3f& p = animator->m_SettledPosition;
                const Quaternionf& q = animator->m_SettledRotation;
                x.t = float4(p.x, p.y, p.z, 0);
                x.q = float4(q.x, q.y, q.z, q.w);
            }
            else if (animator->ApplyRootMotion())
                othersMayHaveRun = true;
        }
        FinishDeferredRootMotion();
        s_DeferredRootMotion = outerRootMotion;
    }

    // A second pass whose update holds no visible human writes every
    // visible animator as a generic one, with nothing on the main thread
    // between the writes: one job group over the caller's list, whose
    // first stage looks for a human and whose second writes.
    // With no human set made anywhere the look can find none: the writes
    // are the group's only stage, with no wait of every thread for the
    // others between the look and them.
    bool written = quietFrame;
    if (secondPass && !quietFrame)
    {
        s_FinishesWithWork.store(0, std::memory_order_relaxed);
        if (HumanSetCount() == 0)
        {
            const JobFunction write = &Animator::WriteListedGenericOutputJob;
            written = RunAnimatorStages(animators, count, &write, 1) == 1;
        }
        else
        {
            const JobFunction stages[2] = {&Animator::CheckGenericSecondPassJob,
                                           &Animator::WriteListedGenericOutputJob};
            written = RunAnimatorStages(animators, count, stages, 2) == 2;
        }
    }

    if (secondPass && written)
    {
        // Written already; the finish is left out as below when no
        // write-back found work for it.
        if (s_FinishesWithWork.load(std::memory_order_acquire) != 0)
            for (int i = 0; i < count; ++i)
            {
                Animator* animator = animators[i];
                if (animator && animator->m_Visible && animator->m_Set.IsBound())
                    animator->FinishFrame(deltaTime);
            }
    }
    else if (secondPass)
    {
        lists.visible.clear();
        lists.human.clear();
        lists.generic.clear();
        uint32_t maxLayers = 0;
        for (int i = 0; i < count; ++i)
        {
            // Only animators bound already: one bound here has no evaluated
            // output yet, and writing it would put zeros into its hierarchy.
            Animator* animator = animators[i];
            if (!animator || !animator->m_Visible || !animator->m_Set.IsBound())
                continue;
            AnimatorEvaluationSet& set = animator->m_Set;
            lists.visible.push_back(animator);
            if (set.controllerConstant && set.controllerConstant->m_LayerCount > maxLayers)
                maxLayers = set.controllerConstant->m_LayerCount;
            // A human's flags are set by its human-pose job, which runs
            // before anything else can look at them.
            if (EvalIsHuman(set))
                lists.human.push_back(animator);
            else
                lists.generic.push_back(animator);
        }
        // The write-back jobs count the animators whose finish would change
        // something; when none would, the finish loop is left out.
        s_FinishesWithWork.store(0, std::memory_order_relaxed);
        // With humans in the update, IK callbacks may run scripts before the
        // generic animators are written: their flags are set here first.
        if (!lists.human.empty())
            for (Animator* animator : lists.generic)
                animator->ClearWriteBackState();
        // An IK callback runs scripts, which may change the hierarchies
        // after their write-back marked them: then every animator notifies
        // its whole hierarchy again, as it reads after the scripts.
        bool callbacksRan = false;
        // The human pose, IK and write-back steps follow each other with
        // nothing on the main thread between them, and each job touches its
        // own animator only: one job takes an animator through all three.
        RunAnimatorJobs(lists.human, &Animator::EvaluateHumanJob);
        for (uint32_t layer = 0; layer < maxLayers; ++layer)
        {
            for (Animator* animator : lists.human)
            {
                AnimatorEvaluationSet& set = animator->m_Set;
                if (!set.IsBound())
                    continue;
                const ControllerConstant* controller = set.controllerConstant;
                const LayerConstant* constant =
                    layer < controller->m_LayerCount ? controller->m_LayerArray[layer].Get() : nullptr;
                Korva::GameObject* go = animator->GetGameObjectPtr();
                bool ik = constant && constant->m_IKPass;
                if (ik && go && go->AnyComponentWillHandle(kAnimatorIK))
                {
                    MessageArgument argument = MessageArgument::FromInt(int(layer));
                    go->SendMessageToComponents(kAnimatorIK, argument);
                    callbacksRan = true;
                }
                // The callback may have unbound the animator.
                if (!set.IsBound())
                    continue;
                set.controllerWorkspace->m_IKPassPending = ik;
                set.controllerWorkspace->m_WriteBackPending = ik;
            }
            // Only the animators whose layer has an IK pass have work here.
            lists.pending.clear();
            for (Animator* animator : lists.human)
                if (animator->m_Set.IsBound() && animator->m_Set.controllerWorkspace->m_IKPassPending)
                    lists.pending.push_back(animator);
            RunAnimatorJobs(lists.pending, &Animator::EvaluateIKAndWriteJob);
        }
        if (lists.human.empty())
        {
            // Nothing ran since the lists were made: each job sets its
            // animator's flags and writes it.
            RunAnimatorJobs(lists.generic, &Animator::WriteGenericOutputJob);
        }
        else
        {
            // The animators whose pose is not written yet: the generic ones
            // (every human's write-back flag is clear after its last write).
            lists.pending.clear();
            for (Animator* animator : lists.generic)
                if (animator->m_Set.IsBound() && animator->m_Set.controllerWorkspace->m_WriteBackPending)
                    lists.pending.push_back(animator);
            RunAnimatorJobs(lists.pending, &Animator::WriteOutputJob);
        }
        if (callbacksRan || s_FinishesWithWork.load(std::memory_order_acquire) != 0)
        {
            for (Animator* animator : lists.visible)
            {
                if (callbacksRan)
                    animator->m_HierarchyMarked = false;
                animator->FinishFrame(deltaTime);
            }
        }
    }
    --s_AnimatorUpdateDepth;
}

int Animator::MarkRootMotionJob(void* userData)
{
    Animator& animator = *static_cast<Animator*>(userData);
    if (Transform* own = AnimatorOwnTransform(animator))
        own->MarkHierarchyChanged(kPositionRotationChanged, animator.m_OwedChangeMessages);
    return 0;
}

void Animator::FinishDeferredRootMotion()
{
    dynamic_array<Animator*>* list = s_DeferredRootMotion;
    if (!list || list->empty())
        return;
    RunAnimatorJobs(*list, &Animator::MarkRootMotionJob);
    // Only an update's own first pass adds to its list, and a handler that
    // updates animators does so into a list of its own.
    for (size_t i = 0; i < list->size(); ++i)
    {
        Animator* animator = (*list)[i];
        animator->m_RootMotionMarkPending = false;
        if (!animator->m_OwedChangeMessages.overflow)
            animator->m_OwedChangeMessages.Send();
        else if (Transform* own = AnimatorOwnTransform(*animator))
            own->NotifyTransformChanged(kPositionRotationChanged);
        animator->m_OwedChangeMessages.Clear();
    }
    list->clear();
}

bool Animator::DeferRootMotionMarking()
{
    Transform* own = AnimatorOwnTransform(*this);
    if (!s_DeferredRootMotion || !own || m_RootMotionMarkPending)
        return false;
    // A small hierarchy is walked at once: handing the walk to a job costs
    // more than it takes.
    const uint32_t bound = std::max(m_Set.avatarBindings ? m_Set.avatarBindings->nodeCount : 0u,
                                    m_Set.controllerBindings ? m_Set.controllerBindings->transformCount : 0u);
    if (bound < kDeferredRootMotionMinTransforms)
        return false;
    // A hierarchy inside another animator's is walked at once: two jobs
    // never walk the same transforms.
    for (Transform* a = own->GetFather(); a; a = a->GetFather())
    {
        Korva::GameObject* go = a->GetGameObjectPtr();
        if (go && go->FindComponentExact(Animator::GetClassIDStatic()))
            return false;
    }
    m_OwedChangeMessages.Clear();
    m_RootMotionMarkPending = true;
    s_DeferredRootMotion->push_back(this);
    return true;
}

void Animator::Update(float deltaTime)
{
    Animator* self = this;
    UpdateAnimators(&self, 1, deltaTime, true, true);
}

bool Animator::InPlayback() const
{
    return m_RecorderMode == kRecorderPlayback || (m_RecorderMode == kRecorderRecord && m_Speed < 0);
}

bool Animator::SeeksRecording() const
{
    return m_RecorderMode == kRecorderRecord && m_Speed < 0;
}

void Animator::PrepareDeltaTime(float deltaTime)
{
    AnimatorRecorderHooks& hooks = GetAnimatorRecorderHooks();
    if (SeeksRecording())
    {
        if (hooks.cursorTime && hooks.seekPlayback)
            hooks.seekPlayback(*this, hooks.cursorTime(*this) + m_Speed * deltaTime);
    }
    else
        m_Set.avatarInput->m_DeltaTime = m_Speed * deltaTime;
    if (InPlayback())
    {
        m_Set.avatarInput->m_DeltaTime = m_PlaybackDelta;
        m_PlaybackDelta = 0;
    }
}

void Animator::RecordFrame(float deltaTime)
{
    AnimatorRecorderHooks& hooks = GetAnimatorRecorderHooks();
    if (m_RecorderMode == kRecorderRecord && !(m_Speed < 0) && hooks.recordFrame)
        hooks.recordFrame(*this, m_Speed * deltaTime);
}

int Animator::EvaluateControllerJob(void* userData)
{
    Animator& animator = *static_cast<Animator*>(userData);
    if (!animator.SeeksRecording())
        animator.PrepareDeltaTime(s_EvaluationDeltaTime);
    animator.EvaluateController();
    animator.SettleStandingRootMotion();
    animator.NoteWhetherEventsAreDue();
    return 0;
}

int Animator::EvaluateQuietJob(void* userData)
{
    EvaluateControllerJob(userData);
    const Animator& animator = *static_cast<Animator*>(userData);
    return !animator.m_NoEventsDue || !animator.m_RootMotionSettled ||
           (animator.m_Visible && EvalIsHuman(animator.m_Set));
}

void Animator::TakeSettledPose()
{
    // What the first pass's walk does for an animator with no event due
    // and its root motion settled.
    m_NoEventsDue = false;
    m_RootMotionSettled = false;
    xform& x = m_Set.avatarMemory->m_AvatarX;
    const Vector3f& p = m_SettledPosition;
    const Quaternionf& q = m_SettledRotation;
    x.t = float4(p.x, p.y, p.z, 0);
    x.q = float4(q.x, q.y, q.z, q.w);
}

int Animator::FinishQuietJob(void* userData)
{
    Animator& animator = *static_cast<Animator*>(userData);
    animator.TakeSettledPose();
    if (animator.m_Visible)
        WriteGenericOutputJob(userData);
    return 0;
}

bool Animator::NeedsMainThreadBeforeEvaluation() const
{
    // An unbound animator binds lazily (on the main thread) unless its
    // assets left nothing to bind; one that stays unbound is passed over.
    if (!m_Set.IsBound())
        return !m_BindAttempted;
    return SeeksRecording();
}

int Animator::EvaluateListedQuietJob(void* userData)
{
    Animator* animator = static_cast<Animator*>(userData);
    if (!animator)
        return 0;
    if (animator->NeedsMainThreadBeforeEvaluation())
        return 1;
    return animator->m_Set.IsBound() ? EvaluateQuietJob(userData) : 0;
}

int Animator::FinishListedQuietJob(void* userData)
{
    return IsListedBound(static_cast<Animator*>(userData)) ? FinishQuietJob(userData) : 0;
}

int Animator::EvaluateFirstPassJob(void* userData)
{
    Animator* animator = static_cast<Animator*>(userData);
    if (!animator)
        return 0;
    // Cleared for every animator of the list, so a pose taken in an earlier
    // update is never given back.
    animator->m_SettledPoseTaken = false;
    if (animator->NeedsMainThreadBeforeEvaluation())
        return 1;
    if (!animator->m_Set.IsBound())
        return 0;
    EvaluateControllerJob(userData);
    if (!animator->m_NoEventsDue || !animator->m_RootMotionSettled)
        return 1;
    const xform& x = animator->m_Set.avatarMemory->m_AvatarX;
    animator->m_EvaluatedRootPosition = x.t;
    animator->m_EvaluatedRootRotation = x.q;
    animator->m_SettledPoseTaken = true;
    animator->TakeSettledPose();
    return 0;
}

void Animator::GiveBackSettledPose()
{
    if (!m_SettledPoseTaken)
        return;
    m_SettledPoseTaken = false;
    // The job took the pose only with no event due and the root motion
    // settled.
    m_NoEventsDue = true;
    m_RootMotionSettled = true;
    xform& x = m_Set.avatarMemory->m_AvatarX;
    x.t = m_EvaluatedRootPosition;
    x.q = m_EvaluatedRootRotation;
}

int Animator::CheckGenericSecondPassJob(void* userData)
{
    const Animator* animator = static_cast<const Animator*>(userData);
    return IsListedBound(animator) && animator->m_Visible && EvalIsHuman(animator->m_Set) ? 1 : 0;
}

int Animator::WriteListedGenericOutputJob(void* userData)
{
    const Animator* animator = static_cast<const Animator*>(userData);
    return IsListedBound(animator) && animator->m_Visible ? WriteGenericOutputJob(userData) : 0;
}

void Animator::NoteWhetherEventsAreDue()
{
    m_NoEventsDue = false;
    const ControllerEvalWorkspace* workspace = m_Set.controllerWorkspace;
    if (!m_FireEvents || !workspace || workspace->m_ClipPlaybackInfoCount == 0)
    {
        m_NoEventsDue = true;
        return;
    }
    // Only objects already in memory are read; anything else (another kind
    // of controller, a clip not found) leaves the look to the main thread.
    Object* object = FindObjectUnlocked(m_Controller.GetInstanceID());
    if (!object || object->GetClassID() != AnimatorController::GetClassIDStatic())
        return;
    const AnimationClipList& clips = static_cast<const AnimatorController*>(object)->GetAnimationClips();
    for (uint32_t i = 0; i < workspace->m_ClipPlaybackInfoCount; ++i)
    {
        const int index = workspace->m_ClipPlaybackInfoArray[i].m_ClipIndex;
        if (index < 0 || size_t(index) >= clips.size() || clips[index].GetInstanceID() == 0)
            continue;
        Object* clip = FindObjectUnlocked(clips[index].GetInstanceID());
        if (!clip || !clip->IsDerivedFrom(AnimationClip::GetClassIDStatic()) ||
            static_cast<const AnimationClip*>(clip)->HasEvents())
            return;
    }
    m_NoEventsDue = true;
}

void Animator::SettleStandingRootMotion()
{
    m_RootMotionSettled = false;
    Transform* own = AnimatorOwnTransform(*this);
    Korva::GameObject* go = GetGameObjectPtr();
    MessageHandlerTable* table = GetMessageHandlerTable();
    if (!own || !go || !table || !m_Set.IsBound() || InPlayback())
        return;
    // A component that may hear the motion (a script's callback, a body
    // that moves itself) leaves the whole step to the main thread. Class
    // ids only: a class that may hear it counts as hearing it.
    for (int i = 0; i < go->GetComponentCount(); ++i)
    {
        const int classID = go->GetComponentClassIDAtIndex(i);
        if ((kAnimatorMove.HasValidMessageID() && table->HasMessageCallback(kAnimatorMove.messageID, classID)) ||
            (kAnimatorMoveBuiltin.HasValidMessageID() &&
             table->HasMessageCallback(kAnimatorMoveBuiltin.messageID, classID)))
            return;
    }
    if (HasAnimatorAbove(*own))
        return;
    if (m_ApplyRootMotion)
    {
        // The test the built-in motion makes: a pose that is the
        // transform's own already moves nothing.
        const xform& x = m_Set.avatarMemory->m_AvatarX;
        Vector3f current;
        Quaternionf currentRotation;
        own->GetPositionAndRotation(current, currentRotation);
        if (!(EvalVector(x.t) == current && EvalQuaternion(x.q) == currentRotation))
            return;
    }
    // Read as the main thread reads it after the motion.
    m_SettledPosition = own->GetPosition();
    m_SettledRotation = own->GetRotation();
    m_RootMotionSettled = true;
}

void Animator::ClearWriteBackState()
{
    m_Set.controllerWorkspace->m_WriteBackPending = true;
    m_HierarchyMarked = false;
    m_OwedChangeMessages.Clear();
}

int Animator::EvaluateHumanJob(void* userData)
{
    Animator& animator = *static_cast<Animator*>(userData);
    AnimatorEvaluationSet& set = animator.m_Set;
    animator.ClearWriteBackState();
    set.controllerWorkspace->m_IKPassPending = true;
    EvaluateHumanSkeletonPose(*set.avatarConstant, *set.avatarInput, *set.avatarOutput, *set.avatarMemory,
                              *set.avatarWorkspace, set.controllerConstant);
    animator.EvaluateIK();
    animator.WriteOutput();
    return 0;
}

int Animator::EvaluateIKAndWriteJob(void* userData)
{
    Animator& animator = *static_cast<Animator*>(userData);
    animator.EvaluateIK();
    animator.WriteOutput();
    return 0;
}

int Animator::WriteOutputJob(void* userData)
{
    static_cast<Animator*>(userData)->WriteOutput();
    return 0;
}

int Animator::WriteGenericOutputJob(void* userData)
{
    Animator& animator = *static_cast<Animator*>(userData);
    animator.ClearWriteBackState();
    animator.WriteOutput();
    return 0;
}

bool Animator::FinishChangesNothing() const
{
    const AnimatorEvaluationSet& set = m_Set;
    if (!m_HasTransformHierarchy || !m_HierarchyMarked || m_OwedChangeMessages.overflow ||
        m_OwedChangeMessages.count != 0)
        return false;
    if (m_RecorderMode == kRecorderRecord || !set.avatarMemory || set.avatarMemory->m_FirstEval)
        return false;
    const ControllerBindings* bindings = set.controllerBindings;
    return !bindings || !set.avatarOutput->m_DynamicValues ||
           (bindings->genericCount == 0 && bindings->referenceCount == 0);
}

void Animator::EvaluateController()
{
    AnimatorEvaluationSet& set = m_Set;
    const AvatarConstant& avatar = *set.avatarConstant;
    m_DeltaPosition = Vector3f(0, 0, 0);
    m_DeltaRotation = Quaternionf();
    EvaluateStateMachines(&avatar, *set.avatarInput, set.avatarOutput, *set.avatarMemory, *set.avatarWorkspace,
                          set.controllerConstant);
    EvaluateControllerLayers(*set.controllerBindings->outputs, *set.avatarInput, *set.avatarOutput,
                             *set.avatarMemory, *set.avatarWorkspace, *set.clipSetMemory);
    RootMotionOutput* motion = set.avatarOutput->m_MotionOutput;
    const xform& avatarX = set.avatarMemory->m_AvatarX;
    const bool human = AvatarIsHuman(avatar);
    const bool rootMotionNode = avatar.m_RootMotionBoneIndex != -1;
    if (motion && human)
    {
        const float scale = avatar.m_Human->m_Scale;
        motion->m_TargetX.t = motion->m_TargetX.t * scale;
        UpdateTargetMatching(m_CompleteMatch);
        m_CompleteMatch = false;
        m_DeltaPosition = EvalVector(QuatRotate(Normalize4(avatarX.q), motion->m_DX.t * avatarX.s * scale));
        m_DeltaRotation = EvalQuaternion(motion->m_DX.q);
    }
    else if (motion && rootMotionNode)
    {
        m_DeltaPosition = EvalVector(QuatRotate(Normalize4(avatarX.q), motion->m_DX.t * avatarX.s));
        m_DeltaRotation = EvalQuaternion(motion->m_DX.q);
    }
    if (human || rootMotionNode)
        kinvora::ApplyRootMotion(avatar, set.avatarInput, *set.avatarOutput, *set.avatarMemory);
    if (motion && human)
    {
        const xform& a = set.avatarMemory->m_AvatarX;
        m_TargetPosition = EvalVector(XformPoint(a, motion->m_TargetX.t));
        m_TargetRotation = EvalQuaternion(QuatMul(a.q, motion->m_TargetX.q));
        m_PivotPosition = EvalVector(XformPoint(a, set.avatarMemory->m_Pivot));
    }
}

void Animator::UpdateTargetMatching(bool complete)
{
    AnimatorEvaluationSet& set = m_Set;
    if (!set.IsBound() || !IsMatchingTarget())
        return;
    RootMotionOutput* motion = set.avatarOutput->m_MotionOutput;
    if (!motion)
        return;
    // Layer 0's current state: its normalized time and its length.
    float t = 0, length = 1;
    const ControllerConstant& controller = *set.controllerConstant;
    if (controller.m_LayerCount > 0)
    {
        const LayerConstant* layer = controller.m_LayerArray[0].Get();
        const uint32_t machineIndex = layer ? layer->m_StateMachineIndex : 0xFFFFFFFFu;
        if (machineIndex < set.controllerMemory->m_StateMachineCount && machineIndex < controller.m_StateMachineCount)
        {
            const StateMachineMemory* machine = set.controllerMemory->m_StateMachineMemory[machineIndex].Get();
            if (machine && machine->m_CurrentStateIndex < machine->m_StateMemoryCount)
            {
                const StateMemory* state = machine->m_StateMemoryArray[machine->m_CurrentStateIndex].Get();
                const StateMachineConstant* machineConstant = controller.m_StateMachineArray[machineIndex].Get();
                const StateConstant* stateConstant =
                    machineConstant && machine->m_CurrentStateIndex < machineConstant->m_StateConstantCount
                        ? machineConstant->m_StateConstantArray[machine->m_CurrentStateIndex].Get()
                        : nullptr;
                // Matching ends when layer 0 has left the state it started in.
                if (stateConstant && uint32_t(m_MatchStateID) != stateConstant->m_NameID &&
                    uint32_t(m_MatchStateID) != stateConstant->m_PathID)
                {
                    EndMatch();
                    return;
                }
                if (state)
                {
                    t = state->m_PreviousTime;
                    length = state->m_Duration;
                }
            }
        }
    }
    if (t < m_MatchStartTime)
        return;
    const float remaining = std::max(set.avatarInput->m_TargetTime - t, 0.0f);
    float fraction = 1.0f;
    if (remaining > 0)
    {
        fraction = length != 0 ? (set.avatarInput->m_DeltaTime / length) / remaining : 1.0f;
        fraction = std::min(std::max(fraction, 0.0f), 1.0f);
    }
    const int target = set.avatarInput->m_TargetIndex;
    xform part = motion->m_TargetX;
    if (complete)
    {
        fraction = 1.0f;
        const HumanPose* pose = set.avatarOutput->m_HumanPose;
        if (target == 1 && pose)
            part = pose->m_RootX;
        else if (target >= 2 && target <= 5 && pose)
            part = pose->m_GoalArray[target - 2].m_X;
        else
        {
            part.t = float4(0, 0, 0, 0);
            part.q = QuatIdentity();
        }
    }
    if (target >= 2 && target <= 5)
        part.q = QuatMul(part.q, AnimatorGoalAxisOffset(target - 2));

    xform& d = motion->m_DX;
    const xform& a = set.avatarMemory->m_AvatarX;
    const float h = !set.avatarConstant->m_Human.IsNull() ? set.avatarConstant->m_Human->m_Scale : 1.0f;
    const float4 matchPosition(m_MatchPosition.x, m_MatchPosition.y, m_MatchPosition.z, 0);
    const float4 weights(m_MatchPositionWeights.x, m_MatchPositionWeights.y, m_MatchPositionWeights.z, 0);
    const float4 world = a.t + QuatRotate(a.q, a.s * (d.t * h + QuatRotate(d.q, part.t)));
    const float4 error = QuatRotate(QuatConj(a.q), matchPosition - world);
    const float4 correction = (weights * error) * fraction * ClampedReciprocal(a.s * h);
    const float4 oldRotation = d.q;
    d.t = d.t + float4(correction.x, correction.y, correction.z, 0);

    const float4 current = QuatMul(QuatMul(a.q, oldRotation), part.q);
    const float4 matchRotation(m_MatchRotation.x, m_MatchRotation.y, m_MatchRotation.z, m_MatchRotation.w);
    float4 r = QuatMul(matchRotation, QuatConj(current));
    if (r.w < 0)
        r = -r;
    const float k = fraction * m_MatchRotationWeight;
    const float4 c = Normalize4(QuatIdentity() * (1 - k) + r * k);
    d.q = QuatMul(QuatMul(QuatMul(QuatConj(a.q), c), a.q), oldRotation);
    if (fraction >= 1.0f)
        EndMatch();
}

bool Animator::FireAnimationEvents()
{
    if (!m_FireEvents)
        return false;
    RuntimeAnimatorController* controller = m_Controller.Dereference();
    const ControllerEvalWorkspace* workspace = m_Set.controllerWorkspace;
    if (!controller || !workspace || workspace->m_ClipPlaybackInfoCount == 0)
        return false;
    controller->CollectAnimationClips(m_EventClips);
    bool anyEvents = false;
    for (uint32_t i = 0; i < workspace->m_ClipPlaybackInfoCount && !anyEvents; ++i)
    {
        const int index = workspace->m_ClipPlaybackInfoArray[i].m_ClipIndex;
        AnimationClip* clip =
            index >= 0 && size_t(index) < m_EventClips.size() ? m_EventClips[index].Dereference() : nullptr;
        anyEvents = clip && clip->HasEvents();
    }
    if (!anyEvents)
        return false;
    // An event's script sees every hierarchy moved so far.
    FinishDeferredRootMotion();
    // The infos are copied out first: an event's script may rebind the
    // animator, which frees the workspace.
    const uint32_t count = workspace->m_ClipPlaybackInfoCount;
    for (uint32_t i = 0; i < count && m_Set.controllerWorkspace == workspace; ++i)
    {
        const ClipPlaybackInfo info = workspace->m_ClipPlaybackInfoArray[i];
        if (info.m_ClipIndex < 0 || size_t(info.m_ClipIndex) >= m_EventClips.size())
            continue;
        AnimationClip* clip = m_EventClips[info.m_ClipIndex].Dereference();
        if (!clip || !clip->HasEvents())
            continue;
        if (info.m_Reverse)
            FireAnimationClipEvents(*clip, info.m_Time, info.m_PreviousTime, *this);
        else
            FireAnimationClipEvents(*clip, info.m_PreviousTime, info.m_Time, *this);
    }
    return true;
}

bool Animator::ApplyRootMotion()
{
    Transform* own = AnimatorOwnTransform(*this);
    Korva::GameObject* go = GetGameObjectPtr();
    if (!own || !go)
        return false;
    xform& avatarX = m_Set.avatarMemory->m_AvatarX;
    if (InPlayback())
    {
        FinishDeferredRootMotion();
        own->SetPositionAndRotation(EvalVector(avatarX.t), EvalQuaternion(avatarX.q));
        return false;
    }
    bool sent = false;
    if (go->AnyComponentWillHandle(kAnimatorMove))
    {
        // The callback's script sees every hierarchy moved so far.
        FinishDeferredRootMotion();
        MessageArgument none;
        go->SendMessageToComponents(kAnimatorMove, none);
        sent = true;
    }
    else if (m_ApplyRootMotion)
        sent = ApplyBuiltinRootMotion();
    if (!m_Set.IsBound())
        return sent;
    const Vector3f p = own->GetPosition();
    const Quaternionf q = own->GetRotation();
    xform& x = m_Set.avatarMemory->m_AvatarX;
    x.t = float4(p.x, p.y, p.z, 0);
    x.q = float4(q.x, q.y, q.z, q.w);
    return sent;
}

bool Animator::ApplyBuiltinRootMotion()
{
    Transform* own = AnimatorOwnTransform(*this);
    Korva::GameObject* go = GetGameObjectPtr();
    const xform& avatarX = m_Set.avatarMemory->m_AvatarX;
    RootMotionData data;
    data.deltaPosition = m_DeltaPosition;
    data.targetRotation = EvalQuaternion(avatarX.q);
    const RootMotionOutput* motion = m_Set.avatarOutput ? m_Set.avatarOutput->m_MotionOutput : nullptr;
    data.gravityWeight = motion ? motion->m_GravityWeight : 0.0f;
    data.didApply = false;
    const bool sent = AnyComponentTakes(*go, kAnimatorMoveBuiltin);
    if (sent)
    {
        // A handler (a body that moves itself) sees every hierarchy moved
        // so far.
        FinishDeferredRootMotion();
        MessageArgument argument(kRootMotionParameter, reinterpret_cast<intptr_t>(&data));
        go->SendMessageToComponents(kAnimatorMoveBuiltin, argument);
    }
    if (!data.didApply && m_Set.IsBound())
    {
        const xform& x = m_Set.avatarMemory->m_AvatarX;
        const Vector3f position = EvalVector(x.t);
        const Quaternionf rotation = EvalQuaternion(x.q);
        // A pose that is the transform's own already (an animator standing
        // still) moves nothing: its hierarchy is neither walked nor told.
        Vector3f current;
        Quaternionf currentRotation;
        own->GetPositionAndRotation(current, currentRotation);
        if (position == current && rotation == currentRotation)
            return sent;
        // Only the own transform's pose is read before the walk (its world
        // pose comes from the local poses up its fathers, never from the
        // cached matrices the walk clears).
        if (DeferRootMotionMarking())
            own->SetPositionAndRotationSilently(position, rotation);
        else
            own->SetPositionAndRotation(position, rotation);
    }
    return sent;
}

void Animator::EvaluateIK()
{
    AnimatorEvaluationSet& set = m_Set;
    if (!set.controllerWorkspace->m_IKPassPending)
        return;
    EvaluateIKPass(*set.avatarConstant, *set.avatarInput, *set.avatarOutput, *set.avatarMemory, *set.avatarWorkspace,
                   true);
    FinishSkeletonPose(*set.avatarConstant, *set.avatarInput, *set.avatarOutput, *set.avatarMemory,
                       *set.avatarWorkspace);
}

void Animator::WriteOutput()
{
    AnimatorEvaluationSet& set = m_Set;
    if (!set.controllerWorkspace->m_WriteBackPending)
        return;
    set.controllerWorkspace->m_WriteBackPending = false;
    const AvatarConstant& avatar = *set.avatarConstant;
    const bool human = AvatarIsHuman(avatar);
    const ValueArray* values = set.avatarOutput->m_DynamicValues;
    SkeletonPose* pose = set.avatarOutput->m_SkeletonPose;
    if (m_HasTransformHierarchy)
    {
        if (human && pose && set.avatarBindings)
            WriteSkeletonPose(*set.avatarBindings, *pose);
        if (values)
        {
            const Transform* excluded = human || avatar.m_RootMotionBoneIndex != -1 ? AnimatorOwnTransform(*this)
                                                                                     : nullptr;
            WriteTransformValues(*set.controllerBindings, *values, excluded);
        }
        // The transforms just written are marked changed here, while their
        // lines are in this thread's cache, rather than by the main thread
        // walking every animator's hierarchy after the jobs; the main thread
        // only sends the change messages some of them owe.
        // A second write-back of the frame (after an IK pass) writes the same
        // transforms, already marked: nothing between the two read them but
        // the IK callbacks, after which FinishFrame notifies them all.
        Transform* own = m_HierarchyMarked ? nullptr : AnimatorOwnTransform(*this);
        if (own)
        {
            const bool childrenOnly = human || avatar.m_RootMotionBoneIndex != -1;
            MarkAnimatedTransforms(*own, set.controllerBindings, set.avatarBindings, childrenOnly,
                                   m_OwedChangeMessages);
            m_HierarchyMarked = true;
            TakeOwnChangeMessage(*own);
        }
        if (!FinishChangesNothing())
            s_FinishesWithWork.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    s_FinishesWithWork.fetch_add(1, std::memory_order_relaxed);
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    const SkeletonPose* defaults = avatar.m_AvatarSkeletonPose.Get();
    if (!skeleton || !pose || !defaults || !values || skeleton->m_NodeCount == 0)
        return;
    // The root node is the animator's place in the world (a human's is set
    // so by the pose stages), so the pose is a world pose like the one the
    // skinning interface makes before the first evaluation; the values fill
    // the nodes below it.
    if (!human)
        pose->m_X[0] = set.avatarMemory->m_AvatarX;
    const uint32_t firstNode = 1;
    ValuesToSkeletonPose(*skeleton, *defaults, *values, set.controllerBindings->outputs->m_SkeletonBindings, *pose,
                         human ? avatar.m_HumanSkeletonReverseIndexArray.Get() : nullptr, firstNode);
    SkeletonPoseComputeGlobal(*skeleton, *pose, *pose);
    set.avatarMemory->m_SkeletonPoseOutputReady = true;
}

void Animator::TakeOwnChangeMessage(Transform& own)
{
    TransformChangeMessages& owed = m_OwedChangeMessages;
    // An overflowing list is sent as a whole-hierarchy notification, which
    // tells the own transform again.
    if (owed.overflow)
        return;
    const int32_t ownID = own.GetInstanceID();
    int index = 0;
    while (index < owed.count && owed.targets[index] != ownID)
        ++index;
    if (index == owed.count)
        return;
    Korva::GameObject* go = GetGameObjectPtr();
    MessageHandlerTable* table = GetMessageHandlerTable();
    if (!go || !go->IsActiveInHierarchy() || !table || !kTransformChanged.HasValidMessageID() ||
        GetClassID() != Animator::GetClassIDStatic())
        return;
    // Only when the one component that hears the message is an animator
    // (this one: a game object holds one) is the message script-free: the
    // handler reads the own transform's world pose into this animator's own
    // records and nothing else, so it runs here rather than on the main
    // thread after every job.
    const int messageID = kTransformChanged.messageID;
    for (int i = 0; i < go->GetComponentCount(); ++i)
    {
        const int classID = go->GetComponentClassIDAtIndex(i);
        if (classID != Animator::GetClassIDStatic() && table->HasMessageCallback(messageID, classID))
            return;
    }
    int animators = 0;
    for (int i = 0; i < go->GetComponentCount(); ++i)
        animators += go->GetComponentClassIDAtIndex(i) == Animator::GetClassIDStatic() ? 1 : 0;
    if (animators != 1)
        return;
    // The world pose is read up the fathers: none may be in a hierarchy
    // another job writes now.
    if (HasAnimatorAbove(own))
        return;
    const int bits = owed.bits[index];
    for (int i = index + 1; i < owed.count; ++i)
    {
        owed.targets[i - 1] = owed.targets[i];
        owed.bits[i - 1] = owed.bits[i];
    }
    --owed.count;
    OnTransformChanged(bits);
}

void Animator::FinishFrame(float deltaTime)
{
    AnimatorEvaluationSet& set = m_Set;
    Korva::GameObject* go = GetGameObjectPtr();
    Transform* own = AnimatorOwnTransform(*this);
    if (!set.IsBound() || !go || !own || !go->IsActiveInHierarchy())
        return;
    const ValueArray* values = set.avatarOutput->m_DynamicValues;
    if (m_HasTransformHierarchy)
    {
        const bool childrenOnly = EvalIsHuman(set) || set.avatarConstant->m_RootMotionBoneIndex != -1;
        if (m_HierarchyMarked && !m_OwedChangeMessages.overflow)
            m_OwedChangeMessages.Send();
        else
            NotifyAnimatedTransforms(*own, set.controllerBindings, set.avatarBindings, childrenOnly);
    }
    else if (set.avatarMemory->m_SkeletonPoseOutputReady && set.avatarBindings && set.avatarOutput->m_SkeletonPose)
        WriteExposedTransforms(*set.avatarBindings, *set.avatarOutput->m_SkeletonPose);
    if (values && set.controllerBindings)
    {
        ApplyGenericValues(*set.controllerBindings, *values);
        ApplyReferenceValues(*set.controllerBindings, *values);
    }
    RecordFrame(deltaTime);
    if (set.avatarMemory)
        set.avatarMemory->m_FirstEval = set.avatarMemory->m_FirstEval && deltaTime == 0;
}

const SkeletonPose* Animator::GetSkeletonPoseOutput() const
{
    if (!m_Set.avatarConstant || !m_Set.avatarMemory || !m_Set.avatarOutput ||
        !m_Set.avatarMemory->m_SkeletonPoseOutputReady)
        return nullptr;
    return m_Set.avatarOutput->m_SkeletonPose;
}

bool Animator::SampleAnimationClip(AnimationClip& clip, float time)
{
    if (!clip.IsAnimatorMotion())
        return false;
    ResetSamplingSet();
    Transform* own = AnimatorOwnTransform(*this);
    Avatar* avatar = m_Avatar.Dereference();
    AnimatorEvaluationSet& set = m_SamplingSet;
    memory::Allocator& allocator = m_SamplingAllocator;
    if (!own || !CreateAvatarState(avatar ? avatar->GetAsset() : nullptr, allocator, set))
    {
        ResetSamplingSet();
        return false;
    }
    const AvatarConstant& avatarConstant = *set.avatarConstant;
    const bool human = AvatarIsHuman(avatarConstant);
    ClipMuscleConstant* muscle = clip.GetMuscleClip();
    if (!muscle)
    {
        // Nothing to sample through the animator: a human is put into its
        // default pose (every muscle at its default, the root at the
        // origin) and the caller samples the clip's other curves.
        if (human && set.avatarWorkspace->m_HumanLocalPose && set.avatarOutput->m_HumanPose &&
            set.avatarOutput->m_MassCenterPose && set.avatarOutput->m_SkeletonPose && set.avatarBindings)
        {
            ResetHumanPose(*set.avatarOutput->m_HumanPose);
            ResetHumanPose(*set.avatarOutput->m_MassCenterPose);
            set.avatarMemory->m_AvatarX = xform();
            HumanPoseToSkeletonPose(*avatarConstant.m_Human, *set.avatarOutput->m_MassCenterPose, nullptr, xform(),
                                    *set.avatarWorkspace->m_WorkspaceHumanPose, *set.avatarWorkspace->m_HumanLocalPose,
                                    *set.avatarWorkspace->m_HumanGlobalPose);
            FinishSkeletonPose(avatarConstant, *set.avatarInput, *set.avatarOutput, *set.avatarMemory,
                               *set.avatarWorkspace);
            WriteSkeletonPose(*set.avatarBindings, *set.avatarOutput->m_SkeletonPose);
            NotifyAnimatedTransforms(*own, nullptr, set.avatarBindings, false);
        }
        return false;
    }

    // A controller of one layer whose one state plays the clip.
    const uint32_t clipID = StringToHash(clip.GetName());
    BlendTreeConstant* tree = CreateSingleClipBlendTree(0, allocator);
    StateConstant* state =
        tree ? CreateStateConstant(nullptr, 0, 1.0f, true, false, 0, &tree, 1, clipID, clipID, 0, false, allocator)
             : nullptr;
    StateMachineConstant* machine = state ? CreateStateMachineConstant(&state, 1, 0, nullptr, 0, 1, allocator) : nullptr;
    LayerConstant* layer = machine ? CreateLayerConstant(0, 0, allocator) : nullptr;
    if (layer)
    {
        layer->m_BodyMask = FullHumanPoseMask();
        layer->m_DefaultWeight = 1.0f;
    }
    ValueArrayConstant* parameters = layer ? CreateValueArrayConstant(nullptr, 0, allocator) : nullptr;
    ValueArray* defaults = parameters ? CreateValueArray(parameters, allocator) : nullptr;
    ControllerConstant* controller =
        parameters ? CreateControllerConstant(1, &layer, 1, &machine, parameters, defaults, allocator) : nullptr;
    AnimationClipList clips;
    clips.push_back(PPtr<AnimationClip>(&clip));
    set.ownControllerConstant = controller;
    set.ownAnimationSet = controller ? CreateAnimationSet(controller, clips, allocator) : nullptr;
    if (!set.ownAnimationSet || !CreateControllerState(*controller, *set.ownAnimationSet, allocator, set))
    {
        ResetSamplingSet();
        return false;
    }

    // The state at the clip's time, evaluated without advancing.
    const float length = muscle->m_StopTime - muscle->m_StartTime;
    const float normalized = length > 0 ? (time - muscle->m_StartTime) / length : 0.0f;
    StateMachineMemory* machineMemory = set.controllerMemory->m_StateMachineMemory[0].Get();
    if (machineMemory && machineMemory->m_StateMemoryCount)
        machineMemory->m_StateMemoryArray[0]->m_PreviousTime = normalized;
    set.avatarInput->m_DeltaTime = 0;
    EvaluateStateMachines(&avatarConstant, *set.avatarInput, set.avatarOutput, *set.avatarMemory,
                          *set.avatarWorkspace, set.controllerConstant);
    EvaluateControllerLayers(*set.controllerBindings->outputs, *set.avatarInput, *set.avatarOutput,
                             *set.avatarMemory, *set.avatarWorkspace, *set.clipSetMemory);
    if (human)
    {
        EvaluateHumanSkeletonPose(avatarConstant, *set.avatarInput, *set.avatarOutput, *set.avatarMemory,
                                  *set.avatarWorkspace, set.controllerConstant);
        EvaluateIKPass(avatarConstant, *set.avatarInput, *set.avatarOutput, *set.avatarMemory, *set.avatarWorkspace,
                       true);
        FinishSkeletonPose(avatarConstant, *set.avatarInput, *set.avatarOutput, *set.avatarMemory,
                           *set.avatarWorkspace);
        if (set.avatarBindings && set.avatarOutput->m_SkeletonPose)
            WriteSkeletonPose(*set.avatarBindings, *set.avatarOutput->m_SkeletonPose);
    }
    if (const ValueArray* values = set.avatarOutput->m_DynamicValues)
    {
        WriteTransformValues(*set.controllerBindings, *values, nullptr);
        NotifyAnimatedTransforms(*own, set.controllerBindings, set.avatarBindings, false);
        ApplyGenericValues(*set.controllerBindings, *values);
        ApplyReferenceValues(*set.controllerBindings, *values);
    }
    return true;
}
