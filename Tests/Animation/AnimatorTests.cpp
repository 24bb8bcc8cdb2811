#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "Runtime/Kinvora/AnimatorController.h"
#include "Runtime/Kinvora/RuntimeAnimatorController.h"
#include "Runtime/Kinvora/Animator.h"
#include "Runtime/Kinvora/AnimatorBindings.h"
#include "Runtime/Kinvora/AnimatorManager.h"
#include "Runtime/Kinvora/Avatar.h"
#include "Runtime/Kinvora/OneShotSampling.h"
#include "Runtime/Core/BaseClasses/IAnimation.h"
#include "Runtime/Core/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Memory/AllocatorRouter.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Messages/RootMotionData.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Geometry/Mesh/MeshRenderer.h"
#include "Runtime/Geometry/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Kinvora/BlendTree.h"
#include "Runtime/Kinvora/Crc32.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Runtime/Player/Loop/PlayerLoopHooks.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Tests/Animation/AnimationTestSupport.h"
#include "Tests/Animation/ControllerFixture.h"
#include "Tools/DataBuilder/SampleAvatars.h"
#include "Tools/DataBuilder/SampleCharacter.h"

namespace animator_tests
{
// A component that takes the animator's root-motion and IK callbacks, as a
// script does, and records them.
class AnimatorCallbackReceiver : public Korva::Component
{
    DECLARE_OBJECT_CLASS(AnimatorCallbackReceiver, Korva::Component, 226, "AnimatorCallbackReceiver", false)
public:
    AnimatorCallbackReceiver(MemLabel label, ObjectCreationMode mode) : Korva::Component(label, mode) {}
    static void InitializeClass()
    {
        RegisterMessageHandler(
            GetClassIDStatic(), kAnimatorMove,
            [](Object* receiver, int, MessageArgument&) { ++static_cast<AnimatorCallbackReceiver*>(receiver)->m_Moves; },
            kAnimatorMove.parameterClassID);
        RegisterMessageHandler(
            GetClassIDStatic(), kAnimatorIK,
            [](Object* receiver, int, MessageArgument& data)
            {
                auto* self = static_cast<AnimatorCallbackReceiver*>(receiver);
                self->m_IKLayers.push_back(int(data.value));
                if (self->m_UnbindOnIK)
                    self->m_UnbindOnIK->SetRuntimeAnimatorController(PPtr<RuntimeAnimatorController>());
            },
            kAnimatorIK.parameterClassID);
    }
    int m_Moves = 0;
    std::vector<int> m_IKLayers;
    // A script that takes the controller away in its IK callback.
    Animator* m_UnbindOnIK = nullptr;
};

// A component that moves its object itself, as a rigid body does: it takes
// the built-in root motion and marks it handled.
class AnimatorMotionTaker : public Korva::Component
{
    DECLARE_OBJECT_CLASS(AnimatorMotionTaker, Korva::Component, 227, "AnimatorMotionTaker", false)
public:
    AnimatorMotionTaker(MemLabel label, ObjectCreationMode mode) : Korva::Component(label, mode) {}
    static void InitializeClass()
    {
        RegisterMessageHandler(
            GetClassIDStatic(), kAnimatorMoveBuiltin,
            [](Object* receiver, int, MessageArgument& data)
            {
                auto* self = static_cast<AnimatorMotionTaker*>(receiver);
                RootMotionData* motion = data.GetObject<RootMotionData>();
                self->m_Taken.x += motion->deltaPosition.x;
                if (self->m_Watched)
                    self->m_WatchedWasDropped = !self->m_Watched->HasCachedWorldMatrix();
                if (self->m_Moved)
                    self->m_Moved->SetPosition(self->m_MoveTo);
                if (self->m_Read)
                    self->m_ReadRootX = self->m_Read->GetEvaluationSet().avatarMemory->m_AvatarX.t.x;
                motion->didApply = true;
            },
            kAnimatorMoveBuiltin.parameterClassID);
    }
    Vector3f m_Taken = Vector3f(0, 0, 0);
    // A transform of another hierarchy the handler looks at, and whether its
    // cached world matrix was dropped when it looked.
    Transform* m_Watched = nullptr;
    bool m_WatchedWasDropped = false;
    // A transform the handler moves, and where to.
    Transform* m_Moved = nullptr;
    Vector3f m_MoveTo = Vector3f(0, 0, 0);
    // An animator whose records' root the handler reads, and its x then.
    const Animator* m_Read = nullptr;
    float m_ReadRootX = 0;
};

// A component that hears its transform's change messages.
class TransformChangeListener : public Korva::Component
{
    DECLARE_OBJECT_CLASS(TransformChangeListener, Korva::Component, 230, "TransformChangeListener", false)
public:
    TransformChangeListener(MemLabel label, ObjectCreationMode mode) : Korva::Component(label, mode) {}
    static void InitializeClass()
    {
        RegisterMessageHandler(
            GetClassIDStatic(), kTransformChanged,
            [](Object* receiver, int, MessageArgument& data)
            { static_cast<TransformChangeListener*>(receiver)->m_Bits.push_back(int(data.value)); },
            kTransformChanged.parameterClassID);
    }
    std::vector<int> m_Bits;
};

bool s_AnimatorTestClasses = AddTestClassRecorder(
    []
    {
        RegisterClassCallbacks(AnimatorCallbackReceiver::GetClassIDStatic(),
                               &AnimatorCallbackReceiver::RegisterClassInfo,
                               &AnimatorCallbackReceiver::InitializeClass, nullptr, nullptr);
        RegisterClassCallbacks(AnimatorMotionTaker::GetClassIDStatic(), &AnimatorMotionTaker::RegisterClassInfo,
                               &AnimatorMotionTaker::InitializeClass, nullptr, nullptr);
        RegisterClassCallbacks(TransformChangeListener::GetClassIDStatic(),
                               &TransformChangeListener::RegisterClassInfo, &TransformChangeListener::InitializeClass,
                               nullptr, nullptr);
    });

uint32_t AnimatorTestsCrc(const char* text)
{
    return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(text), uInt(std::strlen(text))));
}

Quaternionf AtQuarterTurnZ()
{
    const float s = 0.70710678f;
    return Quaternionf(0, 0, s, s);
}

void ExpectQuaternionNear(const Quaternionf& expected, const Quaternionf& actual, const char* what = "")
{
    SCOPED_TRACE(what);
    const float tolerance = 1e-4f;
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
    EXPECT_NEAR(expected.w, actual.w, tolerance);
}

// The sample character on a real hierarchy: "Character" with "Bone1" and,
// one unit up it, "Bone1/Bone2".
class AnimatorTest : public AnimationTest
{
protected:
    void SetUp() override
    {
        AnimationTest::SetUp();
        ASSERT_NE(nullptr, GetAnimatorManager()) << "the animator class's start-up made the manager";
    }

    void MakeCharacter(bool withAvatar = true)
    {
        character = MakeGameObject("Character");
        bone1 = MakeGameObject("Bone1");
        bone2 = MakeGameObject("Bone2");
        TransformOf(*bone1)->Reparent(TransformOf(*character), kReparentNoOptions);
        TransformOf(*bone2)->Reparent(TransformOf(*bone1), kReparentNoOptions);
        TransformOf(*bone2)->SetLocalPosition(Vector3f(0, 1, 0));
        idle = NewClip("Idle");
        swing = NewClip("Swing");
        ASSERT_TRUE(FillSampleCharacterClip(*idle, kSampleCharacterIdle));
        ASSERT_TRUE(FillSampleCharacterClip(*swing, kSampleCharacterSwing));
        controller = static_cast<AnimatorController*>(
            CreateObjectFromClassID(AnimatorController::GetClassIDStatic(), 0, kMemAnimation, kCreateObjectDefault));
        controller->Reset();
        controller->SetName("Character Controller");
        ASSERT_TRUE(FillSampleCharacterController(*controller, *idle, *swing));
        if (withAvatar)
        {
            avatar = static_cast<Avatar*>(
                CreateObjectFromClassID(Avatar::GetClassIDStatic(), 0, kMemAnimation, kCreateObjectDefault));
            avatar->Reset();
            ASSERT_TRUE(FillSampleAvatar(*avatar, kSampleAvatarChain));
        }
        animator = AddComponent<Animator>(*character);
        animator->SetAvatar(PPtr<Avatar>(avatar));
        animator->SetRuntimeAnimatorController(PPtr<RuntimeAnimatorController>(controller));
    }

    void Frames(int count, float dt)
    {
        for (int i = 0; i < count; ++i)
            animator->Update(dt);
    }

    Quaternionf Bone1Rotation() { return TransformOf(*bone1)->GetLocalRotation(); }

    Korva::GameObject* character = nullptr;
    Korva::GameObject* bone1 = nullptr;
    Korva::GameObject* bone2 = nullptr;
    AnimationClip* idle = nullptr;
    AnimationClip* swing = nullptr;
    AnimatorController* controller = nullptr;
    Avatar* avatar = nullptr;
    Animator* animator = nullptr;
};

