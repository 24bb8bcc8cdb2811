#include <cstring>
#include <vector>

#include "Runtime/Kinvora/AnimationSet.h"
#include "Runtime/Kinvora/ValueArray.h"
#include "Tests/Animation/AnimationTestSupport.h"
#include "Tests/Animation/ControllerFixture.h"

namespace animation_set_tests
{
using namespace controller_fixture;

class AnimationSetTest : public AnimationTest
{
protected:
    AnimationSetTest() : m_Allocator(kMemAnimation) {}

    AnimationSetBindings* Build(const std::vector<AnimationClip*>& clips, const std::vector<uint32_t>& mask = {})
    {
        std::vector<uint32_t> ids;
        AnimationClipList list;
        for (AnimationClip* clip : clips)
        {
            ids.push_back(uint32_t(ids.size() + 1));
            list.push_back(PPtr<AnimationClip>(clip));
        }
        m_Constant = TwoStateController(m_Scratch, ids, mask);
        m_Sets.push_back(CreateAnimationSet(m_Constant, list, m_Allocator));
        return m_Sets.back();
    }

    void TearDown() override
    {
        for (AnimationSetBindings* set : m_Sets)
            DestroyAnimationSetBindings(set, m_Allocator);
        AnimationTest::TearDown();
    }

    static const ClipSetEntry& Slot(const AnimationSetBindings& set, uint32_t s)
    {
        return set.animationSet->m_LayerClipArray[0][s];
    }

