/*
 * Checks the hashing, storage and blending of typed animation values against results worked out by
 * hand. A constant lists typed entries and gives each an index into the storage of its kind;
 * arrays and masks are created from that constant, and the copy and blend functions then work on
 * them. Objects are made and destroyed through one counting allocator, which lets tests check for
 * leaks and for allocations during a blend. The array blend tests share a helper with a single
 * slot per kind, so they read slot 0 throughout.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "Runtime/Kinvora/Crc32.h"
#include "Runtime/Kinvora/ValueArray.h"
#include "Runtime/Kinvora/ValueArrayBlend.h"
#include "Tests/Kinvora/KinvoraTestSupport.h"

using namespace kinvora;
using namespace kinvora::math;

namespace
{
// Gives an independent reference for StringToHash: zlib's CRC-32 started from 0 over the
// characters, without the terminating null.
uint32_t ZlibCrc(const char* text)
{
    return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(text), uInt(std::strlen(text))));
}

// One value of each kind but bools: position, quaternion, scale, float, int.
struct OneOfEachKind
{
    // The five types differ, so each kind gets exactly one slot at index 0. The mask is switched
    // fully on here because a newly created mask is clear and a blend under it would change
    // nothing.
    explicit OneOfEachKind(memory::Allocator& allocator) : m_Allocator(allocator)
    {
        const uint32_t types[] = {kPositionType, kQuaternionType, kScaleType, kFloatType, kIntType};
        m_Constant = CreateValueArrayConstant(types, 5, allocator);
        m_Mask = CreateValueArrayMask(m_Constant, allocator);
        SetValueArrayMask(*m_Mask, true);
    }
    // Runs before the allocator goes away, because the tests declare the allocator first. Arrays
    // made through Make are released here too, so tests must not destroy them.
    ~OneOfEachKind()
    {
        for (ValueArray* v : m_Arrays)
            DestroyValueArray(v, m_Allocator);
        DestroyValueArrayMask(m_Mask, m_Allocator);
        DestroyValueArrayConstant(m_Constant, m_Allocator);
    }
    // The helper keeps ownership of the returned array. A test can go on writing to it, for
    // instance to plant a value that a masked blend must not touch.
    ValueArray* Make(const float4& p, const float4& q, const float4& s, float f, int32_t i)
    {
        ValueArray* v = CreateValueArray(m_Constant, m_Allocator);
        v->m_PositionValues[0] = p;
        v->m_QuaternionValues[0] = q;
        v->m_ScaleValues[0] = s;
        v->m_FloatValues[0] = f;
        v->m_IntValues[0] = i;
        m_Arrays.push_back(v);
        return v;
    }
    memory::Allocator& m_Allocator;
    ValueArrayConstant* m_Constant = nullptr;
    ValueArrayMask* m_Mask = nullptr;
    std::vector<ValueArray*> m_Arrays;
};
} // namespace

TEST(KinvoraValueArray, StringHashIsTheStandardCrcAndEmptyIsZero)
{
    // The CRC-32 of no bytes is 0, and a null pointer is given that same hash instead of being
    // read.
    EXPECT_EQ(0u, StringToHash(""));
    EXPECT_EQ(0u, StringToHash(nullptr));
    for (const char* name : {"GravityWeight", "Base Layer.Idle", "a", "Speed"})
        EXPECT_EQ(ZlibCrc(name), StringToHash(name)) << name;
}

TEST(KinvoraValueArray, WellKnownValueTableHasItsNamesInOrder)
{
    const WellKnownValue* table = GetWellKnownValueIDs();
    struct Row
    {
        uint32_t index;
        const char* name;
    } rows[] = {{0, "T"}, {12, "Result"}, {43, "GravityWeight"}, {67, "LeftFoot.WeightT"}, {102, "DynamicCurve"}};
    // Spot checks at both ends and in between: a name inserted or dropped inside the table shifts
    // the later rows and fails here. The stored ID must also equal the hash of the name beside it.
    for (const Row& row : rows)
    {
        EXPECT_STREQ(row.name, table[row.index].m_Name);
        EXPECT_EQ(ZlibCrc(row.name), GetWellKnownValueID(row.index)) << row.name;
    }
    EXPECT_EQ(ZlibCrc("GravityWeight"), GetWellKnownValueID(kGravityWeightValue));
}

TEST(KinvoraValueArray, ConstantsIndexEachStorageKindOnItsOwn)
{
    CountingKinvoraAllocator allocator;
    const uint32_t types[] = {kFloatType, kBoolType, kFloatType, kTriggerType, kPositionType, 5};
    ValueArrayConstant* constant = CreateValueArrayConstant(types, 6, allocator);
    ASSERT_NE(nullptr, constant);
    // Indices count up separately per storage kind. The two floats get 0 and 1; the bool gets 0
    // and the trigger 1, because those two share storage; the position starts again at 0.
    const uint32_t expected[] = {0, 0, 1, 1, 0, 0};
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(expected[i], constant->m_ValueArray[i].m_Index) << i;

    ValueArrayConstant* ofType = CreateValueArrayConstantOfType(kScaleType, 3, allocator);
    ASSERT_EQ(3u, ofType->m_Count);
    EXPECT_EQ(2u, ofType->m_ValueArray[2].m_Index);
    EXPECT_EQ(uint32_t(kScaleType), ofType->m_ValueArray[2].m_Type);

    // Two entries carry the same ID to show that the search returns the first, entry 0 and not
    // entry 2. An unknown ID and a null constant both give -1.
    constant->m_ValueArray[0].m_ID = 7;
    constant->m_ValueArray[2].m_ID = 7;
    EXPECT_EQ(0, FindValueIndex(constant, 7));
    EXPECT_EQ(-1, FindValueIndex(constant, 8));
    EXPECT_EQ(-1, FindValueIndex(nullptr, 7));

    // Copies only the first two entries of six, and the comparison covers whole entries: type, ID
    // and index.
    ValueArrayConstant* copy = CopyValueArrayConstant(*constant, 2, allocator);
    ASSERT_EQ(2u, copy->m_Count);
    EXPECT_EQ(0, std::memcmp(copy->m_ValueArray.Get(), constant->m_ValueArray.Get(), 2 * sizeof(ValueConstant)));
    // Asking for 7 of 6 entries yields null, so there is nothing to destroy. Asking for 0 yields a
    // real object with a null entry array, which still has to be destroyed below.
    EXPECT_EQ(nullptr, CopyValueArrayConstant(*constant, 7, allocator)) << "more entries than the source has";
    ValueArrayConstant* empty = CopyValueArrayConstant(*constant, 0, allocator);
    EXPECT_TRUE(empty->m_ValueArray.IsNull());

    for (ValueArrayConstant* c : {constant, ofType, copy, empty})
        DestroyValueArrayConstant(c, allocator);
    // Destroying null is allowed and must not disturb the live count checked next.
    DestroyValueArrayConstant(nullptr, allocator);
    EXPECT_EQ(0, allocator.m_Live);
}

TEST(KinvoraValueArray, ArraysAndMasksCountTheirKinds)
{
    CountingKinvoraAllocator allocator;
    const uint32_t types[] = {kBoolType, kTriggerType, kFloatType, kQuaternionType, kScaleType};
    ValueArrayConstant* constant = CreateValueArrayConstant(types, 5, allocator);
    ValueArray* values = CreateValueArray(constant, allocator);
    EXPECT_EQ(2u, values->m_BoolCount);
    EXPECT_EQ(1u, values->m_FloatCount);
    EXPECT_EQ(1u, constant->m_ValueArray[1].m_Index) << "the trigger shares the bool indices";
    // Fresh arrays start from neutral values and not from zero bytes: the identity rotation has w
    // = 1 and a neutral scale is 1 in its lanes.
    ExpectFloat4Near(float4(0, 0, 0, 1), values->m_QuaternionValues[0], 0);
    ExpectFloat4Near(float4(1, 1, 1, 1), values->m_ScaleValues[0], 0);
    EXPECT_FALSE(values->m_BoolValues[1]);
    // A kind without entries gets no storage at all, so its pointer must not be read.
    EXPECT_TRUE(values->m_IntValues.IsNull());

    ValueArrayMask* mask = CreateValueArrayMask(constant, allocator);
    // Masks hold no flags for bools or triggers, although the array made from the same constant
    // has two such slots.
    EXPECT_EQ(0u, mask->m_BoolCount);
    ASSERT_EQ(1u, mask->m_FloatCount);
    EXPECT_FALSE(mask->m_FloatValues[0]);
    InvertValueArrayMask(*mask);
    EXPECT_TRUE(mask->m_FloatValues[0] && mask->m_ScaleValues[0]);

    ValueArrayMask* other = CreateValueArrayMask(constant, allocator);
    // The first argument receives the result. ANDing with a fresh, clear mask clears the flags
    // that the inversion had just set.
    AndValueArrayMask(*mask, *other);
    EXPECT_FALSE(mask->m_FloatValues[0]);
    other->m_ScaleValues[0] = true;
    // Only the scale flag is set in the other mask, so the OR brings back scale and leaves the
    // quaternion flag clear.
    OrValueArrayMask(*mask, *other);
    EXPECT_TRUE(mask->m_ScaleValues[0]);
    EXPECT_FALSE(mask->m_QuaternionValues[0]);
    CopyValueArrayMask(*other, *mask);
    EXPECT_TRUE(other->m_ScaleValues[0]);

    EXPECT_TRUE(ValueArrayConstantFits(*constant, *values));
    // A valid index lies below the count of its kind. With one float, index 0 fits and index 1
    // does not.
    constant->m_ValueArray[2].m_Index = 1; // past the one float
    EXPECT_FALSE(ValueArrayConstantFits(*constant, *values));

    DestroyValueArrayMask(other, allocator);
    DestroyValueArrayMask(mask, allocator);
    DestroyValueArray(values, allocator);
    DestroyValueArrayConstant(constant, allocator);
    EXPECT_EQ(0, allocator.m_Live);
}

TEST(KinvoraValueArray, CopiesHonourCountsMapsTypesAndMasks)
{
    CountingKinvoraAllocator allocator;
    ValueArrayConstant* three = CreateValueArrayConstantOfType(kFloatType, 3, allocator);
    ValueArrayConstant* five = CreateValueArrayConstantOfType(kFloatType, 5, allocator);
    ValueArray* a = CreateValueArray(three, allocator);
    ValueArray* b = CreateValueArray(five, allocator);
    for (int i = 0; i < 3; ++i)
        a->m_FloatValues[i] = float(i + 1);
    for (int i = 0; i < 5; ++i)
        b->m_FloatValues[i] = -1;
    // The source has 3 floats and the destination 5. The copy stops at the smaller count, so the
    // last two keep their -1.
    ValueArrayCopy(*a, *b);
    const float afterCopy[] = {1, 2, 3, -1, -1};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(afterCopy[i], b->m_FloatValues[i]) << i;

    // Destination entries: float fed by source 2, float with no source, int
    // fed by a float (different types: skipped).
    const uint32_t destinationTypes[] = {kFloatType, kFloatType, kIntType};
    ValueArrayConstant* destination = CreateValueArrayConstant(destinationTypes, 3, allocator);
    ValueArray* d = CreateValueArray(destination, allocator);
    d->m_FloatValues[1] = 9;
    d->m_IntValues[0] = 4;
    // This map has one element per destination entry, naming the source entry to read. Entry 0
    // takes source 2, which holds 3; -1 means no source and keeps the 9; the int entry names a
    // float and keeps its 4.
    const int32_t fromMap[] = {2, -1, 0};
    // The map is checked against the source's entry count before it is used for indexing.
    ASSERT_TRUE(ValueIndexMapFits(fromMap, 3, *three));
    CopyValuesFromIndexMap(*three, *a, *destination, *d, fromMap);
    EXPECT_EQ(3, d->m_FloatValues[0]);
    EXPECT_EQ(9, d->m_FloatValues[1]);
    EXPECT_EQ(4, d->m_IntValues[0]);

    // The map now runs the other way, with one element per source entry naming the destination.
    // Source 0 holds 1 and overwrites the 9 in destination 1; the other two sources go nowhere.
    const int32_t toMap[] = {1, -1, -1};
    CopyValuesToIndexMap(*three, *a, *destination, *d, toMap);
    EXPECT_EQ(1, d->m_FloatValues[1]);

    // For three source entries the allowed range is -1 to 2. The first map holds 3, one past the
    // end, and the second holds -2, which is not the marker for no source.
    const int32_t badMaps[][3] = {{0, 3, -1}, {-2, 0, 0}};
    for (const auto& bad : badMaps)
        EXPECT_FALSE(ValueIndexMapFits(bad, 3, *three));

    ValueArrayMask* mask = CreateValueArrayMask(five, allocator);
    mask->m_FloatValues[4] = true;
    a->m_FloatValues[0] = 50;
    b->m_FloatValues[4] = 0;
    ValueArray* source = CreateValueArray(five, allocator);
    source->m_FloatValues[0] = 70;
    source->m_FloatValues[4] = 80;
    // Only flag 4 is set, so the 80 arrives while the 70 in slot 0 does not. The kept 1 comes from
    // the unmasked copy earlier in this test.
    ValueArrayCopyMasked(*source, *b, *mask);
    EXPECT_EQ(1, b->m_FloatValues[0]) << "unmasked value kept";
    EXPECT_EQ(80, b->m_FloatValues[4]);

    for (ValueArray* v : {a, b, d, source})
        DestroyValueArray(v, allocator);
    DestroyValueArrayMask(mask, allocator);
    for (ValueArrayConstant* c : {three, five, destination})
        DestroyValueArrayConstant(c, allocator);
    EXPECT_EQ(0, allocator.m_Live);
}

TEST(KinvoraValueBlend, BlendTable)
{
    CountingKinvoraAllocator allocator;
    OneOfEachKind kinds(allocator);
    const float4 q = Normalize4(float4(0.2f, 0.3f, 0.1f, 0.9f));
    ValueArray* def = kinds.Make(float4(4, 4, 4, 0), QuatIdentity(), float4(1, 1, 1, 1), 8, 0);
    ValueArray* in1 = kinds.Make(float4(1, 0, 0, 0), q, float4(-2, 2, 2, 1), 2, 5);
    // The negated quaternion describes the same rotation as q, but adding the two lane by lane at
    // equal weight would cancel to zero.
    ValueArray* in2 = kinds.Make(float4(0, 1, 0, 0), -q, float4(4, 4, 4, 1), 4, 6);
    ValueArray* out = kinds.Make(float4(), float4(), float4(), 0, 0);

    // Sampled after the last Make call, so the comparison at the end covers just the blends.
    const int before = allocator.m_Allocations;
    // One input of weight 0.25: the default makes up the other 0.75.
    const ValueArray* one[] = {in1};
    const float quarter[] = {0.25f};
    // The float becomes 0.5 + 6 = 6.5 and the position's x 0.25 + 3 = 3.25.
    ValueArrayBlend(*def, *out, one, quarter, 1, *kinds.m_Mask);
    EXPECT_FLOAT_EQ(0.25f * 2 + 0.75f * 8, out->m_FloatValues[0]);
    ExpectFloat4Near(float4(0.25f + 3, 3, 3, 0), out->m_PositionValues[0], 1e-6f);

    // Alone with weight 1: a negative scale lane keeps its sign.
    const float full[] = {1};
    ValueArrayBlend(*def, *out, one, full, 1, *kinds.m_Mask);
    ExpectFloat4Near(float4(-2, 2, 2, 1), out->m_ScaleValues[0], 1e-5f);
    EXPECT_EQ(5, out->m_IntValues[0]);

    // Weights over 1: neither default nor renormalisation; q and -q give q;
    // the heavier input's integer wins.
    const ValueArray* two[] = {in1, in2};
    const float heavy[] = {0.5f, 0.75f};
    // The weights add up to 1.25. The float is 1 + 3 = 4; dividing by the total would have given
    // 3.2.
    ValueArrayBlend(*def, *out, two, heavy, 2, *kinds.m_Mask);
    ExpectFloat4Near(float4(0.5f, 0.75f, 0, 0), out->m_PositionValues[0], 1e-6f);
    EXPECT_FLOAT_EQ(0.5f * 2 + 0.75f * 4, out->m_FloatValues[0]);
    EXPECT_EQ(6, out->m_IntValues[0]);
    const float halves[] = {0.5f, 0.5f};
    ValueArrayBlend(*def, *out, two, halves, 2, *kinds.m_Mask);
    ExpectFloat4Near(q, out->m_QuaternionValues[0], 1e-5f);
    EXPECT_EQ(5, out->m_IntValues[0]) << "first of equal weights";

    // A clear flag leaves the value alone.
    kinds.m_Mask->m_FloatValues[0] = false;
    out->m_FloatValues[0] = 123;
    ValueArrayBlend(*def, *out, one, full, 1, *kinds.m_Mask);
    EXPECT_EQ(123, out->m_FloatValues[0]);
    EXPECT_EQ(before, allocator.m_Allocations) << "blending allocates nothing";
}

TEST(KinvoraValueBlend, LayerBlendTable)
{
    CountingKinvoraAllocator allocator;
    OneOfEachKind kinds(allocator);
    ValueArray* def = kinds.Make(float4(0, 0, 0, 0), QuatIdentity(), float4(1, 1, 1, 1), 10, 1);
    ValueArray* layer = kinds.Make(float4(2, 0, 0, 0), QuatAxisAngle(float4(0, 1, 0, 0), 1.0f),
                                   float4(4, 4, 4, 1), 20, 7);
    ValueArray* out = kinds.Make(float4(9, 9, 9, 0), QuatIdentity(), float4(9, 9, 9, 9), 99, 99);
    // A set flag means that no layer has written the value yet, so the base must come from the
    // defaults. The 9s and 99s in the output would show up in the results if it were read too
    // early.
    ValueArrayMask* pending = CreateValueArrayMask(kinds.m_Constant, allocator);
    SetValueArrayMask(*pending, true);

    // The pending base is the default, and the flag clears.
    ValueArrayLayerBlend(*def, *layer, *kinds.m_Mask, 0.5f, false, *out, *pending);
    EXPECT_FLOAT_EQ(15, out->m_FloatValues[0]);
    ExpectFloat4Near(float4(1, 0, 0, 0), out->m_PositionValues[0], 1e-6f);
    ExpectFloat4Near(float4(2, 2, 2, 1), out->m_ScaleValues[0], 1e-5f);
    ExpectSameRotation(QuatAxisAngle(float4(0, 1, 0, 0), 0.5f), out->m_QuaternionValues[0], 1e-3f);
    EXPECT_EQ(1, out->m_IntValues[0]) << "weight 0.5 keeps the base integer";
    EXPECT_FALSE(pending->m_FloatValues[0]);

    // A second layer blends against the first one's result.
    ValueArrayLayerBlend(*def, *layer, *kinds.m_Mask, 0.51f, false, *out, *pending);
    EXPECT_FLOAT_EQ(0.49f * 15 + 0.51f * 20, out->m_FloatValues[0]);
    EXPECT_EQ(7, out->m_IntValues[0]) << "weight 0.51 takes the layer's integer";

    // Additive: base + w v, rotations multiplied by the weighted rotation.
    ValueArrayLayerBlend(*def, *layer, *kinds.m_Mask, 0.5f, true, *out, *pending);
    EXPECT_FLOAT_EQ(0.49f * 15 + 0.51f * 20 + 10, out->m_FloatValues[0]);

    // Full weight overrides.
    ValueArrayLayerBlend(*def, *layer, *kinds.m_Mask, 1.0f, false, *out, *pending);
    EXPECT_FLOAT_EQ(20, out->m_FloatValues[0]);
    ExpectFloat4Near(float4(4, 4, 4, 1), out->m_ScaleValues[0], 0);
    // The helper does not know this mask, so the test releases it itself.
    DestroyValueArrayMask(pending, allocator);
}

TEST(KinvoraValueBlend, ReferenceAndDeltaTable)
{
    CountingKinvoraAllocator allocator;
    OneOfEachKind kinds(allocator);
    const float4 q = Normalize4(float4(0.1f, 0.5f, -0.2f, 0.8f));
    ValueArray* a = kinds.Make(float4(3, 3, 3, 0), q, float4(4, 4, 4, 4), 3, 0);
    ValueArray* b = kinds.Make(float4(1, 1, 1, 0), QuatIdentity(), float4(1, 1, 1, 1), 1, 0);
    ValueArray* out = kinds.Make(float4(10, 10, 10, 0), QuatIdentity(), float4(1, 1, 1, 1), 10, 0);
    // Adds half the difference between a and b to the output: 10 + 0.5 × (3 - 1) = 11. Scale uses
    // the ratio raised to the weight, 4 to the power 0.5, which is 2.
    ValueArrayAddDelta(*a, *b, *out, 0.5f, *kinds.m_Mask);
    EXPECT_FLOAT_EQ(11, out->m_FloatValues[0]);
    ExpectFloat4Near(float4(11, 11, 11, 0), out->m_PositionValues[0], 1e-6f);
    ExpectFloat4Near(float4(2, 2, 2, 2), out->m_ScaleValues[0], 1e-5f);

    ValueArray* values = kinds.Make(float4(5, 5, 5, 0), q, float4(8, 8, 8, 8), 5, 0);
    // The reference comes first and the second argument is changed in place: 5 - 3 = 2 for the
    // float, 8 / 4 = 2 for scale, and a rotation taken relative to itself gives the identity.
    ValueArraySubtractReference(*a, *values, *kinds.m_Mask);
    ExpectFloat4Near(float4(0, 0, 0, 1), values->m_QuaternionValues[0], 1e-5f);
    EXPECT_FLOAT_EQ(2, values->m_FloatValues[0]);
    ExpectFloat4Near(float4(2, 2, 2, 2), values->m_ScaleValues[0], 1e-5f);
}

TEST(KinvoraValueBlend, DampFloatTable)
{
    // With damp time and step both 0.1 the value covers 0.1 / (0.1 + 0.1), half the way. A
    // negative step gives the same result as a positive one. A damp time of 0 or NaN jumps
    // straight to the target.
    struct Row
    {
        float dampTime, value, target, deltaTime, expected;
    } rows[] = {{0.1f, 0, 1, -0.1f, 0.5f}, {0.1f, 0, 1, 0.1f, 0.5f}, {0, 0, 1, 0.1f, 1}, {NAN, 0, 1, 0.1f, 1}};
    for (const Row& row : rows)
    {
        FloatDamper damper{row.dampTime, row.value};
        DampFloat(damper, row.target, row.deltaTime);
        EXPECT_FLOAT_EQ(row.expected, damper.m_Value) << row.dampTime;
    }
}