TEST_F(AnimatorTest, PlaysIdleThenSwingsByExitTime)
{
    MakeCharacter();
    ASSERT_TRUE(animator->IsBound());
    EXPECT_EQ(avatar->GetAsset(), animator->GetAvatarConstant());
    EXPECT_EQ(0, animator->GetFrameListIndex()) << "enabled, active, with a controller: in the frame list";
    // Bone1 is turned away first, so that the Idle pose is seen written.
    TransformOf(*bone1)->SetLocalRotation(AtQuarterTurnZ());
    Frames(5, 0.1f);
    ExpectQuaternionNear(Quaternionf(), Bone1Rotation());
    Frames(7, 0.1f);
    ExpectQuaternionNear(AtQuarterTurnZ(), Bone1Rotation());
    const Vector3f tip = TransformOf(*bone2)->GetPosition();
    EXPECT_NEAR(-1.0f, tip.x, 1e-4f);
    EXPECT_NEAR(0.0f, tip.y, 1e-4f);
    EXPECT_EQ(Vector3f(0, 0, 0), animator->GetDeltaPosition()) << "a generic rig without root motion";
}

TEST_F(AnimatorTest, WithoutAnAvatarTheGenericCurvesStillPlay)
{
    MakeCharacter(false);
    ASSERT_TRUE(animator->IsBound());
    ASSERT_NE(nullptr, animator->GetAvatarConstant()) << "a default constant";
    EXPECT_EQ(-1, animator->GetAvatarConstant()->m_RootMotionBoneIndex);
    Frames(12, 0.1f);
    ExpectQuaternionNear(AtQuarterTurnZ(), Bone1Rotation());
    EXPECT_EQ(Vector3f(0, 0, 0), animator->GetDeltaPosition());
    EXPECT_EQ(Vector3f(0, 0, 0), TransformOf(*character)->GetPosition());
}

TEST_F(AnimatorTest, StoredFieldsRoundTripInFileOrder)
{
    MakeCharacter();
    const std::vector<uint8_t> bytes = Write(*animator);
    // After the behaviour's fields: two references (instance id and path
    // id 0), the culling mode and three one-byte switches, aligned.
    ASSERT_GE(bytes.size(), 24u);
    const size_t at = bytes.size() - 24;
    int32_t words[5];
    std::memcpy(words, bytes.data() + at, sizeof(words));
    EXPECT_EQ(avatar->GetInstanceID(), words[0]);
    EXPECT_EQ(0, words[1]);
    EXPECT_EQ(controller->GetInstanceID(), words[2]);
    EXPECT_EQ(0, words[3]);
    EXPECT_EQ(0, words[4]);
    EXPECT_EQ(1, bytes[at + 20]) << "apply root motion";
    EXPECT_EQ(0, bytes[at + 21]) << "animate physics";
    EXPECT_EQ(1, bytes[at + 22]) << "transform hierarchy";

    // Read into another animator (over its own game object reference).
    Animator* copy = AddComponent<Animator>(*MakeGameObject("Copy"));
    std::vector<uint8_t> changed = Write(*copy);
    ASSERT_EQ(bytes.size(), changed.size());
    std::copy(bytes.begin() + long(at), bytes.end(), changed.begin() + long(at));
    changed[at + 16] = 1; // culling mode 1
    changed[at + 21] = 1; // animate physics
    changed[at + 22] = 0; // no transform hierarchy
    ASSERT_TRUE(Read(*copy, changed));
    EXPECT_EQ(avatar, copy->GetAvatar().Dereference());
    EXPECT_EQ(controller, copy->GetRuntimeAnimatorController().Dereference());
    EXPECT_EQ(1, copy->GetCullingMode());
    EXPECT_TRUE(copy->GetApplyRootMotion());
    EXPECT_TRUE(copy->GetAnimatePhysics());
    EXPECT_FALSE(copy->GetHasTransformHierarchy());
    EXPECT_EQ(changed, Write(*copy));

    copy->Reset();
    EXPECT_EQ(0, copy->GetCullingMode());
    EXPECT_TRUE(copy->GetApplyRootMotion());
    EXPECT_FALSE(copy->GetAnimatePhysics());
    EXPECT_TRUE(copy->GetHasTransformHierarchy());
}

TEST_F(AnimatorTest, AssetChangesUnbindAndTheNextUpdateBindsAgain)
{
    MakeCharacter();
    ASSERT_TRUE(animator->GetEvaluationSet().IsBound());
    Frames(12, 0.1f);
    ExpectQuaternionNear(AtQuarterTurnZ(), Bone1Rotation());

    // An edited controller: both states now play Idle.
    ASSERT_TRUE(FillSampleCharacterController(*controller, *idle, *idle));
    EXPECT_FALSE(animator->GetEvaluationSet().IsBound()) << "unbound before its records could be read";
    Frames(12, 0.1f);
    EXPECT_TRUE(animator->GetEvaluationSet().IsBound());
    ExpectQuaternionNear(Quaternionf(), Bone1Rotation(), "the new controller is played");

    // A clip change reaches the animator through the controller.
    idle->ClipWasModified(false);
    EXPECT_FALSE(animator->GetEvaluationSet().IsBound());
    // So does an avatar change.
    EXPECT_TRUE(animator->IsBound());
    ASSERT_TRUE(FillSampleAvatar(*avatar, kSampleAvatarChain));
    EXPECT_FALSE(animator->GetEvaluationSet().IsBound());
    EXPECT_TRUE(animator->IsBound());

    // Setting the same controller changes nothing.
    const AnimatorEvaluationSet before = animator->GetEvaluationSet();
    animator->SetRuntimeAnimatorController(PPtr<RuntimeAnimatorController>(controller));
    EXPECT_EQ(before.avatarMemory, animator->GetEvaluationSet().avatarMemory);
    EXPECT_EQ(0, animator->GetFrameListIndex());
}

// A script adding an event to a playing clip keeps the clip's animation:
// the event list is the clip's own, read when events fire, and the muscle
// clip does not depend on it.
TEST_F(AnimatorTest, AnEventAddedAtRunTimeKeepsTheClipPlaying)
{
    MakeCharacter();
    Frames(12, 0.1f);
    ExpectQuaternionNear(AtQuarterTurnZ(), Bone1Rotation());
    AnimationEvent added;
    added.time = 0.5f;
    added.functionName = "OnSwingHalfway";
    added.messageOptions = 1; // no receiver required
    swing->AddEvent(added);
    ASSERT_TRUE(swing->HasEvents());
    ASSERT_NE(nullptr, swing->GetMuscleClip()) << "the clip keeps what the animator plays";
    TransformOf(*bone1)->SetLocalRotation(Quaternionf());
    Frames(12, 0.1f);
    EXPECT_TRUE(animator->IsBound());
    ExpectQuaternionNear(AtQuarterTurnZ(), Bone1Rotation(), "Swing still turns Bone1");
}

TEST_F(AnimatorTest, DestroyedTransformsAndAssetsAreNeverRead)
{
    MakeCharacter();
    Frames(3, 0.1f);
    // Bone2's transform goes while the animator is bound: its bindings are
    // cleared first, the next frames write around it.
    DestroyGameObjectHierarchy(*bone2);
    bone2 = nullptr;
    Frames(12, 0.1f);
    ExpectQuaternionNear(AtQuarterTurnZ(), Bone1Rotation());
    // The controller goes: the animator unbinds and stays unbound.
    ASSERT_TRUE(DestroyObjectChecked(controller, false));
    controller = nullptr;
    EXPECT_FALSE(animator->IsBound());
    Frames(2, 0.1f);
    // The avatar goes too; the animator binds no more and updates skip it.
    ASSERT_TRUE(DestroyObjectChecked(avatar, false));
    avatar = nullptr;
    EXPECT_FALSE(animator->IsBound());
}

