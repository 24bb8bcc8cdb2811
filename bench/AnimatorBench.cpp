// 500 animators updated once per frame (state machines, clip sampling and
// blending, root motion, the pose written into their hierarchies) with the
// evaluation jobs on 1, 2 and 8 workers of the job scheduler, against the
// floor: the same frame with every job run by the thread that submits it.
// Two kinds of animator: the sample character (the chain rig's three
// transforms and its two-state controller) and a human (55 transforms, the
// human pose, IK and twist stages every frame). The pairs' figures come
// from the workers' frame alternated with the one-thread frame in one run.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Kinvora/Animator.h"
#include "Runtime/Kinvora/AnimatorController.h"
#include "Runtime/Kinvora/Avatar.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Kinvora/BlendTree.h"
#include "Runtime/Kinvora/Crc32.h"
#include "Runtime/Player/Startup/PlayerClassRegistration.h"
#include "Tools/DataBuilder/SampleAvatars.h"
#include "Tools/DataBuilder/SampleCharacter.h"
#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"

namespace
{
const int kAnimators = 500;
const float kFrameTime = 1.0f / 60.0f;

void StartAnimatorBenchEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    RecordMainThread();
    ObjectModelStaticInitialize();
    RecordAllClassEntries();
    RecordPlayerClassEntries();
    RegisterAnimationModuleClasses();
    InitializeRecordedClasses();
    InitializeAnimationModule();
}

template <class T> T* BenchObject()
{
    T* object = static_cast<T*>(CreateObjectFromClassID(T::GetClassIDStatic(), 0, kMemAnimation, kCreateObjectDefault));
    object->Reset();
    return object;
}

