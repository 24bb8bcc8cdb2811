#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include <limits>
#include <memory>
#include <string>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Kinvora/Animator.h"
#include "Runtime/Kinvora/AnimatorController.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Tests/Mono/Scripting/ScriptComponentFixture.h"
#include "Tools/DataBuilder/SampleCharacter.h"

using namespace ScriptComponentFixture;

namespace
{
template <class T> T AnimatorProbeField(MonoBehaviour* behaviour, const char* name)
{
    MonoObject* instance = reinterpret_cast<MonoObject*>(behaviour->GetInstance());
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(instance), name);
    T value{};
    if (field)
        mono_field_get_value(instance, field, &value);
    return value;
}

template <class T> T* AnimatorTestAsset()
{
    T* asset = static_cast<T*>(CreateObjectFromClassID(T::GetClassIDStatic(), 0, kMemAnimation, kCreateObjectDefault));
    asset->Reset();
    return asset;
}
} // namespace

// The sample character's Idle clip with an event at 0.5 s: played by an
// animator, the event reaches the script's method once per pass over its
// time, with its parameter, and the script's "OnAnimatorMove" is called
// every frame in place of the built-in root motion.
TEST(AnimatorEvents, ClipEventsAndTheMoveCallbackReachTheScript)
{
    TestGameObject object;
    ASSERT_NE(nullptr, AddComponentByClassID(*object.go, Transform::GetClassIDStatic(), nullptr, nullptr));
    MonoBehaviour* probe = object.AddScript("AnimatorEventProbe");
    AnimationClip* idle = AnimatorTestAsset<AnimationClip>();
    AnimationClip* swing = AnimatorTestAsset<AnimationClip>();
    // The event first: a new event drops the clip's animator constant.
    AnimationEvent step;
    step.time = 0.5f;
    step.functionName = "Step";
    step.floatParameter = 2.5f;
    idle->AddEvent(step);
    ASSERT_TRUE(FillSampleCharacterClip(*idle, kSampleCharacterIdle));
    ASSERT_TRUE(FillSampleCharacterClip(*swing, kSampleCharacterSwing));
    auto* controller = AnimatorTestAsset<AnimatorController>();
    ASSERT_TRUE(FillSampleCharacterController(*controller, *idle, *swing));
    auto* animator =
        static_cast<Animator*>(AddComponentByClassID(*object.go, Animator::GetClassIDStatic(), nullptr, nullptr));
    ASSERT_NE(nullptr, animator);
    animator->SetRuntimeAnimatorController(PPtr<RuntimeAnimatorController>(controller));
    ASSERT_TRUE(animator->IsBound());

    for (int frame = 0; frame < 8; ++frame)
        animator->Update(0.1f);
    EXPECT_EQ(1, AnimatorProbeField<int>(probe, "steps"));
    EXPECT_FLOAT_EQ(2.5f, AnimatorProbeField<float>(probe, "lastValue"));
    EXPECT_EQ(8, AnimatorProbeField<int>(probe, "moves"));

    // Events off: the clip's next pass over 0.5 s calls nothing.
    animator->SetFireEvents(false);
    for (int frame = 0; frame < 10; ++frame)
        animator->Update(0.1f);
    EXPECT_EQ(1, AnimatorProbeField<int>(probe, "steps"));

    ASSERT_TRUE(DestroyObjectChecked(object.go, false));
    for (Object* asset : {static_cast<Object*>(controller), static_cast<Object*>(idle), static_cast<Object*>(swing)})
        ASSERT_TRUE(DestroyObjectChecked(asset, false));
}