TEST_F(AnimatorTest, ManagerListsSwapOnRemovalAndFollowAnimatePhysics)
{
    MakeCharacter();
    AnimatorManager& manager = *GetAnimatorManager();
    std::vector<Animator*> others;
    for (int i = 0; i < 3; ++i)
    {
        Animator* other = AddComponent<Animator>(*MakeGameObject("Other"));
        other->SetRuntimeAnimatorController(PPtr<RuntimeAnimatorController>(controller));
        others.push_back(other);
    }
    ASSERT_EQ(4u, manager.GetFrameList().size());
    EXPECT_EQ(3, others[2]->GetFrameListIndex());

    // Removing the first moves the last into its place.
    animator->SetEnabled(false);
    EXPECT_EQ(-1, animator->GetFrameListIndex());
    EXPECT_EQ(0, others[2]->GetFrameListIndex());
    EXPECT_EQ(others[2], manager.GetFrameList()[0]);
    // Removing the last only shrinks the list.
    others[1]->SetEnabled(false);
    ASSERT_EQ(2u, manager.GetFrameList().size());
    EXPECT_EQ(1, others[0]->GetFrameListIndex());

    // Animate physics moves an enabled animator to the fixed-step list.
    others[0]->SetAnimatePhysics(true);
    EXPECT_EQ(-1, others[0]->GetFrameListIndex());
    EXPECT_EQ(0, others[0]->GetFixedListIndex());
    EXPECT_EQ(1u, manager.GetFixedList().size());
    others[0]->SetAnimatePhysics(false);
    EXPECT_EQ(1, others[0]->GetFrameListIndex());
    EXPECT_TRUE(manager.GetFixedList().empty());

    // Disabled: in no list; enabled again, back in one.
    EXPECT_EQ(-1, animator->GetFixedListIndex());
    animator->SetEnabled(true);
    EXPECT_EQ(2, animator->GetFrameListIndex());
    // The four player-loop entries run the passes; without a clock (delta
    // time 0) they leave the listed animators alone.
    const PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    ASSERT_TRUE(hooks.kinvoraFixedStepBegin && hooks.kinvoraUpdateBegin && hooks.kinvoraUpdateEnd &&
                hooks.kinvoraFixedStepEnd);
    TransformOf(*bone1)->SetLocalRotation(AtQuarterTurnZ());
    hooks.kinvoraUpdateBegin();
    hooks.kinvoraUpdateEnd();
    ExpectQuaternionNear(AtQuarterTurnZ(), Bone1Rotation(), "no pose written");
    animator->Update(0.0f);
    ExpectQuaternionNear(Quaternionf(), Bone1Rotation(), "a pass with delta 0 does write one");
    // Without a controller an animator is not listed.
    animator->SetRuntimeAnimatorController(PPtr<RuntimeAnimatorController>());
    EXPECT_EQ(-1, animator->GetFrameListIndex());
    EXPECT_FALSE(animator->IsBound());
    // A destroyed animator leaves its list.
    DestroyGameObjectHierarchy(*others[2]->GetGameObjectPtr());
    ASSERT_EQ(1u, manager.GetFrameList().size());
    EXPECT_EQ(others[0], manager.GetFrameList()[0]);
}

TEST_F(AnimatorTest, CulledAnimatorsAdvanceButWriteNoPose)
{
    MakeCharacter();
    animator->SetCullingMode(Animator::kCullBasedOnRenderers);
    EXPECT_FALSE(animator->IsVisible()) << "no renderer below it";
    TransformOf(*bone1)->SetLocalRotation(AtQuarterTurnZ());
    Frames(5, 0.1f);
    ExpectQuaternionNear(AtQuarterTurnZ(), Bone1Rotation(), "not written while culled");

    // A renderer added later is picked up at once; when it becomes visible
    // the animator catches up in the same call, with the frame's delta time.
    auto* renderer = AddComponent<MeshRenderer>(*character);
    ASSERT_EQ(1u, animator->GetCullingRenderers().size());
    EXPECT_FALSE(animator->IsVisible());
    animator->Update(0.1f);
    ExpectQuaternionNear(AtQuarterTurnZ(), Bone1Rotation());
    renderer->BecameVisible();
    EXPECT_TRUE(animator->IsVisible());
    animator->Update(0.1f);
    ExpectQuaternionNear(Quaternionf(), Bone1Rotation(), "the pose is written again");
    renderer->BecameInvisible();
    EXPECT_FALSE(animator->IsVisible());

    // Its only renderer destroyed, the animator stays invisible.
    renderer->BecameVisible();
    ASSERT_TRUE(DestroyObjectChecked(renderer, false));
    EXPECT_TRUE(animator->GetCullingRenderers().empty());
    EXPECT_FALSE(animator->IsVisible());

    animator->SetCullingMode(Animator::kCullAlwaysAnimate);
    EXPECT_TRUE(animator->IsVisible());
}

TEST_F(AnimatorTest, PassOneAloneAdvancesAndALaterPassTwoWrites)
{
    MakeCharacter();
    Animator* self = animator;
    Animator::UpdateAnimators(&self, 1, 0.0f, true, true);
    EXPECT_TRUE(animator->GetEvaluationSet().avatarMemory->m_FirstEval) << "a zero delta keeps the first evaluation";
    TransformOf(*bone1)->SetLocalRotation(AtQuarterTurnZ());
    for (int i = 0; i < 5; ++i)
        Animator::UpdateAnimators(&self, 1, 0.1f, true, false);
    ExpectQuaternionNear(AtQuarterTurnZ(), Bone1Rotation(), "pass one writes no pose");
    EXPECT_TRUE(animator->GetEvaluationSet().avatarMemory->m_FirstEval) << "only pass two ends the first evaluation";
    Animator::UpdateAnimators(&self, 1, 0.1f, false, true);
    ExpectQuaternionNear(Quaternionf(), Bone1Rotation());
    EXPECT_FALSE(animator->GetEvaluationSet().avatarMemory->m_FirstEval);

    // Unbound (its controller edited) and given pass two alone: nothing is
    // written from records that were never evaluated.
    ASSERT_TRUE(FillSampleCharacterController(*controller, *idle, *swing));
    TransformOf(*bone1)->SetLocalRotation(AtQuarterTurnZ());
    Animator::UpdateAnimators(&self, 1, 0.1f, false, true);
    ExpectQuaternionNear(AtQuarterTurnZ(), Bone1Rotation(), "not written by pass two alone");
    EXPECT_FALSE(animator->GetEvaluationSet().IsBound());
}

TEST_F(AnimatorTest, SamplingGoesThroughTheAnimatorOrTheKeyFrameCurves)
{
    MakeCharacter();
    // An animator clip on a game object with an animator: through it.
    SampleClipOnGameObject(*character, *swing, 0.5f, 0);
    ExpectQuaternionNear(AtQuarterTurnZ(), Bone1Rotation());
    SampleClipOnGameObject(*character, *idle, 0.5f, 0);
    ExpectQuaternionNear(Quaternionf(), Bone1Rotation());
    EXPECT_TRUE(animator->GetEvaluationSet().IsBound()) << "sampling leaves the main set alone";

    // A legacy clip: the animator declines it and the curves are written.
    AnimationClip* legacy = NewClip("Legacy");
    AnimationCurve x = Linear(0, 0, 1, 4);
    legacy->SetCurve("Bone1", 4, 0, "m_LocalPosition.x", &x);
    AnimationCurve one;
    one.AddKey(Keyframe(0, 0.5f));
    legacy->SetCurve("Bone1/Bone2", 4, 0, "m_LocalPosition.y", &one);
    EXPECT_FALSE(animator->SampleAnimationClip(*legacy, 0.5f));
    SampleClipOnGameObject(*character, *legacy, 0.5f, 0);
    EXPECT_NEAR(2.0f, TransformOf(*bone1)->GetLocalPosition().x, 1e-4f);
    EXPECT_EQ(1.0f, TransformOf(*bone2)->GetLocalPosition().y) << "a curve with one key is skipped";

    // Without an animator the key-frame curves of an animator clip apply; a
    // rotation that evaluates to zero is the identity.
    Korva::GameObject* plain = MakeGameObject("Plain");
    Korva::GameObject* plainBone = MakeGameObject("Bone1");
    TransformOf(*plainBone)->Reparent(TransformOf(*plain), kReparentNoOptions);
    TransformOf(*plainBone)->SetLocalRotation(AtQuarterTurnZ());
    AnimationCurve zero = Linear(0, 0, 1, 0);
    for (const char* axis : {"m_LocalRotation.x", "m_LocalRotation.y", "m_LocalRotation.z", "m_LocalRotation.w"})
        swing->SetCurve("Bone1", 4, 0, axis, &zero);
    ASSERT_EQ(1u, swing->GetRotationCurves().size());
    SampleClipOnGameObject(*plain, *swing, 0.5f, 0);
    ExpectQuaternionNear(Quaternionf(), TransformOf(*plainBone)->GetLocalRotation());
}

