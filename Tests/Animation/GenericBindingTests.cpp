/*
 * Checks how an animation binding, made of a path, a class and a hashed attribute, becomes a bound
 * curve that reads and writes a live object. The test component offers its fields through
 * Transfer, and the shared registry matches them by hashed name or hands the binding to a
 * registered custom handler. Once bound, a curve is used through the same float getter and setter
 * whatever lies behind it. The registry outlives a single test, so a handler registered here has
 * to be removed again.
 */
#include <string>

#include <zlib.h>

#include "Runtime/Kinvora/GenericBinding.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Serialize/TransferFlags.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Kinvora/Crc32.h"
#include "Tests/Animation/AnimationTestSupport.h"

namespace generic_binding_tests
{
// A component with one field of each kind the binding cares about.
class BindingTargetComponent : public Korva::Component
{
    // The class ID given here is what the tests put into a binding's classID to select this
    // component.
    DECLARE_OBJECT_CLASS(BindingTargetComponent, Korva::Component, 229, "BindingTargetComponent", false)
public:
    BindingTargetComponent(MemLabel label, ObjectCreationMode mode) : Korva::Component(label, mode) {}
    DECLARE_OBJECT_SERIALIZE()

    struct Inner
    {
        float weight = 0;
        static const char* GetTypeString() { return "Inner"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(weight, "weight");
        }
    };

    float m_Speed = 0;
    bool m_Flag = false;
    uint8_t m_ByteFlag = 0;
    int32_t m_Count = 0;
    bool m_Locked = false;
    Inner m_Inner;
};

// The names passed here are the ones bindings are hashed from, so renaming one breaks the matching
// row in the test. A nested struct adds its own name and a dot in front of its fields.
template <class TransferFunction> void BindingTargetComponent::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_Flag, "m_Flag");
    // The flag 0x100 lets a byte bind as a bool. The same flag on m_Count has no such effect,
    // which the test relies on.
    transfer.Transfer(m_ByteFlag, "m_ByteFlag", 0x100);
    // Two single-byte fields precede the int, so the stream is padded before it.
    transfer.Align();
    transfer.Transfer(m_Count, "m_Count", 0x100);
    // The flag 0x800000 keeps this bool from binding, although m_Flag, of the same type, binds.
    transfer.Transfer(m_Locked, "m_Locked", 0x800000);
    transfer.Align();
    transfer.Transfer(m_Inner, "m_Inner");
}

IMPLEMENT_OBJECT_SERIALIZE(BindingTargetComponent)

bool s_BindingTestClasses = AddTestClassRecorder([] { BindingTargetComponent::RegisterClassInfo(); });

// A custom binding over the component's speed, answering for any attribute.
class SpeedBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bound) const override
    {
        return static_cast<BindingTargetComponent*>(bound.targetObject)->m_Speed;
    }
    // Adding the bound index makes it visible in the stored speed whether the index chosen in
    // BindValue reached the setter. The getter does not subtract it, so a written value does not
    // read back unchanged.
    void SetFloatValue(const BoundCurve& bound, float value) const override
    {
        static_cast<BindingTargetComponent*>(bound.targetObject)->m_Speed = value + float(bound.boundIndex);
    }
    void SetPPtrValue(const BoundCurve&, int) const override {}
    int GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const std::string&, bool, BoundCurve&) const override { return true; }
    int GetValueType(const BoundCurve&) const override { return kGenericFloatValueType; }
    int BindValue(Object&, const BoundCurve& binding, int& boundIndex) const override
    {
        // Attribute 42 alone is accepted. A refusal returns -1 before the bound index is touched.
        if (binding.attribute != 42)
            return -1;
        boundIndex = 100;
        return kGenericFloatValueType;
    }
};

class GenericBindingTest : public AnimationTest
{
protected:
    // Hashes the attribute name as the binding cache expects it. A customType of 0 asks for a
    // plain field or built-in binding instead of a registered handler.
    GenericBinding Binding(uint32_t path, uint16_t classID, const char* attribute, uint8_t customType = 0)
    {
        GenericBinding b;
        b.path = path;
        b.attribute = GenericBindingHash(attribute);
        b.classID = classID;
        b.customType = customType;
        return b;
    }
};

