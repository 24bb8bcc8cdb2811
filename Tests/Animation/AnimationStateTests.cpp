/*
 * Checks the legacy animation path from clip curves through states and bindings to the animated
 * object, along with the free functions for time wrapping, layer weights, binding keys and path
 * identifiers. The playback tests build a two-object rig, key the child's local x or rotation,
 * start a state, advance the component and read the child's transform back. UpdateAnimation takes
 * absolute times rather than steps, so these tests first update at 0.0 and measure later times
 * from there. Expected positions follow from linear curves: a clip running from 0 to 2 in one
 * second puts the child at 0.5 after 0.25 seconds.
 */
#include <cmath>
#include <limits>

#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Core/BaseClasses/IAnimationStateNetworkProvider.h"
#include "Runtime/Core/BaseClasses/ModuleInterfaces.h"
#include "Tests/Animation/AnimationTestSupport.h"

namespace
{
// The pointers stay null until MakeRig runs. Add and BoneX dereference them without a check, so a
// test must build the rig before using either.
class AnimationStateTest : public AnimationTest
{
protected:
    // A rig: root with Animation, child "Bone" below it.
    Korva::GameObject* root = nullptr;
    Korva::GameObject* bone = nullptr;
    Animation* animation = nullptr;

    // Clips address the child by the path "Bone", relative to the object that carries the
    // Animation, so the reparenting is what lets their curves find a target.
    void MakeRig()
    {
        root = MakeGameObject("Root");
        bone = MakeGameObject("Bone");
        TransformOf(*bone)->Reparent(TransformOf(*root));
        animation = AddComponent<Animation>(*root);
    }

    // A looping clip that moves Bone along x from `from` to `to` in a second.
    AnimationClip* MoveClip(const char* name, float from, float to)
    {
        AnimationClip* clip = NewClip(name);
        AnimationCurve x = Linear(0, from, 1, to);
        clip->SetCurve("Bone", 4, 0, "m_LocalPosition.x", &x);
        clip->m_WrapMode = AnimationState::kWrapLoop;
        return clip;
    }

    // The state is registered under the clip's own name, so the string given to MoveClip or
    // NewClip is also the one to pass to Play, GetState and Stop.
    void Add(AnimationClip* clip)
    {
        animation->AddClip(*clip, clip->GetName(), std::numeric_limits<int32_t>::min(),
                           std::numeric_limits<int32_t>::max(), false);
    }

