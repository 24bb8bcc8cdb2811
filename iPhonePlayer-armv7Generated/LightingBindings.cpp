// The native halves of the managed Gradient (a script-owned colour
// gradient) and LightmapSettings (the level's lightmap settings manager).

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <vector>

#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptFieldTransfer.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Textures/LightmapSettings.h"
#include "Runtime/Textures/Texture2D.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"
#include "iPhonePlayer-armv7Generated/RenderingBindingSupport.h"
#include "iPhonePlayer-armv7Generated/ScriptOwnedRecords.h"

namespace
{
// CheckedKeys casts a managed array's memory straight to these types and the getters write them
// back the same way. A field added on one side only would shift each key after the first, so the
// sizes are pinned here: 20 bytes is five floats (four for the colour, one for the time) and 8 is
// two.
static_assert(sizeof(GradientColorKey) == 20 && sizeof(GradientAlphaKey) == 8,
              "gradient keys cross as the managed key records");

// Ties each managed gradient to its native one. Gradient_Init adds a record, Gradient_Cleanup
// takes it out, and the other gradient calls go through Find.
ScriptOwnedRecords<Gradient> s_Gradients;

// The quiet lookup, handed to other engine code by RegisterGradientInternalCalls. It returns the
// table's result as it is, null included, where SelfGradient raises instead.
Gradient* FindGradient(ScriptingObjectPtr self)
{
    return s_Gradients.Find(self);
}

// Used by the script-facing calls. The dereference at the end relies on the raise not returning.
Gradient& SelfGradient(ScriptingObjectPtr self)
{
    Gradient* gradient = s_Gradients.Find(self);
    if (!gradient)
        RaiseNullReferenceException("%s", "");
    return *gradient;
}

// Must run before any other call on the object, since SelfGradient raises until a record exists.
// The table takes the new Gradient, and Gradient_Cleanup is where it is deleted.
void Gradient_Init(ScriptingObjectPtr self)
{
    s_Gradients.Adopt(RequireNonNull(self), new Gradient);
}

// The handle is cleared with the release, so a second one frees nothing.
void Gradient_Cleanup(ScriptingObjectPtr self)
{
    if (Gradient* gradient = s_Gradients.Release(self))
    {
        // The table is told while the pointer is still valid; the delete has to come last.
        s_Gradients.Forget(gradient);
        delete gradient;
    }
}

// The engine evaluates to bytes, so each channel takes one of 256 values however finely time
// moves. A byte of 51 comes back as 51 / 255 = 0.2.
ColorRGBAf Gradient_Evaluate(ScriptingObjectPtr self, float time)
{
    const ColorRGBA32 c = SelfGradient(self).Evaluate(time);
    return ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

// Null or more than eight keys are refused with an error; null is returned
// then and the keys stay as they were.
template <typename Key>
const Key* CheckedKeys(ScriptingArrayPtr keys, const char* nullMessage, const char* tooManyFormat, int* count)
{
    // This test comes before the length is read. The count is left unwritten on this path, which
    // is why the callers start theirs at 0.
    if (!keys)
    {
        ErrorString(nullMessage);
        return nullptr;
    }
    *count = GetScriptingArrayLength(keys);
    // Only the upper limit is tested, so an empty array passes. With a limit of eight, nine colour
    // keys log "Max number of color keys is 8 (given 9)".
    if (*count > Gradient::kMaxKeys)
    {
        ErrorString(FormatString(tooManyFormat, int(Gradient::kMaxKeys), *count).c_str());
        return nullptr;
    }
    // Points into the managed array itself, with no copy made. The callers use it at once, within
    // the same call, and must not store it.
    return (const Key*)ScriptingArrayElementAddress(keys, 0, sizeof(Key));
}

// Fixes the key type and the messages for colour keys, so that the single setter and
// Gradient_SetKeys refuse bad input in the same way.
const GradientColorKey* CheckedColorKeys(ScriptingArrayPtr keys, int* count)
{
    return CheckedKeys<GradientColorKey>(keys, "SetKeys: Invalid input ColorKey array",
                                         "Max number of color keys is %d (given %d)", count);
}

const GradientAlphaKey* CheckedAlphaKeys(ScriptingArrayPtr keys, int* count)
{
    return CheckedKeys<GradientAlphaKey>(keys, "SetKeys: Invalid input AlphaKey array",
                                         "Max number of alpha keys is %d (given %d)", count);
}

// The class is looked up by its managed name, which must be that of the key type the caller then
// writes into the elements.
ScriptingArrayPtr NewKeyArray(const char* className, int count)
{
    return CreateScriptingArray(GetMonoManager().GetEngineClass(className), count);
}

// Colour keys read back with alpha 1; times as the stored 16-bit steps.
ScriptingArrayPtr Gradient_get_colorKeys(ScriptingObjectPtr self)
{
    // A missing gradient raises here, before any managed array is allocated.
    const Gradient& gradient = SelfGradient(self);
    const int count = gradient.GetNumColorKeys();
    ScriptingArrayPtr keys = NewKeyArray("GradientColorKey", count);
    for (int i = 0; i < count; ++i)
    {
        const ColorRGBA32& c = gradient.GetKey(i);
        // Dividing by 65535 maps the stored step back to 0..1. The result may differ slightly from
        // what a script set: step 32768 reads as about 0.500008, not 0.5.
        GradientColorKey key{ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f),
                             gradient.GetColorTime(i) / 65535.0f};
        *(GradientColorKey*)ScriptingArrayElementAddress(keys, i, sizeof(GradientColorKey)) = key;
    }
    return keys;
}

// The gradient is resolved before the keys are looked at, so a missing one raises whatever the
// array holds. Refused keys only log an error, and the script carries on.
void Gradient_set_colorKeys(ScriptingObjectPtr self, ScriptingArrayPtr keys)
{
    Gradient& gradient = SelfGradient(self);
    int count = 0;
    if (const GradientColorKey* checked = CheckedColorKeys(keys, &count))
        gradient.SetColorKeys(checked, count);
}

ScriptingArrayPtr Gradient_get_alphaKeys(ScriptingObjectPtr self)
{
    // Alpha keys have their own count and times, but their values sit in the alpha channel of the
    // same key slots that the colour getter reads. Slot i may therefore serve a colour key and an
    // alpha key at different times.
    const Gradient& gradient = SelfGradient(self);
    const int count = gradient.GetNumAlphaKeys();
    ScriptingArrayPtr keys = NewKeyArray("GradientAlphaKey", count);
    for (int i = 0; i < count; ++i)
    {
        GradientAlphaKey key{gradient.GetKey(i).a / 255.0f, gradient.GetAlphaTime(i) / 65535.0f};
        *(GradientAlphaKey*)ScriptingArrayElementAddress(keys, i, sizeof(GradientAlphaKey)) = key;
    }
    return keys;
}

// Works as the colour setter does and goes to SetAlphaKeys alone; the colour keys are not passed
// on.
void Gradient_set_alphaKeys(ScriptingObjectPtr self, ScriptingArrayPtr keys)
{
    Gradient& gradient = SelfGradient(self);
    int count = 0;
    if (const GradientAlphaKey* checked = CheckedAlphaKeys(keys, &count))
        gradient.SetAlphaKeys(checked, count);
}

// Both arrays are checked before the gradient is touched, so it takes both or neither. Three good
// colour keys with nine alpha keys log one error and change nothing.
void Gradient_SetKeys(ScriptingObjectPtr self, ScriptingArrayPtr colorKeys, ScriptingArrayPtr alphaKeys)
{
    Gradient& gradient = SelfGradient(self);
    int colorCount = 0, alphaCount = 0;
    const GradientColorKey* colors = CheckedColorKeys(colorKeys, &colorCount);
    // Skipped when the colours were refused, so a call with two bad arrays logs only the colour
    // error.
    const GradientAlphaKey* alphas = colors ? CheckedAlphaKeys(alphaKeys, &alphaCount) : nullptr;
    if (colors && alphas)
        gradient.SetKeys(colors, colorCount, alphas, alphaCount);
}

// ---- LightmapSettings -----------------------------------------------------------

// The managed LightmapData record: its two texture fields, found by name.
struct LightmapDataLayout
{
    // Doubles as the filled-in mark: while it is null, the offsets below mean nothing.
    MonoClass* klass = nullptr;
    uint32_t lightmapOffset = 0;
    uint32_t indirectOffset = 0;
};

// Looks the class and its fields up once and serves the cached offsets afterwards. Both lightmap
// array calls start here, so a mismatched managed class raises before they do any work.
const LightmapDataLayout& GetLightmapDataLayout()
{
    static LightmapDataLayout layout;
    if (!layout.klass)
    {
        MonoClass* klass = (MonoClass*)GetMonoManager().GetEngineClass("LightmapData");
        // With no class there is nothing to search. Both fields then stay null and end in the same
        // raise as a missing field.
        MonoClassField* lightmap = klass ? mono_class_get_field_from_name(klass, "m_Lightmap") : nullptr;
        MonoClassField* indirect = klass ? mono_class_get_field_from_name(klass, "m_IndirectLightmap") : nullptr;
        if (!lightmap || !indirect)
            RaiseKorvaException("The managed lightmap record is missing its texture fields");
        // Mono counts a field's offset from the start of the object, header included, so
        // ObjectField can add it to the object pointer directly.
        layout.lightmapOffset = mono_field_get_offset(lightmap);
        layout.indirectOffset = mono_field_get_offset(indirect);
        // Set last, once both offsets are in. If the raise above is taken, the class stays null
        // and the next call tries again instead of using zero offsets.
        layout.klass = klass;
    }
    return layout;
}

// Gives the field's slot itself, with no check of the object or the offset. Reading through it is
// plain; a store of a reference must go through Mono's write barrier, as the lightmaps getter
// does.
ScriptingObjectPtr& ObjectField(ScriptingObjectPtr object, uint32_t offset)
{
    return *(ScriptingObjectPtr*)((char*)object + offset);
}

// New records each read: a destroyed texture reads as null.
ScriptingArrayPtr LightmapSettings_get_lightmaps()
{
    const LightmapDataLayout& layout = GetLightmapDataLayout();
    LightmapSettings* settings = GetLightmapSettings();
    // Without settings the count is 0, so the script gets an empty array, not null, and the loop
    // that dereferences settings never runs.
    const size_t count = settings ? settings->GetLightmaps().size() : 0;
    ScriptingArrayPtr array = CreateScriptingArray(layout.klass, count);
    for (size_t i = 0; i < count; ++i)
    {
        const LightmapData& record = settings->GetLightmaps()[i];
        ScriptingObjectPtr entry = ScriptingObjectNew(layout.klass);
        // The record goes into the array before the texture wrappers are fetched, so it is already
        // reachable from there while its fields are filled.
        SetScriptingArrayElementObject(array, i, entry);
        ScriptingObjectPtr lightmap = InstanceIDToScriptingObject(record.m_Lightmap.GetInstanceID());
        // A plain store would hide the new reference from a generational collector, so the field
        // is set through the barrier call.
        mono_gc_wbarrier_set_field((MonoObject*)entry, &ObjectField(entry, layout.lightmapOffset), (MonoObject*)lightmap);
        ScriptingObjectPtr indirect = InstanceIDToScriptingObject(record.m_IndirectLightmap.GetInstanceID());
        mono_gc_wbarrier_set_field((MonoObject*)entry, &ObjectField(entry, layout.indirectOffset), (MonoObject*)indirect);
    }
    return array;
}

// 0 stands for no texture. A reference that does not resolve to a texture is thus stored as an
// empty slot and raises nothing.
int TextureInstanceID(ScriptingObjectPtr texture)
{
    Object* resolved = ScriptingObjectToObject(texture, Texture2D::GetClassIDStatic());
    return resolved ? resolved->GetInstanceID() : 0;
}

// A null array leaves no lightmaps; a null element is refused before
// anything changes.
void LightmapSettings_set_lightmaps(ScriptingArrayPtr array)
{
    const LightmapDataLayout& layout = GetLightmapDataLayout();
    const int count = GetScriptingArrayLength(array);
    // The new list is built aside and handed over in one step below. If element 2 of 3 is null,
    // the raise comes while the engine still holds its old list.
    std::vector<LightmapData> records(count);
    for (int i = 0; i < count; ++i)
    {
        ScriptingObjectPtr entry = RequireNonNull(GetScriptingArrayElementObject(array, i));
        records[i].m_Lightmap.SetInstanceID(TextureInstanceID(ObjectField(entry, layout.lightmapOffset)));
        records[i].m_IndirectLightmap.SetInstanceID(TextureInstanceID(ObjectField(entry, layout.indirectOffset)));
    }
    // Tested only now, so a bad array raises even when there are no settings to receive it.
    if (LightmapSettings* settings = GetLightmapSettings())
        settings->SetLightmaps(records);
}

// Without a loaded level the settings read as zeros and take nothing.
int LightmapSettings_get_lightmapsMode()
{
    LightmapSettings* settings = GetLightmapSettings();
    return settings ? settings->GetLightmapsMode() : 0;
}

// The number is passed on unchecked; no range is enforced here.
void LightmapSettings_set_lightmapsMode(int mode)
{
    if (LightmapSettings* settings = GetLightmapSettings())
        settings->SetLightmapsMode(mode);
}

int LightmapSettings_get_bakedColorSpace()
{
    LightmapSettings* settings = GetLightmapSettings();
    return settings ? settings->GetBakedColorSpace() : 0;
}

// The baked colour space is the bake's, not the player's to change.
void LightmapSettings_set_bakedColorSpace(int)
{
}
} // namespace

