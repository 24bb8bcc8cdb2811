/*
 * Binds animation curves to the fields of a managed script by hashed name, then checks that values
 * still reach the live object after garbage collections. One helper builds the binding description
 * that the cache resolves to a curve. The other reads the field straight through Mono, so a write
 * made through the curve is verified without relying on the curve's own read path.
 */
#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>

#include "Runtime/Kinvora/GenericBinding.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Tests/Mono/Scripting/ScriptComponentFixture.h"

using namespace ScriptComponentFixture;

namespace
{
// Mono copies the field's raw bytes into the result, so T must have the field's managed size:
// MonoBoolean for a bool, not int. A name the class lacks gives a zero value instead of an error.
template <class T> T ScriptFieldValue(MonoBehaviour* behaviour, const char* name)
{
    MonoObject* instance = reinterpret_cast<MonoObject*>(behaviour->GetInstance());
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(instance), name);
    T value{};
    if (field)
        mono_field_get_value(instance, field, &value);
    return value;
}

GenericBinding ScriptCurve(MonoBehaviour* behaviour, const char* attribute)
{
    GenericBinding binding;
    binding.attribute = GenericBindingHash(attribute);
    binding.classID = 114;
    binding.script = PPtr<Object>(behaviour->GetScriptInstanceID());
    return binding;
}
} // namespace

// A script's float and bool fields bind by name hash; ints and names the
// script lacks do not. Writes and reads reach the managed instance where it
// is at the time, with collections between binding and writing (the
// collector moves young instances).
TEST(GenericScriptBindings, ScriptFieldsFollowTheirInstanceAcrossCollections)
{
    TestGameObject object;
    MonoBehaviour* behaviour = object.AddScript("AllFieldKinds");
    auto* added = static_cast<Transform*>(AddComponentByClassID(*object.go, 4, nullptr, nullptr));
    ASSERT_NE(nullptr, added);
    Transform& transform = *added;
    GenericAnimationBindingCache& cache = GetAnimationBindingRegistry();

    GenericBoundCurve single, flag, number, missing;
    // The result is the kind of value bound, or -1 when nothing was bound.
    EXPECT_EQ(kGenericFloatValueType, cache.BindGeneric(ScriptCurve(behaviour, "single"), transform, single));
    EXPECT_EQ(kGenericBoolValueType, cache.BindGeneric(ScriptCurve(behaviour, "flag"), transform, flag));
    EXPECT_EQ(-1, cache.BindGeneric(ScriptCurve(behaviour, "number"), transform, number));
    EXPECT_EQ(-1, cache.BindGeneric(ScriptCurve(behaviour, "nothing"), transform, missing));
    EXPECT_TRUE(IsFieldBoundCurve(single));
    EXPECT_EQ(behaviour, single.targetObject);

    // The attribute is one that just bound successfully; only the script reference changes, so a
    // matching field name alone is not enough.
    GenericBinding otherScript = ScriptCurve(behaviour, "single");
    otherScript.script = PPtr<Object>(0);
    GenericBoundCurve unbound;
    EXPECT_EQ(-1, cache.BindGeneric(otherScript, transform, unbound)) << "no component runs that script";

    // A collection of the youngest generation, then a full one, both after binding: an instance
    // address remembered from bind time could be stale by the writes below.
    mono_gc_collect(0);
    mono_gc_collect(mono_gc_max_generation());
    SetGenericCurveFloatValue(single, 2.5f);
    // Bool fields are written through the float interface as well: 1.0 is stored as 1 and reads
    // back as 1.0.
    SetGenericCurveFloatValue(flag, 1.0f);
    EXPECT_FLOAT_EQ(2.5f, ScriptFieldValue<float>(behaviour, "single"));
    EXPECT_EQ(1, ScriptFieldValue<MonoBoolean>(behaviour, "flag"));
    // Collects again between writing and reading, so the curve reads must find the instance too.
    mono_gc_collect(mono_gc_max_generation());
    EXPECT_FLOAT_EQ(2.5f, GetGenericCurveFloatValue(single));
    EXPECT_EQ(1.0f, GetGenericCurveFloatValue(flag));
}