// The hashes are zlib's CRC-32, equal to the evaluation core's own table
// for every text; nested names continue their parent's value.
TEST_F(GenericBindingTest, HashesAreZlibsCrcAndContinueFromTheParent)
{
    // The text with bytes above 0x7F matters where char is signed: a table lookup that
    // sign-extended them would give a different hash.
    const char* texts[] = {"",
                           "a",
                           "Hips",
                           "Hips/Spine",
                           "m_IsActive",
                           "m_LocalPosition.x",
                           "GravityWeight",
                           "\xc3\xa9t\xc3\xa9",
                           "The quick brown fox jumps over the lazy dog"};
    for (const char* text : texts)
    {
        const uint32_t expected = uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(text), uInt(std::strlen(text))));
        EXPECT_EQ(expected, GenericBindingHash(text)) << text;
        EXPECT_EQ(expected, kinvora::StringToHash(text)) << text;
    }
    // A literal result pins the hash itself, apart from the comparison with zlib.
    EXPECT_EQ(0x414FA339u, GenericBindingHash("The quick brown fox jumps over the lazy dog"));
    EXPECT_EQ(0u, GenericBindingHash(nullptr));
    // With false the separator is left out, so starting from 0 gives the plain hash of "Hips".
    // With true the '/' is hashed first, continuing to "Hips/Spine" without rehashing the parent.
    const uint32_t hips = GenericBindingHashAppend(0, false, '/', "Hips");
    EXPECT_EQ(GenericBindingHash("Hips"), hips);
    EXPECT_EQ(GenericBindingHash("Hips/Spine"), GenericBindingHashAppend(hips, true, '/', "Spine"));
    EXPECT_EQ(GenericBindingHash("m_Inner.weight"),
              GenericBindingHashAppend(GenericBindingHash("m_Inner"), true, '.', "weight"));
}

