#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Core/Transform/Transform.h"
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