TEST_F(AnimatorTest, RootMotionMovesTheObjectUnlessAReceiverTakesIt)
{
    using namespace kinvora;
    character = MakeGameObject("Mover");
    avatar = static_cast<Avatar*>(
        CreateObjectFromClassID(Avatar::GetClassIDStatic(), 0, kMemAnimation, kCreateObjectDefault));
    avatar->Reset();
    ASSERT_TRUE(FillSampleAvatar(*avatar, kSampleAvatarRootBone));
    // One clip whose motion goes 2 units along x in 2 seconds.
    AnimationClip* walk = NewClip("Walk");
    controller_fixture::GiveMuscleClip(*walk, 1, {}, {});
    walk->m_AnimationType = AnimationClip::kGeneric;
    ClipMuscleConstant* muscle = walk->GetMuscleClip();
    DenseClip& dense = muscle->m_Clip->m_DenseClip;
    dense.m_SampleArray[1] = 2;
    dense.m_SampleRate = 0.5f;
    muscle->m_IndexArray[0] = 0;
    muscle->m_StopTime = 2;
    muscle->m_MotionStopX.t = float4(2, 0, 0, 0);
    muscle->m_KeepOriginalPositionY = false;
    muscle->m_LoopTime = true;
    controller = static_cast<AnimatorController*>(
        CreateObjectFromClassID(AnimatorController::GetClassIDStatic(), 0, kMemAnimation, kCreateObjectDefault));
    controller->Reset();
    AnimationClipList clips;
    clips.push_back(PPtr<AnimationClip>(walk));
    ASSERT_TRUE(controller->SetController(controller_fixture::TwoStateController(controller->GetConstantAllocator(), {1}),
                                          clips, ControllerNameTable()));
    animator = AddComponent<Animator>(*character);
    animator->SetAvatar(PPtr<Avatar>(avatar));
    animator->SetRuntimeAnimatorController(PPtr<RuntimeAnimatorController>(controller));
    ASSERT_TRUE(animator->IsBound());
    Frames(10, 0.02f);
    EXPECT_NEAR(0.02f, animator->GetDeltaPosition().x, 1e-4f);
    EXPECT_NEAR(0.2f, TransformOf(*character)->GetPosition().x, 2e-3f) << "built-in root motion moves the object";

    // A receiver of "OnAnimatorMove" moves it instead; the animator reads
    // the transform back.
    auto* receiver = AddComponent<AnimatorCallbackReceiver>(*character);
    TransformOf(*character)->SetPosition(Vector3f(5, 0, 0));
    Frames(10, 0.02f);
    EXPECT_EQ(10, receiver->m_Moves);
    EXPECT_NEAR(5.0f, TransformOf(*character)->GetPosition().x, 1e-5f);
    EXPECT_NEAR(5.0f, animator->GetEvaluationSet().avatarMemory->m_AvatarX.t.x, 1e-5f);
    EXPECT_NEAR(0.02f, animator->GetDeltaPosition().x, 1e-4f) << "the delta is still there for the script";

    // A component that moves the object itself takes the built-in motion:
    // the animator then leaves the transform alone.
    ASSERT_TRUE(DestroyObjectChecked(receiver, false));
    auto* taker = AddComponent<AnimatorMotionTaker>(*character);
    Frames(10, 0.02f);
    EXPECT_NEAR(0.2f, taker->m_Taken.x, 2e-3f);
    EXPECT_NEAR(5.0f, TransformOf(*character)->GetPosition().x, 1e-5f);
    ASSERT_TRUE(DestroyObjectChecked(taker, false));

    // Root motion switched off: nothing moves the object.
    animator->SetApplyRootMotion(false);
    Frames(10, 0.02f);
    EXPECT_NEAR(5.0f, TransformOf(*character)->GetPosition().x, 1e-5f);
}

// Skinning from an animator's pose: only for animators without a transform
// hierarchy, whose avatar skeleton names the bones.
TEST_F(AnimatorTest, TheAnimationInterfaceSkinsFromTheAvatarPose)
{
    MakeCharacter();
    IAnimation* skinning = GetAnimationInterface();
    ASSERT_NE(nullptr, skinning);
    uint16_t indices[3] = {7, 7, 7};
    const uint32_t hashes[3] = {AnimatorTestsCrc("Bone1"), AnimatorTestsCrc("Bone1/Bone2"), AnimatorTestsCrc("Nope")};
    EXPECT_FALSE(skinning->MapBoneHashesToSkeleton(*animator, hashes, 2, indices)) << "it has a hierarchy";
    EXPECT_EQ(7, indices[0]);

    Animator* optimized = AddComponent<Animator>(*MakeGameObject("Optimized"));
    optimized->SetAvatar(PPtr<Avatar>(avatar));
    optimized->SetRuntimeAnimatorController(PPtr<RuntimeAnimatorController>(controller));
    std::vector<uint8_t> bytes = Write(*optimized);
    bytes[bytes.size() - 2] = 0; // no transform hierarchy
    ASSERT_TRUE(Read(*optimized, bytes));
    optimized->PostLoad(0);
    TransformOf(*optimized->GetGameObjectPtr())->SetPosition(Vector3f(3, 0, 0));
    EXPECT_TRUE(skinning->MapBoneHashesToSkeleton(*optimized, hashes, 0, indices));
    EXPECT_TRUE(skinning->MapBoneHashesToSkeleton(*optimized, hashes, 2, indices));
    EXPECT_EQ(1, indices[0]);
    EXPECT_EQ(2, indices[1]);
    indices[0] = indices[1] = indices[2] = 7;
    const uint32_t unmatched[3] = {hashes[0], hashes[2], hashes[1]};
    {
        LogCapture log;
        EXPECT_FALSE(skinning->MapBoneHashesToSkeleton(*optimized, unmatched, 3, indices));
        EXPECT_TRUE(log.Contains("The input bones do not match the skeleton of the Avatar(Chain Avatar).")) << log.Text();
    }
    EXPECT_EQ(1, indices[0]) << "indices before the unmatched hash are written";
    EXPECT_EQ(7, indices[1]);
    EXPECT_EQ(7, indices[2]);

    // Before the first evaluation: the default pose at the animator's place.
    EXPECT_EQ(nullptr, skinning->GetAvatarGlobalPose(*optimized));
    const uint16_t nodes[2] = {0, 2};
    Matrix4x4f matrices[2];
    ASSERT_TRUE(skinning->ComputeSkinMatrices(*optimized, nodes, 2, matrices));
    EXPECT_NEAR(3.0f, matrices[0].GetPosition().x, 1e-5f);
    const Vector3f restTip = matrices[1].GetPosition() - matrices[0].GetPosition();

    // After an evaluation the pose is the animator's own.
    for (int i = 0; i < 12; ++i)
        optimized->Update(0.1f);
    ASSERT_NE(nullptr, skinning->GetAvatarGlobalPose(*optimized));
    ASSERT_TRUE(skinning->ComputeSkinMatrices(*optimized, nodes, 2, matrices));
    EXPECT_NEAR(3.0f, matrices[0].GetPosition().x, 1e-4f) << "the pose is placed where the animator is";
    const Vector3f tip = matrices[1].GetPosition() - matrices[0].GetPosition();
    EXPECT_GT(std::fabs(tip.x - restTip.x) + std::fabs(tip.y - restTip.y), 0.5f) << "the swung pose, not the rest pose";

    // The job multiplies by the base matrix and the bind poses.
    SkinMatrixJobData job;
    job.pose = skinning->GetAvatarGlobalPose(*optimized);
    job.boneIndices = nodes;
    job.boneCount = 2;
    Matrix4x4f bind[2];
    Matrix4x4f out[2];
    job.bindPoses = bind;
    job.output = out;
    job.baseMatrix.SetTranslate(Vector3f(0, 0, 10));
    skinning->GetSkinMatrixJob()(&job);
    EXPECT_NEAR(matrices[1].GetPosition().x, out[1].GetPosition().x, 1e-4f);
    EXPECT_NEAR(matrices[1].GetPosition().z + 10, out[1].GetPosition().z, 1e-4f);
}
} // namespace animator_tests

