/*
 * Drives an Animator through its script-facing calls and checks return codes, log text and the
 * evaluation memory behind them. The fixture builds a two-state controller and an animator that
 * plays it. The tests then write parameters, weights, goals or requests, call Update where time
 * has to pass, and read the result back through getters or straight from GetEvaluationSet. Tests
 * that look into that memory first assert IsBound, because an animator without a controller
 * answers with defaults instead. Messages are counted inside short LogCapture scopes, so each
 * count covers just the calls of its own block.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Kinvora/AnimatorController.h"
#include "Runtime/Kinvora/Animator.h"
#include "Runtime/Kinvora/AnimatorControllerParameters.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Tests/Animation/AnimationTestSupport.h"
#include "Tests/Animation/ControllerFixture.h"
#include "Tools/DataBuilder/SampleAvatars.h"
#include "Runtime/Kinvora/Avatar.h"

namespace animator_script_tests
{
using namespace controller_fixture;

// Passed to GotoState as the normalized time to mean that no time was asked for. It is not used as
// a position: a state that is already current stays untouched, and another state starts at 0.
const float kAstDefault = -std::numeric_limits<float>::infinity();

// Animators on game objects of their own, playing the two-state controller
// ("Idle" -> "Walk" on the trigger "Jump", a float "Speed"); its Idle clip
// may drive "Speed" through a curve.
class AnimatorScriptTest : public AnimationTest
{
protected:
    // Builds the controller in a fixed order: reset, name, clips with their curves, and last
    // SetController, which ties constant, clips and layer names together. With speedCurve the Idle
    // clip gets a curve keyed by the hash of "Speed", the same hash the parameter is addressed by,
    // and this makes script writes to that parameter refuse.
    AnimatorController* Hero(bool speedCurve = false)
    {
        auto* controller = static_cast<AnimatorController*>(
            CreateObjectFromClassID(AnimatorController::GetClassIDStatic(), 0, kMemAnimation, kCreateObjectDefault));
        controller->Reset();
        controller->SetName("Hero");
        AnimationClip* idle = NewClip("Idle");
        AnimationClip* walk = NewClip("Walk");
        GiveMuscleClip(*idle, 1, {}, {GenericCurve(114, StringToHash("weight"))});
        GiveMuscleClip(*walk, 1, {}, {GenericCurve(114, StringToHash("weight"))});
        if (speedCurve)
            GiveMuscleClip(*idle, 1, {}, {GenericCurve(95, StringToHash("Speed"))});
        // Maps the layer's hash back to its text; GetLayerName(0) answers "Base Layer" from this
        // entry.
        ControllerNameTable names{{StringToHash("Base Layer"), "Base Layer"}};
        // The constant is built in the controller's own allocator. The id list and the clip list
        // have the same length, and that length sets the number of states: two here, three for the
        // larger controller of the last test. EXPECT is used because ASSERT macros cannot stand in
        // a function that returns a value.
        EXPECT_TRUE(controller->SetController(TwoStateController(controller->GetConstantAllocator(), {11, 22}),
                                              {PPtr<AnimationClip>(idle), PPtr<AnimationClip>(walk)}, names));
        return controller;
    }

    // Puts the animator on a game object of its own, so several can live in one test. A null
    // controller is allowed and leaves the animator unbound.
    Animator* NewAnimator(RuntimeAnimatorController* controller)
    {
        Korva::GameObject* go = MakeGameObject("Character");
        auto* animator = AddComponent<Animator>(*go);
        animator->SetRuntimeAnimatorController(PPtr<RuntimeAnimatorController>(controller));
        return animator;
    }

    // Gives the state machine memory of layer 0. It dereferences the controller memory without a
    // check, so the animator must be bound. Fetch it anew after StartRecording, which moves the
    // memory into one block.
    static const StateMachineMemory& Machine(Animator& animator)
    {
        return *animator.GetEvaluationSet().controllerMemory->m_StateMachineMemory[0];
    }
};

// Parameters are addressed by the hash of their name, so these constants work with every
// controller Hero builds.
const uint32_t kAstSpeed = StringToHash("Speed");
const uint32_t kAstJump = StringToHash("Jump");

// The parameter codes with their messages: by name the name is in the
// text, by hash "Hash 123"; bools and triggers take each other's writes, a
// wrong type and a curve-driven parameter refuse and keep their value.
TEST_F(AnimatorScriptTest, ParameterCodesNameTheParameterOrItsHash)
{
    Animator* animator = NewAnimator(Hero());
    ASSERT_TRUE(animator->IsBound());
    float speed = 0;
    EXPECT_EQ(kParameterDone, animator->GetFloat(kAstSpeed, speed));
    EXPECT_EQ(1.5f, speed) << "the controller's default";
    EXPECT_EQ(kParameterDone, animator->SetFloat(kAstSpeed, 3.25f));
    animator->GetFloat(kAstSpeed, speed);
    EXPECT_EQ(3.25f, speed);

    // No parameter hashes to 123, so the lookup fails before type or value matter.
    EXPECT_EQ(kParameterDoesNotExist, animator->SetFloat(123, 1));
    // "Speed" is a float and "Jump" a trigger, so both writes are refused by type. The reads
    // further down show 3.25 and false, the values from before.
    EXPECT_EQ(kParameterTypeMismatch, animator->SetInteger(kAstSpeed, 2));
    EXPECT_EQ(kParameterTypeMismatch, animator->SetFloat(kAstJump, 2));
    bool jump = true;
    EXPECT_EQ(kParameterDone, animator->GetBool(kAstJump, jump));
    EXPECT_FALSE(jump);
    // Bools and triggers share their access: SetBool raises the trigger, GetBool sees it raised,
    // and ResetTrigger lowers it again.
    EXPECT_EQ(kParameterDone, animator->SetBool(kAstJump, true)) << "a bool write on a trigger";
    animator->GetBool(kAstJump, jump);
    EXPECT_TRUE(jump);
    EXPECT_EQ(kParameterDone, animator->ResetTrigger(kAstJump));
    animator->GetBool(kAstJump, jump);
    EXPECT_FALSE(jump);
    animator->GetFloat(kAstSpeed, speed);
    EXPECT_EQ(3.25f, speed) << "refused writes changed nothing";

    // The reports are called directly, without a failed write before them, so the code alone picks
    // the sentence. The by-hash form puts "Hash 123" where the by-name form puts the name.
    const struct
    {
        int code;
        bool byHash;
        const char* text;
    } reports[] = {
        {kParameterDoesNotExist, false, "Parameter 'Nope' does not exist."},
        {kParameterDoesNotExist, true, "Parameter 'Hash 123' does not exist."},
        {kParameterTypeMismatch, false, "Parameter type 'Nope' does not match."},
        {kParameterAnimatorNotInitialized, true, "Animator has not been initialized."},
        {kParameterControlledByCurve, true, "Parameter 'Hash 123' is controlled by a curve."},
    };
    for (const auto& r : reports)
    {
        LogCapture log;
        if (r.byHash)
            animator->ReportParameterErrorByHash(r.code, 123);
        else
            animator->ReportParameterError(r.code, "Nope");
        EXPECT_EQ(1u, log.Count(r.text)) << r.text;
    }
    {
        LogCapture log;
        animator->ReportParameterError(kParameterInPlayback, "Speed");
        animator->ReportParameterError(kParameterDone, "Speed");
        // The silencing must come before the last report, because that code does log on an
        // animator with warnings on, as the first row of the table shows.
        animator->SetLogWarnings(false);
        animator->ReportParameterError(kParameterDoesNotExist, "Speed");
        EXPECT_EQ("", log.Text()) << "playback, success and a silenced animator report nothing";
    }
}

// Checks who may write a parameter: a curve and playback mode both refuse scripts, while reads go
// on working. The damped write is checked in between, on an animator without a curve.
TEST_F(AnimatorScriptTest, CurvesPlaybackAndDampedWrites)
{
    Animator* driven = NewAnimator(Hero(true));
    ASSERT_TRUE(driven->IsBound());
    // The answer is a parameter code, not a bool: kParameterDone means that the parameter exists
    // and no curve drives it.
    EXPECT_EQ(kParameterControlledByCurve, driven->IsParameterControlledByCurve(kAstSpeed));
    EXPECT_EQ(kParameterDone, driven->IsParameterControlledByCurve(kAstJump));
    EXPECT_EQ(kParameterDoesNotExist, driven->IsParameterControlledByCurve(7));
    EXPECT_EQ(kParameterControlledByCurve, driven->SetFloat(kAstSpeed, 9));
    EXPECT_EQ(kParameterControlledByCurve, driven->SetInteger(kAstSpeed, 9)) << "the curve is told before the type";
    int32_t asInteger = 5;
    EXPECT_EQ(kParameterTypeMismatch, driven->GetInteger(kAstSpeed, asInteger)) << "reads are not refused by curves";

    Animator* animator = NewAnimator(Hero());
    ASSERT_TRUE(animator->IsBound());
    float speed = 0;
    const struct
    {
        // All rows fit start + (target - start) * |delta| / (damp + |delta|). Row two gives 1 + 4
        // * 1 / (1 + 1) = 3, and row four gives 0 + 4 * 1 / (3 + 1) = 1. A damp of 0 lands on the
        // target at once, and a negative delta counts by its size, so row three equals row two.
        float start, target, damp, delta, expected;
    } damps[] = {{1, 5, 0, 0.5f, 5}, {1, 5, 1, 1, 3}, {1, 5, 1, -1, 3}, {0, 4, 3, 1, 1}};
    for (const auto& d : damps)
    {
        // Each row sets its own start value, since the damped write moves on from whatever the
        // parameter holds.
        animator->SetFloat(kAstSpeed, d.start);
        EXPECT_EQ(kParameterDone, animator->SetFloatDamp(kAstSpeed, d.target, d.damp, d.delta));
        animator->GetFloat(kAstSpeed, speed);
        EXPECT_FLOAT_EQ(d.expected, speed) << "damp " << d.damp << " delta " << d.delta;
    }

    animator->StartPlayback();
    EXPECT_EQ(kParameterInPlayback, animator->SetFloat(kAstSpeed, 8));
    EXPECT_EQ(kParameterInPlayback, animator->SetTrigger(kAstJump));
    // The parameter is a float, yet the answer is the playback code: playback is checked before
    // the type.
    EXPECT_EQ(kParameterInPlayback, animator->SetInteger(kAstSpeed, 8));
    EXPECT_EQ(kParameterDone, animator->GetFloat(kAstSpeed, speed)) << "reads still answer";
    // This is the value the last damped row left, so the refused writes of 8 did not get through.
    EXPECT_EQ(1.0f, speed);
    animator->StopPlayback();
    EXPECT_EQ(kParameterDone, animator->SetFloat(kAstSpeed, 8));
}

// Without a controller the animator is not bound: parameters answer code 3
// and zeros, queries their defaults, and nothing changes or is logged as an
// error.
TEST_F(AnimatorScriptTest, UnboundAnimatorsAnswerDefaultsAndChangeNothing)
{
    Animator* animator = NewAnimator(nullptr);
    // The outputs start with values other than the defaults, so the zeros below prove that a
    // refused read still writes its output.
    float f = 7;
    int32_t i = 7;
    bool b = true;
    LogCapture log;
    EXPECT_EQ(kParameterAnimatorNotInitialized, animator->GetFloat(kAstSpeed, f));
    EXPECT_EQ(0.0f, f);
    EXPECT_EQ(kParameterAnimatorNotInitialized, animator->GetInteger(kAstSpeed, i));
    EXPECT_EQ(0, i);
    EXPECT_EQ(kParameterAnimatorNotInitialized, animator->GetBool(kAstJump, b));
    EXPECT_FALSE(b);
    EXPECT_EQ(kParameterAnimatorNotInitialized, animator->SetTrigger(kAstJump));
    EXPECT_EQ(kParameterAnimatorNotInitialized, animator->IsParameterControlledByCurve(kAstJump));
    EXPECT_EQ(0, animator->GetLayerCount());
    // Layer 0 counts as fully weighted and any other index as 0, even with no layers at all.
    // Unlike on a bound animator, the index is not reported.
    EXPECT_EQ(1.0f, animator->GetLayerWeight(0));
    EXPECT_EQ(0.0f, animator->GetLayerWeight(1));
    EXPECT_EQ("", animator->GetLayerName(0));
    AnimatorStateInfo state;
    state.nameHash = 5;
    EXPECT_FALSE(animator->GetAnimatorStateInfo(0, true, state));
    AnimatorTransitionInfo transition;
    EXPECT_FALSE(animator->GetAnimatorTransitionInfo(0, transition));
    // Three entries are put in beforehand to show that the query empties the caller's vector
    // instead of leaving old entries in it.
    std::vector<AnimatorClipInfo> clips(3);
    animator->GetAnimationClipState(0, true, clips);
    EXPECT_TRUE(clips.empty());
    EXPECT_FALSE(animator->IsInTransition(0));
    animator->GotoState(0, StringToHash("Walk"), 0, 0, 0);
    // The goal position is dropped, not kept for a later bind: the read that follows gives zero.
    animator->SetIKPosition(0, Vector3f(1, 2, 3));
    EXPECT_EQ(Vector3f(0, 0, 0), animator->GetIKPosition(0));
    const Quaternionf q = animator->GetIKRotation(1);
    EXPECT_EQ(1.0f, q.w);
    EXPECT_EQ(0.0f, animator->GetIKPositionWeight(2));
    EXPECT_EQ(Vector3f(0, 0, 0), animator->GetBodyPosition());
    EXPECT_EQ(nullptr, animator->GetBoneTransform(0));
    EXPECT_FALSE(animator->IsBoneTransform(TransformOf(animator->GetGameObject())));
    EXPECT_FALSE(animator->IsHuman());
    EXPECT_EQ(1.0f, animator->GetHumanScale());
    EXPECT_EQ("", log.Text()) << "an unbound animator is not an error";
}

// Layer and state queries on a bound animator; a bad layer logs
// "Invalid Layer Index" and answers the defaults.
TEST_F(AnimatorScriptTest, LayersStatesAndTransitions)
{
    Animator* animator = NewAnimator(Hero());
    ASSERT_TRUE(animator->IsBound());
    EXPECT_EQ(1, animator->GetLayerCount());
    EXPECT_EQ("Base Layer", animator->GetLayerName(0));
    animator->SetLayerWeight(0, 0.5f);
    EXPECT_EQ(0.5f, animator->GetLayerWeight(0));
    // With one layer, index 1 is the first one past the end. The smallest int checks that
    // negatives are caught before any arithmetic or array access.
    for (int bad : {-1, 1, std::numeric_limits<int>::min()})
    {
        LogCapture log;
        EXPECT_EQ(bad == 0 ? 1.0f : 0.0f, animator->GetLayerWeight(bad));
        animator->SetLayerWeight(bad, 0.25f);
        AnimatorStateInfo info;
        EXPECT_FALSE(animator->GetAnimatorStateInfo(bad, true, info));
        // Weight read, weight write and state query each log the message once, which makes three.
        // The weight of layer 0 is still 0.5 after the loop.
        EXPECT_EQ(3u, log.Count("Invalid Layer Index")) << bad;
    }
    EXPECT_EQ(0.5f, animator->GetLayerWeight(0));

    // One update is needed first: it moves the Idle state off time 0, so the normalized time can
    // be checked as positive.
    animator->Update(0.1f);
    AnimatorStateInfo info;
    ASSERT_TRUE(animator->GetAnimatorStateInfo(0, true, info));
    EXPECT_EQ(int32_t(StringToHash("Idle")), info.nameHash);
    // The fixture makes a state's path hash its name hash plus one, which keeps the two apart. The
    // go-to-state test relies on the same rule.
    EXPECT_EQ(int32_t(StringToHash("Idle") + 1), info.pathHash);
    EXPECT_EQ(1, info.loop);
    EXPECT_GT(info.normalizedTime, 0.0f);
    AnimatorStateInfo next;
    // The second argument picks the state: true is the current one, false the one being moved to.
    // Outside a transition there is none, so the call fails and the record holds 0.
    EXPECT_FALSE(animator->GetAnimatorStateInfo(0, false, next)) << "no transition yet";
    EXPECT_EQ(0, next.nameHash);
    std::vector<AnimatorClipInfo> clips;
    animator->GetAnimationClipState(0, true, clips);
    ASSERT_EQ(1u, clips.size());
    EXPECT_NE(0, clips[0].clipInstanceID);
    EXPECT_FLOAT_EQ(1.0f, clips[0].weight);
    animator->GetAnimationClipState(0, false, clips);
    EXPECT_TRUE(clips.empty());

    // The trigger starts the transition; the record names it and its time.
    animator->SetTrigger(kAstJump);
    // The transition has to be running 0.15 after the trigger and finished after 0.5 more. A
    // transition length in the fixture outside these bounds breaks the checks below.
    animator->Update(0.1f);
    animator->Update(0.05f);
    ASSERT_TRUE(animator->IsInTransition(0));
    AnimatorTransitionInfo transition;
    ASSERT_TRUE(animator->GetAnimatorTransitionInfo(0, transition));
    EXPECT_EQ(int32_t(StringToHash("Idle -> Walk")), transition.nameHash);
    EXPECT_GT(transition.normalizedTime, 0.0f);
    ASSERT_TRUE(animator->GetAnimatorStateInfo(0, false, next));
    EXPECT_EQ(int32_t(StringToHash("Walk")), next.nameHash);
    animator->GetAnimationClipState(0, true, clips);
    std::vector<AnimatorClipInfo> nextClips;
    animator->GetAnimationClipState(0, false, nextClips);
    ASSERT_EQ(1u, clips.size());
    ASSERT_EQ(1u, nextClips.size());
    EXPECT_NE(clips[0].clipInstanceID, nextClips[0].clipInstanceID);
    // During the blend both states report their clip, and the two weights share a total of 1.
    // Outside a transition the single clip carries all of it.
    EXPECT_FLOAT_EQ(1.0f, clips[0].weight + nextClips[0].weight);
    for (int i = 0; i < 5; ++i)
        animator->Update(0.1f);
    EXPECT_FALSE(animator->IsInTransition(0));
    // Once the transition is over, the state that was next is reported as the current one.
    animator->GetAnimatorStateInfo(0, true, info);
    EXPECT_EQ(int32_t(StringToHash("Walk")), info.nameHash);
}

// Go-to-state requests: found by name or path hash, the default time on
// the current state does nothing, an unknown hash logs and changes nothing.
TEST_F(AnimatorScriptTest, GoToStateRequests)
{
    Animator* animator = NewAnimator(Hero());
    ASSERT_TRUE(animator->IsBound());
    animator->Update(0.1f);
    // Layer 0's request slot. Each accepted GotoState overwrites it, so this one reference shows
    // the latest request.
    const GotoStateInfo& request = animator->GetEvaluationSet().avatarInput->m_GotoStateInfoArray[0];

    // Layer -1 leaves the layer open and the state is looked up by its hash alone. If nothing
    // matches, no layer results either, which is why the unknown hash below logs two messages.
    animator->GotoState(-1, StringToHash("Idle"), kAstDefault, 0, 0);
    EXPECT_FALSE(Machine(*animator).m_ActiveGotoState) << "already the current state";
    {
        LogCapture log;
        animator->GotoState(-1, 12345, kAstDefault, 0.2f, 0);
        EXPECT_EQ(1u, log.Count("Animator.GotoState: State could not be found"));
        EXPECT_EQ(1u, log.Count("Invalid Layer Index"));
        EXPECT_FALSE(Machine(*animator).m_ActiveGotoState);
    }
    animator->GotoState(-1, StringToHash("Walk") + 1, kAstDefault, 0.25f, 0);
    EXPECT_TRUE(Machine(*animator).m_ActiveGotoState);
    EXPECT_EQ(StringToHash("Walk") + 1, request.m_StateID) << "found by its path hash";
    EXPECT_EQ(0.0f, request.m_NormalizedTime) << "the default time starts another state at 0";
    EXPECT_EQ(0.25f, request.m_TransitionDuration);
    // GotoState just records a request; the cross-fade begins when an update evaluates it.
    animator->Update(0.1f);
    EXPECT_TRUE(animator->IsInTransition(0)) << "the cross-fade runs";
    AnimatorTransitionInfo transition;
    ASSERT_TRUE(animator->GetAnimatorTransitionInfo(0, transition));
    EXPECT_EQ(0, transition.nameHash) << "a cross-fade has no transition of its own";
    EXPECT_EQ(0, transition.userNameHash);

    // An explicit time is kept as given, unlike the default one. The request is accepted while the
    // cross-fade to Walk still runs, and it is read before any update evaluates it.
    animator->GotoState(0, StringToHash("Idle"), 0.5f, 0, 0);
    EXPECT_EQ(0.5f, request.m_NormalizedTime);
    EXPECT_EQ(0.0f, request.m_TransitionDuration);
}

// Goals are checked before anything is touched: negatives and values past 3
// log "Invalid Goal Index", targets outside 0..5 "Invalid Target Index".
TEST_F(AnimatorScriptTest, GoalAndTargetIndicesAreRefusedBothWays)
{
    Animator* animator = NewAnimator(Hero());
    ASSERT_TRUE(animator->IsBound());
    // Valid goals are 0 to 3, so -1 and 4 are the nearest misses, and the two extremes show that
    // the check holds for the whole int range.
    for (int goal : {-1, 4, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()})
    {
        LogCapture log;
        animator->SetIKPosition(goal, Vector3f(1, 1, 1));
        animator->SetIKRotationWeight(goal, 1);
        EXPECT_EQ(Vector3f(0, 0, 0), animator->GetIKPosition(goal));
        EXPECT_EQ(1.0f, animator->GetIKRotation(goal).w);
        EXPECT_EQ(0.0f, animator->GetIKPositionWeight(goal));
        // Two writes and three reads, each logging once. The refused reads answer a zero position,
        // an identity rotation and a zero weight.
        EXPECT_EQ(5u, log.Count("Invalid Goal Index")) << goal;
    }
    const int input = animator->GetEvaluationSet().avatarInput->m_TargetIndex;
    for (int target : {-1, 6, -100})
    {
        LogCapture log;
        animator->SetTarget(target, 0.5f);
        // SetTarget and MatchTarget check the index separately, hence two messages. MatchTarget
        // refuses before it starts anything, so no match is left running.
        animator->MatchTarget(Vector3f(0, 0, 0), Quaternionf(), target, Vector3f(1, 1, 1), 0, 0.1f, 0.2f);
        EXPECT_EQ(2u, log.Count("Invalid Target Index")) << target;
        EXPECT_FALSE(animator->IsMatchingTarget());
    }
    EXPECT_EQ(input, animator->GetEvaluationSet().avatarInput->m_TargetIndex);
}

// A script reads back the rotation it wrote through the goal's axis
// offset; look-at weights are scaled by the overall weight.
TEST_F(AnimatorScriptTest, IKGoalsAndLookAtRoundTrip)
{
    Animator* animator = NewAnimator(Hero());
    auto* avatar = static_cast<Avatar*>(
        CreateObjectFromClassID(Avatar::GetClassIDStatic(), 0, kMemAnimation, kCreateObjectDefault));
    avatar->Reset();
    ASSERT_TRUE(FillSampleAvatar(*avatar, kSampleAvatarHuman));
    animator->SetAvatar(PPtr<Avatar>(avatar));
    ASSERT_TRUE(animator->IsBound());
    EXPECT_TRUE(animator->IsHuman());
    // The human pose is fetched after the human avatar is set, and asserted because the look-at
    // and goal checks below read through it.
    HumanPose* pose = animator->GetEvaluationSet().avatarOutput->m_HumanPose;
    ASSERT_NE(nullptr, pose);
    // A quarter turn about the y axis: both parts are the sine and cosine of 45 degrees, about
    // 0.7071.
    const Quaternionf rotation(0.0f, 0.7071068f, 0.0f, 0.7071068f);
    for (int goal = 0; goal < 4; ++goal)
    {
        animator->SetIKRotation(goal, rotation);
        const Quaternionf back = animator->GetIKRotation(goal);
        EXPECT_NEAR(rotation.y, back.y, 1e-5f) << goal;
        EXPECT_NEAR(rotation.w, back.w, 1e-5f) << goal;
        // The y value is the goal's number, so goals that shared or swapped their storage would
        // show up.
        animator->SetIKPosition(goal, Vector3f(1, float(goal), 3));
        EXPECT_EQ(Vector3f(1, float(goal), 3), animator->GetIKPosition(goal));
    }
    // The round trip alone would also pass if no offset were applied at all. Looking at the stored
    // value shows that one is.
    EXPECT_NE(pose->m_GoalArray[2].m_X.q.w, rotation.w) << "stored without the offset";
    // The first argument scales the next three, 0.5 * 1 = 0.5 each, stored in y, z and w. The last
    // one goes into x unscaled.
    animator->SetLookAtWeight(0.5f, 1, 1, 1, 0.2f);
    EXPECT_EQ(0.2f, pose->m_LookAtWeight.x);
    EXPECT_EQ(0.5f, pose->m_LookAtWeight.y);
    EXPECT_EQ(0.5f, pose->m_LookAtWeight.z);
    EXPECT_EQ(0.5f, pose->m_LookAtWeight.w);
}

// A human animator on the T-pose hierarchy answers its bones by human bone
// number; numbers outside the bones, negatives included, give null.
TEST_F(AnimatorScriptTest, BonesOfAHumanAnimator)
{
    Korva::GameObject* root = MakeGameObject("Human");
    // Transforms by node path, seeded with the root under the empty path, so that each node can
    // find its parent.
    std::map<std::string, Transform*> byPath{{"", TransformOf(*root)}};
    for (const std::string& path : SampleAvatarNodePaths(kSampleAvatarHuman))
    {
        if (path.empty())
            continue;
        // The part after the last slash is the object's name and the part before it the parent's
        // path: "A/B" makes "B" below "A". A path without a slash goes below the root. Parents
        // must come before their children in the list, as byPath.at throws for a path not yet
        // added.
        const size_t slash = path.rfind('/');
        Transform* t = TransformOf(*MakeGameObject(path.substr(slash == std::string::npos ? 0 : slash + 1).c_str()));
        t->Reparent(slash == std::string::npos ? byPath[""] : byPath.at(path.substr(0, slash)), kReparentNoOptions);
        byPath[path] = t;
    }
    auto* avatar = static_cast<Avatar*>(
        CreateObjectFromClassID(Avatar::GetClassIDStatic(), 0, kMemAnimation, kCreateObjectDefault));
    avatar->Reset();
    ASSERT_TRUE(FillSampleAvatar(*avatar, kSampleAvatarHuman));
    auto* animator = AddComponent<Animator>(*root);
    animator->SetAvatar(PPtr<Avatar>(avatar));
    animator->SetRuntimeAnimatorController(PPtr<RuntimeAnimatorController>(Hero()));
    ASSERT_TRUE(animator->IsBound());
    Transform* hips = animator->GetBoneTransform(0);
    ASSERT_NE(nullptr, hips);
    EXPECT_EQ(std::string("Hips"), hips->GetGameObject().GetName());
    Transform* head = animator->GetBoneTransform(10);
    ASSERT_NE(nullptr, head);
    EXPECT_EQ(std::string("Head"), head->GetGameObject().GetName());
    EXPECT_TRUE(animator->IsBoneTransform(hips));
    // An existing transform outside the animator's hierarchy, so the refusal is about belonging
    // and not about null.
    EXPECT_FALSE(animator->IsBoneTransform(TransformOf(*MakeGameObject("Stranger"))));
    for (int bone : {-1, 54, 1000, std::numeric_limits<int>::min()})
        EXPECT_EQ(nullptr, animator->GetBoneTransform(bone)) << bone;
    animator->SetBodyPosition(Vector3f(1, 2, 3));
    EXPECT_EQ(Vector3f(1, 2, 3), animator->GetBodyPosition()) << "a human keeps its body transform";
}

// Target matching: a window already passed in a looping state waits for
// the next loop; interrupting without completion ends it at once.
TEST_F(AnimatorScriptTest, MatchTargetWindows)
{
    Animator* animator = NewAnimator(Hero());
    ASSERT_TRUE(animator->IsBound());
    StateMemory& idle =
        *const_cast<StateMemory*>(Machine(*animator).m_StateMemoryArray[0].Get());
    // Sets the Idle state in its third loop at 0.6, the point against which the windows below are
    // judged.
    idle.m_PreviousTime = 2.6f;
    // At time 2.6 the window 0.2 to 0.5 is over for this loop and moves to the next, 3.2 to 3.5.
    // The window 0.5 to 0.8 is already open, so its start is pulled up to now, 2.6, and its end
    // stays 2.8. The window 0.7 to 0.9 lies ahead and becomes 2.7 to 2.9.
    const struct
    {
        float start, target, expectedStart, expectedEnd;
    } windows[] = {{0.2f, 0.5f, 3.2f, 3.5f}, {0.5f, 0.8f, 2.6f, 2.8f}, {0.7f, 0.9f, 2.7f, 2.9f}};
    for (const auto& w : windows)
    {
        animator->MatchTarget(Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 0), 1, Vector3f(1, 0, 1), 0.5f, w.start,
                              w.target);
        EXPECT_TRUE(animator->IsMatchingTargetInCurrentState()) << w.start;
        EXPECT_NEAR(w.expectedStart, animator->GetMatchStartTime(), 1e-5f) << w.start;
        EXPECT_NEAR(w.expectedEnd, animator->GetEvaluationSet().avatarInput->m_TargetTime, 1e-5f) << w.start;
        EXPECT_EQ(1, animator->GetEvaluationSet().avatarInput->m_TargetIndex);
        {
            LogCapture log;
            animator->SetTarget(2, 0.5f);
            EXPECT_EQ(1u, log.Count("Calling Animator::SetTarget while already Matching Target does not have any "
                                    "effect"));
        }
        // Ends the match so that the next row starts with none running.
        animator->InterruptMatchTarget(false);
        EXPECT_FALSE(animator->IsMatchingTarget());
    }
    // A match started in a state that no longer plays is over for scripts:
    // a new one may start in the current state.
    StateMachineMemory& machine = const_cast<StateMachineMemory&>(Machine(*animator));
    animator->MatchTarget(Vector3f(1, 2, 3), Quaternionf(), 1, Vector3f(1, 1, 1), 0, 0.7f, 0.9f);
    EXPECT_TRUE(animator->IsMatchingTargetInCurrentState());
    // Switches the current state straight in memory, without an update, so the match still belongs
    // to Idle while Walk is current.
    machine.m_CurrentStateIndex = 1;
    EXPECT_FALSE(animator->IsMatchingTargetInCurrentState());
    animator->MatchTarget(Vector3f(1, 2, 3), Quaternionf(), 1, Vector3f(1, 1, 1), 0, 0.7f, 0.9f);
    // The new match replaced the stale one, because it now carries the state that is current.
    EXPECT_EQ(int32_t(StringToHash("Walk")), animator->GetMatchStateID());
    animator->InterruptMatchTarget(false);
    // Back to Idle with no match running, so the transition flag alone can cause the refusal
    // below.
    machine.m_CurrentStateIndex = 0;
    machine.m_InTransition = true; // the transition warning needs a running transition
    LogCapture log;
    animator->MatchTarget(Vector3f(1, 2, 3), Quaternionf(), 1, Vector3f(1, 1, 1), 0, 0.1f, 0.9f);
    EXPECT_EQ(1u, log.Count("Calling Animator.MatchTarget while in transition does not have any effect"));
    EXPECT_FALSE(animator->IsMatchingTarget());
}

// Recording at a negative speed plays the recording back: each update
// seeks the cursor back by speed times the delta, once, and the memory of
// the frame there comes back.
TEST_F(AnimatorScriptTest, RecordingAtANegativeSpeedSeeksBackOnceAnUpdate)
{
    Animator* animator = NewAnimator(Hero());
    ASSERT_TRUE(animator->IsBound());
    animator->StartRecording(10);
    for (int i = 0; i < 5; ++i)
    {
        // The weight marks the frames: the five updates record 0.1 to 0.5 at the times 0 to 0.4,
        // and the cursor ends on 0.4.
        animator->SetLayerWeight(0, float(i + 1) / 10);
        animator->Update(0.1f);
    }
    animator->SetSpeed(-1);
    for (int i = 0; i < 3; ++i)
    {
        animator->Update(0.1f);
        // The first update goes from 0.4 to 0.3, where the frame holds weight 0.4. A second seek
        // within the same update would show 0.2 here.
        EXPECT_NEAR(0.3f - 0.1f * float(i), animator->GetRecorder().GetCursorTime(), 1e-5f) << i;
        EXPECT_NEAR(0.4f - 0.1f * float(i), animator->GetLayerWeight(0), 1e-5f) << "the frame there, " << i;
    }
}

// Recording takes one frame per update into the ring; playback seeks the
// recorded frames and the recorder's messages follow the mode.
TEST_F(AnimatorScriptTest, RecordingAndPlayback)
{
    Animator* animator = NewAnimator(Hero());
    ASSERT_TRUE(animator->IsBound());
    {
        LogCapture log;
        // Outside playback the checked getter logs and answers -1, and the setter logs without
        // seeking.
        EXPECT_EQ(-1.0f, animator->GetPlaybackTimeChecked());
        animator->SetPlaybackTimeChecked(1);
        EXPECT_EQ(1u, log.Count("Can't call GetPlaybackTime while not in playback mode. You must call StartPlayback "
                                "before."));
        EXPECT_EQ(1u, log.Count("Can't call SetPlaybackTime while not in playback mode. You must call StartPlayback "
                                "before."));
    }
    animator->StartRecording(3);
    EXPECT_EQ(Animator::kRecorderRecord, animator->GetRecorderMode());
    EXPECT_NE(0u, animator->GetEvaluationSet().memoryBlobSize) << "the memory is one relocated block";
    // Five frames go into a ring of three. Those at 0.2, 0.3 and 0.4 remain, with the weights 0.3,
    // 0.4 and 0.5.
    for (int i = 0; i < 5; ++i)
    {
        animator->SetLayerWeight(0, float(i + 1) / 10);
        animator->Update(0.1f);
    }
    EXPECT_NEAR(0.2f, animator->GetRecorderStartTime(), 1e-5f);
    EXPECT_NEAR(0.4f, animator->GetRecorderStopTime(), 1e-5f);
    {
        LogCapture log;
        // Recording and playback exclude each other. The refused call leaves record mode on, so
        // StopRecording must come before the StartPlayback that counts.
        animator->StartPlayback();
        EXPECT_EQ(1u, log.Count("Can't call StartPlayback while in record mode. You must call StopRecording."));
    }
    animator->StopRecording();
    animator->StartPlayback();
    {
        LogCapture log;
        // The refused start must not touch the ring: the seeks below still find all three frames.
        animator->StartRecording(2);
        EXPECT_EQ(1u, log.Count("Can't call StartRecording while in playback mode. You must call StopPlayback."));
    }
    animator->SetPlaybackTimeChecked(0.3f);
    EXPECT_FLOAT_EQ(0.3f, animator->GetPlaybackTimeChecked());
    EXPECT_FLOAT_EQ(0.4f, animator->GetLayerWeight(0)) << "the frame recorded at 0.3 is back";
    {
        LogCapture log;
        animator->SetPlaybackTimeChecked(0.0f);
        EXPECT_EQ(1u, log.Count("Animator Recorder does not have recorded data at given time"));
    }
    EXPECT_FLOAT_EQ(0.3f, animator->GetLayerWeight(0)) << "before the range: the oldest frame";
    {
        LogCapture log;
        // Past the end the newest frame is used, and the message is a longer one than for a time
        // before the range.
        animator->SetPlaybackTimeChecked(2.0f);
        EXPECT_EQ(1u, log.Count("Animator Recorder does not have recorded data at given time, Animator will update "
                                "based on current AnimatorParameters"));
    }
    EXPECT_FLOAT_EQ(0.5f, animator->GetLayerWeight(0));
    animator->StopRecording();
    EXPECT_EQ(Animator::kRecorderNone, animator->GetRecorderMode()) << "stopping recording also ends playback";
    // An update after playback shows that the memory restored from a frame can still be evaluated.
    animator->Update(0.1f);
    EXPECT_TRUE(animator->IsBound()) << "a relocated memory evaluates and keeps its state";

    // Frames recorded with another controller are not copied into this
    // one's memory (they would be read past its arrays).
    auto* bigger = static_cast<AnimatorController*>(
        CreateObjectFromClassID(AnimatorController::GetClassIDStatic(), 0, kMemAnimation, kCreateObjectDefault));
    bigger->Reset();
    ASSERT_TRUE(bigger->SetController(TwoStateController(bigger->GetConstantAllocator(), {11, 22, 33}),
                                      {PPtr<AnimationClip>(NewClip("A")), PPtr<AnimationClip>(NewClip("B")),
                                       PPtr<AnimationClip>(NewClip("C"))},
                                      {}));
    animator->SetRuntimeAnimatorController(PPtr<RuntimeAnimatorController>(bigger));
    ASSERT_TRUE(animator->IsBound());
    // No recorded frame has the weight 0.75, so a frame copied in by mistake would be noticed.
    animator->SetLayerWeight(0, 0.75f);
    animator->StartPlayback();
    {
        LogCapture log;
        // The same time gave a frame with the earlier controller, so the time is not what makes
        // this call find nothing.
        animator->SetPlaybackTimeChecked(0.3f);
        EXPECT_EQ(1u, log.Count("Can't playback from recorder, no recorded data found"));
    }
    EXPECT_EQ(0.75f, animator->GetLayerWeight(0)) << "the memory is left as it was";
    // One state memory for each of the three states; the recorded frames were laid out for two.
    EXPECT_EQ(3u, Machine(*animator).m_StateMemoryCount);
    animator->StopPlayback();
    animator->Update(0.1f);
    EXPECT_TRUE(animator->IsBound());
}
} // namespace animator_script_tests