namespace
{
// ---- LightProbes -------------------------------------------------------------------

static_assert(sizeof(LightProbeCoefficients) == 27 * sizeof(float), "a probe is 27 packed floats");

// The probe calls reach their native set through this, so a null or destroyed one raises before
// any data is read.
LightProbes& SelfProbes(ScriptingObjectPtr self)
{
    return ScriptingObjectToNativeOrThrow<LightProbes>(self);
}

// The array is checked before the probe set is resolved, so a wrong length
// raises even on a destroyed set; the engine writes exactly 27 floats.
void LightProbes_INTERNAL_CALL_GetInterpolatedLightProbe(ScriptingObjectPtr self, const Vector3f* position,
                                                        ScriptingObjectPtr renderer, ScriptingArrayPtr coefficients)
{
    // 27 is 9 coefficients for each of 3 colour channels. The exact length matters because the
    // engine gets a bare pointer and no size.
    if (!coefficients || GetScriptingArrayLength(coefficients) != 27)
        RaiseArgumentException("Coefficients array must have 9*3 elements");
    LightProbes& probes = SelfProbes(self);
    // The lookup that does not throw makes the renderer optional: null is passed on as no hint.
    Renderer* hint = ScriptingObjectToNative<Renderer>(renderer);
    // The result is written straight into the script's array, so nothing needs copying back.
    float* out = static_cast<float*>(ScriptingArrayElementAddress(coefficients, 0, sizeof(float)));
    // Starts at -1 on each call and is dropped afterwards, so no cell is carried from one query to
    // the next.
    int cell = -1;
    probes.GetInterpolatedLightProbe(*position, hint, out, cell);
}

ScriptingArrayPtr LightProbes_get_positions(ScriptingObjectPtr self)
{
    return CreatePackedScriptingArray(RenderingCommonClasses().vector3, SelfProbes(self).GetPositions());
}

ScriptingArrayPtr LightProbes_get_coefficients(ScriptingObjectPtr self)
{
    const std::vector<LightProbeCoefficients>& probes = SelfProbes(self).GetCoefficients();
    // Element 0 of an empty vector must not be touched, hence the null with a length of 0.
    // Otherwise the records are read as one run of floats, which the size assert above allows: 2
    // probes give 54.
    return CreatePackedScriptingArray(RenderingCommonClasses().floatSingle,
                                      probes.empty() ? nullptr : probes[0].sh, probes.size() * 27);
}

// All coefficients at once: the length must be the probe count times 27.
void LightProbes_set_coefficients(ScriptingObjectPtr self, ScriptingArrayPtr coefficients)
{
    LightProbes& probes = SelfProbes(self);
    // Null counts as length 0, so it is refused for a set that has probes and accepted for an
    // empty one. Three probes need exactly 81 floats.
    const int length = coefficients ? GetScriptingArrayLength(coefficients) : 0;
    if (length != probes.GetProbeCount() * 27)
        RaiseArgumentException("Coefficients array must have probeCount*9*3 elements");
    // Nothing to copy, and coefficients may be null here, so its first element must not be asked
    // for.
    if (length == 0)
        return;
    probes.SetCoefficients(static_cast<const float*>(ScriptingArrayElementAddress(coefficients, 0, sizeof(float))),
                           length);
}

int LightProbes_get_count(ScriptingObjectPtr self)
{
    return SelfProbes(self).GetProbeCount();
}

int LightProbes_get_cellCount(ScriptingObjectPtr self)
{
    return SelfProbes(self).GetCellCount();
}

// Both having no settings and having no probe set read as null; a wrapper is asked for only when
// there is a native object.
ScriptingObjectPtr LightmapSettings_get_lightProbes()
{
    LightmapSettings* settings = GetLightmapSettings();
    Object* probes = settings ? settings->GetLightProbes() : nullptr;
    return probes ? GetOrCreateManagedWrapper(probes) : nullptr;
}

// Only a live probe set is stored; anything else clears it.
void LightmapSettings_set_lightProbes(ScriptingObjectPtr probes)
{
    LightProbes* resolved = ScriptingObjectToNative<LightProbes>(probes);
    if (LightmapSettings* settings = GetLightmapSettings())
        settings->SetLightProbes(resolved);
}
} // namespace

