/*
 * Checks animation clips from three sides: editing them through SetCurve and events, the free
 * functions that cut, sample and smooth curves, and writing a clip to bytes and reading it back.
 * The editing tests look at the records, the cached range and the muscle clip after each step. The
 * serialization tests search the written bytes for a known pattern instead of using fixed offsets,
 * and some of them overwrite the match to imitate damaged data. Captured log text shows which
 * error or warning was raised.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Animation/CurveEditing.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Serialize/TypeTree.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Tests/Animation/AnimationTestSupport.h"

namespace
{
// Adds nothing to its base; the separate type gives these tests a suite name of their own.
class AnimationClipTest : public AnimationTest
{
};

TEST_F(AnimationClipTest, AScriptMadeClipHasItsDefaultsAndTheEmptyRange)
{
    AnimationClip* clip = NewClip();
    EXPECT_EQ(60.0f, clip->GetSampleRate());
    EXPECT_EQ(0, clip->m_WrapMode);
    EXPECT_EQ(1, clip->m_AnimationType);
    EXPECT_FALSE(clip->HasEvents());
    // With no curves and no events the range is 0 to 1, so its length is not zero.
    EXPECT_EQ(std::make_pair(0.0f, 1.0f), clip->GetRange());
}

TEST_F(AnimationClipTest, RangeIsWidenedByEventsAndObjectReferenceCurves)
{
    AnimationClip* clip = NewClip();
    // The arguments are start time, start value, end time and end value, so the clip begins at 0.5
    // and not at 0.
    AnimationCurve curve = Linear(0.5f, 0, 2.0f, 1);
    clip->SetCurve("", 114, 0, "m_Speed", &curve);
    EXPECT_EQ(std::make_pair(0.5f, 2.0f), clip->GetRange());
    AnimationEvent late;
    late.time = 3.0f;
    clip->AddEvent(late);
    // The event lies past the last key at 2.0, so the end moves to 3.0 while the start stays.
    EXPECT_EQ(std::make_pair(0.5f, 3.0f), clip->GetRange());

    AnimationClip* sprites = NewClip("sprites");
    sprites->SetSampleRate(10);
    sprites->GetPPtrCurves().emplace_back();
    sprites->GetPPtrCurves().back().curve.resize(2);
    sprites->GetPPtrCurves().back().curve[1].time = 1.0f;
    // The keys were changed directly through the curve list, so the clip has to be told before its
    // cached range follows.
    sprites->ClipWasModified(false);
    // An object reference key holds for one more frame: the last key at 1.0 plus 1/10 of a second
    // gives 1.1.
    EXPECT_FLOAT_EQ(1.1f, sprites->GetRange().second);
    // A sample rate change alone does not refresh the cached range.
    sprites->SetSampleRate(20);
    EXPECT_FLOAT_EQ(1.1f, sprites->GetRange().second);
    sprites->ClipWasModified(false);
    // The same key at 20 samples per second: 1.0 plus 1/20 gives 1.05.
    EXPECT_FLOAT_EQ(1.05f, sprites->GetRange().second);
}

TEST_F(AnimationClipTest, SetCurveCombinesTransformComponentsIntoOneRecord)
{
    AnimationClip* clip = NewClip();
    AnimationCurve w = Linear(0, 1, 1, 1);
    AnimationCurve x = Linear(0, 0, 1, 0.5f);
    // Two separate calls for the same path. Each fills one component, so the test expects a single
    // record with two keys and not four keys or two records.
    clip->SetCurve("Arm", 4, 0, "m_LocalRotation.w", &w);
    clip->SetCurve("Arm", 4, 0, "m_LocalRotation.x", &x);
    ASSERT_EQ(1u, clip->GetRotationCurves().size());
    const AnimationCurveQuat& q = clip->GetRotationCurves()[0].curve;
    ASSERT_EQ(2, q.GetKeyCount());
    EXPECT_FLOAT_EQ(0.5f, q.GetKey(1).value.x);
    EXPECT_FLOAT_EQ(1.0f, q.GetKey(1).value.w);
    // "m_IsActive" on the transform class is an ordinary float curve.
    clip->SetCurve("", 4, 0, "m_IsActive", &x);
    ASSERT_EQ(1u, clip->GetFloatCurves().size());
    EXPECT_EQ(4, clip->GetFloatCurves()[0].classID);
}

TEST_F(AnimationClipTest, SetCurveErrorsCarryTheirMessagesAndKeepTheOtherCurves)
{
    AnimationClip* clip = NewClip();
    AnimationCurve c = Linear(0, 0, 1, 1);
    clip->SetCurve("Leg", 4, 0, "m_LocalScale", nullptr); // nothing there: no effect
    // Gives the path a scale record, which the refused removals below must leave alone.
    clip->SetCurve("Leg", 4, 0, "m_LocalScale.y", &c);
    struct Case
    {
        int classID;
        const char* attribute;
        bool withCurve;
        const char* message;
    } cases[] = {
        {-1, "m_Foo", true, "Can't assign curve because the type does not inherit from Component."},
        {4, "m_LocalPosition.q", true,
         "Can't assign curve because m_LocalPosition.q is not a valid Transform property."},
        {4, "m_LocalScale.x", false,
         "Can't remove individual scale animation curve m_LocalScale.x you must remove the entire animation curve with "
         "m_LocalScale."},
        {4, "localRotation.x", false,
         "Can't remove individual animation rotation curve localRotation.x you must remove the entire animation curve "
         "with m_LocalRotation."},
        {4, "m_LocalPosition.z", false,
         "Can't remove individual position animation curve m_LocalPosition.z you must remove the entire animation "
         "curve with m_LocalPosition."},
    };
    // Each case gets a fresh log, so a message from an earlier case cannot make a later one pass.
    for (const Case& k : cases)
    {
        LogCapture log;
        clip->SetCurve("Leg", k.classID, 0, k.attribute, k.withCurve ? &c : nullptr);
        EXPECT_TRUE(log.Contains(k.message)) << k.attribute << "\n" << log.Text();
    }
    // The bad component letter leaves the appended position record, empty.
    ASSERT_EQ(1u, clip->GetPositionCurves().size());
    EXPECT_EQ(0, clip->GetPositionCurves()[0].curve.GetKeyCount());
    ASSERT_EQ(1u, clip->GetScaleCurves().size());
    // Both keys are still there after the refused removal of m_LocalScale.x.
    EXPECT_EQ(2, clip->GetScaleCurves()[0].curve.GetKeyCount());
    // Naming the whole property is the accepted way to remove it, and the record itself
    // disappears, not just its keys.
    clip->SetCurve("Leg", 4, 0, "m_LocalScale", nullptr);
    EXPECT_TRUE(clip->GetScaleCurves().empty());
}

TEST_F(AnimationClipTest, EventsAreKeptInTimeOrderWithTheLaterOfEqualTimesFirst)
{
    AnimationClip* clip = NewClip();
    // "a" and "a2" share the time 0.2. The list grows as b, then a b, then a b c, and "a2" goes in
    // front of "a" because it was added later.
    const char* names[] = {"b", "a", "c", "a2"};
    float times[] = {0.5f, 0.2f, 0.9f, 0.2f};
    for (int i = 0; i < 4; ++i)
    {
        AnimationEvent e;
        e.time = times[i];
        e.functionName = names[i];
        clip->AddEvent(e);
    }
    std::vector<std::string> order;
    for (const AnimationEvent& e : clip->GetEvents())
        order.push_back(e.functionName);
    EXPECT_EQ((std::vector<std::string>{"a2", "a", "b", "c"}), order);
}

// An animator clip loses its muscle clip on any curve edit, and nothing
// keeps a pointer into the freed constant; continuity fixes, failed removals
// and added events (which the constant does not hold) keep it.
TEST_F(AnimationClipTest, EditsDropTheMuscleClipAndOnlyThey)
{
    AnimationClip* clip = NewClip();
    clip->m_AnimationType = AnimationClip::kGeneric;
    auto install = [&]
    {
        // The constant comes from the clip's own allocator, so the allocator's block count can
        // show later whether it was really freed.
        kinvora::ClipMuscleConstant* muscle = kinvora::CreateClipMuscleConstant(clip->GetAllocator(), 16);
        clip->InstallMuscleClip(muscle, 1680);
        clip->GetBindingConstant().genericBindings.resize(2);
    };
    install();
    // No curve matches, so nothing is edited and the muscle clip stays.
    clip->SetCurve("", 114, 0, "m_Missing", nullptr); // nothing to remove
    EXPECT_NE(nullptr, clip->GetMuscleClip());
    clip->EnsureQuaternionContinuity();
    EXPECT_NE(nullptr, clip->GetMuscleClip());
    AnimationEvent e;
    clip->AddEvent(e);
    EXPECT_NE(nullptr, clip->GetMuscleClip());
    // Adding an event leaves the two bindings in place along with the muscle clip.
    EXPECT_EQ(2u, clip->GetBindingConstant().genericBindings.size());
    clip->ClearCurves();
    EXPECT_EQ(nullptr, clip->GetMuscleClip());
    // A null pointer alone would not prove the memory was returned; the block count of 0 does.
    EXPECT_EQ(0, clip->GetAllocator().GetBlockCount());
    EXPECT_TRUE(clip->GetBindingConstant().genericBindings.empty());
    install();
    // An animation type the clip does not accept: the consistency check puts it back to 1 and
    // drops the muscle clip that was installed again above.
    clip->m_AnimationType = 7;
    clip->CheckConsistency();
    EXPECT_EQ(1, clip->m_AnimationType);
    EXPECT_EQ(nullptr, clip->GetMuscleClip());
}

TEST_F(AnimationClipTest, ExtractCurveRangeSamplesItsEnds)
{
    AnimationCurve c;
    // The keys are (0, 0), (2, 20) and (4, 40).
    for (float t : {0.0f, 2.0f, 4.0f})
        c.AddKey(Keyframe(t, t * 10));
    AnimationCurve out;
    // Neither 1 nor 3 has a key, so both ends are sampled, and the key at 2 is kept between them.
    // Times are shifted to start at 0, which turns 1, 2, 3 into 0, 1, 2.
    ASSERT_TRUE(ExtractCurveRange(c, out, 1, 3));
    ASSERT_EQ(3, out.GetKeyCount());
    EXPECT_FLOAT_EQ(0, out.GetKey(0).time);
    EXPECT_FLOAT_EQ(1, out.GetKey(1).time);
    EXPECT_FLOAT_EQ(20, out.GetKey(1).value);
    EXPECT_FLOAT_EQ(2, out.GetKey(2).time);
    // A range of no length is refused, and so is one that starts after the last key at 4.
    EXPECT_FALSE(ExtractCurveRange(c, out, 0.5f, 0.5f));
    EXPECT_FALSE(ExtractCurveRange(c, out, 5, 6));
}

TEST_F(AnimationClipTest, KeysWithEqualTimesGiveNoDivisionByZero)
{
    AnimationCurveQuat q;
    auto& keys = q.GetKeys();
    keys.resize(2);
    // The time between the keys is 0, which a slope computed as difference over time would divide
    // by.
    keys[0].time = keys[1].time = 0.5f;
    keys[0].value = Quaternionf(0, 0, 0, 1);
    keys[1].value = Quaternionf(0, 1, 0, 0);
    EnsureQuaternionContinuity(q);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(std::isfinite(q.GetKey(0).inSlope[i]) && std::isfinite(q.GetKey(1).outSlope[i]));
    KeyframeTpl<float> a(1, 2), b(1, 5);
    KeyframeTpl<float> mid = SampleKeyAt(a, b, 1.0f);
    // Both keys are at time 1, so there is no interval to interpolate over, and the first key's
    // value 2 is returned rather than 5.
    EXPECT_EQ(2.0f, mid.value);
}

TEST_F(AnimationClipTest, LoopFrameOfAFrameRangeCarriesTheFirstValue)
{
    AnimationClip* source = NewClip("walk");
    source->SetSampleRate(30);
    AnimationCurve c;
    c.AddKey(Keyframe(0, 1));
    c.AddKey(Keyframe(1, 3));
    c.AddKey(Keyframe(2, 5));
    source->SetCurve("", 114, 0, "m_Speed", &c);
    AnimationClip* target = NewClip("part");
    target->ClearCurves();
    // Copies the first second and asks for a loop frame. The source keys at 0 and 1 are carried
    // over, and a third is added one frame later, at 1 + 1/30, with the value 1 of the first key;
    // the source key at 2 is out of range.
    CopyAnimationClipRange(*source, *target, 0.0f, 1.0f, true);
    ASSERT_EQ(1u, target->GetFloatCurves().size());
    const AnimationCurve& copied = target->GetFloatCurves()[0].curve;
    ASSERT_EQ(3, copied.GetKeyCount());
    EXPECT_NEAR(1.0f + 1.0f / 30, copied.GetKey(2).time, 1e-5f);
    EXPECT_EQ(1.0f, copied.GetKey(2).value);
}

// Golden bytes written by hand from the packing rules: the identity
// rotation packs as field 3 (largest w), x = 255 in 9 bits, y and z = 511
// in 10 bits: 3 | 255 << 3 | 511 << 12 | 511 << 22.
TEST_F(AnimationClipTest, CompressedRotationsHaveTheirGoldenBytesAndComeBack)
{
    AnimationClip* clip = NewClip("turn");
    clip->GetRotationCurves().emplace_back();
    RotationCurveRecord& r = clip->GetRotationCurves().back();
    r.path = "A";
    r.curve.GetKeys().resize(3);
    float times[] = {0.0f, 0.5f, 1.0f};
    for (int i = 0; i < 3; ++i)
    {
        r.curve.GetKeys()[i].time = times[i];
        // The last key is the negated identity: the same rotation, but with a sign that the packed
        // form has to preserve.
        r.curve.GetKeys()[i].value = i == 2 ? Quaternionf(0, 0, 0, -1) : Quaternionf(0, 0, 0, 1);
    }
    clip->m_Compressed = true;
    std::vector<uint8_t> bytes = Write(*clip);
    const uint32_t identity = 3u | (255u << 3) | (511u << 12) | (511u << 22);
    // Differs from the identity word in bit 2 alone: 3 | 4 = 7 marks the largest component as
    // negative.
    const uint32_t negative = 7u | (255u << 3) | (511u << 12) | (511u << 22);
    // m_Values: item count 3, then 12 data bytes.
    std::vector<uint8_t> values = {3, 0, 0, 0, 12, 0, 0, 0};
    // Each word is laid out with its lowest byte first.
    for (uint32_t word : {identity, identity, negative})
        for (int b = 0; b < 4; ++b)
            values.push_back(uint8_t(word >> (8 * b)));
    auto found = std::search(bytes.begin(), bytes.end(), values.begin(), values.end());
    ASSERT_NE(bytes.end(), found);
    // The time deltas 0, 50, 50 at bit size 6, least significant bit first:
    // 0 in bits 0-5, 50 in bits 6-11 and 12-17: bytes 0x80 0x2C 0x03.
    std::vector<uint8_t> times6 = {3, 0, 0, 0, 3, 0, 0, 0, 0x80, 0x2C, 0x03, 0, 6, 0, 0, 0};
    EXPECT_NE(bytes.end(), std::search(bytes.begin(), bytes.end(), times6.begin(), times6.end()));

    AnimationClip* read = NewClip("read");
    ASSERT_TRUE(Read(*read, bytes));
    ASSERT_EQ(1u, read->GetRotationCurves().size());
    const AnimationCurveQuat& q = read->GetRotationCurves()[0].curve;
    ASSERT_EQ(3, q.GetKeyCount());
    EXPECT_FLOAT_EQ(0.5f, q.GetKey(1).time);
    // Zero has no exact code: 255 lies just below the middle of the 9-bit span 0 to 511, so x
    // comes back slightly negative. The tolerance allows for that.
    EXPECT_NEAR(-0.002f, q.GetKey(0).value.x, 0.001f);
    EXPECT_NEAR(1.0f, q.GetKey(0).value.w, 0.0001f);
    EXPECT_NEAR(-1.0f, q.GetKey(2).value.w, 0.0001f);
    EXPECT_EQ("A", read->GetRotationCurves()[0].path);
}

TEST_F(AnimationClipTest, NegativeTimesWarnOnceWhenWrittenCompressed)
{
    AnimationClip* clip = NewClip("early");
    // Two curves with negative times, so that the single warning counted below shows it is given
    // per clip and not per curve.
    for (int i = 0; i < 2; ++i)
    {
        clip->GetRotationCurves().emplace_back();
        auto& keys = clip->GetRotationCurves().back().curve.GetKeys();
        keys.resize(2);
        keys[0].time = -0.5f;
        keys[1].time = 0.5f;
        keys[0].value = keys[1].value = Quaternionf(0, 0, 0, 1);
    }
    clip->m_Compressed = true;
    LogCapture log;
    std::vector<uint8_t> bytes = Write(*clip);
    EXPECT_EQ(1u, log.Count("contains negative time keys"));
    AnimationClip* read = NewClip("read");
    ASSERT_TRUE(Read(*read, bytes));
    // The first time is raised to 0, and the second comes back as 1.0 instead of 0.5. Times are
    // stored as deltas, so the gap of one second between the keys survives and the curve as a
    // whole moves later.
    EXPECT_FLOAT_EQ(0.0f, read->GetRotationCurves()[0].curve.GetKey(0).time);
    EXPECT_FLOAT_EQ(1.0f, read->GetRotationCurves()[0].curve.GetKey(1).time);
}

// A clip without muscle data writes a default one with size 0 and has none
// after reading; the same curves come back uncompressed.
TEST_F(AnimationClipTest, UncompressedClipRoundTripsWithItsDefaultMuscleClip)
{
    AnimationClip* clip = NewClip("walk");
    AnimationCurve c = Linear(0, 1, 2, 3);
    // One transform curve and one plain float curve, so both kinds of record make the round trip.
    clip->SetCurve("Hip/Knee", 4, 0, "m_LocalPosition.y", &c);
    clip->SetCurve("", 114, 0, "m_Speed", &c);
    AnimationEvent e;
    e.time = 0.25f;
    e.functionName = "Step";
    e.intParameter = 7;
    clip->AddEvent(e);
    std::vector<uint8_t> bytes = Write(*clip);
    AnimationClip* read = NewClip("read");
    ASSERT_TRUE(Read(*read, bytes));
    read->PostLoad(0);
    EXPECT_EQ(nullptr, read->GetMuscleClip());
    EXPECT_EQ(0u, read->GetMuscleClipSize());
    ASSERT_EQ(1u, read->GetPositionCurves().size());
    EXPECT_EQ("Hip/Knee", read->GetPositionCurves()[0].path);
    EXPECT_FLOAT_EQ(3.0f, read->GetPositionCurves()[0].curve.GetKey(1).value.y);
    ASSERT_EQ(1u, read->GetEvents().size());
    EXPECT_EQ("Step", read->GetEvents()[0].functionName);
    EXPECT_EQ(7, read->GetEvents()[0].intParameter);
    // The curves end at 2 and the event at 0.25 lies inside them, so the range is that of the
    // curves.
    EXPECT_EQ(std::make_pair(0.0f, 2.0f), read->GetRange());
    // Writing the clip again must give identical bytes, which also covers the fields not compared
    // one by one above.
    EXPECT_EQ(bytes, Write(*read));
}

// A damaged recorded muscle clip size reserves nothing unreasonable and the
// clip still reads.
TEST_F(AnimationClipTest, ImplausibleMuscleClipSizeReservesNothing)
{
    AnimationClip* clip = NewClip("walk");
    std::vector<uint8_t> bytes = Write(*clip);
    AnimationClip* probe = NewClip("probe");
    // The size member follows the bounds: find 0 after six zero floats by
    // writing a recognisable size and searching for it.
    probe->InstallMuscleClip(kinvora::CreateClipMuscleConstant(probe->GetAllocator(), 16), 0x1234567);
    std::vector<uint8_t> marked = Write(*probe);
    // 0x1234567 with its lowest byte first.
    const uint8_t marker[] = {0x67, 0x45, 0x23, 0x01};
    auto at = std::search(marked.begin(), marked.end(), marker, marker + 4);
    ASSERT_NE(marked.end(), at);
    // A claim of 3.75 GiB, far beyond what the stream holds.
    uint32_t huge = 0xF0000000u;
    std::memcpy(&*at, &huge, 4);
    AnimationClip* read = NewClip("read");
    ASSERT_TRUE(Read(*read, marked));
    // The read succeeds, and the clip's allocator has kept to 4096 bytes at most instead of
    // following the recorded size.
    EXPECT_LE(read->GetAllocator().GetCurrentCapacity(), 4096u);
}

// A compressed curve whose time bits claim more than 32 bits per item is
// refused with a clear error; the clip reads on and that record has no keys.
TEST_F(AnimationClipTest, CompressedTimesWiderThan32BitsAreRefused)
{
    AnimationClip* clip = NewClip("turn");
    clip->GetRotationCurves().emplace_back();
    RotationCurveRecord& r = clip->GetRotationCurves().back();
    r.curve.GetKeys().resize(3);
    float times[] = {0.0f, 0.5f, 1.0f};
    for (int i = 0; i < 3; ++i)
    {
        r.curve.GetKeys()[i].time = times[i];
        r.curve.GetKeys()[i].value = Quaternionf(0, 0, 0, 1);
    }
    clip->m_Compressed = true;
    std::vector<uint8_t> bytes = Write(*clip);
    // The same times as in the golden test, so the packed block has the same bytes.
    std::vector<uint8_t> times6 = {3, 0, 0, 0, 3, 0, 0, 0, 0x80, 0x2C, 0x03, 0, 6, 0, 0, 0};
    auto at = std::search(bytes.begin(), bytes.end(), times6.begin(), times6.end());
    ASSERT_NE(bytes.end(), at);
    // Byte 12 is the low byte of the bit size, after two counts of 4 bytes, 3 data bytes and 1 of
    // padding. 33 is the smallest width over the limit.
    at[12] = 33;
    AnimationClip* read = NewClip("read");
    LogCapture log;
    // The damage stays within one curve: the read as a whole succeeds, and the record is kept
    // without keys.
    EXPECT_TRUE(Read(*read, bytes));
    EXPECT_TRUE(log.Contains("is damaged")) << log.Text();
    ASSERT_EQ(1u, read->GetRotationCurves().size());
    EXPECT_EQ(0, read->GetRotationCurves()[0].curve.GetKeyCount());
}
// The curves inside the clip's records are version-2 nodes whose key vector
// and wrap modes carry the inner meta flag; vector and rotation keys read
// back from their raw blocks, and a key count that the stream cannot hold
// fails the read with an empty record instead of a huge allocation.
TEST_F(AnimationClipTest, CurveRecordsDescribeVersionTwoAndReadTheirKeysAsBlocks)
{
    AnimationClip* clip = NewClip("walk");
    AnimationCurve c = Linear(0, 1, 2, 3);
    clip->SetCurve("Hip", 4, 0, "m_LocalPosition.x", &c);
    clip->SetCurve("Hip", 4, 0, "m_LocalRotation.w", &c);
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    // The description comes from the types and not from the contents: the float curve path is
    // found below although this clip has no float curve.
    clip->DescribeFields(builder);
    for (const char* path : {"m_RotationCurves.Array.data.curve", "m_PositionCurves.Array.data.curve",
                             "m_FloatCurves.Array.data.curve"})
    {
        const TypeTree* curve = FindTypeTreeNode(tree, path);
        ASSERT_NE(nullptr, curve) << path;
        EXPECT_EQ(2, curve->m_Version) << path;
        // The flag is expected on each direct child of the curve node; the path and name in the
        // message tell which one lacks it.
        for (const TypeTree& child : curve->m_Children)
            EXPECT_EQ(1u, child.m_MetaFlag & 1u) << path << "." << child.m_Name.c_str();
    }

    std::vector<uint8_t> bytes = Write(*clip);
    AnimationClip* read = NewClip("read");
    ASSERT_TRUE(Read(*read, bytes));
    ASSERT_EQ(1u, read->GetPositionCurves().size());
    ASSERT_EQ(1u, read->GetRotationCurves().size());
    EXPECT_FLOAT_EQ(3.0f, read->GetPositionCurves()[0].curve.GetKey(1).value.x);
    EXPECT_FLOAT_EQ(3.0f, read->GetRotationCurves()[0].curve.GetKey(1).value.w);
    EXPECT_FLOAT_EQ(2.0f, read->GetRotationCurves()[0].curve.GetKey(1).time);
    // Compares the whole stream, so the block reading of keys must restore the slopes and wrap
    // modes it carries as well.
    EXPECT_EQ(bytes, Write(*read));

    // The position curve's key count (2) is the first 2 after the "Hip"
    // path of the rotation record; make it claim more keys than remain.
    const uint8_t hip[] = {3, 0, 0, 0, 'H', 'i', 'p', 0};
    auto at = std::search(bytes.begin(), bytes.end(), hip, hip + sizeof(hip));
    ASSERT_NE(bytes.end(), at);
    const uint8_t two[] = {2, 0, 0, 0};
    auto count = std::search(at + sizeof(hip), bytes.end(), two, two + 4);
    ASSERT_NE(bytes.end(), count);
    // Lowest byte first this is 0x10000000, a claim of 268435456 keys.
    const uint8_t many[] = {0x00, 0x00, 0x00, 0x10};
    std::copy(many, many + 4, count);
    AnimationClip* damaged = NewClip("damaged");
    LogCapture log;
    // Unlike the damaged time bits of a compressed curve, a count the stream cannot hold makes the
    // whole read fail.
    EXPECT_FALSE(Read(*damaged, bytes));
    EXPECT_TRUE(log.Contains("Corrupt array length")) << log.Text();
    // Holds whether or not the failed read left a position record behind; if it did, that record
    // must have no keys.
    for (const Vector3CurveRecord& r : damaged->GetPositionCurves())
        EXPECT_EQ(0, r.curve.GetKeyCount());
}
} // namespace
