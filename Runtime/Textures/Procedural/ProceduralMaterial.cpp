/*
 * Covers the life of a procedural material outside the worker's computation: construction,
 * loading, cloning, input changes, presets and rebuild requests. ResolveOutputs turns the stored
 * references into live pointers, and until it has run the archive, output and image slot members
 * are empty. An input change is clamped, stored and flagged under the input mutex; a rebuild then
 * asks the substance system for processing, and ApplyInputs later reads the flags on the worker. A
 * clone starts with its original's outputs and gets its own at its first rebuild. Releasing the
 * kit handle flags the inputs for resending, because a new handle knows none of their values.
 */
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"

IMPLEMENT_OBJECT_SERIALIZE(ProceduralMaterial)

int SubstanceComponentCount(int kind)
{
    // A result of 0 means the kind has no numeric value: SetInputValue then stores nothing and
    // SetPreset skips the line. The image kind is tested separately by the callers that need to
    // tell it apart.
    switch (kind)
    {
    case 0:
    case 4: return 1;
    case 1:
    case 8: return 2;
    case 2:
    case 9: return 3;
    case 3:
    case 10: return 4;
    default: return 0;
    }
}

int32_t SubstanceTruncate(float value)
{
    // NaN is the one value that differs from itself. It has to be caught first, since it passes
    // both range tests below and converting it to an integer is undefined.
    if (!(value == value))
        return 0;
    // 2147483648.0f is exactly 2 to the power 31, while INT32_MAX has no exact float. The test
    // therefore uses >=, and the final cast sees only values that fit.
    if (value >= 2147483648.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(value);
}

namespace
{
// These kinds keep whole numbers in the float storage of the input; ApplyInputs converts them to
// integers when it pushes them.
bool MaterialIsIntegerKind(int kind)
{
    return kind == 4 || (kind >= 8 && kind <= 10);
}

// While kFlagConstantsLinked is set, ApplyInputs skips these two names, so a new value for them
// needs a relink (see SetInputValue).
bool MaterialIsConstantName(const std::string& name)
{
    return name == "$outputsize" || name == "$randomseed";
}
} // namespace

void SubstanceInput::Clamp(float values[4]) const
{
    // An enumerated input accepts only its listed values, and anything else falls back to the
    // first item. With items 0, 2 and 5, a value of 3 becomes 0, while 2.7 truncates to 2, matches
    // and is left as it is.
    if (type == 7 && !enumValues.empty())
    {
        const int v = SubstanceTruncate(values[0]);
        for (const SubstanceEnumItem& item : enumValues)
            if (item.value == v)
                return;
        values[0] = float(enumValues[0].value);
        return;
    }
    const int count = SubstanceComponentCount(internalType);
    const bool integer = MaterialIsIntegerKind(internalType);
    for (int i = 0; i < count; ++i)
    {
        if (flags & kHasRange)
        {
            if (integer)
            {
                // Adding a half before truncating rounds 2.6 to 3; with a range of 0 to 2 the
                // result is then 2. The bounds are truncated as well, so a maximum of 7.9 acts as
                // 7.
                const int v = SubstanceTruncate(values[i] + 0.5f);
                const int low = SubstanceTruncate(minimum), high = SubstanceTruncate(maximum);
                values[i] = v < low ? float(low) : float(std::min(v, high));
            }
            else
                values[i] = values[i] < minimum ? minimum : (values[i] > maximum ? maximum : values[i]);
        }
        else if (integer)
            values[i] = float(SubstanceTruncate(values[i] + 0.5f));
    }
}

ProceduralMaterial::ProceduralMaterial(MemLabel label, ObjectCreationMode mode) : Korva::Material(label, mode)
{
    // Stamps the material with the load epoch current at its construction; without a system the
    // epoch stays 0.
    if (SubstanceSystem* system = GetSubstanceSystem())
        m_LoadEpoch = system->GetLoadEpoch();
}

ProceduralMaterial::~ProceduralMaterial()
{
    // The material is withdrawn from the system before anything is freed, because the worker may
    // be using the handle and the input slots released below.
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->RemoveMaterial(this);
    ReleaseHandle();
    for (SubstanceTextureInputSlot* slot : m_TextureInputs)
    {
        // The slot does not free this buffer itself. It was allocated under kMemSubstance by
        // ApplyTextureInput and goes back under the same label.
        if (slot->buffer16)
            FreeMemory(slot->buffer16, kMemSubstance);
        delete slot;
    }
    m_TextureInputs.clear();
    // An output destroyed before its material is no longer in the object
    // table (its pointer here would be stale): only the outputs still
    // registered under their references are told to forget this material.
    for (size_t i = 0; i < m_Outputs.size(); ++i)
    {
        ProceduralTexture* texture = m_Outputs[i];
        if (texture && i < m_Textures.size() && m_Textures[i].GetInstanceID() != 0 &&
            FindObjectLocked(m_Textures[i].GetInstanceID()) == texture)
            texture->ForgetSubstanceMaterial(this);
    }
}

void ProceduralMaterial::PostLoad(int mode)
{
    Super::PostLoad(mode);
    SubstanceSystem* system = GetSubstanceSystem();
    // With the bit of value 2 set, resolving and requesting are left to PostLoadOnLoadingThread.
    // The registration for time-driven updates below happens in both cases.
    if (!(mode & 2))
    {
        ResolveOutputs(false);
        if (GetLoadingBehavior() != 0 && system)
            system->RequestProcessing(this);
    }
    if (system)
        system->AddTimeDrivenMaterial(this);
}

void ProceduralMaterial::PostLoadOnLoadingThread(int)
{
    ResolveOutputs(true);
    // Behaviours 0, 2 and 3 are resolved but not queued here; 1 and 4 go on to integration.
    if (GetLoadingBehavior() != 0 && GetLoadingBehavior() != 2 && GetLoadingBehavior() != 3)
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->QueueForIntegration(this);
}

SubstanceInput* ProceduralMaterial::FindInput(const std::string& name)
{
    // Names are compared exactly and the first match wins. The result points into m_Inputs, so it
    // must not be kept across a change of that vector.
    for (SubstanceInput& input : m_Inputs)
        if (input.name == name)
            return &input;
    return nullptr;
}

void ProceduralMaterial::SetInputValue(const std::string& name, const SubstanceValue& value)
{
    Mutex::AutoLock lock(GetSubstanceInputMutex());
    SubstanceInput* input = FindInput(name);
    if (!input)
        return;
    float values[4];
    // Clamp edits its argument, so it works on a copy and the caller's value stays as given.
    std::memcpy(values, value.scalar, sizeof(values));
    input->Clamp(values);
    if (input->type == 8)
        input->value.texture.SetInstanceID(value.texture);
    else
    {
        const int count = SubstanceComponentCount(input->internalType);
        if (count == 0)
            return; // kinds without a numeric value take none
        // Only the components of the kind are overwritten. A two-component input keeps whatever
        // its last two floats held.
        std::memcpy(input->value.scalar, values, sizeof(float) * size_t(count));
    }
    input->flags |= SubstanceInput::kChanged;
    // A constant linked into the package cannot be pushed as an input, so the material is linked
    // again by itself. The flag is cleared and the old handle dropped before PackSubstances runs;
    // ReleaseHandle also marks the inputs for resending to the new handle.
    if ((GetFlags() & kFlagConstantsLinked) && MaterialIsConstantName(name))
    {
        ChangeFlags(kFlagConstantsLinked, false);
        ReleaseHandle();
        std::vector<ProceduralMaterial*> alone(1, this);
        PackSubstances(alone);
    }
}

void ProceduralMaterial::SetInputValueQueued(const std::string& name, const SubstanceValue& value)
{
    Mutex::AutoLock lock(GetSubstanceInputMutex());
    if (!FindInput(name))
        return;
    SubstanceValue queued;
    std::memcpy(queued.scalar, value.scalar, sizeof(queued.scalar));
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->QueueInputValue(this, name, queued);
}

void ProceduralMaterial::RebuildTextures()
{
    SubstanceSystem* system = GetSubstanceSystem();
    if (!system)
        return;
    // InstantiateOutputs queues the material itself, so no second request follows.
    if (GetFlags() & kFlagOutputsShared)
    {
        InstantiateOutputs(*system);
        return;
    }
    if (IsPlayMode() && GetLoadingBehavior() == 3)
        return;
    system->RequestProcessing(this);
}

void ProceduralMaterial::InstantiateOutputs(SubstanceSystem& system)
{
    // A clone gets outputs of its own first.
    ChangeFlags(kFlagOutputsShared, false);
    // The shared flag is already cleared at this point, so a clone of behaviour 3 in play mode
    // keeps referring to its original's outputs, and its later rebuilds stop at the same test in
    // RebuildTextures.
    if (IsPlayMode() && GetLoadingBehavior() == 3)
        return;
    // Each reference is redirected to a copy owned by this material. A source that cannot be found
    // leaves 0, which ResolveOutputs below reports as a failure, so the resolving has to come
    // after this loop.
    for (PPtr<ProceduralTexture>& reference : m_Textures)
    {
        ProceduralTexture* source = reference.Dereference();
        ProceduralTexture* copy = source ? ProceduralTexture::CloneForMaterial(*source, this) : nullptr;
        reference.SetInstanceID(copy ? copy->GetInstanceID() : 0);
    }
    for (SubstanceInput& input : m_Inputs)
        input.flags |= SubstanceInput::kResend;
    ResolveOutputs(false);
    // Behaviour 0 requests nothing at load, so the flag records that textures are wanted this
    // time.
    if (GetLoadingBehavior() == 0)
        ChangeFlags(kFlagForceGeneration, true);
    system.QueueForIntegration(this);
}

void ProceduralMaterial::RebuildTexturesImmediately()
{
    RebuildTextures();
    // The wait also runs when RebuildTextures returned without a request.
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->WaitForMaterial(this);
}

void ProceduralMaterial::UpdateAnimation(float time)
{
    // The rate is in milliseconds: at the default 42, an update at 1.0 s allows the next one after
    // 1.042 s. A time before the last one also triggers, otherwise a clock set back would halt the
    // animation until it caught up. A rate below 1 turns the updates off.
    if (m_AnimationUpdateRate >= 1 &&
        (time < m_LastAnimationTime || time > m_LastAnimationTime + float(m_AnimationUpdateRate) / 1000.0f))
    {
        m_LastAnimationTime = time;
        SubstanceValue value;
        value.scalar[0] = time;
        SetInputValueQueued("$time", value);
        RebuildTextures();
    }
}

void ProceduralMaterial::ResolveOutputs(bool threaded)
{
    if (m_Textures.empty())
    {
        ChangeFlags(kFlagFailed, true);
        return;
    }
    Object* archiveObject = threaded ? ObjectFromInstanceIDAnyThread(m_SubstancePackage.GetInstanceID())
                                     : ObjectFromInstanceID(m_SubstancePackage.GetInstanceID());
    m_Archive = CastToClass<SubstanceArchive>(archiveObject);
    if (!m_Archive)
        m_SubstancePackage.SetInstanceID(0);
    // Only behaviour 3 may go on without an archive; for the others a missing one marks the
    // material as failed and leaves the outputs unresolved.
    if (!m_Archive && GetLoadingBehavior() != 3)
    {
        ChangeFlags(kFlagFailed, true);
        return;
    }
    // Slots are numbered by image inputs alone, in the order of m_Inputs: for float, image, float,
    // image the two images get slots 0 and 1. ApplyInputs and ApplyTextureInput count the same
    // way, so the three must stay in step. Slots from an earlier call are reused.
    size_t slot = 0;
    for (SubstanceInput& input : m_Inputs)
    {
        if (input.internalType != kProcInputImage)
            continue;
        if (slot >= m_TextureInputs.size())
            m_TextureInputs.push_back(new SubstanceTextureInputSlot);
        Object* object = threaded ? ObjectFromInstanceIDAnyThread(input.value.texture.GetInstanceID())
                                  : ObjectFromInstanceID(input.value.texture.GetInstanceID());
        m_TextureInputs[slot]->texture = CastToClass<Texture2D>(object);
        if (!m_TextureInputs[slot]->texture)
            input.value.texture.SetInstanceID(0);
        ++slot;
    }
    // m_Outputs runs parallel to m_Textures, and an output that cannot be found stays as a null
    // entry that users must test for. An output that already has a material keeps it, so a clone
    // sharing outputs does not take them from its original.
    m_Outputs.resize(m_Textures.size(), nullptr);
    for (size_t i = 0; i < m_Textures.size(); ++i)
    {
        Object* object = threaded ? ObjectFromInstanceIDAnyThread(m_Textures[i].GetInstanceID())
                                  : ObjectFromInstanceID(m_Textures[i].GetInstanceID());
        m_Outputs[i] = CastToClass<ProceduralTexture>(object);
        if (!m_Outputs[i])
        {
            m_Textures[i].SetInstanceID(0);
            ChangeFlags(kFlagFailed, true);
        }
        else if (!m_Outputs[i]->GetSubstanceMaterial())
            m_Outputs[i]->SetSubstanceMaterial(this);
    }
}

Korva::Material* ProceduralMaterial::Clone(Korva::Material& source)
{
    ProceduralMaterial* original = CastToClass<ProceduralMaterial>(&source);
    if (!original)
        return nullptr;
    ProceduralMaterial* copy = static_cast<ProceduralMaterial*>(
        CreateObjectFromClassID(GetClassIDStatic(), 0, source.GetMemoryLabel(), kCreateObjectDefault));
    if (!copy)
        return nullptr;
    // The stored hash is not among the copied fields, so GetCacheIdentity derives one for the copy
    // from its content.
    copy->m_SubstancePackage = original->m_SubstancePackage;
    copy->m_PrototypeName = original->m_PrototypeName;
    copy->m_Width = original->m_Width;
    copy->m_Height = original->m_Height;
    copy->m_Textures = original->m_Textures;
    copy->m_AnimationUpdateRate = original->m_AnimationUpdateRate;
    {
        // The inputs are copied under the mutex so that a value being set meanwhile is not copied
        // half-written.
        Mutex::AutoLock lock(GetSubstanceInputMutex());
        copy->m_Inputs = original->m_Inputs;
    }
    // Original flags of 36 (time-driven 4, constants linked 32) give the copy 4 + 8 + 128 = 140.
    // The 128 makes ReleaseHandle leave the linked data alone, as the copy does not own it.
    copy->SetFlags((original->GetFlags() & ~uint32_t(kFlagOutputsShared | kFlagConstantsLinked |
                                                       kFlagSharedLinkedData)) |
                   kFlagOutputsShared | kFlagSharedLinkedData);
    copy->SetLoadingBehavior(original->GetLoadingBehavior());
    copy->ResolveOutputs(false);
    return copy;
}

void ProceduralMaterial::ReleaseHandle()
{
    SubstanceHandleRecord* record = GetHandleRecord();
    if (record)
    {
        // Materials can share one record. The last holder releases the kit handle and deletes the
        // record, and earlier ones only lower the count.
        if (record->referenceCount == 1)
        {
            procKitHandleRelease(record->handle);
            if (!(GetFlags() & kFlagSharedLinkedData) && record->linkedData)
                FreeMemory(record->linkedData, kMemSubstance);
            delete record;
        }
        else
            --record->referenceCount;
        // From here GetSubstanceHandle gives null, and StartComputation returns before it touches
        // the kit.
        SetHandleRecord(nullptr);
    }
    for (SubstanceInput& input : m_Inputs)
        input.flags |= SubstanceInput::kResend;
}

void ProceduralMaterial::SetCacheSize(int value)
{
    SubstanceHandleRecord* record = GetHandleRecord();
    if (!record)
        return;
    record->cacheSize = value;
    // Sizes above 3 give level 0, size 0 gives 1, size 1 gives 2, and 2 or 3 give 3. The values
    // live on the record, so materials sharing it share them; without a record the call is
    // ignored.
    record->budgetLevel = value > 3 ? 0 : value == 0 ? 1 : value == 1 ? 2 : 3;
}

std::string ProceduralMaterial::GetPreset()
{
    Mutex::AutoLock lock(GetSubstanceInputMutex());
    std::string text = "<sbspresets formatversion=\"1.0\" count=\"1\">\n";
    text += " <sbspreset pkgurl=\"\" description=\"\" label=\"\">\n";
    for (const SubstanceInput& input : m_Inputs)
    {
        std::string value;
        // An image input is written with an empty value. A three-component float input of 1, 0.5
        // and 0 is written as 1.000000,0.500000,0.000000.
        const int count = input.internalType == kProcInputImage ? 0 : SubstanceComponentCount(input.internalType);
        for (int i = 0; i < count; ++i)
        {
            if (i)
                value += ",";
            value += MaterialIsIntegerKind(input.internalType)
                         ? FormatString("%d", SubstanceTruncate(input.value.scalar[i])).c_str()
                         : FormatString("%f", double(input.value.scalar[i])).c_str();
        }
        // Each input takes one line, because SetPreset reads the text line by line. The uid is
        // printed as a signed number and is not read back.
        text += " <presetinput identifier=\"" + input.name + "\" uid=\"" +
                FormatString("%d", int(input.internalIdentifier)).c_str() + "\" type=\"" +
                FormatString("%d", int(input.internalType)).c_str() + "\" value=\"" + value + "\"/>\n";
    }
    text += " </sbspreset>\n</sbspresets>\n";
    return text;
}

namespace
{
// The comma-separated values of an attribute of one preset line.
bool PresetAttribute(const std::string& line, const char* name, std::vector<std::string>& values)
{
    values.clear();
    const size_t at = line.find(name);
    if (at == std::string::npos)
        return false;
    const size_t after = at + std::strlen(name);
    // The name must be followed directly by an equals sign and an opening quote, with at least one
    // more character after them.
    if (line.size() - after <= 2 || line[after] != '=' || line[after + 1] != '"')
        return false;
    const size_t end = line.find('"', after + 2);
    if (end == std::string::npos)
        return false;
    const std::string text = line.substr(after + 2, end - after - 2);
    size_t start = 0;
    for (;;)
    {
        const size_t comma = text.find(',', start);
        // Empty pieces are kept: 1,,2 gives three values, and an empty attribute gives one empty
        // string, so the list is not empty on success.
        values.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return true;
}
} // namespace

bool ProceduralMaterial::SetPreset(const std::string& text)
{
    const size_t firstEnd = text.find('\n');
    // The version is looked for on the first line only, and a refusal leaves the material
    // unchanged.
    if (text.substr(0, firstEnd).find("formatversion=\"1.0\"") == std::string::npos)
        return false;
    size_t start = firstEnd == std::string::npos ? text.size() : firstEnd + 1;
    for (;;)
    {
        if (start >= text.size())
            break;
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        // The first closing tag ends the reading, so only the first preset of the text is applied.
        if (line.find("/sbspreset") != std::string::npos)
            break;
        if (line.find("presetinput") == std::string::npos)
            continue;
        std::vector<std::string> identifier, type, values;
        // A line that cannot be parsed is skipped and the rest of the preset still applies.
        if (!PresetAttribute(line, "identifier", identifier) || identifier.size() != 1 ||
            !PresetAttribute(line, "type", type) || type.size() != 1 || !PresetAttribute(line, "value", values))
            continue;
        if (identifier[0] == "$normalformat" || identifier[0] == "$outputsize")
            continue;
        SubstanceInput* input = FindInput(identifier[0]);
        // The stored kind must equal the input's own, so a preset made for an input of another
        // kind does not overwrite it.
        if (!input || std::atoi(type[0].c_str()) != input->internalType || input->internalType == kProcInputImage)
            continue;
        const int count = SubstanceComponentCount(input->internalType);
        if (count < 1 || int(values.size()) != count)
            continue;
        SubstanceValue value;
        for (int i = 0; i < count; ++i)
            value.scalar[i] = float(std::atof(values[size_t(i)].c_str()));
        SetInputValueQueued(identifier[0], value);
    }
    // One rebuild follows after all values are queued, and it runs even if no line was accepted.
    RebuildTextures();
    return true;
}

ProceduralTexture* ProceduralMaterial::GetGeneratedTexture(const std::string& name)
{
    // Outputs that cannot be dereferenced are passed over, and the first one with this name is
    // returned.
    for (PPtr<ProceduralTexture>& reference : m_Textures)
        if (ProceduralTexture* texture = reference.Dereference())
            if (name == texture->GetName())
                return texture;
    return nullptr;
}
