#include <initializer_list>
#include <string>
#include <vector>

#include "Runtime/Kinvora/AnimationSet.h"
#include "Runtime/Kinvora/AnimatorController.h"
#include "Runtime/Kinvora/RuntimeAnimatorController.h"
#include "Tests/Animation/AnimationTestSupport.h"
#include "Tests/Animation/ControllerFixture.h"

namespace
{
class AnimatorOverrideControllerTest : public AnimationTest
{
protected:
    template <class T> T* Make()
    {
        auto* object = static_cast<T*>(CreateObjectFromClassID(T::GetClassIDStatic(), 0, kMemAnimation,
                                                              kCreateObjectDefault));
        object->Reset();
        return object;
    }

    // A controller asset playing the clips, one state each.
    AnimatorController* BaseOf(std::initializer_list<AnimationClip*> clips)
    {
        auto* base = Make<AnimatorController>();
        base->SetName("Base");
        AnimationClipList list;
        std::vector<uint32_t> ids;
        for (AnimationClip* clip : clips)
        {
            list.push_back(PPtr<AnimationClip>(clip));
            ids.push_back(uint32_t(100 + ids.size()));
        }
        kinvora::ControllerConstant* constant =
            ids.empty() ? nullptr : controller_fixture::TwoStateController(base->GetConstantAllocator(), ids);
        EXPECT_TRUE(base->SetController(constant, list, {{7u, "Base Layer"}}));
        return base;
    }

    AnimatorOverrideController* MakeOverrides(RuntimeAnimatorController* base)
    {
        auto* overrides = Make<AnimatorOverrideController>();
        overrides->PostLoad(4);
        overrides->SetController(PPtr<RuntimeAnimatorController>(base));
        return overrides;
    }

