#include <initializer_list>
#include <string>
#include <vector>

#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Tests/Animation/AnimationTestSupport.h"

namespace
{
// A base controller that plays a fixed list of clips (the animator's own
// controller asset is not part of this area).
class OverrideTestBase : public RuntimeAnimatorController
{
    DECLARE_OBJECT_CLASS(OverrideTestBase, RuntimeAnimatorController, 229, "OverrideTestBase", false)
public:
    OverrideTestBase(MemLabel label, ObjectCreationMode mode) : RuntimeAnimatorController(label, mode) {}
    void CollectAnimationClips(AnimationClipList& out) override { out = clips; }
    std::string GetNameForID(uint32_t id) override { return id == 7 ? "Base Layer" : ""; }
    AnimationClipList clips;
};

bool s_OverrideTestClasses = AddTestClassRecorder([] { OverrideTestBase::RegisterClassInfo(); });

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

    OverrideTestBase* BaseOf(std::initializer_list<AnimationClip*> clips)
    {
        auto* base = Make<OverrideTestBase>();
        for (AnimationClip* clip : clips)
            base->clips.push_back(PPtr<AnimationClip>(clip));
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
            out.push_back(clip.Get());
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
    OverrideTestBase* base = BaseOf({a, b, c});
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
    OverrideTestBase* base = BaseOf({first, second});
    AnimatorOverrideController* overrides = MakeOverrides(base);

    overrides->SetClipByName("Run", x);
    overrides->SetClipByName("Run", y);
    overrides->SetClipByName("Walk", x);
    overrides->SetClip(nullptr, x);
    ASSERT_EQ(1u, overrides->GetPairs().size());
    EXPECT_EQ(first, overrides->GetPairs()[0].m_OriginalClip.Get());
    EXPECT_EQ(y, overrides->GetPairs()[0].m_OverrideClip.Get());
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

    OverrideTestBase* base = BaseOf({a});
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
    OverrideTestBase* base = BaseOf({a});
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
} // namespace
