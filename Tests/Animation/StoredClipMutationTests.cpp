#include <algorithm>
#include <limits>
#include <random>
#include <vector>

#include "Runtime/Core/Transform/Transform.h"
#include "Tests/Animation/AnimationTestSupport.h"
#include "Tests/Animation/MuscleClipBaker.h"

namespace
{
class StoredClipMutationTest : public AnimationTest
{
protected:
    // A clip with every kind of stored content: rotation, position, scale,
    // float and object-reference curves, events and a muscle clip with
    // streamed curves.
    AnimationClip* RichClip(bool compressed)
    {
        AnimationClip* clip = NewClip("rich");
        AnimationCurve c = Linear(0, 1, 2, 3);
        clip->SetCurve("Bone", 4, 0, "m_LocalPosition.x", &c);
        clip->SetCurve("Bone", 4, 0, "m_LocalScale.y", &c);
        for (const char* component : {"x", "y", "z", "w"})
            clip->SetCurve("Bone", 4, 0, (std::string("m_LocalRotation.") + component).c_str(), &c);
        clip->SetCurve("", 114, 0, "m_Speed", &c);
        clip->GetPPtrCurves().emplace_back();
        PPtrCurve& objects = clip->GetPPtrCurves().back();
        objects.attribute = "m_Sprite";
        objects.path = "Bone";
        objects.classID = 212;
        objects.curve.resize(2);
        objects.curve[1].time = 1.0f;
        AnimationEvent e;
        e.time = 0.5f;
        e.functionName = "Step";
        clip->AddEvent(e);
        kinvora::ClipMuscleConstant* muscle = kinvora::CreateClipMuscleConstant(clip->GetAllocator(), 16);
        muscle->m_Clip.Set(muscle_clip_baker::BakeClip({c, Linear(0, -1, 1, 1)}, clip->GetAllocator()));
        clip->InstallMuscleClip(muscle, 4096);
        clip->m_Compressed = compressed;
        return clip;
    }
};

// Damaged copies of a stored clip (every truncation and a fixed-seed run of
// overwritten words and bytes) either fail to read or give a clip whose
// range, binding, playback and muscle sampling stay inside their data.
TEST_F(StoredClipMutationTest, DamagedStoredClipsReadOrFailWithoutHarm)
{
    Korva::GameObject* root = MakeGameObject("Root");
    Korva::GameObject* bone = MakeGameObject("Bone");
    TransformOf(*bone)->Reparent(TransformOf(*root));
    Animation* animation = AddComponent<Animation>(*root);
    std::mt19937 random(48);
    int readable = 0, cases = 0;
    for (bool compressed : {false, true})
    {
        const std::vector<uint8_t> bytes = Write(*RichClip(compressed));
        AnimationClip* whole = NewClip("whole");
        ASSERT_TRUE(Read(*whole, bytes));
        whole->PostLoad(0);
        ASSERT_NE(nullptr, whole->GetMuscleClip());
        EXPECT_EQ(2u, GetClipCurveCount(*whole->GetMuscleClip()->m_Clip.Get()));
        EXPECT_EQ(1u, whole->GetPPtrCurves().size());
        const std::vector<std::vector<uint8_t>> damaged = DamagedCopies(
            bytes, 3, 600, {0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x40000000u, 0x7FC00000u, 1000000u, 0});
        LogCapture log; // every refusal is logged; thousands of lines
        for (const std::vector<uint8_t>& copy : damaged)
        {
            ++cases;
            AnimationClip* read = NewClip("read");
            if (Read(*read, copy))
            {
                ++readable;
                read->PostLoad(0);
                std::pair<float, float> range = read->GetRange();
                (void)range;
                if (kinvora::ClipMuscleConstant* muscle = read->GetMuscleClip())
                    if (kinvora::Clip* data = muscle->m_Clip.Get())
                        // A changed count is a consistent clip of that many
                        // curves; the output is sized for modest ones only.
                        if (GetClipCurveCount(*data) <= (1u << 16))
                    {
                        std::vector<float> out(GetClipCurveCount(*data) + 1);
                        kinvora::StreamedClipCursor cursor;
                        for (float t : {0.0f, 0.5f, 3.0f, -1.0f})
                            kinvora::SampleClip(*data, cursor, t, out.data());
                    }
                animation->AddClip(*read, "read", std::numeric_limits<int32_t>::min(),
                                   std::numeric_limits<int32_t>::max(), false);
                animation->Play("read", 0);
                animation->Sample();
                animation->RemoveClip(*read);
            }
            DeleteObject(read);
        }
        EXPECT_TRUE(log.Contains("does not fit the stream"));
    }
    // Damage is caught often, not always (a changed float is still a clip).
    EXPECT_GT(readable, 0);
    EXPECT_LT(readable, cases);
}
} // namespace