namespace animator_tests
{
// The 55-node T-pose human on a hierarchy built from its node paths.
Korva::GameObject* MakeHumanHierarchy(const char* name)
{
    Korva::GameObject* root = MakeGameObject(name);
    std::map<std::string, Transform*> byPath;
    byPath[""] = TransformOf(*root);
    for (const std::string& path : SampleAvatarNodePaths(kSampleAvatarHuman))
    {
        if (path.empty())
            continue;
        const size_t slash = path.rfind('/');
        Transform* parent = slash == std::string::npos ? byPath[""] : byPath.at(path.substr(0, slash));
        Transform* t = TransformOf(*MakeGameObject(path.substr(slash == std::string::npos ? 0 : slash + 1).c_str()));
        t->Reparent(parent, kReparentNoOptions);
        byPath[path] = t;
    }
    return root;
}

class AnimatorHumanTest : public AnimatorTest
{
protected:
    // A human animator whose controller has one state (no clip curves) on
    // every layer; `ikPass[i]` is layer i's IK pass.
    Animator* MakeHuman(const std::vector<bool>& ikPass)
    {
        using namespace kinvora;
        character = MakeHumanHierarchy("Human");
        avatar = static_cast<Avatar*>(
            CreateObjectFromClassID(Avatar::GetClassIDStatic(), 0, kMemAnimation, kCreateObjectDefault));
        avatar->Reset();
        EXPECT_TRUE(FillSampleAvatar(*avatar, kSampleAvatarHuman));
        controller = static_cast<AnimatorController*>(
            CreateObjectFromClassID(AnimatorController::GetClassIDStatic(), 0, kMemAnimation, kCreateObjectDefault));
        controller->Reset();
        memory::Allocator& a = controller->GetConstantAllocator();
        BlendTreeConstant* tree = CreateSingleClipBlendTree(1, a);
        StateConstant* state =
            CreateStateConstant(nullptr, 0, 1, true, false, 0, &tree, 1, StringToHash("Stand"), StringToHash("Stand"), 0,
                                true, a);
        StateMachineConstant* machine = CreateStateMachineConstant(&state, 1, 0, nullptr, 0, 1, a);
        std::vector<LayerConstant*> layers;
        for (bool ik : ikPass)
        {
            LayerConstant* layer = CreateLayerConstant(0, 0, a);
            layer->m_IKPass = ik;
            layer->m_DefaultWeight = 1;
            layer->m_BodyMask = FullHumanPoseMask();
            layers.push_back(layer);
        }
        ValueArrayConstant* values = CreateValueArrayConstant(nullptr, 0, a);
        ControllerConstant* constant = CreateControllerConstant(uint32_t(layers.size()), layers.data(), 1, &machine,
                                                                values, CreateValueArray(values, a), a);
        AnimationClip* clip = NewClip("Stand");
        controller_fixture::GiveMuscleClip(*clip, 0, {}, {});
        clip->m_AnimationType = AnimationClip::kHumanoid;
        AnimationClipList clips(layers.size(), PPtr<AnimationClip>(clip));
        EXPECT_TRUE(controller->SetController(constant, clips, ControllerNameTable()));
        animator = AddComponent<Animator>(*character);
        animator->SetAvatar(PPtr<Avatar>(avatar));
        animator->SetRuntimeAnimatorController(PPtr<RuntimeAnimatorController>(controller));
        return animator;
    }
};

TEST_F(AnimatorHumanTest, OnlyLayersWithAnIKPassGetTheCallback)
{
    MakeHuman({false, true});
    ASSERT_TRUE(animator->IsBound());
    ASSERT_TRUE(kinvora::AvatarIsHuman(*animator->GetAvatarConstant()));
    auto* receiver = AddComponent<AnimatorCallbackReceiver>(*character);
    animator->Update(0.1f);
    EXPECT_EQ(std::vector<int>{1}, receiver->m_IKLayers);
    animator->Update(0.1f);
    EXPECT_EQ((std::vector<int>{1, 1}), receiver->m_IKLayers);
    // The passes called apart, as the player loop calls them: the second
    // pass alone finds the human and calls it back too.
    Animator* self = animator;
    Animator::UpdateAnimators(&self, 1, 0.1f, true, false);
    Animator::UpdateAnimators(&self, 1, 0.1f, false, true);
    EXPECT_EQ((std::vector<int>{1, 1, 1}), receiver->m_IKLayers);
}

// A human's built-in root motion marks its whole hierarchy changed (on the
// workers when there are any): after the pass every bone's cached world
// matrix is dropped and its listener told once, and a handler of another
// animator's built-in motion, later in the same pass, already sees it so.
// A human standing still moves nothing, and nothing is told.
class AnimatorRootMotionWalkTest : public AnimatorHumanTest, public ::testing::WithParamInterface<int>
{
protected:
    void TearDown() override
    {
        DestroyJobScheduler();
        AnimatorHumanTest::TearDown();
    }
};

TEST_P(AnimatorRootMotionWalkTest, TheWalkIsDoneBeforeAnyoneLooks)
{
    CreateJobScheduler(GetParam());
    Animator* first = MakeHuman({false});
    Korva::GameObject* firstRoot = character;
    Animator* second = MakeHuman({false});
    ASSERT_TRUE(first->IsBound() && second->IsBound());
    // A leaf a few bones below the root.
    Transform* hand = TransformOf(*firstRoot);
    int depth = 0;
    for (; hand->GetChildCount() > 0; ++depth)
        hand = hand->GetChildrenInternal()[0].Get();
    ASSERT_GE(depth, 3);
    auto* listener = AddComponent<TransformChangeListener>(*hand->GetGameObjectPtr());
    auto* taker = AddComponent<AnimatorMotionTaker>(*character);
    taker->m_Watched = hand;
    Animator* both[] = {first, second};
    Animator::UpdateAnimators(both, 2, 0.1f, true, true);
    for (int frame = 0; frame < 4; ++frame)
    {
        SCOPED_TRACE(frame);
        // Frames 0 to 2 match the first human onto a new place each (its
        // root moves); frame 3 stands still.
        const bool moves = frame < 3;
        if (moves)
        {
            first->SetMatch(int(kinvora::StringToHash("Stand")), 0.0f, Vector3f(float(frame + 1), 0, 0),
                            Quaternionf(), Vector3f(1, 1, 1), 1.0f);
            kinvora::AvatarEvalInput& input = *first->GetEvaluationSet().avatarInput;
            input.m_TargetIndex = 0;
            input.m_TargetTime = 0;
        }
        listener->m_Bits.clear();
        taker->m_WatchedWasDropped = false;
        hand->GetLocalToWorldMatrix();
        ASSERT_TRUE(hand->HasCachedWorldMatrix());
        // The first pass alone: only root motion marks the hierarchy.
        Animator::UpdateAnimators(both, 2, 0.1f, true, false);
        EXPECT_NEAR(moves ? float(frame + 1) : 3.0f, TransformOf(*firstRoot)->GetPosition().x, 1e-3f);
        EXPECT_EQ(moves, taker->m_WatchedWasDropped) << "the other animator's handler ran after the walk";
        EXPECT_EQ(!moves, hand->HasCachedWorldMatrix());
        ASSERT_EQ(moves ? 1u : 0u, listener->m_Bits.size());
        if (moves)
            EXPECT_EQ(kPositionRotationChanged, listener->m_Bits[0] & kPositionRotationChanged);
    }
}

INSTANTIATE_TEST_SUITE_P(Workers, AnimatorRootMotionWalkTest, ::testing::Values(0, 3));

// An IK callback that unbinds its animator: the later steps of the frame
// leave it alone instead of reading its freed records.
TEST_F(AnimatorHumanTest, AnIKCallbackMayUnbindItsAnimator)
{
    MakeHuman({true, true});
    auto* receiver = AddComponent<AnimatorCallbackReceiver>(*character);
    receiver->m_UnbindOnIK = animator;
    animator->Update(0.1f);
    EXPECT_EQ(std::vector<int>{0}, receiver->m_IKLayers) << "layer 1 is not called once unbound";
    EXPECT_FALSE(animator->IsBound());
}

// Matching whose target time is not after the current time completes at
// the next evaluation: with all weights 1 the root lands on the match
// position and rotation. With weights (1, 0, 1) on an avatar turned on its
// side, the avatar's own up axis keeps its motion, whatever the world axes.
TEST_F(AnimatorHumanTest, TargetMatchingLandsOnTheMatch)
{
    struct Case
    {
        Quaternionf avatarRotation;
        Vector3f weights;
        Vector3f expected;
    };
    const float s = 0.70710678f;
    const Case cases[] = {
        {Quaternionf(), Vector3f(1, 1, 1), Vector3f(1, 2, 3)},
        // Turned a quarter about z: the avatar's up axis is world -x.
        {Quaternionf(0, 0, s, s), Vector3f(1, 0, 1), Vector3f(0, 2, 3)},
    };
    for (const Case& c : cases)
    {
        MakeHuman({true});
        TransformOf(*character)->SetRotation(c.avatarRotation);
        ASSERT_TRUE(animator->IsBound());
        animator->Update(0.1f);
        const Quaternionf turn(0, s, 0, s);
        animator->SetMatch(int(kinvora::StringToHash("Stand")), 0.0f, Vector3f(1, 2, 3), turn, c.weights, 1.0f);
        kinvora::AvatarEvalInput& input = *animator->GetEvaluationSet().avatarInput;
        input.m_TargetIndex = 0;
        input.m_TargetTime = 0;
        animator->Update(0.1f);
        const Vector3f p = TransformOf(*character)->GetPosition();
        EXPECT_NEAR(c.expected.x, p.x, 1e-3f);
        EXPECT_NEAR(c.expected.y, p.y, 1e-3f);
        EXPECT_NEAR(c.expected.z, p.z, 1e-3f);
        EXPECT_FALSE(animator->IsMatchingTarget()) << "the match completed";
        if (c.weights.y == 1)
            ExpectQuaternionNear(turn, TransformOf(*character)->GetRotation(), "landed on the match rotation");
        ASSERT_TRUE(DestroyObjectChecked(animator, false));
    }
}

// The same hundred animators give the same poses with the jobs on 0, 1 and
// 7 workers: generic rigs with and without their hierarchy, rigs without an
// avatar, and humans. (Also the group that runs under ThreadSanitizer.)
class AnimatorWorkersTest : public AnimatorTest, public ::testing::WithParamInterface<int>
{
protected:
    void TearDown() override
    {
        DestroyJobScheduler();
        AnimatorTest::TearDown();
    }
};

// A hundred animators of every kind (generic, without an avatar, human,
// human kept as a skeleton pose) play alike whether an update takes both
// passes in one call or the player loop calls them apart, in a list that
// also holds a null entry.
TEST_P(AnimatorWorkersTest, AHundredAnimatorsPlayAlike)
{
    CreateJobScheduler(GetParam());
    MakeCharacter();
    Avatar* human = static_cast<Avatar*>(
        CreateObjectFromClassID(Avatar::GetClassIDStatic(), 0, kMemAnimation, kCreateObjectDefault));
    human->Reset();
    ASSERT_TRUE(FillSampleAvatar(*human, kSampleAvatarHuman));
    for (bool apart : {false, true})
    {
        SCOPED_TRACE(apart ? "passes apart" : "passes in one call");
        std::vector<Animator*> animators;
        std::vector<Korva::GameObject*> tips;
        for (int i = 0; i < 100; ++i)
        {
            const bool isHuman = i % 10 == 9;
            Korva::GameObject* root = isHuman ? MakeHumanHierarchy("Human") : MakeGameObject("Character");
            Korva::GameObject* tip = nullptr;
            if (!isHuman)
            {
                Korva::GameObject* b1 = MakeGameObject("Bone1");
                tip = MakeGameObject("Bone2");
                TransformOf(*b1)->Reparent(TransformOf(*root), kReparentNoOptions);
                TransformOf(*tip)->Reparent(TransformOf(*b1), kReparentNoOptions);
                TransformOf(*tip)->SetLocalPosition(Vector3f(0, 1, 0));
            }
            Animator* a = AddComponent<Animator>(*root);
            if (isHuman)
                a->SetAvatar(PPtr<Avatar>(human));
            else if (i % 3 != 2)
                a->SetAvatar(PPtr<Avatar>(avatar));
            a->SetRuntimeAnimatorController(PPtr<RuntimeAnimatorController>(controller));
            // Every other human keeps its pose as a skeleton pose instead.
            if (isHuman && i % 20 == 19)
            {
                std::vector<uint8_t> bytes = Write(*a);
                bytes[bytes.size() - 2] = 0; // no transform hierarchy
                ASSERT_TRUE(Read(*a, bytes));
                a->PostLoad(0);
            }
            animators.push_back(a);
            tips.push_back(tip);
        }
        std::vector<Animator*> list = animators;
        list.insert(list.begin() + 50, nullptr);
        for (int frame = 0; frame < 15; ++frame)
        {
            if (apart)
            {
                Animator::UpdateAnimators(list.data(), int(list.size()), 0.1f, true, false);
                Animator::UpdateAnimators(list.data(), int(list.size()), 0.1f, false, true);
            }
            else
                Animator::UpdateAnimators(list.data(), int(list.size()), 0.1f, true, true);
        }
        for (size_t i = 0; i < animators.size(); ++i)
        {
            ASSERT_TRUE(animators[i]->GetEvaluationSet().IsBound()) << i;
            if (i % 20 == 19)
                EXPECT_NE(nullptr, animators[i]->GetSkeletonPoseOutput()) << i;
            if (!tips[i])
                continue;
            const Vector3f tip = TransformOf(*tips[i])->GetPosition();
            EXPECT_NEAR(-1.0f, tip.x, 1e-4f) << i;
            EXPECT_NEAR(0.0f, tip.y, 1e-4f) << i;
        }
    }
}

// Each step cuts its list into per-thread shares of runs that threads take
// from one another: whatever the list's length against the threads, every
// animator is evaluated and written once a frame, so each plays exactly as
// one updated alone (a skipped or doubled run puts its pose behind or
// ahead).
TEST_P(AnimatorWorkersTest, EachAnimatorOfAStepRunsOnceAFrame)
{
    CreateJobScheduler(GetParam());
    MakeCharacter();
    // Layer 0's current state time: it advances by each evaluation.
    auto stateTime = [](Animator& a) {
        const AnimatorEvaluationSet& set = a.GetEvaluationSet();
        const kinvora::StateMachineMemory* machine = set.controllerMemory->m_StateMachineMemory[0].Get();
        return machine->m_StateMemoryArray[machine->m_CurrentStateIndex]->m_PreviousTime;
    };
    const int counts[] = {1, 2, 7, 8, 9, 37, 65};
    // Each length with the passes in one call, then with them called apart
    // as the player loop calls them.
    for (int run = 0; run < 14; ++run)
    {
        const int count = counts[run % 7];
        const bool apart = run >= 7;
        SCOPED_TRACE(count);
        SCOPED_TRACE(apart ? "passes apart" : "passes in one call");
        std::vector<Animator*> animators;
        std::vector<Transform*> tips;
        // The last one is updated alone.
        for (int i = 0; i <= count; ++i)
        {
            Korva::GameObject* root = MakeGameObject("Character");
            Korva::GameObject* b1 = MakeGameObject("Bone1");
            Korva::GameObject* tip = MakeGameObject("Bone2");
            TransformOf(*b1)->Reparent(TransformOf(*root), kReparentNoOptions);
            TransformOf(*tip)->Reparent(TransformOf(*b1), kReparentNoOptions);
            TransformOf(*tip)->SetLocalPosition(Vector3f(0, 1, 0));
            // Turned away from the idle pose, so that a missed write-back
            // leaves it turned.
            TransformOf(*b1)->SetLocalRotation(AtQuarterTurnZ());
            Animator* a = AddComponent<Animator>(*root);
            a->SetAvatar(PPtr<Avatar>(avatar));
            a->SetRuntimeAnimatorController(PPtr<RuntimeAnimatorController>(controller));
            animators.push_back(a);
            tips.push_back(TransformOf(*tip));
        }
        float before = -1;
        for (int frame = 0; frame < 4; ++frame)
        {
            SCOPED_TRACE(frame);
            if (apart)
            {
                Animator::UpdateAnimators(animators.data(), count, 0.05f, true, false);
                Animator::UpdateAnimators(animators.data(), count, 0.05f, false, true);
            }
            else
                Animator::UpdateAnimators(animators.data(), count, 0.05f, true, true);
            animators[count]->Update(0.05f);
            const float expected = stateTime(*animators[count]);
            ASSERT_GT(expected, before) << "the state's time moves on";
            before = expected;
            const Vector3f pose = tips[count]->GetPosition();
            for (int i = 0; i < count; ++i)
            {
                ASSERT_FLOAT_EQ(expected, stateTime(*animators[i])) << i;
                ASSERT_FLOAT_EQ(pose.x, tips[i]->GetPosition().x) << i;
                ASSERT_FLOAT_EQ(pose.y, tips[i]->GetPosition().y) << i;
            }
        }
    }
}

// An animator that joins a list of bound ones binds on the main thread and
// is evaluated in that same frame, as are the others, whether the passes
// come in one call or apart: its state's time has moved by the frame and
// theirs by one frame more.
TEST_P(AnimatorWorkersTest, AnAnimatorThatBindsInAListIsEvaluatedThatFrame)
{
    CreateJobScheduler(GetParam());
    MakeCharacter();
    auto stateTime = [](Animator& a) {
        const AnimatorEvaluationSet& set = a.GetEvaluationSet();
        const kinvora::StateMachineMemory* machine = set.controllerMemory->m_StateMachineMemory[0].Get();
        return machine->m_StateMemoryArray[machine->m_CurrentStateIndex]->m_PreviousTime;
    };
    auto newAnimator = [&](AnimatorController* played) {
        Animator* a = AddComponent<Animator>(*MakeGameObject("Character"));
        a->SetAvatar(PPtr<Avatar>(avatar));
        a->SetRuntimeAnimatorController(PPtr<RuntimeAnimatorController>(played));
        return a;
    };
    // The joining animator's own controller, edited once it is set so that
    // the animator is unbound when it joins.
    auto* own = static_cast<AnimatorController*>(
        CreateObjectFromClassID(AnimatorController::GetClassIDStatic(), 0, kMemAnimation, kCreateObjectDefault));
    own->Reset();
    ASSERT_TRUE(FillSampleCharacterController(*own, *idle, *swing));
    for (bool apart : {false, true})
    {
        SCOPED_TRACE(apart ? "passes apart" : "passes in one call");
        std::vector<Animator*> list;
        for (int i = 0; i < 12; ++i)
            list.push_back(newAnimator(controller));
        const auto frame = [&] {
            if (apart)
            {
                Animator::UpdateAnimators(list.data(), int(list.size()), 0.05f, true, false);
                Animator::UpdateAnimators(list.data(), int(list.size()), 0.05f, false, true);
            }
            else
                Animator::UpdateAnimators(list.data(), int(list.size()), 0.05f, true, true);
        };
        frame();
        const float one = stateTime(*list[0]);
        ASSERT_GT(one, 0.0f) << "the first frame evaluates";
        Animator* joining = newAnimator(own);
        ASSERT_TRUE(FillSampleCharacterController(*own, *idle, *swing));
        ASSERT_FALSE(joining->GetEvaluationSet().IsBound());
        list.insert(list.begin() + 5, joining);
        frame();
        ASSERT_TRUE(joining->GetEvaluationSet().IsBound());
        EXPECT_FLOAT_EQ(one, stateTime(*joining));
        for (Animator* a : list)
            if (a != joining)
                ASSERT_FLOAT_EQ(stateTime(*list[0]), stateTime(*a));
        EXPECT_GT(stateTime(*list[0]), one);
    }
}

// The root's change message of each frame's write-back: a root whose only
// listener is its animator has it taken on the write-back job; a root that
// another component listens on too still tells that component, once a
// frame, with the animated bits, and its animator keeps following the
// root's world place (moved by a non-animated father between frames).
TEST_P(AnimatorWorkersTest, EveryRootListenerHearsTheWriteBackOnce)
{
    CreateJobScheduler(GetParam());
    MakeCharacter();
    Korva::GameObject* holder = MakeGameObject("Holder");
    TransformOf(*character)->Reparent(TransformOf(*holder), kReparentNoOptions);
    auto* listener = AddComponent<TransformChangeListener>(*character);
    std::vector<Animator*> animators{animator};
    for (int i = 0; i < 20; ++i)
    {
        Korva::GameObject* root = MakeGameObject("Character");
        Korva::GameObject* b1 = MakeGameObject("Bone1");
        TransformOf(*b1)->Reparent(TransformOf(*root), kReparentNoOptions);
        Animator* a = AddComponent<Animator>(*root);
        a->SetAvatar(PPtr<Avatar>(avatar));
        a->SetRuntimeAnimatorController(PPtr<RuntimeAnimatorController>(controller));
        animators.push_back(a);
    }
    Animator::UpdateAnimators(animators.data(), int(animators.size()), 0.1f, true, true);
    // The last three frames call the passes apart, as the player loop does.
    for (int frame = 0; frame < 6; ++frame)
    {
        SCOPED_TRACE(frame);
        TransformOf(*holder)->SetPosition(Vector3f(float(frame + 2), 0, 0));
        listener->m_Bits.clear();
        if (frame >= 3)
        {
            Animator::UpdateAnimators(animators.data(), int(animators.size()), 0.1f, true, false);
            Animator::UpdateAnimators(animators.data(), int(animators.size()), 0.1f, false, true);
        }
        else
            Animator::UpdateAnimators(animators.data(), int(animators.size()), 0.1f, true, true);
        ASSERT_EQ(1u, listener->m_Bits.size());
        EXPECT_EQ(kPositionRotationChanged, listener->m_Bits[0] & kPositionRotationChanged);
        EXPECT_NEAR(float(frame + 2), animator->GetEvaluationSet().avatarMemory->m_AvatarX.t.x, 1e-5f);
        for (Animator* a : animators)
            ASSERT_TRUE(a->GetEvaluationSet().IsBound());
    }
}

// A standing animator's records take its transform's place at its own turn
// of the first pass: after a motion handler of an animator before it has
// moved it, its turn reads the new place (a stale read from the evaluation
// would put the old one back); a move after its turn reaches the records
// through the transform's change message.
TEST_P(AnimatorWorkersTest, AStandingAnimatorReadsItsPlaceAtItsTurn)
{
    CreateJobScheduler(GetParam());
    MakeCharacter();
    Animator* mover = animator;
    auto* taker = AddComponent<AnimatorMotionTaker>(*character);
    Korva::GameObject* stander = MakeGameObject("Character");
    Animator* standing = AddComponent<Animator>(*stander);
    standing->SetAvatar(PPtr<Avatar>(avatar));
    standing->SetRuntimeAnimatorController(PPtr<RuntimeAnimatorController>(controller));
    taker->m_Moved = TransformOf(*stander);
    for (bool moverFirst : {true, false})
    {
        SCOPED_TRACE(moverFirst);
        TransformOf(*stander)->SetPosition(Vector3f(0, 0, 0));
        taker->m_MoveTo = Vector3f(0, 0, 0);
        Animator* both[] = {moverFirst ? mover : standing, moverFirst ? standing : mover};
        Animator::UpdateAnimators(both, 2, 0.1f, true, true);
        ASSERT_EQ(0.0f, standing->GetEvaluationSet().avatarMemory->m_AvatarX.t.x);
        taker->m_MoveTo = Vector3f(5, 0, 0);
        Animator::UpdateAnimators(both, 2, 0.1f, true, false);
        EXPECT_EQ(5.0f, TransformOf(*stander)->GetPosition().x);
        EXPECT_EQ(5.0f, standing->GetEvaluationSet().avatarMemory->m_AvatarX.t.x);
    }
}

// A first pass called alone takes each quiet animator's settled pose in
// its evaluation's job; when another animator of the list needs the walk
// after all, the walk still finds every root as the evaluation left it: a
// motion handler run before a standing animator's turn reads that
// animator's evaluated root, not its transform's place, and the standing
// animator's own turn then takes the place.
TEST_P(AnimatorWorkersTest, AWalkAfterAllFindsTheRootsTheEvaluationsLeft)
{
    CreateJobScheduler(GetParam());
    MakeCharacter();
    Animator* mover = animator;
    auto* taker = AddComponent<AnimatorMotionTaker>(*character);
    std::vector<Animator*> list{mover};
    for (int i = 0; i < 16; ++i)
    {
        Animator* a = AddComponent<Animator>(*MakeGameObject("Character"));
        a->SetAvatar(PPtr<Avatar>(avatar));
        a->SetRuntimeAnimatorController(PPtr<RuntimeAnimatorController>(controller));
        // Leaves its root where its records put it: settled at once.
        a->SetApplyRootMotion(false);
        list.push_back(a);
    }
    Animator* standing = list.back();
    taker->m_Read = standing;
    Animator::UpdateAnimators(list.data(), int(list.size()), 0.1f, true, true);
    for (int frame = 0; frame < 3; ++frame)
    {
        SCOPED_TRACE(frame);
        ASSERT_EQ(0.0f, TransformOf(*standing->GetGameObjectPtr())->GetPosition().x);
        standing->GetEvaluationSet().avatarMemory->m_AvatarX.t.x = 7.0f;
        taker->m_ReadRootX = -1;
        Animator::UpdateAnimators(list.data(), int(list.size()), 0.1f, true, false);
        EXPECT_EQ(7.0f, taker->m_ReadRootX);
        EXPECT_EQ(0.0f, standing->GetEvaluationSet().avatarMemory->m_AvatarX.t.x);
        Animator::UpdateAnimators(list.data(), int(list.size()), 0.1f, false, true);
    }
}

INSTANTIATE_TEST_SUITE_P(Workers, AnimatorWorkersTest, ::testing::Values(0, 1, 7));
} // namespace animator_tests