    static std::vector<AnimationClip*> Resolve(const AnimationClipList& list)
    {
        std::vector<AnimationClip*> out;
        for (const PPtr<AnimationClip>& clip : list)
            out.push_back(clip.Dereference());
        return out;
    }
};

// Base clips A, B, C with the pairs (A, X) and (B, none): the effective
// clips, the override list and the two lookup modes.
TEST_F(AnimatorOverrideControllerTest, PairsGiveTheEffectiveAndOverrideListsAndBothLookupModes)
{
    AnimationClip* a = NewClip("A");
    AnimationClip* b = NewClip("B");
    AnimationClip* c = NewClip("C");
    AnimationClip* x = NewClip("X");
    AnimatorController* base = BaseOf({a, b, c});
    AnimatorOverrideController* overrides = MakeOverrides(base);
    EXPECT_EQ(base, overrides->GetController());

    overrides->SetClipByName("A", x);
    overrides->SetClip(b, nullptr);
    ASSERT_EQ(2u, overrides->GetPairs().size());

    AnimationClipList effective;
    overrides->CollectAnimationClips(effective);
    EXPECT_EQ((std::vector<AnimationClip*>{x, b, c}), Resolve(effective));
    EXPECT_EQ((std::vector<AnimationClip*>{x, nullptr, c}), Resolve(overrides->GetOverrideClips()));
    EXPECT_EQ((std::vector<AnimationClip*>{a, b, c}), Resolve(overrides->GetOriginalClips()));

    EXPECT_EQ(nullptr, overrides->GetClipByName("C", false));
    EXPECT_EQ(nullptr, overrides->GetClipByName("C", true));
    EXPECT_EQ(nullptr, overrides->GetClipByName("B", false));
    EXPECT_EQ(b, overrides->GetClipByName("B", true));
    EXPECT_EQ(x, overrides->GetClipByName("A", false));
    EXPECT_EQ(x, overrides->GetClip(a, true));
    EXPECT_EQ(nullptr, overrides->GetClipByName("Nothing", true));
    EXPECT_EQ(nullptr, overrides->GetClip(nullptr, true));
    EXPECT_EQ("Base Layer", overrides->GetNameForID(7));

    // A clip outside the base list that shares a base clip's name finds
    // that clip's pair.
    AnimationClip* lookalike = NewClip("A");
    EXPECT_EQ(x, overrides->GetClip(lookalike, false));
}

// Setting by a name appends one pair, setting again replaces it; a name no
// base clip has and a null original change nothing; of two base clips with
// one name the first is taken.
TEST_F(AnimatorOverrideControllerTest, SettingByNameAppendsOnceReplacesAndIgnoresUnknownNames)
{
    AnimationClip* first = NewClip("Run");
    AnimationClip* second = NewClip("Run");
    AnimationClip* x = NewClip("X");
    AnimationClip* y = NewClip("Y");
    AnimatorController* base = BaseOf({first, second});
    AnimatorOverrideController* overrides = MakeOverrides(base);

    overrides->SetClipByName("Run", x);
    overrides->SetClipByName("Run", y);
    overrides->SetClipByName("Walk", x);
    overrides->SetClip(nullptr, x);
    ASSERT_EQ(1u, overrides->GetPairs().size());
    EXPECT_EQ(first, overrides->GetPairs()[0].m_OriginalClip.Dereference());
    EXPECT_EQ(y, overrides->GetPairs()[0].m_OverrideClip.Dereference());
    AnimationClipList effective;
    overrides->CollectAnimationClips(effective);
    EXPECT_EQ((std::vector<AnimationClip*>{y, second}), Resolve(effective));
}

// Without a base there are no clips and nothing to override; a base chain
// that leads back to the controller itself ends instead of recursing; a
// destroyed base leaves the controller without one.
TEST_F(AnimatorOverrideControllerTest, MissingLoopingAndDestroyedBasesGiveNoClips)
{
    AnimationClip* a = NewClip("A");
    AnimatorOverrideController* orphan = MakeOverrides(nullptr);
    orphan->SetClipByName("A", a);
    EXPECT_TRUE(orphan->GetOriginalClips().empty());
    EXPECT_TRUE(orphan->GetPairs().empty());
    EXPECT_EQ("", orphan->GetNameForID(7));

    AnimatorOverrideController* first = MakeOverrides(nullptr);
    AnimatorOverrideController* second = MakeOverrides(first);
    first->SetController(PPtr<RuntimeAnimatorController>(second));
    EXPECT_TRUE(first->GetOriginalClips().empty());
    EXPECT_EQ(nullptr, second->GetClipByName("A", true));
    AnimatorOverrideController* self = MakeOverrides(nullptr);
    self->SetController(PPtr<RuntimeAnimatorController>(self));
    AnimationClipList clips;
    self->CollectAnimationClips(clips);
    EXPECT_TRUE(clips.empty());

    AnimatorController* base = BaseOf({a});
    AnimatorOverrideController* overrides = MakeOverrides(base);
    EXPECT_EQ(1u, base->GetUsers().GetSize());
    DeleteObject(base);
    EXPECT_EQ(nullptr, overrides->GetController());
    EXPECT_TRUE(overrides->GetOriginalClips().empty());
}

// The stored form keeps the base reference and the pairs, and a read
// controller joins its base's users after loading.
TEST_F(AnimatorOverrideControllerTest, StoredFormKeepsTheBaseAndThePairs)
{
    AnimationClip* a = NewClip("A");
    AnimationClip* x = NewClip("X");
    AnimatorController* base = BaseOf({a});
    AnimatorOverrideController* overrides = MakeOverrides(base);
    overrides->SetClipByName("A", x);
    std::vector<uint8_t> bytes = Write(*overrides);

    auto* read = Make<AnimatorOverrideController>();
    ASSERT_TRUE(Read(*read, bytes));
    read->PostLoad(0);
    EXPECT_EQ(base, read->GetController());
    EXPECT_EQ(2u, base->GetUsers().GetSize());
    EXPECT_EQ(x, read->GetClipByName("A", true));
    EXPECT_EQ(bytes, Write(*read));

    std::vector<uint8_t> truncated(bytes.begin(), bytes.end() - 2);
    auto* damaged = Make<AnimatorOverrideController>();
    EXPECT_FALSE(Read(*damaged, truncated));
}
// The override controller's set is built from its base's constant and the
// effective clips, when first asked for, and dropped by every change; a
// base set to the one already stored releases nothing.
TEST_F(AnimatorOverrideControllerTest, AnimationSetFollowsTheEffectiveClips)
{
    AnimationClip* a = NewClip("A");
    AnimationClip* b = NewClip("B");
    AnimationClip* c = NewClip("C");
    AnimationClip* x = NewClip("X");
    for (AnimationClip* clip : {a, b, c, x})
        controller_fixture::GiveMuscleClip(*clip, 3, {}, {controller_fixture::TransformCurve(5, 1)});
    AnimatorController* base = BaseOf({a, b, c});
    AnimatorOverrideController* overrides = MakeOverrides(base);
    EXPECT_EQ(base->GetControllerConstant(), overrides->GetControllerConstant());
    overrides->SetClipByName("A", x);
    overrides->SetClipByName("B", nullptr);
    AnimationSetBindings* set = overrides->GetAnimationSetBindings();
    ASSERT_NE(nullptr, set);
    const kinvora::ClipSetEntry* slots = set->animationSet->m_LayerClipArray[0];
    EXPECT_EQ(x->GetMuscleClip(), slots[0].m_Clip);
    EXPECT_EQ(b->GetMuscleClip(), slots[1].m_Clip);
    EXPECT_EQ(c->GetMuscleClip(), slots[2].m_Clip);
    EXPECT_EQ(base->GetAnimationSetBindings()->animationSet->m_LayerClipArray[0][0].m_Clip, a->GetMuscleClip());

    overrides->SetController(PPtr<RuntimeAnimatorController>(base));
    EXPECT_EQ(set, overrides->GetAnimationSetBindings()) << "the same base: nothing released";
    overrides->SetClipByName("C", x);
    AnimationSetBindings* changed = overrides->GetAnimationSetBindings();
    ASSERT_NE(nullptr, changed);
    EXPECT_EQ(x->GetMuscleClip(), changed->animationSet->m_LayerClipArray[0][2].m_Clip);

    // A change of an override clip reaches the override controller through
    // its own clip links.
    x->ClipWasModified(true);
    AnimationSetBindings* afterClipChange = overrides->GetAnimationSetBindings();
    ASSERT_NE(nullptr, afterClipChange);
    EXPECT_EQ(nullptr, afterClipChange->animationSet->m_LayerClipArray[0][0].m_Clip);

    // Asking for the set without a base empties the pairs for good.
    AnimatorOverrideController* orphan = MakeOverrides(nullptr);
    orphan->SetController(PPtr<RuntimeAnimatorController>(base));
    orphan->SetClipByName("A", x);
    orphan->SetController(PPtr<RuntimeAnimatorController>());
    EXPECT_EQ(nullptr, orphan->GetAnimationSetBindings());
    EXPECT_TRUE(orphan->GetPairs().empty());
    orphan->SetController(PPtr<RuntimeAnimatorController>(base));
    EXPECT_TRUE(orphan->GetPairs().empty());
}

// Two override controllers that are each other's base: a change tells the
// users of each once and ends.
TEST_F(AnimatorOverrideControllerTest, ChangesInABaseLoopEnd)
{
    AnimatorOverrideController* first = MakeOverrides(nullptr);
    AnimatorOverrideController* second = MakeOverrides(first);
    first->SetController(PPtr<RuntimeAnimatorController>(second));
    EXPECT_EQ(1u, first->GetUsers().GetSize());
    EXPECT_EQ(1u, second->GetUsers().GetSize());
    second->SetClipByName("A", NewClip("X"));
    EXPECT_EQ(nullptr, first->GetAnimationSetBindings());
    EXPECT_EQ(nullptr, second->GetControllerConstant());
}
} // namespace