// Float, bool and flagged byte fields bind and read and write through the
// bound curve; an int (even flagged), a not-animatable bool, an unknown
// name and a missing component do not; a nested field binds by its dotted
// path. The animator's own curves, game-object activity and custom types
// with nothing registered follow their rules.
TEST_F(GenericBindingTest, FieldsActivityAndCustomBindings)
{
    Korva::GameObject* root = MakeGameObject("Root");
    Korva::GameObject* arm = MakeGameObject("Arm");
    TransformOf(*arm)->Reparent(TransformOf(*root));
    // Only Arm carries the component, so the same binding can later be tried on Root and fail.
    auto* target = AddComponent<BindingTargetComponent>(*arm);
    GenericAnimationBindingCache& cache = GetAnimationBindingRegistry();
    Transform& at = *TransformOf(*arm);
    const uint16_t id = uint16_t(BindingTargetComponent::GetClassIDStatic());

    // `result` is the value type BindGeneric returns, or -1 when it refuses; `bindType` is the
    // kind of access it stores in the curve.
    struct Row
    {
        const char* attribute;
        int result;
        int bindType;
    } rows[] = {
        {"m_Speed", kGenericFloatValueType, kGenericFloatField},
        {"m_Flag", kGenericBoolValueType, kGenericBoolField},
        {"m_ByteFlag", kGenericBoolValueType, kGenericBoolField},
        {"m_Inner.weight", kGenericFloatValueType, kGenericFloatField},
        {"m_Count", -1, kGenericUnbound},
        {"m_Locked", -1, kGenericUnbound},
        {"m_Missing", -1, kGenericUnbound},
    };
    for (const Row& row : rows)
    {
        // A fresh curve for each row, so a refused row shows the unbound default and not the
        // previous row's binding.
        GenericBoundCurve bound;
        // Path 5 need not be the hash of Arm's path, because the transform to bind on is passed
        // alongside.
        EXPECT_EQ(row.result, cache.BindGeneric(Binding(5, id, row.attribute), at, bound)) << row.attribute;
        EXPECT_EQ(row.bindType, bound.bindType) << row.attribute;
        EXPECT_EQ(row.result != -1, IsFieldBoundCurve(bound)) << row.attribute;
    }

    GenericBoundCurve speed, flag, inner;
    cache.BindGeneric(Binding(5, id, "m_Speed"), at, speed);
    cache.BindGeneric(Binding(5, id, "m_Flag"), at, flag);
    cache.BindGeneric(Binding(5, id, "m_Inner.weight"), at, inner);
    EXPECT_EQ(target, speed.targetObject);
    SetGenericCurveFloatValue(speed, 2.5f);
    EXPECT_FLOAT_EQ(2.5f, target->m_Speed);
    SetGenericCurveFloatValue(inner, 0.75f);
    EXPECT_FLOAT_EQ(0.75f, target->m_Inner.weight);
    // A bool is false for values close to zero on either side, not just for exact zero.
    for (float value : {0.0f, 0.0005f, -0.0005f})
    {
        SetGenericCurveFloatValue(flag, value);
        EXPECT_FALSE(target->m_Flag) << value;
        EXPECT_EQ(0.0f, GetGenericCurveFloatValue(flag));
    }
    // The magnitude decides, so a negative value beyond the tolerance counts as true. It reads
    // back as 1, not as the -0.002 written.
    SetGenericCurveFloatValue(flag, -0.002f);
    EXPECT_TRUE(target->m_Flag);
    EXPECT_EQ(1.0f, GetGenericCurveFloatValue(flag));

    GenericBoundCurve none;
    EXPECT_EQ(-1, cache.BindGeneric(Binding(5, id, "m_Speed"), *TransformOf(*root), none)) << "no such component";
    // The value type is reported but the curve stays unbound: there is no field on an object to
    // write to.
    EXPECT_EQ(kGenericFloatValueType, cache.BindGeneric(Binding(0, 95, "Speed"), at, none)) << "animator curve";
    EXPECT_EQ(kGenericUnbound, none.bindType);

    GenericBoundCurve active;
    EXPECT_EQ(-1, cache.BindGeneric(Binding(0, 1, "m_IsActive"), *TransformOf(*root), active)) << "the root itself";
    EXPECT_EQ(-1, cache.BindGeneric(Binding(5, 1, "m_Name"), at, active));
    EXPECT_EQ(kGenericBoolValueType, cache.BindGeneric(Binding(5, 1, "m_IsActive"), at, active));
    EXPECT_EQ(kGenericGameObjectActive, active.bindType);
    // The curve keeps working while the object is inactive, which is what allows the later write
    // of 1 to switch it on again.
    SetGenericCurveFloatValue(active, 0);
    EXPECT_FALSE(arm->IsSelfActive());
    EXPECT_EQ(0.0f, GetGenericCurveFloatValue(active));
    SetGenericCurveFloatValue(active, 1);
    EXPECT_TRUE(arm->IsSelfActive());

    // This has to run before the registration below, since custom type 19 has a handler from then
    // on.
    for (uint8_t customType : {1, 8, 19})
    {
        GenericBoundCurve unregistered;
        EXPECT_EQ(-1, cache.BindGeneric(Binding(5, id, "m_Speed", customType), at, unregistered)) << int(customType);
        EXPECT_EQ(-1, cache.BindPPtrGeneric(Binding(5, id, "m_Speed", customType), at, unregistered));
    }
    GenericBoundCurve plain;
    EXPECT_EQ(-1, cache.BindPPtrGeneric(Binding(5, id, "m_Speed"), at, plain)) << "references need a custom binding";

    SpeedBinding custom;
    RegisterAnimationBinding(id, 19, &custom);
    GenericBinding handled = Binding(5, id, "m_Speed", 19);
    // Replaces the name hash, because SpeedBinding accepts a number and not "m_Speed".
    handled.attribute = 42;
    GenericBoundCurve bound;
    EXPECT_EQ(kGenericFloatValueType, cache.BindGeneric(handled, at, bound));
    // For a custom binding the curve's bindType is the custom type itself, and the handler's index
    // is kept beside it.
    EXPECT_EQ(19, bound.bindType);
    EXPECT_EQ(100, bound.custom.boundIndex);
    SetGenericCurveFloatValue(bound, 1);
    // The setter stores 1 + 100 = 101, and the getter returns that sum.
    EXPECT_FLOAT_EQ(101.0f, target->m_Speed);
    EXPECT_FLOAT_EQ(101.0f, GetGenericCurveFloatValue(bound));
    handled.attribute = 43;
    GenericBoundCurve refused;
    // A preset of 3 differs from the unbound default, so the check below can tell an untouched
    // curve from a reset one.
    refused.bindType = 3;
    EXPECT_EQ(-1, cache.BindGeneric(handled, at, refused));
    EXPECT_EQ(3, refused.bindType) << "a refused custom binding leaves the curve as it was";
    // The handler is a local object, so it is unregistered before it goes out of scope. The checks
    // above are EXPECTs, which carry on after a failure; an ASSERT would return early and skip
    // this line.
    RegisterAnimationBinding(id, 19, nullptr);
}
} // namespace generic_binding_tests