// Animators with an event due share one update with forty that have none,
// on the caller alone and on workers: each event fires in the frame an
// animator updated by itself fires it, the two fire in list order, and each
// event's method sees a hierarchy of the crowd, later in the list, as it was
// before this frame's write-backs (the test puts a mark on its bone before
// every frame, and the frame's write-back replaces it afterwards).
TEST(AnimatorEvents, EventsDueInACrowdFireInListOrderBeforeAnyWriteBack)
{
    auto makeController = [](bool withEvent)
    {
        AnimationClip* idle = AnimatorTestAsset<AnimationClip>();
        AnimationClip* swing = AnimatorTestAsset<AnimationClip>();
        if (withEvent)
        {
            AnimationEvent step;
            step.time = 0.5f;
            step.functionName = "Step";
            idle->AddEvent(step);
        }
        EXPECT_TRUE(FillSampleCharacterClip(*idle, kSampleCharacterIdle));
        EXPECT_TRUE(FillSampleCharacterClip(*swing, kSampleCharacterSwing));
        auto* controller = AnimatorTestAsset<AnimatorController>();
        EXPECT_TRUE(FillSampleCharacterController(*controller, *idle, *swing));
        return std::vector<Object*>{controller, idle, swing};
    };
    const std::vector<Object*> eventful = makeController(true);
    const std::vector<Object*> quiet = makeController(false);
    const Quaternionf mark(1, 0, 0, 0);
    for (int workers : {0, 7})
    {
        SCOPED_TRACE(workers);
        CreateJobScheduler(workers);
        std::vector<std::unique_ptr<TestGameObject>> objects;
        std::vector<Animator*> crowd;
        std::vector<Transform*> quietBones;
        std::vector<MonoBehaviour*> probes;
        auto addCharacter = [&](Object* controller, bool probe)
        {
            objects.push_back(std::make_unique<TestGameObject>("Character"));
            Korva::GameObject& go = *objects.back()->go;
            auto* root =
                static_cast<Transform*>(AddComponentByClassID(go, Transform::GetClassIDStatic(), nullptr, nullptr));
            Korva::GameObject* bone = CreateGameObjectWithComponents("Bone1", nullptr);
            auto* boneTransform =
                static_cast<Transform*>(AddComponentByClassID(*bone, Transform::GetClassIDStatic(), nullptr, nullptr));
            boneTransform->Reparent(root, kReparentNoOptions);
            MonoBehaviour* script = probe ? objects.back()->AddScript("AnimatorEventProbe") : nullptr;
            auto* animator =
                static_cast<Animator*>(AddComponentByClassID(go, Animator::GetClassIDStatic(), nullptr, nullptr));
            animator->SetRuntimeAnimatorController(
                PPtr<RuntimeAnimatorController>(static_cast<AnimatorController*>(controller)));
            EXPECT_TRUE(animator->IsBound());
            if (script)
                probes.push_back(script);
            return std::make_pair(animator, boneTransform);
        };
        for (int i = 0; i < 42; ++i)
        {
            const bool withEvent = i == 10 || i == 30;
            auto made = addCharacter(withEvent ? eventful[0] : quiet[0], withEvent);
            crowd.push_back(made.first);
            if (!withEvent)
                quietBones.push_back(made.second);
        }
        Animator* alone = addCharacter(eventful[0], true).first;
        // Both crowd probes watch the last quiet animator's bone.
        for (int p = 0; p < 2; ++p)
        {
            MonoObject* instance = reinterpret_cast<MonoObject*>(probes[p]->GetInstance());
            MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(instance), "watched");
            ASSERT_NE(nullptr, field);
            mono_field_set_value(instance, field, GetOrCreateManagedWrapper(quietBones.back()));
        }
        bool fired = false;
        for (int frame = 0; frame < 8; ++frame)
        {
            SCOPED_TRACE(frame);
            for (Transform* bone : quietBones)
                bone->SetLocalRotation(mark);
            Animator::UpdateAnimators(crowd.data(), int(crowd.size()), 0.1f, true, true);
            alone->Update(0.1f);
            EXPECT_EQ(1.0f, quietBones.back()->GetLocalRotation().w) << "the frame wrote the watched bone";
            const int expected = AnimatorProbeField<int>(probes[2], "steps");
            for (int p = 0; p < 2; ++p)
                ASSERT_EQ(expected, AnimatorProbeField<int>(probes[p], "steps")) << p;
            if (expected == 1 && !fired)
            {
                fired = true;
                EXPECT_LT(AnimatorProbeField<int>(probes[0], "order"), AnimatorProbeField<int>(probes[1], "order"));
                for (int p = 0; p < 2; ++p)
                    EXPECT_EQ(mark.w, AnimatorProbeField<float>(probes[p], "watchedW")) << p;
            }
        }
        EXPECT_TRUE(fired) << "the event was due in these frames";
        objects.clear();
        DestroyJobScheduler();
    }
    for (const std::vector<Object*>* assets : {&eventful, &quiet})
        for (Object* asset : *assets)
            ASSERT_TRUE(DestroyObjectChecked(asset, false));
}

// An event method that removes its own clip, or adds a clip under the
// same name, destroys the firing state while the event walk and the
// component's update still use it: the state leaves the list, no later
// event of it fires, and nothing touches it once it is gone.
TEST(AnimationEvents, AnEventMethodThatTakesItsOwnClipAwayEndsTheWalk)
{
    for (const char* method : {"Drop", "Replace"})
    {
        SCOPED_TRACE(method);
        TestGameObject object;
        ASSERT_NE(nullptr, AddComponentByClassID(*object.go, Transform::GetClassIDStatic(), nullptr, nullptr));
        MonoBehaviour* probe = object.AddScript("AnimationClipChangeProbe");
        auto* animation =
            static_cast<Animation*>(AddComponentByClassID(*object.go, Animation::GetClassIDStatic(), nullptr, nullptr));
        ASSERT_NE(nullptr, animation);
        AnimationClip* walk = AnimatorTestAsset<AnimationClip>();
        walk->SetName("Walk");
        walk->m_WrapMode = AnimationState::kWrapLoop;
        for (float time : {0.2f, 0.3f})
        {
            AnimationEvent event;
            event.time = time;
            event.functionName = method;
            walk->AddEvent(event);
        }
        walk->PostLoad(4);
        animation->AddClip(*walk, "Walk", std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                           false);
        ASSERT_TRUE(animation->Play("Walk", 0));
        animation->UpdateAnimation(0.0);
        animation->UpdateAnimation(0.5);
        EXPECT_EQ(1, AnimatorProbeField<int>(probe, "drops") + AnimatorProbeField<int>(probe, "replaces"));
        if (std::string(method) == "Drop")
            EXPECT_EQ(0, animation->GetStateCount());
        else
        {
            // The new state of that name starts from the beginning, stopped.
            ASSERT_EQ(1, animation->GetStateCount());
            EXPECT_FALSE(animation->IsPlaying("Walk"));
        }
        animation->UpdateAnimation(1.0);
        EXPECT_EQ(1, AnimatorProbeField<int>(probe, "drops") + AnimatorProbeField<int>(probe, "replaces"));
        ASSERT_TRUE(DestroyObjectChecked(object.go, false));
        ASSERT_TRUE(DestroyObjectChecked(walk, false));
    }
}
