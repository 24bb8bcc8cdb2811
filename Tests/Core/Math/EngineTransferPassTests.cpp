/*
 * Runs a struct holding one curve and one gradient through the engine's write, read, describe and
 * remap passes and checks what each one produces. All of them go through the same Transfer
 * template, so one list of fields fixes the byte order, the tree paths and what gets visited.
 * FillFields gives both tests the same content. The first test writes to a cache, compares the
 * bytes with the helper writer and reads them back into a struct that is already in use. The
 * second builds a type tree and then remaps the fields in place.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Tests/Core/Math/TransferTestHelpers.h"

// The curve and gradient go through the engine's own transfer passes, as
// they do inside serialised objects.
namespace
{
struct MathFields
{
    AnimationCurve m_Curve;
    Gradient m_Gradient;

    // Reading and writing both run these two calls, so their order is the stored order: the curve
    // takes bytes 0 to 59 and the gradient starts at 60. The names become parts of tree paths such
    // as m_Gradient.key0.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Curve, "m_Curve");
        transfer.Transfer(m_Gradient, "m_Gradient");
    }
    static const char* GetTypeString() { return "MathFields"; }
};

// The size sum and the count checks below rely on three curve keys, three colour keys and two
// alpha keys. The two wrap modes differ, so codes swapped on the way would show after reading.
void FillFields(MathFields& fields)
{
    Keyframe first(0.0f, 1.0f);
    Keyframe middle(0.5f, 3.0f);
    middle.inSlope = 2.0f;
    middle.outSlope = std::numeric_limits<float>::infinity(); // stepped to the last key
    Keyframe last(2.0f, -1.0f);
    fields.m_Curve.AddKey(first);
    fields.m_Curve.AddKey(middle);
    fields.m_Curve.AddKey(last);
    fields.m_Curve.SetPreWrapMode(kScriptWrapPingPong);
    fields.m_Curve.SetPostWrapMode(kScriptWrapLoop);

    const GradientColorKey colors[] = {
        {ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 1, 0, 1), 0.4f}, {ColorRGBAf(0, 0, 1, 1), 1.0f}};
    const GradientAlphaKey alphas[] = {{0.25f, 0.0f}, {1.0f, 1.0f}};
    fields.m_Gradient.SetKeys(colors, 3, alphas, 2);
}
} // namespace

TEST(EngineTransferPasses, CurveAndGradientRoundTripThroughTheBinaryWriteAndReadPasses)
{
    MathFields original;
    FillFields(original);
    CachedWriter cache;
    BinaryStreamWriter writer(cache, 0);
    writer.Transfer(original, "Base");
    // Curve: key count, three 16-byte keys, two wrap codes; gradient: 66
    // bytes padded to 68.
    ASSERT_EQ(cache.GetPosition(), size_t(4 + 3 * 16 + 4 + 4 + 68));

    // The value types' own test passes lay the bytes out the same way.
    TransferTest::Writer reference;
    original.Transfer(reference);
    ASSERT_EQ(reference.bytes.size(), cache.GetPosition());
    EXPECT_EQ(0, std::memcmp(reference.bytes.data(), cache.GetData(), cache.GetPosition()));

    // The target holds other keys and a warm cache: reading replaces the
    // keys and drops the cache.
    MathFields back;
    back.m_Curve.AddKey(Keyframe(0.0f, 100.0f));
    back.m_Curve.AddKey(Keyframe(10.0f, 200.0f));
    back.m_Curve.Evaluate(5.0f);
    CachedReader input(cache.GetData(), cache.GetPosition(), "math fields");
    BinaryStreamReader reader(input, 0);
    reader.Transfer(back, "Base");
    EXPECT_FALSE(reader.HasFailed());
    // Nothing left over means that the gradient's two padding bytes were consumed as well.
    EXPECT_EQ(input.GetRemaining(), 0u);

    ASSERT_EQ(back.m_Curve.GetKeyCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(back.m_Curve.GetKey(i).time, original.m_Curve.GetKey(i).time) << i;
        EXPECT_EQ(back.m_Curve.GetKey(i).value, original.m_Curve.GetKey(i).value) << i;
        EXPECT_EQ(back.m_Curve.GetKey(i).inSlope, original.m_Curve.GetKey(i).inSlope) << i;
        EXPECT_EQ(back.m_Curve.GetKey(i).outSlope, original.m_Curve.GetKey(i).outSlope) << i;
    }
    EXPECT_EQ(back.m_Curve.GetPreWrapMode(), kScriptWrapPingPong);
    EXPECT_EQ(back.m_Curve.GetPostWrapMode(), kScriptWrapLoop);
    // Time 5.0 was evaluated before reading, so a stale cache would answer from the old keys. The
    // times -0.75, 3.1 and 5.0 lie outside the key range 0 to 2 and exercise the wrap modes, while
    // 1.0 lies in the stepped segment.
    for (float t : {5.0f, -0.75f, 0.25f, 1.0f, 3.1f})
        EXPECT_EQ(back.m_Curve.Evaluate(t), original.m_Curve.EvaluateUncached(t)) << t;

    EXPECT_EQ(back.m_Gradient.GetNumColorKeys(), 3);
    EXPECT_EQ(back.m_Gradient.GetNumAlphaKeys(), 2);
    for (float t : {0.0f, 0.2f, 0.4f, 0.7f, 1.0f})
        EXPECT_EQ(back.m_Gradient.Evaluate(t).GetUInt32(), original.m_Gradient.Evaluate(t).GetUInt32()) << t;
}

TEST(EngineTransferPasses, TheDescribePassNamesTheTypesAndTheRemapPassLeavesThemAlone)
{
    MathFields fields;
    FillFields(fields);
    TypeTree root;
    TypeTreeBuilder builder(root, 0, &fields, sizeof(fields));
    builder.Transfer(fields, "Base");
    // The top-level field is the tree's root.
    EXPECT_EQ(root.m_Type, "MathFields");
    ASSERT_EQ(root.m_Children.size(), 2u);
    const TypeTree* curve = FindTypeTreeNode(root, "m_Curve");
    // ASSERT ends the test on null, so the lines below can dereference the pointer.
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->m_Type, "AnimationCurve");
    const TypeTree* key = FindTypeTreeNode(root, "m_Curve.m_Curve.Array.data");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->m_Type, "Keyframe");
    EXPECT_EQ(key->m_ByteSize, 16);
    const TypeTree* gradient = FindTypeTreeNode(root, "m_Gradient");
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->m_Type, "GradientNEW");
    // Eight keys, eight colour times, eight alpha times and two counts make 26.
    EXPECT_EQ(gradient->m_Children.size(), 26u);
    const TypeTree* color = FindTypeTreeNode(root, "m_Gradient.key0");
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->m_Type, "ColorRGBA");
    EXPECT_EQ(color->m_MetaFlag & 1u, 1u);

    // Value types hold no references: the remap pass changes nothing.
    ReferenceRemapper remapper(0, true);
    remapper.Transfer(fields, "Base");
    EXPECT_EQ(fields.m_Curve.GetKeyCount(), 3);
    EXPECT_EQ(fields.m_Gradient.GetNumColorKeys(), 3);
}