// Each string must match the managed class and method name, and each function the managed
// signature, because Mono does not check the signature of an internal call. The lightProbes pair
// of LightmapSettings is registered here, not with the rest of that class.
void RegisterLightProbesInternalCalls()
{
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.LightProbes::INTERNAL_CALL_GetInterpolatedLightProbe",
                                     LightProbes_INTERNAL_CALL_GetInterpolatedLightProbe);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.LightProbes::get_positions", LightProbes_get_positions);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.LightProbes::get_coefficients", LightProbes_get_coefficients);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.LightProbes::set_coefficients", LightProbes_set_coefficients);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.LightProbes::get_count", LightProbes_get_count);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.LightProbes::get_cellCount", LightProbes_get_cellCount);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.LightmapSettings::get_lightProbes", LightmapSettings_get_lightProbes);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.LightmapSettings::set_lightProbes", LightmapSettings_set_lightProbes);
}

void RegisterGradientInternalCalls()
{
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Gradient::Init", Gradient_Init);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Gradient::Cleanup", Gradient_Cleanup);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Gradient::Evaluate", Gradient_Evaluate);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Gradient::get_colorKeys", Gradient_get_colorKeys);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Gradient::set_colorKeys", Gradient_set_colorKeys);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Gradient::get_alphaKeys", Gradient_get_alphaKeys);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Gradient::set_alphaKeys", Gradient_set_alphaKeys);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Gradient::SetKeys", Gradient_SetKeys);
    // Lets engine code outside this file turn a managed gradient into its native one. The pointer
    // it gets is good only until Gradient_Cleanup runs for that object.
    SetScriptGradientLookup(&FindGradient);
}

// The bakedColorSpace setter is registered although it does nothing, since Mono raises a
// missing-method exception for an internal call it cannot find.
void RegisterLightmapSettingsInternalCalls()
{
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.LightmapSettings::get_lightmaps", LightmapSettings_get_lightmaps);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.LightmapSettings::set_lightmaps", LightmapSettings_set_lightmaps);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.LightmapSettings::get_lightmapsMode",
                                     LightmapSettings_get_lightmapsMode);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.LightmapSettings::set_lightmapsMode",
                                     LightmapSettings_set_lightmapsMode);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.LightmapSettings::get_bakedColorSpace",
                                     LightmapSettings_get_bakedColorSpace);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.LightmapSettings::set_bakedColorSpace",
                                     LightmapSettings_set_bakedColorSpace);
}