    memory::KinvoraAllocator m_Allocator;
    memory::ChainedAllocator m_Scratch{4096};
    ControllerConstant* m_Constant = nullptr;
    std::vector<AnimationSetBindings*> m_Sets;
};

// A transform value that both clips hold as a constant curve with the same
// bits is stored once among the constant bindings; one whose bits differ
// (-0 against 0) or that either clip samples varies, and varying values
// come first. Constant values are not mapped to clip curves.
TEST_F(AnimationSetTest, ConstantTransformValuesAreElidedBitwise)
{
    const uint32_t hip = 100, knee = 200, foot = 300;
    AnimationClip* a = NewClip("A");
    AnimationClip* b = NewClip("B");
    // A: foot position sampled (3 dense curves); hip position and knee
    // rotation constant.
    GiveMuscleClip(*a, 3, {1, 2, 3, 0, 0, 0, 1},
                   {TransformCurve(foot, 1), TransformCurve(hip, 1), TransformCurve(knee, 2)});
    GiveMuscleClip(*b, 0, {1, 2, 3, -0.0f, 0, 0, 1, 5, 5, 5},
                   {TransformCurve(hip, 1), TransformCurve(knee, 2), TransformCurve(foot, 1)});
    AnimationSetBindings* set = Build({a, b});
    ASSERT_NE(nullptr, set);
    ASSERT_EQ(3u, set->transformBindingCount);
    EXPECT_EQ(2u, set->animatedTransformCount);
    // Varying first, in set order (kind, then path): foot position, knee
    // rotation; then the constant hip position.
    EXPECT_EQ(foot, set->transformBindings[0].path);
    EXPECT_EQ(knee, set->transformBindings[1].path);
    EXPECT_EQ(2u, set->transformBindings[1].kind);
    EXPECT_EQ(hip, set->transformBindings[2].path);
    ASSERT_EQ(3u, set->constantValueCount);
    EXPECT_EQ((std::vector<float>{1, 2, 3}), std::vector<float>(set->constantValues, set->constantValues + 3));

    const ClipSetEntry& first = Slot(*set, 0);
    const ClipSetEntry& second = Slot(*set, 1);
    EXPECT_EQ(0, first.m_PositionIndexArray[0]) << "foot: A's dense curves 0..2";
    EXPECT_EQ(-1, first.m_PositionIndexArray[1]) << "hip is constant: never sampled";
    EXPECT_EQ(6, first.m_QuaternionIndexArray[0]) << "knee: A's curves 6..9";
    EXPECT_EQ(10u, first.m_CurveCount);
    EXPECT_EQ(7, second.m_PositionIndexArray[0]);
    EXPECT_EQ(3, second.m_QuaternionIndexArray[0]);
    EXPECT_EQ(10u, second.m_CurveCount);

    const ValueArrayConstant& values = *set->animationSet->m_DynamicValuesConstant;
    ASSERT_EQ(3u, values.m_Count);
    EXPECT_EQ(foot, values.m_ValueArray[0].m_ID);
    EXPECT_EQ(uint32_t(kPositionType), values.m_ValueArray[0].m_Type);
    EXPECT_EQ(uint32_t(kQuaternionType), values.m_ValueArray[1].m_Type);
    EXPECT_EQ(hip, values.m_ValueArray[2].m_ID);
    EXPECT_EQ(1u, values.m_ValueArray[2].m_Index) << "second position";
}

// Generic curves: one on an animator parameter drives it from any clip as
// one value; an animator curve of custom type 8 takes a curve but no value;
// a clip without a binding keeps -1; a reference curve reads the clip's
// object table, bounded by its size; the gravity weight is found by name.
TEST_F(AnimationSetTest, GenericReferenceAndLeftOutCurves)
{
    const uint32_t speed = StringToHash("Speed");
    const uint32_t gravity = StringToHash("GravityWeight");
    AnimationClip* a = NewClip("A");
    AnimationClip* b = NewClip("B");
    GiveMuscleClip(
        *a, 4, {},
        {GenericCurve(95, 77, 8), GenericCurve(95, speed), GenericCurve(114, 5), GenericCurve(212, 9, 23, 1)});
    a->GetBindingConstant().pptrCurveMapping.push_back(PPtr<Object>(a));
    a->GetBindingConstant().pptrCurveMapping.push_back(PPtr<Object>(b));
    GiveMuscleClip(*b, 2, {}, {GenericCurve(95, speed), GenericCurve(95, gravity)});
    AnimationSetBindings* set = Build({a, nullptr, b});
    ASSERT_NE(nullptr, set);
    // Animator curves by attribute hash: GravityWeight's is the smaller.
    ASSERT_EQ(3u, set->genericBindingCount) << "GravityWeight, Speed, the script value";
    EXPECT_EQ(1u, set->referenceBindingCount);
    EXPECT_EQ(0u, set->transformBindingCount);
    EXPECT_EQ(gravity, set->genericBindings[0].attribute);
    EXPECT_EQ(speed, set->genericBindings[1].attribute);
    const ControllerClipSet& clips = *set->animationSet;
    EXPECT_EQ(1, clips.m_ValueIndexArray[0]) << "the Speed parameter is driven by generic value 1";
    EXPECT_EQ(-1, clips.m_ValueIndexArray[1]) << "no curve drives Jump";
    EXPECT_EQ(0, clips.m_GravityWeightIndex);
    EXPECT_EQ(4, clips.m_IntegerTableStride);

    const ClipSetEntry& first = Slot(*set, 0);
    EXPECT_EQ(1, first.m_FloatIndexArray[1]) << "Speed after the left-out curve";
    EXPECT_EQ(-1, first.m_FloatIndexArray[0]) << "A has no gravity curve";
    EXPECT_EQ(2, first.m_FloatIndexArray[2]);
    EXPECT_EQ(3, first.m_IntIndexArray[0]);
    EXPECT_EQ(2u, first.m_IntegerTableCount);
    EXPECT_EQ(a->GetBindingConstant().pptrCurveMapping.data(), first.m_IntegerTable);
    EXPECT_EQ(4u, first.m_CurveCount);

    EXPECT_EQ(nullptr, Slot(*set, 1).m_Clip) << "a missing clip leaves its slot empty";
    EXPECT_EQ(1, Slot(*set, 1).m_ClipIndex);
    const ClipSetEntry& third = Slot(*set, 2);
    EXPECT_EQ(2, third.m_ClipIndex);
    EXPECT_EQ(0, third.m_FloatIndexArray[1]);
    EXPECT_EQ(1, third.m_FloatIndexArray[0]);
    EXPECT_EQ(-1, third.m_IntIndexArray[0]);
}

// A layer with a skeleton mask writes the transforms the mask weighs above
// 0 and every generic value; without a mask it writes everything.
TEST_F(AnimationSetTest, LayerMasksFollowTheSkeletonMask)
{
    AnimationClip* a = NewClip("A");
    GiveMuscleClip(*a, 7, {}, {TransformCurve(1, 1), TransformCurve(2, 1), GenericCurve(114, 5)});
    const AnimationSetBindings* masked = Build({a, nullptr}, {2});
    const ValueArrayMask& mask = *masked->animationSet->m_LayerValueMaskArray[0];
    EXPECT_FALSE(mask.m_PositionValues[0]);
    EXPECT_TRUE(mask.m_PositionValues[1]);
    EXPECT_TRUE(mask.m_FloatValues[0]);
    const AnimationSetBindings* open = Build({a, nullptr});
    const ValueArrayMask& all = *open->animationSet->m_LayerValueMaskArray[0];
    EXPECT_TRUE(all.m_PositionValues[0] && all.m_PositionValues[1] && all.m_FloatValues[0]);
}

// Clips whose stored data does not hold are left out, each with a line
// naming it; a controller without clips gives empty arrays; no constant
// gives no set.
TEST_F(AnimationSetTest, DamagedClipsAreLeftOutAndEmptyControllersGiveEmptySets)
{
    AnimationClip* tooFew = NewClip("TooFew");
    GiveMuscleClip(*tooFew, 2, {}, {TransformCurve(1, 2)});
    AnimationClip* badIndex = NewClip("BadIndex");
    GiveMuscleClip(*badIndex, 1, {}, {GenericCurve(114, 5)});
    badIndex->GetMuscleClip()->m_IndexArray[3] = 40;
    AnimationClip* bare = NewClip("Bare"); // an animator constant without curves
    bare->InstallMuscleClip(CreateClipMuscleConstant(bare->GetAllocator(), 16), 64);
    LogCapture log;
    const AnimationSetBindings* set = Build({tooFew, badIndex, bare});
    ASSERT_NE(nullptr, set);
    EXPECT_EQ(nullptr, Slot(*set, 0).m_Clip);
    EXPECT_EQ(nullptr, Slot(*set, 1).m_Clip);
    EXPECT_EQ(bare->GetMuscleClip(), Slot(*set, 2).m_Clip);
    EXPECT_EQ(0u, Slot(*set, 2).m_CurveCount);
    EXPECT_TRUE(log.Contains("AnimationClip 'TooFew'"));
    EXPECT_TRUE(log.Contains("AnimationClip 'BadIndex'"));
    EXPECT_EQ(0u, set->animationSet->m_DynamicValuesConstant->m_Count);

    EXPECT_EQ(nullptr, CreateAnimationSet(nullptr, {}, m_Allocator));
    ControllerConstant* empty = memory::Construct<ControllerConstant>(m_Scratch, 4);
    AnimationSetBindings* none = CreateAnimationSet(empty, {}, m_Allocator);
    m_Sets.push_back(none);
    ASSERT_NE(nullptr, none);
    EXPECT_EQ(0u, none->genericBindingCount + none->referenceBindingCount + none->transformBindingCount);
    EXPECT_EQ(0u, none->animationSet->m_DynamicValuesConstant->m_Count);
}
} // namespace animation_set_tests