namespace animator_tests
{
// A skinned mesh below an animator without a transform hierarchy skins from
// the animator's pose: before the first evaluation the avatar's default
// pose at the animator's place, afterwards the evaluated one. The strip's
// bottom row follows Bone1 (at y 1 in the rig's pose), its top row Bone2
// (y 2); the renderer stands where the animator does, at x 3.
TEST_F(AnimatorTest, SkinnedMeshesBelowAnOptimizedAnimatorFollowItsPose)
{
    MakeCharacter();
    Korva::GameObject* root = MakeGameObject("Optimized");
    TransformOf(*root)->SetPosition(Vector3f(3, 0, 0));
    Animator* optimized = AddComponent<Animator>(*root);
    optimized->SetAvatar(PPtr<Avatar>(avatar));
    optimized->SetRuntimeAnimatorController(PPtr<RuntimeAnimatorController>(controller));
    std::vector<uint8_t> bytes = Write(*optimized);
    bytes[bytes.size() - 2] = 0; // no transform hierarchy
    ASSERT_TRUE(Read(*optimized, bytes));
    optimized->PostLoad(0);

    Mesh* mesh =
        static_cast<Mesh*>(CreateObjectFromClassID(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    std::vector<Vector3f> positions;
    std::vector<BoneInfluence> skin;
    for (int row = 0; row < 2; ++row)
        for (int side = 0; side < 2; ++side)
        {
            positions.push_back(Vector3f(side == 0 ? -0.2f : 0.2f, float(row + 1), 0));
            BoneInfluence influence;
            influence.boneIndex[0] = row;
            influence.weight[0] = 1;
            skin.push_back(influence);
        }
    const uint32_t indices[] = {1, 0, 2, 1, 2, 3};
    mesh->SetVertices(positions.data(), int(positions.size()));
    mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles);
    Matrix4x4f poses[2];
    poses[0].SetTranslate(Vector3f(0, -1, 0));
    poses[1].SetTranslate(Vector3f(0, -2, 0));
    mesh->SetBindposes(poses, 2);
    mesh->SetBoneWeights(skin.data(), int(skin.size()));
    mesh->m_BoneNameHashes = {AnimatorTestsCrc("Bone1"), AnimatorTestsCrc("Bone1/Bone2")};
    Korva::GameObject* skinObject = MakeGameObject("Skin");
    TransformOf(*skinObject)->Reparent(TransformOf(*root), kReparentNoOptions);
    auto* renderer = AddComponent<SkinnedMeshRenderer>(*skinObject);
    renderer->SetMesh(PPtr<Mesh>(mesh));
    renderer->SetQuality(1);

    Mesh* baked =
        static_cast<Mesh*>(CreateObjectFromClassID(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    baked->Reset();
    ASSERT_TRUE(renderer->BakeMesh(*baked));
    std::vector<Vector3f> rest(4);
    baked->GetVertices(rest.data());
    EXPECT_NEAR(0.2f, rest[3].x, 1e-4f) << "the default pose: the strip as modelled";
    EXPECT_NEAR(2.0f, rest[3].y, 1e-4f);

    // Swung: Bone1 a quarter turn about z, so Bone2 sits one unit left of
    // Bone1 and the top row lies across it.
    for (int i = 0; i < 12; ++i)
        optimized->Update(0.1f);
    ASSERT_TRUE(renderer->BakeMesh(*baked));
    std::vector<Vector3f> swung(4);
    baked->GetVertices(swung.data());
    EXPECT_NEAR(0.0f, swung[0].x, 1e-4f);
    EXPECT_NEAR(0.8f, swung[0].y, 1e-4f);
    EXPECT_NEAR(-1.0f, swung[2].x, 1e-4f);
    EXPECT_NEAR(0.8f, swung[2].y, 1e-4f);
    EXPECT_NEAR(-1.0f, swung[3].x, 1e-4f);
    EXPECT_NEAR(1.2f, swung[3].y, 1e-4f);

    // A mesh whose bones and bind poses differ in number is not bound.
    mesh->m_BoneNameHashes.push_back(AnimatorTestsCrc("Extra"));
    renderer->MeshModified();
    LogCapture log;
    EXPECT_FALSE(renderer->BakeMesh(*baked)) << "no transforms either";
    EXPECT_TRUE(log.Contains("Bones do not match bindpose.")) << log.Text();
}
} // namespace animator_tests

namespace animator_tests
{
// With the clock running: the player-loop entries update the frame list
// with the frame's delta time, and a culled animator whose renderer becomes
// visible catches up at once, without waiting for the next update.
class AnimatorClockTest : public AnimatorTest
{
protected:
    void SetUp() override
    {
        AnimatorTest::SetUp();
        time = static_cast<TimeManager*>(
            CreateObjectFromClassID(TimeManager::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
        time->Reset();
        SetGameManagerAtIndex(kTimeManager, time);
    }
    void TearDown() override
    {
        SetGameManagerAtIndex(kTimeManager, nullptr);
        AnimatorTest::TearDown();
    }
    void Tick()
    {
        time->SetTime(time->GetCurTime() + 0.1);
    }
    TimeManager* time = nullptr;
};

TEST_F(AnimatorClockTest, TheLoopEntriesAndTheCatchUpUseTheFramesDeltaTime)
{
    MakeCharacter();
    const PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    for (int i = 0; i < 12; ++i)
    {
        Tick();
        hooks.kinvoraUpdateBegin();
        hooks.kinvoraUpdateEnd();
    }
    ExpectQuaternionNear(AtQuarterTurnZ(), Bone1Rotation(), "twelve frames of 0.1 s: Swing");
    // The fixed-step entries update only animators that animate physics.
    TransformOf(*bone1)->SetLocalRotation(Quaternionf());
    hooks.kinvoraFixedStepBegin();
    hooks.kinvoraFixedStepEnd();
    ExpectQuaternionNear(Quaternionf(), Bone1Rotation(), "not in the fixed-step list");
    animator->SetAnimatePhysics(true);
    hooks.kinvoraFixedStepBegin();
    hooks.kinvoraFixedStepEnd();
    ExpectQuaternionNear(AtQuarterTurnZ(), Bone1Rotation(), "the fixed step's pass");
    animator->SetAnimatePhysics(false);

    // Culled, then seen again: the pose is written in the same call.
    animator->SetCullingMode(Animator::kCullBasedOnRenderers);
    auto* renderer = AddComponent<MeshRenderer>(*character);
    TransformOf(*bone1)->SetLocalRotation(Quaternionf());
    Tick();
    hooks.kinvoraUpdateBegin();
    hooks.kinvoraUpdateEnd();
    ExpectQuaternionNear(Quaternionf(), Bone1Rotation(), "culled: not written");
    renderer->BecameVisible();
    ExpectQuaternionNear(AtQuarterTurnZ(), Bone1Rotation(), "caught up at once");

    // A time scale of 0: the frame entries do nothing.
    time->SetTimeScale(0);
    time->SetTime(time->GetCurTime());
    TransformOf(*bone1)->SetLocalRotation(Quaternionf());
    hooks.kinvoraUpdateBegin();
    hooks.kinvoraUpdateEnd();
    ExpectQuaternionNear(Quaternionf(), Bone1Rotation(), "delta time 0");
}
} // namespace animator_tests

namespace animator_tests
{
// A hundred frames of the animator update, once every animator is bound,
// make no heap allocation: generic rigs with and without an avatar, a human,
// and an override controller, with clip events and a state change on the
// way. The jobs run on the calling thread, whose allocations are counted.
TEST_F(AnimatorTest, FramesAfterBindingAllocateNothing)
{
    MakeCharacter();
    AnimationEvent step;
    step.time = 0.5f;
    step.functionName = "OnStep";
    step.messageOptions = 1; // no receiver required
    idle->AddEvent(step);
    swing->AddEvent(step);

    std::vector<Animator*> animators{animator};
    Animator* plain = AddComponent<Animator>(*MakeGameObject("Plain"));
    plain->SetRuntimeAnimatorController(PPtr<RuntimeAnimatorController>(controller));
    animators.push_back(plain);

    Avatar* human = static_cast<Avatar*>(
        CreateObjectFromClassID(Avatar::GetClassIDStatic(), 0, kMemAnimation, kCreateObjectDefault));
    human->Reset();
    ASSERT_TRUE(FillSampleAvatar(*human, kSampleAvatarHuman));
    Animator* person = AddComponent<Animator>(*MakeHumanHierarchy("Human"));
    person->SetAvatar(PPtr<Avatar>(human));
    person->SetRuntimeAnimatorController(PPtr<RuntimeAnimatorController>(controller));
    animators.push_back(person);

    auto* overrides = static_cast<AnimatorOverrideController*>(CreateObjectFromClassID(
        AnimatorOverrideController::GetClassIDStatic(), 0, kMemAnimation, kCreateObjectDefault));
    overrides->Reset();
    overrides->PostLoad(4);
    overrides->SetController(PPtr<RuntimeAnimatorController>(controller));
    overrides->SetClip(swing, idle);
    Animator* overridden = AddComponent<Animator>(*MakeGameObject("Overridden"));
    overridden->SetRuntimeAnimatorController(PPtr<RuntimeAnimatorController>(overrides));
    animators.push_back(overridden);

    for (int frame = 0; frame < 3; ++frame)
        Animator::UpdateAnimators(animators.data(), int(animators.size()), 0.1f, true, true);
    for (Animator* a : animators)
        ASSERT_TRUE(a->GetEvaluationSet().IsBound());
    // The count does see this thread's allocations.
    const size_t probe = AllocatorRouter::HeapAllocationsOnThisThread();
    std::vector<int>(16).swap(*std::make_unique<std::vector<int>>());
    ASSERT_LT(probe, AllocatorRouter::HeapAllocationsOnThisThread());
    const size_t before = AllocatorRouter::HeapAllocationsOnThisThread();
    for (int frame = 0; frame < 100; ++frame)
        Animator::UpdateAnimators(animators.data(), int(animators.size()), 0.1f, true, true);
    EXPECT_EQ(before, AllocatorRouter::HeapAllocationsOnThisThread()) << "a hundred frames allocate nothing";
    ExpectQuaternionNear(AtQuarterTurnZ(), Bone1Rotation(), "the frames did play: Swing by exit time");
}
} // namespace animator_tests

namespace animator_tests
{
// An animator whose controller has no animation set yet makes its avatar
// records once, not at every update; once the controller gets its states
// (it tells its users) the animator binds and plays.
TEST_F(AnimatorTest, AControllerWithoutStatesIsBoundOnceUntilItChanges)
{
    MakeCharacter();
    auto* empty = static_cast<AnimatorController*>(
        CreateObjectFromClassID(AnimatorController::GetClassIDStatic(), 0, kMemAnimation, kCreateObjectDefault));
    empty->Reset();
    empty->SetName("Empty Controller");
    animator->SetRuntimeAnimatorController(PPtr<RuntimeAnimatorController>(empty));
    ASSERT_EQ(nullptr, empty->GetAnimationSetBindings());
    Animator* const list[] = {animator};
    Animator::UpdateAnimators(list, 1, 0.1f, true, true);
    EXPECT_FALSE(animator->IsBound());
    EXPECT_NE(nullptr, animator->GetAvatarConstant()) << "the avatar side is made";
    const size_t before = AllocatorRouter::HeapAllocationsOnThisThread();
    for (int frame = 0; frame < 100; ++frame)
        Animator::UpdateAnimators(list, 1, 0.1f, true, true);
    EXPECT_EQ(before, AllocatorRouter::HeapAllocationsOnThisThread()) << "no binding again at every update";

    ASSERT_TRUE(FillSampleCharacterController(*empty, *idle, *swing));
    TransformOf(*bone1)->SetLocalRotation(Quaternionf());
    for (int frame = 0; frame < 12; ++frame)
        Animator::UpdateAnimators(list, 1, 0.1f, true, true);
    EXPECT_TRUE(animator->IsBound());
    ExpectQuaternionNear(AtQuarterTurnZ(), Bone1Rotation(), "the filled controller plays");
}
} // namespace animator_tests