    float BoneX() { return TransformOf(*bone)->GetLocalPosition().x; }
};

TEST(AnimationWrap, WrapTimeByModeAndAZeroLengthRangeGivesNoNaN)
{
    // Over the range 0 to 1, mode 2 repeats (-0.25 becomes 0.75) and mode 4 runs back and forth
    // (1.25 becomes 0.75, 2.25 becomes 0.25). Mode 1 holds 1.5 at the end, mode 8 holds -1 at the
    // start, and mode 0 passes 1.5 through.
    struct
    {
        float t;
        int mode;
        float expected;
    } cases[] = {{1.25f, 2, 0.25f}, {-0.25f, 2, 0.75f}, {1.25f, 4, 0.75f}, {2.25f, 4, 0.25f},
                 {1.5f, 1, 1.0f},   {-1.0f, 8, 0.0f},   {1.5f, 0, 1.5f}};
    for (auto& c : cases)
        EXPECT_FLOAT_EQ(c.expected, WrapAnimationTime(c.t, 0, 1, c.mode)) << c.t << " mode " << c.mode;
    // Repeating over a length of 0 would mean a remainder by zero, which is NaN in floating point.
    // The start of the range has to come back instead.
    for (int mode : {2, 4})
    {
        float w = WrapAnimationTime(3.0f, 0.5f, 0.5f, mode);
        EXPECT_FALSE(std::isnan(w)) << mode;
        EXPECT_EQ(0.5f, w) << mode;
    }
}

TEST(AnimationLayers, HigherLayersTakeWeightFirst)
{
    AnimationState high, low, low2;
    high.SetLayer(1);
    high.SetWeight(0.25f);
    low.SetWeight(1);
    low2.SetWeight(1);
    // Each w[i] belongs to states[i], listed here from the higher layer down. The high layer takes
    // 0.25, and the low one gets its weight of 1 times the remaining 0.75. With the high weight at
    // 1 nothing remains, so the low state gets 0.
    AnimationState* states[] = {&high, &low};
    bool part[] = {true, true};
    float w[2];
    CalculateLayerWeights(states, 2, part, w);
    EXPECT_FLOAT_EQ(0.25f, w[0]);
    EXPECT_FLOAT_EQ(0.75f, w[1]);
    high.SetWeight(1);
    CalculateLayerWeights(states, 2, part, w);
    EXPECT_FLOAT_EQ(1.0f, w[0]);
    EXPECT_FLOAT_EQ(0.0f, w[1]);
    // One state alone at 0.3 drives its target fully.
    AnimationState* one[] = {&low2};
    low2.SetWeight(0.3f);
    CalculateLayerWeights(one, 1, part, w);
    EXPECT_FLOAT_EQ(1.0f, w[0]);
}

TEST_F(AnimationStateTest, BindingKindTableForMaterialComponents)
{
    MakeRig();
    AnimationBinder& binder = GetAnimationBinder();
    void* address;
    uint32_t kind;
    // Suffixes are matched exactly: ".xyz" binds the vector, while ".rgb" and ".q" are refused. A
    // material index needs the dot after its bracket, so "[2]._Glow" binds and "[2]_Glow" does
    // not.
    struct
    {
        const char* attribute;
        bool binds;
        uint32_t kindCode;
        int component;
        intptr_t materialIndex;
    } cases[] = {
        {"_Color.rgb", false, 0, 0, 0},  {"_Color.xyz", true, 12, 0, 0},  {"_Color.r", true, 12, 0, 0},
        {"_Color.a", true, 12, 3, 0},    {"_MainTex.sx", true, 13, 0, 0}, {"_MainTex.sy", true, 13, 1, 0},
        {"_MainTex.ox", true, 13, 2, 0}, {"_MainTex.oy", true, 13, 3, 0}, {"_Glow", true, 11, 0, 0},
        {"[2]_Glow", false, 0, 0, 0},    {"[2]._Glow", true, 11, 0, 2},   {"_Color.q", false, 0, 0, 0},
    };
    for (auto& c : cases)
    {
        bool bound = binder.BindAttribute(21, *root, c.attribute, address, kind);
        EXPECT_EQ(c.binds, bound) << c.attribute;
        if (!bound)
        {
            // A failed bind must leave kind at 0. The address is not checked in that case, so
            // callers should not rely on it.
            EXPECT_EQ(0u, kind) << c.attribute;
            continue;
        }
        // The kind is packed: the low four bits hold the code and the top four the component.
        // "_Color.a" therefore gives 12 in the low bits and 3 from the shift.
        EXPECT_EQ(c.kindCode, kind & 0xF) << c.attribute;
        if (c.kindCode != 11)
            EXPECT_EQ(uint32_t(c.component), kind >> 28) << c.attribute;
        // For these bindings the address is a material index stored in a pointer, 2 for
        // "[2]._Glow", and must not be dereferenced.
        EXPECT_EQ(c.materialIndex, reinterpret_cast<intptr_t>(address)) << c.attribute;
    }
    // The game object's active flag binds on class 1 only; values at 0.001
    // count as false.
    ASSERT_TRUE(binder.BindAttribute(1, *bone, "m_IsActive", address, kind));
    EXPECT_EQ(8u, kind);
    LegacyBoundCurve active;
    active.kind = kind;
    active.targetObject = bone;
    SetBoundCurveValue(active, 0.001f);
    EXPECT_FALSE(bone->IsSelfActive());
    SetBoundCurveValue(active, 0.0011f);
    EXPECT_TRUE(bone->IsSelfActive());
}

TEST_F(AnimationStateTest, KeyMapGivesDenseIndicesOnce)
{
    CurveBindingKeyMap map;
    InitCurveBindingKeyMap(map);
    CurveBindingKey a, b;
    a.path = "Bone";
    a.classID = 4;
    a.attribute = "m_LocalPosition";
    b = a;
    b.attribute = "m_LocalScale";
    // The hash is stored in the key, so it has to be computed after the last field is set and
    // before the key is inserted.
    ComputeCurveBindingKeyHash(a);
    ComputeCurveBindingKeyHash(b);
    EXPECT_GE(a.hash, 2u);
    EXPECT_EQ(0, InsertCurveBindingKey(map, a));
    EXPECT_EQ(1, InsertCurveBindingKey(map, b));
    // Inserting an equal key again returns its first index, 0, instead of handing out 2.
    EXPECT_EQ(0, InsertCurveBindingKey(map, a));
    // The ELF hash of "ab" is (0x61 << 4) + 0x62 = 0x672.
    EXPECT_EQ(0x672u, ElfHash("ab"));
    CurveBindingKey empty;
    ComputeCurveBindingKeyHash(empty);
    EXPECT_EQ(4u, empty.hash);
}

TEST_F(AnimationStateTest, PlayingSamplesTheBoneAndAnUnknownNameFails)
{
    MakeRig();
    Add(MoveClip("Walk", 0, 2));
    {
        LogCapture log;
        EXPECT_FALSE(animation->Play("Run", 0));
        EXPECT_TRUE(log.Contains("The animation state Run could not be played because it couldn't be found!"));
    }
    EXPECT_TRUE(animation->Play("Walk", 0));
    animation->UpdateAnimation(0.0);
    animation->UpdateAnimation(0.25);
    EXPECT_NEAR(0.5f, BoneX(), 1e-4f);
    // 1.25 seconds wraps to 0.25 and gives the same 0.5. Were the argument a step, the total of
    // 1.5 seconds would put the bone at 1.0.
    animation->UpdateAnimation(1.25);
    EXPECT_NEAR(0.5f, BoneX(), 1e-4f); // looped
    EXPECT_TRUE(animation->IsPlaying("Walk"));
}

TEST_F(AnimationStateTest, RemoveClipTakesItsQueuedClonesAndStoppedClonesGo)
{
    MakeRig();
    AnimationClip* walk = MoveClip("Walk", 0, 2);
    Add(walk);
    // Idle holds x at 5 throughout, so reading 5 later shows that Idle alone still drives the
    // bone.
    Add(MoveClip("Idle", 5, 5));
    ASSERT_TRUE(animation->Play("Idle", 0));
    AnimationState* clone = animation->QueueCrossFade("Walk", 0, 0, 0);
    ASSERT_NE(nullptr, clone);
    EXPECT_EQ("Walk - Queued Clone", clone->GetName());
    EXPECT_EQ(3, animation->GetStateCount());
    // The three states were Walk, Idle and the queued clone. Removing the clip takes the first and
    // the last, so `clone` must not be used from here on.
    animation->RemoveClip(*walk);
    EXPECT_EQ(1, animation->GetStateCount());
    // The queue held only the clone: updating and sampling touch nothing
    // freed.
    animation->UpdateAnimation(0.0);
    animation->UpdateAnimation(0.1);
    EXPECT_NEAR(5.0f, BoneX(), 1e-4f);

    // A clone that never started leaves the list at the next update after
    // the queue is stopped.
    Add(MoveClip("Walk", 0, 2));
    ASSERT_NE(nullptr, animation->QueueCrossFade("Walk", 0, 0, 0));
    EXPECT_EQ(3, animation->GetStateCount());
    // Stop does not shrink the list itself. The count stays at 3 until the next update drops the
    // clone, leaving Idle and Walk.
    animation->Stop("Walk");
    EXPECT_EQ(3, animation->GetStateCount());
    animation->UpdateAnimation(0.2);
    EXPECT_EQ(2, animation->GetStateCount());
}

TEST_F(AnimationStateTest, UnknownWrapModeLogsAndDoesNotWrap)
{
    MakeRig();
    AnimationClip* clip = MoveClip("Walk", 0, 2);
    clip->m_WrapMode = 3;
    Add(clip);
    AnimationState* state = animation->GetState("Walk");
    ASSERT_NE(nullptr, state);
    animation->Play("Walk", 0);
    state->SetTime(0.9f);
    animation->UpdateAnimation(0.0);
    // Capturing starts after the update at 0.0, so the message has to come from the step that
    // carries the time past the clip's end: 0.9 + 0.3 = 1.2, where looping would have given 0.2.
    LogCapture log;
    animation->UpdateAnimation(0.3);
    EXPECT_TRUE(log.Contains("Unknown wrapMode"));
    EXPECT_NEAR(1.2f, state->GetWrappedTime(), 1e-5f);
}

// Two rotations q and -q blend to q rather than cancelling out.
TEST_F(AnimationStateTest, OppositeQuaternionsBlendToTheSameRotation)
{
    MakeRig();
    for (int sign : {1, -1})
    {
        AnimationClip* clip = NewClip(sign > 0 ? "A" : "B");
        // 0.6 and 0.8 form a unit quaternion (0.36 + 0.64 = 1). Both keys hold the same value, so
        // the sample time does not affect the result.
        AnimationCurve z = Linear(0, 0.6f * sign, 1, 0.6f * sign);
        AnimationCurve w = Linear(0, 0.8f * sign, 1, 0.8f * sign);
        clip->SetCurve("Bone", 4, 0, "m_LocalRotation.z", &z);
        clip->SetCurve("Bone", 4, 0, "m_LocalRotation.w", &w);
        Add(clip);
    }
    animation->Play("A", 0);
    animation->Blend("B", 1.0f, 0.0f);
    animation->UpdateAnimation(0.0);
    animation->UpdateAnimation(0.1);
    Quaternionf q = TransformOf(*bone)->GetLocalRotation();
    EXPECT_NEAR(0.6f, std::fabs(q.z), 1e-4f);
    EXPECT_NEAR(0.8f, std::fabs(q.w), 1e-4f);
    // The checks above accept either sign, since q and -q are the same rotation. This one requires
    // z and w to agree in sign, which rules out the inverse rotation.
    EXPECT_GT(q.z * q.w, 0);
}

// Editing a clip that states play: they take its new range, and the next
// sample rebinds instead of using the dropped curves.
TEST_F(AnimationStateTest, EditingAPlayingClipRefreshesItsStates)
{
    MakeRig();
    AnimationClip* clip = MoveClip("Walk", 0, 2);
    Add(clip);
    animation->Play("Walk", 0);
    animation->UpdateAnimation(0.0);
    animation->UpdateAnimation(0.5);
    EXPECT_NEAR(1.0f, BoneX(), 1e-4f);
    // The new curve keeps the slope of 2 per second but lasts 4 seconds, so the state, which keeps
    // its time, reaches 8 * 1/4 = 2.0 at time 1.0.
    AnimationCurve longer = Linear(0, 0, 4, 8);
    clip->SetCurve("Bone", 4, 0, "m_LocalPosition.x", &longer);
    EXPECT_EQ(4.0f, animation->GetState("Walk")->GetLength());
    animation->UpdateAnimation(1.0);
    EXPECT_NEAR(2.0f, BoneX(), 1e-4f);
    // With no curves left nothing writes the bone, so it stays at 2.0 instead of moving on to 3.0.
    clip->ClearCurves();
    animation->UpdateAnimation(1.5);
    EXPECT_NEAR(2.0f, BoneX(), 1e-4f);
}

// The network views' provider follows the state order, stops at the last
// state whatever count it is given, and a record with enabled 0 disables a
// state without stopping it.
TEST_F(AnimationStateTest, NetworkProviderReadsAndWritesStatesInOrder)
{
    MakeRig();
    Add(MoveClip("Walk", 0, 2));
    Add(MoveClip("Idle", 5, 5));
    IAnimationStateNetworkProvider* provider = GetAnimationStateNetworkProviderInterface();
    ASSERT_NE(nullptr, provider);
    EXPECT_EQ(2, provider->GetStateCount(*animation));
    // Each record holds enabled, weight and time, in that order. The third has no matching state
    // and must be ignored.
    NetworkedAnimationState records[3] = {{0, 0.5f, 0.75f}, {1, 0.25f, 0.5f}, {1, 1, 1}};
    // Walk is played first so that the record's enabled value of 0 has a running state to turn
    // off.
    animation->Play("Walk", 0);
    provider->SetStates(*animation, records, 3);
    AnimationState* walk = animation->GetState("Walk");
    AnimationState* idle = animation->GetState("Idle");
    EXPECT_FALSE(walk->GetEnabled());
    EXPECT_FLOAT_EQ(0.5f, walk->GetWeight());
    EXPECT_FLOAT_EQ(0.75f, float(walk->GetTime()));
    EXPECT_TRUE(idle->GetEnabled());
    // Zero filling makes an untouched record recognisable, as the third one has to read 0
    // afterwards.
    NetworkedAnimationState out[3] = {};
    provider->GetStates(*animation, out, 3);
    EXPECT_EQ(1, out[1].enabled);
    EXPECT_FLOAT_EQ(0.25f, out[1].weight);
    EXPECT_EQ(0, out[2].enabled); // beyond the states: untouched
}

// Path identifiers are zlib's CRC-32 of the text; a second registration
// keeps the first entry.
TEST(AnimationPathIDs, RegisterPathIDEntersEachIdentifierOnce)
{
    std::map<uint32_t, std::string> table;
    EXPECT_EQ(0xE8B7BE43u, RegisterPathID(table, "a"));
    // The identifier is returned even when its entry already exists, so a caller can register the
    // same text repeatedly without looking it up first.
    EXPECT_EQ(0xE8B7BE43u, RegisterPathID(table, "a"));
    EXPECT_EQ(1u, table.size());
    EXPECT_EQ(0u, RegisterPathID(table, ""));
    EXPECT_EQ(2u, table.size());
}
} // namespace
