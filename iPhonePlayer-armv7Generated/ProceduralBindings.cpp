/*
 * Lets scripts inspect and change the inputs of procedural materials, control their rebuilding and
 * read the textures they generate. Calls on an object first turn its wrapper into a native
 * reference through ProcSelf or ProcTextureSelf. Boolean, float, vector and color reads share
 * ProcScalars, which copies the value under the input mutex, and the matching writes share
 * ProcSet; enum and texture inputs do their own lookup and hand the new value to the substance
 * system. That system may be absent, so it is tested at each use. The registration function at the
 * end binds everything to the managed names.
 */
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingLayout.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"

// The native halves of the managed ProceduralMaterial and ProceduralTexture:
// inputs by name (under the input mutex), caching, rebuilds, presets and the
// generated textures.
namespace
{
// The native object behind a wrapper, of the class the call needs: a
// wrapper made by the managed constructor is bound to a plain material (or
// texture), which the procedural calls refuse like a destroyed one.
ProceduralMaterial& ProcSelf(ScriptingObjectPtr self)
{
    ProceduralMaterial* material = CastToClass<ProceduralMaterial>(
        static_cast<Object*>(ScriptingObjectToObjectOrThrow(self, ProceduralMaterial::GetClassIDStatic())));
    if (!material)
        RaiseNullObjectException(self);
    return *material;
}

ProceduralTexture& ProcTextureSelf(ScriptingObjectPtr self)
{
    ProceduralTexture* texture = CastToClass<ProceduralTexture>(
        static_cast<Object*>(ScriptingObjectToObjectOrThrow(self, ProceduralTexture::GetClassIDStatic())));
    if (!texture)
        RaiseNullObjectException(self);
    return *texture;
}

// The four scalars of the named input (zeros when there is none).
void ProcScalars(ScriptingObjectPtr self, ScriptingStringPtr name, float out[4])
{
    // Resolved ahead of the lock, so a bad self raises before the mutex is held. The other locking
    // calls keep the same order.
    ProceduralMaterial& material = ProcSelf(self);
    // The lock covers the lookup and the whole copy, so the four numbers belong together and the
    // callers can work on their copy after it is released. Zeros also stand for an unknown name;
    // HasProceduralProperty tells that case from a stored zero.
    Mutex::AutoLock lock(GetSubstanceInputMutex());
    const SubstanceInput* input = material.FindInput(ScriptingStringToStdString(name));
    for (int i = 0; i < 4; ++i)
        out[i] = input ? input->value.scalar[i] : 0.0f;
}

// Common path of the scalar setters, which pad the components they do not use with 0. No lock is
// taken here, unlike in ProcScalars; the value is handed to the material by name.
void ProcSet(ScriptingObjectPtr self, ScriptingStringPtr name, float x, float y, float z, float w)
{
    SubstanceValue value;
    value.scalar[0] = x;
    value.scalar[1] = y;
    value.scalar[2] = z;
    value.scalar[3] = w;
    ProcSelf(self).SetInputValueQueued(ScriptingStringToStdString(name), value);
}

// Mono wants the address of the data for a value-type field but the object itself for a reference
// field, which is why callers pass &type for a number and a string or array directly. A field the
// managed class lacks is skipped silently, where WheelHitOffset raises for the hit record.
void ProcSetField(MonoObject* object, MonoClass* klass, const char* field, void* value)
{
    if (MonoClassField* f = mono_class_get_field_from_name(klass, field))
        mono_field_set_value(object, f, value);
}

// Builds one managed description for each input, in the material's own order.
ScriptingArrayPtr ProceduralMaterial_GetProceduralPropertyDescriptions(ScriptingObjectPtr self)
{
    ProceduralMaterial& material = ProcSelf(self);
    // Looked up and checked before the lock, so the exception for a missing class is not raised
    // with the mutex held.
    MonoClass* klass = (MonoClass*)GetMonoManager().GetCommonClasses().proceduralPropertyDescription;
    if (!klass)
        RaiseKorvaException("The managed ProceduralPropertyDescription class is missing");
    // Held until the array is complete: it is sized from inputs.size() and then filled from the
    // same list by reference, so the list must not change in between.
    Mutex::AutoLock lock(GetSubstanceInputMutex());
    const std::vector<SubstanceInput>& inputs = material.GetInputs();
    ScriptingArrayPtr array = CreateScriptingArray(klass, inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        const SubstanceInput& input = inputs[i];
        // mono_object_new only allocates; the next call runs the parameterless constructor, which
        // the managed class must therefore have. The fields are set after it, or the constructor's
        // own initial values could overwrite them.
        MonoObject* description = mono_object_new(mono_domain_get(), klass);
        mono_runtime_object_init(description);
        ProcSetField(description, klass, "name", CreateScriptingStringFromStd(input.name));
        ProcSetField(description, klass, "label", CreateScriptingStringFromStd(input.label));
        ProcSetField(description, klass, "group", CreateScriptingStringFromStd(input.group));
        // Copied to a local of fixed width, because Mono reads as many bytes from the address as
        // the managed field holds.
        int32_t type = input.type;
        ProcSetField(description, klass, "type", &type);
        // The comparison turns the masked bit into 0 or 1. MonoBoolean is one byte, so a flag in a
        // higher bit would be cut off if the mask result were assigned directly.
        MonoBoolean hasRange = (input.flags & SubstanceInput::kHasRange) != 0;
        ProcSetField(description, klass, "hasRange", &hasRange);
        float minimum = input.minimum, maximum = input.maximum, step = input.step;
        ProcSetField(description, klass, "minimum", &minimum);
        ProcSetField(description, klass, "maximum", &maximum);
        ProcSetField(description, klass, "step", &step);
        // Only the texts go to the script, not the numbers behind them. A position in this array
        // is the index that GetProceduralEnum returns and SetProceduralEnum takes, so the order
        // must be kept.
        std::vector<std::string> texts;
        for (const SubstanceEnumItem& item : input.enumValues)
            texts.push_back(item.text);
        ProcSetField(description, klass, "enumOptions", StringVectorToScriptingArray(texts));
        SetScriptingArrayElementObject(array, i, description);
    }
    return array;
}

MonoBoolean ProceduralMaterial_HasProceduralProperty(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    ProceduralMaterial& material = ProcSelf(self);
    Mutex::AutoLock lock(GetSubstanceInputMutex());
    return material.FindInput(ScriptingStringToStdString(name)) != nullptr;
}
MonoBoolean ProceduralMaterial_GetProceduralBoolean(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    float v[4];
    ProcScalars(self, name, v);
    // The setter writes 1 or 0, and the threshold lies between them. Exactly 0.5 reads as false,
    // and so does an unknown name, whose scalars are zero.
    return v[0] > 0.5f;
}
void ProceduralMaterial_SetProceduralBoolean(ScriptingObjectPtr self, ScriptingStringPtr name, MonoBoolean value)
{
    ProcSet(self, name, value ? 1.0f : 0.0f, 0, 0, 0);
}
// Looks at the first scalar whatever the input's type, so a vector input read this way gives its
// x.
float ProceduralMaterial_GetProceduralFloat(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    float v[4];
    ProcScalars(self, name, v);
    return v[0];
}
void ProceduralMaterial_SetProceduralFloat(ScriptingObjectPtr self, ScriptingStringPtr name, float value)
{
    ProcSet(self, name, value, 0, 0, 0);
}
Vector4f ProceduralMaterial_GetProceduralVector(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    float v[4];
    ProcScalars(self, name, v);
    return Vector4f(v[0], v[1], v[2], v[3]);
}
void ProceduralMaterial_INTERNAL_CALL_SetProceduralVector(ScriptingObjectPtr self, ScriptingStringPtr name,
                                                          const Vector4f* value)
{
    ProcSet(self, name, value->x, value->y, value->z, value->w);
}
// Red, green, blue and alpha occupy scalars 0 to 3, in the order the color setter writes them.
// Vector and color calls therefore address the same storage, with x as red and w as alpha.
ColorRGBAf ProceduralMaterial_GetProceduralColor(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    float v[4];
    ProcScalars(self, name, v);
    return ColorRGBAf(v[0], v[1], v[2], v[3]);
}
void ProceduralMaterial_INTERNAL_CALL_SetProceduralColor(ScriptingObjectPtr self, ScriptingStringPtr name,
                                                         const ColorRGBAf* value)
{
    ProcSet(self, name, value->r, value->g, value->b, value->a);
}
// Translates the stored number into a position in the option list. With option values 10, 20 and
// 30 and a stored 20, the result is 1. If two options share a value the first one wins, and -1
// means either an unknown name or a number that matches no option.
int ProceduralMaterial_GetProceduralEnum(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    ProceduralMaterial& material = ProcSelf(self);
    Mutex::AutoLock lock(GetSubstanceInputMutex());
    const SubstanceInput* input = material.FindInput(ScriptingStringToStdString(name));
    if (!input)
        return -1;
    for (size_t i = 0; i < input->enumValues.size(); ++i)
        if (input->enumValues[i].value == SubstanceTruncate(input->value.scalar[0]))
            return int(i);
    return -1;
}
// The reverse translation: with option values 10, 20 and 30, index 2 queues 30.0. A negative
// index, one past the end or an unknown name changes nothing and raises nothing.
void ProceduralMaterial_SetProceduralEnum(ScriptingObjectPtr self, ScriptingStringPtr name, int index)
{
    ProceduralMaterial& material = ProcSelf(self);
    const std::string text = ScriptingStringToStdString(name);
    // The input found below belongs to the material, so the lock stays until its option value has
    // been read. It is still held when the value is queued, so QueueInputValue has to work with
    // this mutex taken.
    Mutex::AutoLock lock(GetSubstanceInputMutex());
    const SubstanceInput* input = material.FindInput(text);
    if (!input || index < 0 || size_t(index) >= input->enumValues.size())
        return;
    SubstanceValue value;
    value.scalar[0] = float(input->enumValues[size_t(index)].value);
    // Without a substance system the new value is dropped and the script is not told.
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->QueueInputValue(&material, text, value);
}
ScriptingObjectPtr ProceduralMaterial_GetProceduralTexture(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    ProceduralMaterial& material = ProcSelf(self);
    Mutex::AutoLock lock(GetSubstanceInputMutex());
    const SubstanceInput* input = material.FindInput(ScriptingStringToStdString(name));
    // An unknown name and an input that is not an image both give null, the same answer a script
    // may see for an image input with no texture.
    if (!input || input->internalType != kProcInputImage)
        return nullptr;
    return InstanceIDToScriptingObject(input->value.texture.GetInstanceID());
}
// Walks the inputs in order because the slot of a texture input is found by counting the type 8
// inputs before it. For a float, a texture A, a float and a texture B, setting B arrives with slot
// at 1. An unknown name runs off the end of the loop and changes nothing.
void ProceduralMaterial_SetProceduralTexture(ScriptingObjectPtr self, ScriptingStringPtr name,
                                             ScriptingObjectPtr texture)
{
    ProceduralMaterial& material = ProcSelf(self);
    // This lookup is not the throwing kind: a null result is accepted and empties the slot further
    // down.
    Texture2D* resolved = static_cast<Texture2D*>(ScriptingObjectToObject(texture, Texture2D::GetClassIDStatic()));
    const std::string text = ScriptingStringToStdString(name);
    Mutex::AutoLock lock(GetSubstanceInputMutex());
    size_t slot = 0;
    for (SubstanceInput& input : material.GetInputs())
    {
        if (input.name == text)
        {
            // Refuses an input of another type, and a slot number beyond the list, before anything
            // has been written.
            if (input.type != 8 || slot >= material.GetTextureInputSlots().size())
                return;
            // Relies on the slot list holding one entry for each type 8 input in input order. The
            // slot gets the pointer itself while the queued value carries the instance id, with 0
            // for no texture, so both must be set from the same object.
            material.GetTextureInputSlots()[slot]->texture = resolved;
            SubstanceValue value;
            value.texture = resolved ? resolved->GetInstanceID() : 0;
            if (SubstanceSystem* system = GetSubstanceSystem())
                system->QueueInputValue(&material, text, value);
            return;
        }
        // Reached only for inputs that did not match, so the wanted input is never counted in its
        // own slot number.
        if (input.type == 8)
            ++slot;
    }
}
MonoBoolean ProceduralMaterial_IsProceduralPropertyCached(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    const SubstanceInput* input = ProcSelf(self).FindInput(ScriptingStringToStdString(name));
    // The && reduces the masked flag to true or false before it is narrowed to MonoBoolean; an
    // unknown name gives false.
    return input && (input->flags & SubstanceInput::kCached);
}
void ProceduralMaterial_CacheProceduralProperty(ScriptingObjectPtr self, ScriptingStringPtr name, MonoBoolean on)
{
    // Only the cached bit changes and the other flags are kept; no rebuild is requested from here.
    if (SubstanceInput* input = ProcSelf(self).FindInput(ScriptingStringToStdString(name)))
        input->flags = on ? (input->flags | SubstanceInput::kCached) : (input->flags & ~uint32_t(SubstanceInput::kCached));
}
// Removes the cached mark from every input, then asks the system to process the material. The
// marks do not come back by themselves: a script that wants an input cached again has to call
// CacheProceduralProperty.
void ProceduralMaterial_ClearCache(ScriptingObjectPtr self)
{
    ProceduralMaterial& material = ProcSelf(self);
    for (SubstanceInput& input : material.GetInputs())
        input.flags &= ~uint32_t(SubstanceInput::kCached);
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->ForceProcessing(&material);
}
int ProceduralMaterial_get_cacheSize(ScriptingObjectPtr self)
{
    return ProcSelf(self).GetCacheSize();
}
void ProceduralMaterial_set_cacheSize(ScriptingObjectPtr self, int size)
{
    ProcSelf(self).SetCacheSize(size);
}
int ProceduralMaterial_get_animationUpdateRate(ScriptingObjectPtr self)
{
    return ProcSelf(self).GetAnimationUpdateRate();
}
void ProceduralMaterial_set_animationUpdateRate(ScriptingObjectPtr self, int rate)
{
    ProcSelf(self).SetAnimationUpdateRate(rate);
}
void ProceduralMaterial_RebuildTextures(ScriptingObjectPtr self)
{
    ProcSelf(self).RebuildTextures();
}
void ProceduralMaterial_RebuildTexturesImmediately(ScriptingObjectPtr self)
{
    ProcSelf(self).RebuildTexturesImmediately();
}
MonoBoolean ProceduralMaterial_get_isProcessing(ScriptingObjectPtr self)
{
    // Resolved even when there is no system, so a bad self still raises instead of reading as not
    // busy.
    ProceduralMaterial& material = ProcSelf(self);
    SubstanceSystem* system = GetSubstanceSystem();
    return system && system->IsMaterialBusy(&material);
}
// Takes no material: the queue belongs to the shared system, so the call affects pending work for
// all procedural materials.
void ProceduralMaterial_StopRebuilds()
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->ClearProcessingQueue();
}
MonoBoolean ProceduralMaterial_get_isLoadTimeGenerated(ScriptingObjectPtr self)
{
    ProceduralMaterial& material = ProcSelf(self);
    // A time-driven material reads as true whatever its loading behavior, so setting the property
    // to false does not always make it read false.
    return (material.GetFlags() & ProceduralMaterial::kFlagTimeDriven) || material.GetLoadingBehavior() != 0;
}
void ProceduralMaterial_set_isLoadTimeGenerated(ScriptingObjectPtr self, MonoBoolean value)
{
    // Any true becomes behavior 1, so writing true over another nonzero behavior replaces it; read
    // loadingBehavior first if the exact number matters.
    ProcSelf(self).SetLoadingBehavior(value ? 1 : 0);
}
int ProceduralMaterial_get_loadingBehavior(ScriptingObjectPtr self)
{
    return ProcSelf(self).GetLoadingBehavior();
}
MonoBoolean ProceduralMaterial_get_isSupported()
{
    return true;
}
int ProceduralMaterial_get_substanceProcessorUsage()
{
    SubstanceSystem* system = GetSubstanceSystem();
    // Reports 1 when there is no system; the setter below ignores its argument in that case.
    return system ? system->GetProcessorUsage() : 1;
}
void ProceduralMaterial_set_substanceProcessorUsage(int usage)
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->SetProcessorUsage(usage);
}
ScriptingStringPtr ProceduralMaterial_get_preset(ScriptingObjectPtr self)
{
    return CreateScriptingStringFromStd(ProcSelf(self).GetPreset());
}
void ProceduralMaterial_set_preset(ScriptingObjectPtr self, ScriptingStringPtr text)
{
    ProcSelf(self).SetPreset(ScriptingStringToStdString(text));
}
ScriptingArrayPtr ProceduralMaterial_GetGeneratedTextures(ScriptingObjectPtr self)
{
    ProceduralMaterial& material = ProcSelf(self);
    // Empty outputs are left out first, so the array has the exact length and no null holes. With
    // three outputs and the middle one null, the script gets two textures and the third output
    // sits at index 1, so positions here are not output numbers.
    std::vector<ProceduralTexture*> outputs;
    for (ProceduralTexture* texture : material.GetResolvedOutputs())
        if (texture)
            outputs.push_back(texture);
    // The element type is the base Texture class, while the elements are wrappers of procedural
    // textures.
    ScriptingArrayPtr array = CreateScriptingArray(GetMonoManager().GetEngineClass("Texture"), outputs.size());
    for (size_t i = 0; i < outputs.size(); ++i)
        SetScriptingArrayElementObject(array, i, GetOrCreateManagedWrapper(outputs[i]));
    return array;
}
ScriptingObjectPtr ProceduralMaterial_GetGeneratedTexture(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    return GetOrCreateManagedWrapper(ProcSelf(self).GetGeneratedTexture(ScriptingStringToStdString(name)));
}
MonoBoolean ProceduralMaterial_get_isReadable(ScriptingObjectPtr self)
{
    return (ProcSelf(self).GetFlags() & ProceduralMaterial::kFlagReadable) != 0;
}
void ProceduralMaterial_set_isReadable(ScriptingObjectPtr self, MonoBoolean value)
{
    ProcSelf(self).ChangeFlags(ProceduralMaterial::kFlagReadable, value != 0);
}