Korva::GameObject* BenchGameObject(const std::string& name, Transform* parent)
{
    auto* go = static_cast<Korva::GameObject*>(
        CreateObjectFromClassID(Korva::GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    go->Reset();
    go->SetName(name.c_str());
    go->PostLoad(4);
    Transform* t = BenchObject<Transform>();
    go->AttachComponent(*t);
    go->Activate();
    if (parent)
        t->Reparent(parent, kReparentNoOptions);
    return go;
}

// A hierarchy named after the rig's node paths (the root's is empty).
Korva::GameObject* BenchHierarchy(SampleAvatarRig rig)
{
    Korva::GameObject* root = BenchGameObject("Character", nullptr);
    std::map<std::string, Transform*> byPath;
    byPath[""] = static_cast<Transform*>(root->GetTransformPtr());
    for (const std::string& path : SampleAvatarNodePaths(rig))
    {
        if (path.empty())
            continue;
        const size_t slash = path.rfind('/');
        Transform* parent = byPath.at(slash == std::string::npos ? std::string() : path.substr(0, slash));
        Korva::GameObject* node =
            BenchGameObject(path.substr(slash == std::string::npos ? 0 : slash + 1), parent);
        byPath[path] = static_cast<Transform*>(node->GetTransformPtr());
    }
    return root;
}

// One standing state on one layer with an IK pass, playing a clip without
// curves: the human pose, IK and twist stages run in full every frame.
AnimatorController* BenchHumanController()
{
    using namespace kinvora;
    auto* controller = BenchObject<AnimatorController>();
    memory::Allocator& a = controller->GetConstantAllocator();
    BlendTreeConstant* tree = CreateSingleClipBlendTree(1, a);
    StateConstant* state = CreateStateConstant(nullptr, 0, 1, true, false, 0, &tree, 1, StringToHash("Stand"),
                                               StringToHash("Stand"), 0, true, a);
    StateMachineConstant* machine = CreateStateMachineConstant(&state, 1, 0, nullptr, 0, 1, a);
    LayerConstant* layer = CreateLayerConstant(0, 0, a);
    layer->m_DefaultWeight = 1;
    layer->m_BodyMask = FullHumanPoseMask();
    ValueArrayConstant* values = CreateValueArrayConstant(nullptr, 0, a);
    ControllerConstant* constant =
        CreateControllerConstant(1, &layer, 1, &machine, values, CreateValueArray(values, a), a);
    auto* clip = BenchObject<AnimationClip>();
    clip->SetName("Stand");
    ClipMuscleConstant* muscle = CreateClipMuscleConstant(clip->GetAllocator(), 16);
    Clip* curves = memory::Construct<Clip>(clip->GetAllocator(), 4);
    curves->m_Binding.Set(AllocateValueArrayConstant(clip->GetAllocator(), 4));
    muscle->m_Clip.Set(curves);
    clip->InstallMuscleClip(muscle, 1024);
    clip->m_AnimationType = AnimationClip::kHumanoid;
    AnimationClipList clips(1, PPtr<AnimationClip>(clip));
    controller->SetController(constant, clips, ControllerNameTable());
    return controller;
}

struct BenchCrowd
{
    std::vector<Animator*> animators;
};

BenchCrowd& Crowd(bool human)
{
    static BenchCrowd crowds[2];
    BenchCrowd& crowd = crowds[human ? 1 : 0];
    if (!crowd.animators.empty())
        return crowd;
    StartAnimatorBenchEngine();
    auto* avatar = BenchObject<Avatar>();
    FillSampleAvatar(*avatar, human ? kSampleAvatarHuman : kSampleAvatarChain);
    AnimatorController* controller = nullptr;
    if (human)
        controller = BenchHumanController();
    else
    {
        auto* idle = BenchObject<AnimationClip>();
        auto* swing = BenchObject<AnimationClip>();
        FillSampleCharacterClip(*idle, kSampleCharacterIdle);
        FillSampleCharacterClip(*swing, kSampleCharacterSwing);
        controller = BenchObject<AnimatorController>();
        FillSampleCharacterController(*controller, *idle, *swing);
    }
    for (int i = 0; i < kAnimators; ++i)
    {
        Korva::GameObject* root = BenchHierarchy(human ? kSampleAvatarHuman : kSampleAvatarChain);
        auto* animator = static_cast<Animator*>(
            CreateObjectFromClassID(Animator::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        animator->Reset();
        root->AttachComponent(*animator);
        animator->SetAvatar(PPtr<Avatar>(avatar));
        animator->SetRuntimeAnimatorController(PPtr<RuntimeAnimatorController>(controller));
        crowd.animators.push_back(animator);
    }
    return crowd;
}

// `separatePasses`: the frame as the player loop runs it, the first pass and
// the second as calls of their own (the scripts' updates run between them),
// in place of one call that takes both, as Animator.Update does.
void AnimatorFrame(benchmark::State& state, bool human, bool separatePasses = false)
{
    BenchCrowd& crowd = Crowd(human);
    const int workers = int(state.range(0));
    CreateJobScheduler(workers);
    // The first frame binds and evaluates once outside the timing.
    Animator::UpdateAnimators(crowd.animators.data(), kAnimators, kFrameTime, true, true);
    for (auto _ : state)
    {
        if (separatePasses)
        {
            Animator::UpdateAnimators(crowd.animators.data(), kAnimators, kFrameTime, true, false);
            Animator::UpdateAnimators(crowd.animators.data(), kAnimators, kFrameTime, false, true);
        }
        else
            Animator::UpdateAnimators(crowd.animators.data(), kAnimators, kFrameTime, true, true);
    }
    bool bound = true;
    for (Animator* animator : crowd.animators)
        bound = bound && animator->GetEvaluationSet().IsBound();
    if (!bound)
        state.SkipWithError("an animator did not bind");
    DestroyJobScheduler();
    state.counters["workers"] = workers;
    state.SetItemsProcessed(int64_t(state.iterations()) * kAnimators);
}

// The frame on the workers and on one thread alternated in short shuffled
// rounds (bench/AlternatedPair.h), each round on a scheduler made for its
// side before it is timed; the median of the rounds' ratios.
void AnimatorFrameOverInline(benchmark::State& state, bool human, bool separatePasses)
{
    BenchCrowd& crowd = Crowd(human);
    const int workers = int(state.range(0));
    const auto frame = [&]
    {
        if (separatePasses)
        {
            Animator::UpdateAnimators(crowd.animators.data(), kAnimators, kFrameTime, true, false);
            Animator::UpdateAnimators(crowd.animators.data(), kAnimators, kFrameTime, false, true);
        }
        else
            Animator::UpdateAnimators(crowd.animators.data(), kAnimators, kFrameTime, true, true);
    };
    // A fresh scheduler's workers have not run yet: one untimed frame
    // starts them.
    const auto onWorkers = [&]
    {
        CreateJobScheduler(workers);
        frame();
    };
    const auto inline_ = [&]
    {
        CreateJobScheduler(0);
        frame();
    };
    AlternatedPairResult result;
    for (auto _ : state)
        result = RunAlternatedPair(frame, frame, KorvaBenchCount(41, 1), KorvaBenchCount(20, 1), onWorkers, inline_);
    DestroyJobScheduler();
    bool bound = true;
    for (Animator* animator : crowd.animators)
        bound = bound && animator->GetEvaluationSet().IsBound();
    if (!bound)
        state.SkipWithError("an animator did not bind");
    state.counters["workers"] = workers;
    state.counters["ratio_to_inline"] = result.ratio;
    state.counters["workers_us"] = result.firstNs / 1000;
    state.counters["inline_us"] = result.secondNs / 1000;
}

void SampleCharactersPerFrame(benchmark::State& state)
{
    AnimatorFrame(state, false);
}

void HumansPerFrame(benchmark::State& state)
{
    AnimatorFrame(state, true);
}

void SampleCharactersPerPlayerLoopFrame(benchmark::State& state)
{
    AnimatorFrame(state, false, true);
}
} // namespace

// Argument: the scheduler's workers; 0 is the one-thread floor.
BENCHMARK(SampleCharactersPerFrame)->Arg(0)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(HumansPerFrame)->Arg(0)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(SampleCharactersPerPlayerLoopFrame)->Arg(0)->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();
// Argument: the workers of the side timed against one thread.
BENCHMARK_CAPTURE(AnimatorFrameOverInline, SampleCharacters, false, false)
    ->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AnimatorFrameOverInline, SampleCharactersPlayerLoop, false, true)
    ->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AnimatorFrameOverInline, Humans, true, false)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