int ProceduralTexture_GetProceduralOutputType(ScriptingObjectPtr self)
{
    return ProcTextureSelf(self).GetOutputType();
}
ScriptingObjectPtr ProceduralTexture_GetProceduralMaterial(ScriptingObjectPtr self)
{
    return GetOrCreateManagedWrapper(ProcTextureSelf(self).GetSubstanceMaterial());
}
MonoBoolean ProceduralTexture_HasBeenGenerated(ScriptingObjectPtr self)
{
    return ProcTextureSelf(self).HasBeenGenerated();
}
ScriptingArrayPtr ProceduralTexture_GetPixels32(ScriptingObjectPtr self, int, int, int blockWidth, int blockHeight)
{
    ProceduralTexture& texture = ProcTextureSelf(self);
    // Each side is raised to at least 1, so the array has an element 0 whose address can be taken
    // below. A block of 0 by 4 gives 4 pixels, and -3 by 5 gives 5.
    const size_t count = size_t(std::max(blockWidth, 1)) * size_t(std::max(blockHeight, 1));
    ScriptingArrayPtr array = CreateScriptingArray(GetMonoManager().GetCommonClasses().color32, count);
    // A block too large to allocate is refused to the script, with nothing
    // filled.
    if (!array)
        RaiseArgumentException("GetPixels32 cannot allocate a block of %d x %d pixels", blockWidth, blockHeight);
    // Writes straight into the managed array's storage, with no buffer in between. The count is in
    // pixels, not bytes, and equals the array's length.
    texture.GetPixels32(static_cast<ColorRGBA32*>(ScriptingArrayElementAddress(array, 0, sizeof(ColorRGBA32))),
                        count);
    return array;
}
} // namespace

// Makes the managed name and the native function from one token, so they cannot drift apart:
// get_preset gives the text ending in ::get_preset and the function ProceduralMaterial_get_preset.
// Renaming a function therefore also changes the managed name it is registered under.
#define PROCEDURAL_MATERIAL_CALL(method)                                                                               \
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ProceduralMaterial::" #method, ProceduralMaterial_##method)
#define PROCEDURAL_TEXTURE_CALL(method)                                                                                \
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ProceduralTexture::" #method, ProceduralTexture_##method)

// Must run before a script makes its first call to either class. A new function above can be
// reached from scripts only once it has a line here.
void RegisterProceduralMaterialInternalCalls()
{
    PROCEDURAL_MATERIAL_CALL(GetProceduralPropertyDescriptions);
    PROCEDURAL_MATERIAL_CALL(HasProceduralProperty);
    PROCEDURAL_MATERIAL_CALL(GetProceduralBoolean);
    PROCEDURAL_MATERIAL_CALL(SetProceduralBoolean);
    PROCEDURAL_MATERIAL_CALL(GetProceduralFloat);
    PROCEDURAL_MATERIAL_CALL(SetProceduralFloat);
    PROCEDURAL_MATERIAL_CALL(GetProceduralVector);
    // The INTERNAL_CALL_ prefix is part of the registered name. It marks the two setters that
    // receive their struct by pointer.
    PROCEDURAL_MATERIAL_CALL(INTERNAL_CALL_SetProceduralVector);
    PROCEDURAL_MATERIAL_CALL(GetProceduralColor);
    PROCEDURAL_MATERIAL_CALL(INTERNAL_CALL_SetProceduralColor);
    PROCEDURAL_MATERIAL_CALL(GetProceduralEnum);
    PROCEDURAL_MATERIAL_CALL(SetProceduralEnum);
    PROCEDURAL_MATERIAL_CALL(GetProceduralTexture);
    PROCEDURAL_MATERIAL_CALL(SetProceduralTexture);
    PROCEDURAL_MATERIAL_CALL(IsProceduralPropertyCached);
    PROCEDURAL_MATERIAL_CALL(CacheProceduralProperty);
    PROCEDURAL_MATERIAL_CALL(ClearCache);
    PROCEDURAL_MATERIAL_CALL(get_cacheSize);
    PROCEDURAL_MATERIAL_CALL(set_cacheSize);
    PROCEDURAL_MATERIAL_CALL(get_animationUpdateRate);
    PROCEDURAL_MATERIAL_CALL(set_animationUpdateRate);
    PROCEDURAL_MATERIAL_CALL(RebuildTextures);
    PROCEDURAL_MATERIAL_CALL(RebuildTexturesImmediately);
    PROCEDURAL_MATERIAL_CALL(get_isProcessing);
    PROCEDURAL_MATERIAL_CALL(StopRebuilds);
    PROCEDURAL_MATERIAL_CALL(get_isLoadTimeGenerated);
    PROCEDURAL_MATERIAL_CALL(set_isLoadTimeGenerated);
    // Registered for reading only; scripts change the behavior through isLoadTimeGenerated.
    PROCEDURAL_MATERIAL_CALL(get_loadingBehavior);
    PROCEDURAL_MATERIAL_CALL(get_isSupported);
    PROCEDURAL_MATERIAL_CALL(get_substanceProcessorUsage);
    PROCEDURAL_MATERIAL_CALL(set_substanceProcessorUsage);
    PROCEDURAL_MATERIAL_CALL(get_preset);
    PROCEDURAL_MATERIAL_CALL(set_preset);
    PROCEDURAL_MATERIAL_CALL(GetGeneratedTextures);
    PROCEDURAL_MATERIAL_CALL(GetGeneratedTexture);
    PROCEDURAL_MATERIAL_CALL(get_isReadable);
    PROCEDURAL_MATERIAL_CALL(set_isReadable);
    PROCEDURAL_TEXTURE_CALL(GetProceduralOutputType);
    PROCEDURAL_TEXTURE_CALL(GetProceduralMaterial);
    PROCEDURAL_TEXTURE_CALL(HasBeenGenerated);
    PROCEDURAL_TEXTURE_CALL(GetPixels32);
}

#undef PROCEDURAL_MATERIAL_CALL
#undef PROCEDURAL_TEXTURE_CALL
