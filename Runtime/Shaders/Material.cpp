/*
 * Keeps a material's property values both as saved entries and in a runtime sheet, and applies
 * shader passes from that sheet. Property setters overwrite a saved entry where one exists and
 * they handle that kind, then write the sheet. Most then refresh the shadow hashes or state key
 * that read the property. GetProperties builds the sheet on demand and InvalidateProperties drops
 * it, so a sheet pointer must not be kept across calls that may rebuild it. Building depends on
 * the shader id and keyword mask being set first, and it also enters the material in its own
 * shader's user list, which it must leave before it dies.
 */
#include "Runtime/Shaders/Material.h"

#include <algorithm>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Math/ColorSpaceConversion.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Program.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/TexEnv.h"

using Glimweave::IntShader;
using Glimweave::Pass;
using Glimweave::PropertySheet;

namespace Korva
{
IMPLEMENT_OBJECT_SERIALIZE(Material)

namespace
{
// Instance ids rather than pointers: if the shared material has been destroyed, the lookup in
// GetDefault or GetBlankMaterial fails and a new one is made, instead of a dangling pointer being
// returned.
int32_t s_DefaultMaterial = 0;
int32_t s_BlankMaterial = 0;
int s_CloneClassID = 0;
Material::CloneFunction s_CloneFunction = nullptr;
const int kBuiltinHideFlags = 13;
// What GetMatrix hands out when the id has no array of exactly 16 floats.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Passes null through, so a shader lookup that may fail can be given to it directly.
IntShader* RuntimeShaderOf(Shader* shader)
{
    return shader ? shader->GetIntShader() : nullptr;
}

// Told by the shader when every shader reloads.
void DropCachedPassState(void* user)
{
    // The pointer is the one LinkToShader registered as a Material*, so it must be cast back to
    // exactly that type.
    static_cast<Material*>(user)->ClearPassCache();
}

// Adds the material's keywords to the global set for one pass set-up and
// puts the set back afterwards.
class MaterialKeywordScope
{
public:
    // m_Saved is initialised before the body runs, so it holds the set without the mask. The mask
    // is only added: a keyword that is enabled globally stays enabled even if the material does
    // not list it.
    explicit MaterialKeywordScope(ShaderKeywordSet mask) : m_Saved(g_ShaderKeywords) { g_ShaderKeywords |= mask; }
    // The whole earlier set is put back, so a change made to the global keywords while the scope
    // is alive is lost as well.
    ~MaterialKeywordScope() { g_ShaderKeywords = m_Saved; }

private:
    ShaderKeywordSet m_Saved;
};
} // namespace

Material::Material(MemLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

Material::~Material()
{
    // Clears the sheet's back pointer to this material, because another holder of the sheet may
    // outlive it.
    ReleaseProperties();
    ClearPassCache();
    // The shader was given this object's address in LinkToShader, so the entry has to go before
    // the memory does.
    UnlinkFromShader();
}

// Loading and creation.

void Material::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // The mask must come first: BuildProperties ends in UpdateHashes, which feeds the mask into
    // the shadow hashes.
    UpdateKeywordMask();
    InvalidateProperties();
    BuildProperties();
}

void Material::Reset()
{
    Super::Reset();
    m_CustomRenderQueue = -1;
    // The sheet is dropped before the saved values are cleared, and the rebuild at the end fills
    // both again from the shader's defaults.
    InvalidateProperties();
    m_SavedProperties.Clear();
    UpdateKeywordMask();
    BuildProperties();
}

size_t Material::GetRuntimeMemorySize() const
{
    // An unbuilt sheet counts as 0 bytes; asking for the size does not build one.
    return Super::GetRuntimeMemorySize() + (m_Properties ? m_Properties->GetMemoryUsage() : 0);
}

// Returns a material that already has a sheet if the default shader has a runtime form, since both
// Reset and PostLoad build one. Callers that assign a shader afterwards must build again.
Material* Material::NewMaterialObject(int mode, MemLabel label)
{
    Material* material =
        static_cast<Material*>(CreateObjectFromClassID(GetClassIDStatic(), 0, label, kCreateObjectDefault));
    if (!material)
        return nullptr;
    material->Reset();
    material->PostLoad(mode);
    return material;
}

Material* Material::CreateMaterial(Shader* shader, int hideFlags)
{
    Material* material = NewMaterialObject(4, kMemShader);
    if (!material)
        return nullptr;
    material->SetHideFlags(hideFlags);
    if (shader)
    {
        material->SetName(shader->GetName());
        // The id is written directly and not through SetShader, so the BuildProperties call below
        // is what replaces the default shader's sheet and links the material to this shader.
        material->m_Shader.m_InstanceID = shader->GetInstanceID();
    }
    material->BuildProperties();
    return material;
}

Material* Material::CreateMaterialFromString(const char* shaderText, int hideFlags)
{
    Shader* shader =
        static_cast<Shader*>(CreateObjectFromClassID(Shader::GetClassIDStatic(), 0, kMemShader, kCreateObjectDefault));
    if (shader)
    {
        // Reset comes before the flags and text are set, and PostLoad runs once the text is in
        // place.
        shader->Reset();
        shader->SetHideFlags(hideFlags);
        shader->SetScriptText(EngineString(shaderText ? shaderText : ""));
        shader->PostLoad(4);
    }
    // If the shader could not be created, this passes null and the material falls back to the
    // default shader.
    return CreateMaterial(shader, hideFlags);
}

// Takes over the name, shader and saved values. Keywords, the render-queue override and the owner
// keep a new material's values, unlike in GetInstantiated. A null source gives a plain new
// material.
Material* Material::CreateMaterialFromMaterial(Material* source, int hideFlags)
{
    Material* material = NewMaterialObject(4, kMemShader);
    if (!material || !source)
        return material;
    material->SetHideFlags(hideFlags);
    material->SetName(source->GetName());
    material->m_Shader = source->m_Shader;
    material->m_SavedProperties.AddMissingFrom(source->m_SavedProperties);
    material->BuildProperties();
    return material;
}

void Material::SetCloneFunction(int classID, CloneFunction function)
{
    // There is one slot, so a later registration replaces the earlier one. A null function also
    // resets the class id.
    s_CloneClassID = function ? classID : 0;
    s_CloneFunction = function;
}

Material* Material::GetInstantiated(Material* material, Object* owner, bool quiet)
{
    if (!material)
        material = GetDefault();
    if (!material)
        return nullptr;
    // No owner counts as id 0, which is also the initial m_Owner. A material that was never
    // instantiated is therefore returned as it is when the owner is null.
    const int32_t ownerID = owner ? owner->GetInstanceID() : 0;
    if (material->m_Owner == ownerID)
        return material;
    // Only reports the problem; the copy is still made.
    if (!quiet && !IsPlayMode())
        ErrorStringObject("Instantiating material due to calling renderer.material during edit mode. This will leak "
                          "materials into the scene. You most likely want to use renderer.sharedMaterial instead.",
                          ownerID);
    // The class id has to match as well, so a plain material does not go through a derived class's
    // copy function.
    Material* copy = (s_CloneFunction && material->GetClassID() == s_CloneClassID)
                         ? s_CloneFunction(*material)
                         : NewMaterialObject(4, material->GetMemoryLabel());
    if (!copy)
        return nullptr;
    copy->SetName((std::string(material->GetName()) + " (Instance)").c_str());
    copy->m_Shader = material->m_Shader;
    copy->m_Owner = ownerID;
    copy->m_CustomRenderQueue = material->m_CustomRenderQueue;
    copy->m_SavedProperties = material->m_SavedProperties;
    copy->m_ShaderKeywords = material->m_ShaderKeywords;
    // The mask is copied together with the list it was computed from, so it need not be rebuilt
    // from the names.
    copy->m_ShaderKeywordMask = material->m_ShaderKeywordMask;
    if (material->m_Properties)
    {
        // The hashes and the state key were computed from the same values, shader and keywords, so
        // they are copied along with the sheet. Only the link to the shader has to be made anew,
        // because it is held per material.
        copy->CopySheetFrom(*material->m_Properties);
        copy->m_ShadowCasterHash = material->m_ShadowCasterHash;
        copy->m_ShadowCollectorHash = material->m_ShadowCollectorHash;
        copy->m_StateKey = material->m_StateKey;
        copy->LinkToShader();
    }
    else
    {
        // The source's sheet was dropped (the asset unloader invalidates
        // every material): the copy builds its own from its shader and the
        // copied saved values, rather than keep the default shader's.
        copy->BuildProperties();
    }
    return copy;
}

Material* Material::GetDefault()
{
    if (Material* material = CastToClass<Material>(ObjectFromInstanceID(s_DefaultMaterial)))
        return material;
    ScriptMapper* mapper = GetScriptMapper();
    // Tries the mapped shader first, then the built-in default. If both are missing, the material
    // is still created and stays without a sheet until a shader can be found.
    Shader* shader = mapper ? mapper->FindShader("Diffuse") : nullptr;
    if (!shader)
        shader = Shader::GetDefault();
    Material* material = CreateMaterial(shader, kBuiltinHideFlags);
    s_DefaultMaterial = material ? material->GetInstanceID() : 0;
    return material;
}

Material* Material::GetBlankMaterial()
{
    if (Material* material = CastToClass<Material>(ObjectFromInstanceID(s_BlankMaterial)))
        return material;
    // No shader is assigned, so GetShader answers with the default shader for this material.
    Material* material = NewMaterialObject(4, kMemShader);
    if (material)
        material->SetHideFlags(kBuiltinHideFlags);
    s_BlankMaterial = material ? material->GetInstanceID() : 0;
    return material;
}

// Shader and queue.

Shader* Material::ResolveOwnShader() const
{
    // Looked up by id on each call and not cached, so a shader that has been destroyed gives null
    // here.
    return CastToClass<Shader>(ObjectFromInstanceID(m_Shader.m_InstanceID));
}

Shader* Material::GetShader() const
{
    Shader* shader = ResolveOwnShader();
    return shader ? shader : Shader::GetDefault();
}

// Includes the fallback to the default shader. Code that must see only the material's own shader
// uses ResolveOwnShader instead, as GetTag, LinkToShader and UpdateHashes do.
IntShader* Material::GetRuntimeShader() const
{
    return RuntimeShaderOf(GetShader());
}

void Material::SetShader(Shader* shader)
{
    // Leaves the old shader's list first, so that clearing the shader also ends the registration.
    UnlinkFromShader();
    if (!shader)
    {
        m_Shader.m_InstanceID = 0;
        return;
    }
    // Must be stored before BuildProperties, which finds the shader through this id.
    m_Shader.m_InstanceID = shader->GetInstanceID();
    BuildProperties();
    ClearPassCache();
}

int Material::GetPassCount()
{
    IntShader* shader = GetRuntimeShader();
    // The sub-shader count is tested first because a shader without sub-shaders has no active one
    // to ask.
    return shader && shader->GetSubShaderCount() > 0 ? shader->GetActiveSubShader().m_ValidPassCount : 0;
}

int Material::GetActualRenderQueue() const
{
    // Any value from 0 up overrides the shader, so 0 is a real queue; -1, the initial value,
    // leaves the choice to the shader.
    if (m_CustomRenderQueue >= 0)
        return m_CustomRenderQueue;
    IntShader* shader = GetRuntimeShader();
    return shader ? shader->GetRenderQueue() : 2000;
}

EngineString Material::GetTag(const char* tag, bool activeOnly, const char* defaultText) const
{
    // Asks the material's own shader only: if it does not resolve, the answer is defaultText and
    // not a tag of the default shader.
    IntShader* shader = RuntimeShaderOf(ResolveOwnShader());
    if (!shader || !tag)
        return EngineString(defaultText ? defaultText : "");
    // A result of -1 is taken to mean that the tag was not found.
    const int32_t value = shader->GetTag(Glimweave::TagStringToID(tag), activeOnly);
    if (value == -1)
        return EngineString(defaultText ? defaultText : "");
    return EngineString(Glimweave::TagIDToString(value));
}

// The runtime sheet.

PropertySheet* Material::GetProperties()
{
    // The result can still be null after building, when no runtime shader is available, so callers
    // check it.
    if (!m_Properties)
        BuildProperties();
    return m_Properties;
}

void Material::ReleaseProperties()
{
    if (!m_Properties)
        return;
    // Other holders may keep the sheet; it no longer belongs to this one.
    m_Properties->m_Owner = nullptr;
    m_Properties->Release();
    m_Properties = nullptr;
}

void Material::CopySheetFrom(const PropertySheet& source)
{
    // Copied before the old sheet is released, because the source may be this material's own
    // sheet, as when CopyPropertiesFrom is given the material itself.
    PropertySheet* copy = new PropertySheet(source);
    ReleaseProperties();
    m_Properties = copy;
    // Set after copying, so that the new sheet points at this material whatever owner the source
    // had.
    m_Properties->m_Owner = this;
}

void Material::LinkToShader()
{
    // Leaving first keeps the material in at most one user list, and in it once, however often the
    // sheet is rebuilt.
    UnlinkFromShader();
    // A material drawing with the default shader as a fallback is not entered anywhere, and
    // m_LinkedShader stays 0.
    if (Shader* shader = ResolveOwnShader())
    {
        shader->AddUser(this, &DropCachedPassState);
        m_LinkedShader = shader->GetInstanceID();
    }
}

void Material::UnlinkFromShader()
{
    // The shader may be gone already; then there is no list to leave. A
    // shader that is not loaded has no users either, so it is looked up
    // without loading it: the material is destroyed with the object table
    // held (at the engine's cleanup), and a load here would take the
    // persistent manager's lock inside the table's, the reverse of a load's
    // order.
    Shader* shader = m_LinkedShader != 0 ? CastToClass<Shader>(FindObjectUnlocked(m_LinkedShader)) : nullptr;
    if (shader)
        shader->RemoveUser(this);
    m_LinkedShader = 0;
}

void Material::BuildProperties()
{
    // The old sheet goes even when no new one can be made, so values held only in the sheet, such
    // as those from SetMatrix and SetComputeBuffer, do not survive a rebuild.
    ReleaseProperties();
    IntShader* shader = GetRuntimeShader();
    if (!shader)
        return;
    m_Properties = shader->CreatePropertySheet();
    m_Properties->m_Owner = this;
    // The saved values take in the shader's new properties first and are then written over the
    // fresh sheet, so an authored value wins over the shader's default.
    m_SavedProperties.AddNewShaderProperties(shader->GetDefaultProperties());
    m_SavedProperties.AssignDefinedPropertiesTo(*m_Properties);
    LinkToShader();
    // Has to be last, since the hashes read the filled sheet.
    UpdateHashes();
}

// Does not rebuild: the next GetProperties or SetPass does, and that build also links the material
// to its shader again.
void Material::InvalidateProperties()
{
    ReleaseProperties();
    m_PropertiesChanged = true;
    UnlinkFromShader();
}

void Material::UpdateKeywordMask()
{
    // Starts from an empty set, because a keyword that has left the list could not be found by
    // adding bits to the old mask.
    m_ShaderKeywordMask = ShaderKeywordSet();
    for (const EngineString& name : m_ShaderKeywords)
        m_ShaderKeywordMask.Enable(ShaderKeywordFromName(name.c_str()));
}

void Material::UpdateHashes()
{
    // Zero is the value for anything that cannot be computed: no own shader, no sheet, or no such
    // shadow pass. A material on the fallback shader therefore has all three at 0.
    m_ShadowCasterHash = m_ShadowCollectorHash = m_StateKey = 0;
    Shader* shader = ResolveOwnShader();
    IntShader* runtime = RuntimeShaderOf(shader);
    if (!runtime || !m_Properties)
        return;
    if (Pass* caster = shader->GetCachedShadowCasterPass())
        m_ShadowCasterHash = caster->ComputeValuesHash(m_ShaderKeywordMask, m_Properties);
    if (Pass* collector = shader->GetCachedShadowCollectorPass())
        m_ShadowCollectorHash = collector->ComputeValuesHash(m_ShaderKeywordMask, m_Properties);
    m_StateKey = Glimweave::ComputeStateKey(runtime->m_PropertyReferences, m_Properties);
    // Prepares the state objects under the new key, which the pass calls later hand to the shader
    // together with the sheet.
    runtime->PrepareStateObjects(int32_t(m_StateKey), m_Properties);
}

bool Material::IsKnownHashFree(int32_t id, uint32_t generation) const
{
    // Each entry carries the shader and generation it was learnt with, so entries from an earlier
    // shader stop matching by themselves and the array never has to be cleared.
    for (const HashFreeProperty& known : m_HashFree)
        if (known.id == id && known.generation == generation && known.shader == m_Shader.m_InstanceID)
            return true;
    return false;
}

void Material::UpdateHashesForProperty(int32_t id)
{
    if (!m_Properties)
        return;
    const uint32_t generation = Shader::GetPropertyUseGeneration();
    // Skips the pass and reference lookups for a property already found to affect no hash.
    if (IsKnownHashFree(id, generation))
        return;
    Shader* shader = ResolveOwnShader();
    IntShader* runtime = RuntimeShaderOf(shader);
    bool used = false;
    if (runtime)
    {
        Pass* caster = shader->GetCachedShadowCasterPass();
        // Recomputes a hash only if its pass reads the property. The three checks are independent,
        // as one property may feed both shadow passes and the render state.
        if (caster && caster->HasUsedProperty(id))
        {
            m_ShadowCasterHash = caster->ComputeValuesHash(m_ShaderKeywordMask, m_Properties);
            used = true;
        }
        Pass* collector = shader->GetCachedShadowCollectorPass();
        if (collector && collector->HasUsedProperty(id))
        {
            m_ShadowCollectorHash = collector->ComputeValuesHash(m_ShaderKeywordMask, m_Properties);
            used = true;
        }
        const std::vector<int32_t>& refs = runtime->m_PropertyReferences;
        if (std::find(refs.begin(), refs.end(), id) != refs.end())
        {
            m_StateKey = Glimweave::ComputeStateKey(refs, m_Properties);
            runtime->PrepareStateObjects(int32_t(m_StateKey), m_Properties);
            used = true;
        }
    }
    if (!used)
    {
        // A ring of four. If ids 10, 11, 12 and 13 fill places 0 to 3, id 14 overwrites 10, and
        // the next set of 10 goes through the full checks and is learnt again.
        m_HashFree[m_HashFreeNext] = {id, m_Shader.m_InstanceID, generation};
        m_HashFreeNext = (m_HashFreeNext + 1) % 4;
    }
}

bool Material::ConvertsColor(int32_t id) const
{
    // False while there is no sheet, so callers must fetch the sheet before asking.
    return m_Properties && m_Properties->IsColorProperty(id) && IsLinearColorSpaceActive();
}

// Properties. Setters update the saved entry when there is one (never
// creating it), then the runtime sheet.

void Material::SetFloat(int32_t id, float value)
{
    // A script setting one float every frame: the same steps as below through
    // the places remembered from the last call, while nothing could have
    // moved them.
    FloatSlot& slot = m_FloatSlot;
    // The slot holds raw pointers into two maps. The stamps show that neither map has moved its
    // entries, and the shader and generation show that the property still feeds no hash, so no
    // hash update is needed here. For example, a first SetFloat on a hash-free id 7 takes the long
    // way and fills the slot, and the second comes through here; setting id 8 in between sends 7
    // the long way again.
    if (slot.id == id && m_Properties && slot.sheetStamp == m_Properties->GetFloatsStamp() &&
        slot.savedStamp == m_SavedProperties.m_Floats.GetStamp() && slot.shader == m_Shader.m_InstanceID &&
        slot.generation == Shader::GetPropertyUseGeneration())
    {
        if (slot.saved)
            *slot.saved = value;
        m_PropertiesChanged = true;
        *slot.sheet = value;
        // The value was written through a pointer, behind the sheet's back, so the sheet has to be
        // told.
        m_Properties->NoteValuesChanged();
        return;
    }

    auto saved = m_SavedProperties.m_Floats.find(id);
    float* savedValue = nullptr;
    if (saved != m_SavedProperties.m_Floats.end())
    {
        saved->second = value;
        savedValue = &saved->second;
    }
    // Fetched after the saved entry is written, so that a sheet built by this call already starts
    // from the new value.
    PropertySheet* sheet = GetProperties();
    m_PropertiesChanged = true;
    float* sheetValue = sheet ? sheet->SetFloatInPlace(id, value) : nullptr;
    UpdateHashesForProperty(id);

    // Emptied first, so that a property that does not qualify leaves no stale pointers behind.
    slot = FloatSlot();
    const uint32_t generation = Shader::GetPropertyUseGeneration();
    // UpdateHashesForProperty has just recorded the id if no hash reads it, so a hash-free
    // property can qualify on its very first set.
    if (sheetValue && m_Properties == sheet && IsKnownHashFree(id, generation))
    {
        slot.id = id;
        slot.shader = m_Shader.m_InstanceID;
        slot.generation = generation;
        // Both stamps are read after the writes, since adding the value to the sheet may itself
        // change a stamp.
        slot.savedStamp = m_SavedProperties.m_Floats.GetStamp();
        slot.sheetStamp = sheet->GetFloatsStamp();
        slot.saved = savedValue;
        slot.sheet = sheetValue;
    }
}

void Material::SnapshotProperty(int32_t id, PropertySnapshot& out)
{
    // Clears what an earlier use of the same object left, including its array. Textures and
    // compute buffers are not captured.
    out = PropertySnapshot();
    out.id = id;
    auto savedFloat = m_SavedProperties.m_Floats.find(id);
    if ((out.hadSavedFloat = savedFloat != m_SavedProperties.m_Floats.end()))
        out.savedFloat = savedFloat->second;
    auto savedColor = m_SavedProperties.m_Colors.find(id);
    if ((out.hadSavedColor = savedColor != m_SavedProperties.m_Colors.end()))
        out.savedColor = savedColor->second;
    PropertySheet* sheet = GetProperties();
    if (!sheet)
        return;
    auto f = sheet->GetFloats().find(id);
    if ((out.hadFloat = f != sheet->GetFloats().end()))
        out.floatValue = f->second;
    auto v = sheet->GetVectors().find(id);
    if ((out.hadVector = v != sheet->GetVectors().end()))
    {
        out.vectorValue[0] = v->second.x;
        out.vectorValue[1] = v->second.y;
        out.vectorValue[2] = v->second.z;
        out.vectorValue[3] = v->second.w;
    }
    int count = 0;
    const float* values = sheet->GetValueArray(id, &count);
    // Copied out, because the pointer leads into the sheet, whose contents the override is about
    // to change.
    if ((out.hadArray = values != nullptr))
        out.arrayValues.assign(values, values + count);
}

void Material::RestoreProperty(const PropertySnapshot& snapshot)
{
    const int32_t id = snapshot.id;
    // Only entries that existed are written back. There is nothing to remove otherwise, because
    // the property setters do not create saved entries.
    if (snapshot.hadSavedFloat)
        m_SavedProperties.m_Floats[id] = snapshot.savedFloat;
    if (snapshot.hadSavedColor)
        m_SavedProperties.m_Colors[id] = snapshot.savedColor;
    if (PropertySheet* sheet = GetProperties())
    {
        // A value that was there is written back in place (an array keeps its
        // range); one the override added is removed.
        if (snapshot.hadFloat)
            sheet->SetFloat(id, snapshot.floatValue);
        else
            sheet->RemoveFloat(id);
        // Written raw, without colour conversion: the snapshot was read straight from the sheet,
        // where a colour is already in its converted form.
        if (snapshot.hadVector)
            sheet->SetVector(id, snapshot.vectorValue);
        else
            sheet->RemoveVector(id);
        if (snapshot.hadArray)
            sheet->SetValueArray(id, int(snapshot.arrayValues.size()), snapshot.arrayValues.data());
        else
            sheet->RemoveArray(id);
    }
    m_PropertiesChanged = true;
    // One update after all the kinds are restored, so the hashes do not see a half-restored
    // property.
    UpdateHashesForProperty(id);
}

float Material::GetFloat(int32_t id)
{
    PropertySheet* sheet = GetProperties();
    if (!sheet)
        return 0.0f;
    auto found = sheet->GetFloats().find(id);
    return found != sheet->GetFloats().end() ? found->second : 0.0f;
}

void Material::SetColor(int32_t id, const ColorRGBAf& color)
{
    auto saved = m_SavedProperties.m_Colors.find(id);
    // The saved entry keeps the colour as given; only the sheet's copy is converted. Saving the
    // linear value would convert it a second time at the next build.
    if (saved != m_SavedProperties.m_Colors.end())
        saved->second = color;
    PropertySheet* sheet = GetProperties();
    m_PropertiesChanged = true;
    if (sheet)
    {
        // In linear colour space a gamma value of 0.5 becomes roughly 0.21 in the sheet, and
        // GetColor converts it back.
        const ColorRGBAf c = ConvertsColor(id) ? GammaToLinearSpace(color) : color;
        sheet->SetVector4(id, c.r, c.g, c.b, c.a);
    }
    UpdateHashesForProperty(id);
}

void Material::SetColorIndexed(int32_t id, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    auto saved = m_SavedProperties.m_Colors.find(id);
    // Indexes from r, so it relies on the four channels lying next to each other: 0 is r and 3 is
    // a.
    if (saved != m_SavedProperties.m_Colors.end())
        (&saved->second.r)[component] = value;
    PropertySheet* sheet = GetProperties();
    m_PropertiesChanged = true;
    // Component 3 is alpha, which is not a colour intensity and is stored unconverted.
    if (sheet)
        sheet->SetVectorComponent(id, component,
                                  component < 3 && ConvertsColor(id) ? GammaToLinearSpace(value) : value);
    UpdateHashesForProperty(id);
}

ColorRGBAf Material::GetColor(int32_t id)
{
    PropertySheet* sheet = GetProperties();
    if (!sheet)
        return ColorRGBAf(0, 0, 0, 0);
    auto found = sheet->GetVectors().find(id);
    if (found == sheet->GetVectors().end())
        return ColorRGBAf(0, 0, 0, 0);
    const PropertySheet::Vector4& v = found->second;
    const ColorRGBAf c(v.x, v.y, v.z, v.w);
    // Undoes the conversion made by SetColor, so callers get gamma values back in either colour
    // space.
    return ConvertsColor(id) ? LinearToGammaSpace(c) : c;
}

// Writes the sheet only, with no saved entry to restore the matrix after the sheet is rebuilt.
void Material::SetMatrix(int32_t id, const float matrix[16])
{
    PropertySheet* sheet = GetProperties();
    m_PropertiesChanged = true;
    if (sheet)
        sheet->SetValueArray(id, 16, matrix);
    UpdateHashesForProperty(id);
}

void Material::GetMatrix(int32_t id, float out[16])
{
    PropertySheet* sheet = GetProperties();
    int count = 0;
    const float* values = sheet ? sheet->GetValueArray(id, &count) : nullptr;
    // An array of another length is treated as missing, since copying 16 floats from a shorter one
    // would read past its end.
    std::copy(values && count == 16 ? values : kIdentity, (values && count == 16 ? values : kIdentity) + 16, out);
}

void Material::SetTexture(int32_t id, Texture* texture)
{
    auto saved = m_SavedProperties.m_TexEnvs.find(id);
    // The saved side stores the texture's instance id, while the sheet is given the texture
    // itself.
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Texture.m_InstanceID = TextureInstanceID(texture);
    PropertySheet* sheet = GetProperties();
    m_PropertiesChanged = true;
    if (sheet)
        sheet->SetTexture(id, texture);
    UpdateHashesForProperty(id);
}

Texture* Material::GetTexture(int32_t id)
{
    // Called for its effect: building the sheet may add the shader's default entries to the saved
    // values that are searched next.
    GetProperties();
    auto saved = m_SavedProperties.m_TexEnvs.find(id);
    return saved != m_SavedProperties.m_TexEnvs.end() ? TextureFromInstanceID(saved->second.m_Texture.m_InstanceID)
                                                      : nullptr;
}

void Material::SetTextureOffset(int32_t id, const Vector2f& offset)
{
    auto saved = m_SavedProperties.m_TexEnvs.find(id);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Offset = offset;
    PropertySheet* sheet = GetProperties();
    m_PropertiesChanged = true;
    if (sheet)
        sheet->SetTextureOffset(id, offset.x, offset.y);
    UpdateHashesForProperty(id);
}

void Material::SetTextureScale(int32_t id, const Vector2f& scale)
{
    auto saved = m_SavedProperties.m_TexEnvs.find(id);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Scale = scale;
    PropertySheet* sheet = GetProperties();
    m_PropertiesChanged = true;
    if (sheet)
        sheet->SetTextureScale(id, scale.x, scale.y);
    UpdateHashesForProperty(id);
}

void Material::SetTextureScaleOffsetIndexed(int32_t id, int index, float value)
{
    if (index < 0 || index > 3)
        return;
    auto saved = m_SavedProperties.m_TexEnvs.find(id);
    if (saved != m_SavedProperties.m_TexEnvs.end())
    {
        // Indices 0 and 1 are scale x and y, 2 and 3 are offset x and y. Index 3 picks the offset,
        // and 3 & 1 = 1 picks its y.
        Vector2f& pair = index < 2 ? saved->second.m_Scale : saved->second.m_Offset;
        pair[index & 1] = value;
    }
    PropertySheet* sheet = GetProperties();
    m_PropertiesChanged = true;
    if (sheet)
        sheet->SetTextureScaleOffsetComponent(id, index, value);
    UpdateHashesForProperty(id);
}

Vector2f Material::GetTextureOffset(int32_t id)
{
    PropertySheet* sheet = GetProperties();
    // The sheet comes first because it also holds offsets set on ids without a saved entry.
    if (const Glimweave::TexEnv* env = sheet ? sheet->FindTexEnv(id) : nullptr)
        return Vector2f(env->m_Offset[0], env->m_Offset[1]);
    auto saved = m_SavedProperties.m_TexEnvs.find(id);
    return saved != m_SavedProperties.m_TexEnvs.end() ? saved->second.m_Offset : Vector2f(0, 0);
}

Vector2f Material::GetTextureScale(int32_t id)
{
    PropertySheet* sheet = GetProperties();
    if (const Glimweave::TexEnv* env = sheet ? sheet->FindTexEnv(id) : nullptr)
        return Vector2f(env->m_Scale[0], env->m_Scale[1]);
    auto saved = m_SavedProperties.m_TexEnvs.find(id);
    // The last resort is (1, 1), the scale that leaves texture coordinates unchanged, where the
    // offset uses (0, 0).
    return saved != m_SavedProperties.m_TexEnvs.end() ? saved->second.m_Scale : Vector2f(1, 1);
}

void Material::SetComputeBuffer(int32_t id, ComputeBufferID buffer)
{
    PropertySheet* sheet = GetProperties();
    m_PropertiesChanged = true;
    if (sheet)
        sheet->SetComputeBuffer(id, buffer);
}

bool Material::HasProperty(int32_t id)
{
    PropertySheet* sheet = GetProperties();
    return sheet && sheet->HasProperty(id);
}

// Takes the values but keeps this material's shader, keywords and queue, which is why the hashes
// are recomputed here and not copied. If the other has no sheet, this one is left without and
// builds its own from the copied saved values when next asked.
void Material::CopyPropertiesFrom(Material& other)
{
    m_SavedProperties = other.m_SavedProperties;
    ReleaseProperties();
    if (PropertySheet* source = other.GetProperties())
        CopySheetFrom(*source);
    m_PropertiesChanged = true;
    UpdateHashes();
}

void Material::Lerp(Material& from, Material& to, float t)
{
    m_PropertiesChanged = true;
    PropertySheet* sheet = GetProperties();
    PropertySheet* a = from.GetProperties();
    PropertySheet* b = to.GetProperties();
    // Needs all three sheets, otherwise nothing is blended. A t of 1.5 becomes 1, and -0.2 becomes
    // 0. The saved values are not touched, so the blend lasts only as long as this sheet.
    if (sheet && a && b)
        sheet->LerpProperties(*a, *b, std::min(1.0f, std::max(0.0f, t)));
}

// Keywords.

void Material::SetShaderKeywords(const std::vector<EngineString>& keywords)
{
    m_ShaderKeywords = keywords;
    // The mask must be current before the hashes are computed from it; the same order holds in the
    // two methods below.
    UpdateKeywordMask();
    UpdateHashes();
}

void Material::EnableKeyword(const EngineString& keyword)
{
    // Adding a keyword twice would change nothing in the mask, so the hashes are left alone too.
    if (std::find(m_ShaderKeywords.begin(), m_ShaderKeywords.end(), keyword) != m_ShaderKeywords.end())
        return;
    m_ShaderKeywords.push_back(keyword);
    UpdateKeywordMask();
    UpdateHashes();
}

void Material::DisableKeyword(const EngineString& keyword)
{
    auto found = std::find(m_ShaderKeywords.begin(), m_ShaderKeywords.end(), keyword);
    if (found == m_ShaderKeywords.end())
        return;
    // Erases one entry. If SetShaderKeywords was given the same keyword twice, the other one keeps
    // it enabled.
    m_ShaderKeywords.erase(found);
    UpdateKeywordMask();
    UpdateHashes();
}

// Passes.

const VertexChannelMap* Material::ApplyShaderPass(Pass* pass)
{
    // Does not build the sheet, so callers must have done that already.
    if (!pass || !m_Properties)
        return nullptr;
    return pass->ApplyPass(int32_t(m_StateKey), m_Properties);
}

const VertexChannelMap* Material::SetPass(int passIndex, int subShaderIndex)
{
    // Stays in force until the method returns, on every path, so the shader applies its pass with
    // the material's keywords included.
    MaterialKeywordScope keywords(m_ShaderKeywordMask);
    Shader* shader = GetShader();
    // The build also computes m_StateKey, so it must happen before the key is passed on below.
    if (!m_Properties)
        BuildProperties();
    if (m_PropertiesChanged)
        ClearPassCache();
    if (!m_Properties)
        BuildProperties();
    if (!shader || !m_Properties)
        return nullptr;
    return shader->ApplyPass(subShaderIndex, passIndex, int32_t(m_StateKey), m_Properties);
}

const VertexChannelMap* Material::SetPassWithShader(int passIndex, Shader* shader, int subShaderIndex)
{
    // With a null shader and an own shader that does not resolve, both sides are null, and SetPass
    // then draws with the default shader.
    if (shader == ResolveOwnShader())
        return SetPass(passIndex, subShaderIndex);
    MaterialKeywordScope keywords(m_ShaderKeywordMask);
    GetProperties();
    if (!shader || !m_Properties)
        return nullptr;
    // The replacement shader gets this material's values, with the state key computed for the
    // material's own shader.
    return shader->ApplyPass(subShaderIndex, passIndex, int32_t(m_StateKey), m_Properties);
}

const VertexChannelMap* Material::ApplyShadowPass(Shader* shader, int subShaderIndex, bool caster)
{
    MaterialKeywordScope keywords(m_ShaderKeywordMask);
    // Makes sure the sheet and state key exist, because ApplyShaderPass gives up when there is no
    // sheet.
    GetProperties();
    if (!shader)
        return nullptr;
    return ApplyShaderPass(caster ? shader->GetShadowCasterPass(subShaderIndex)
                                  : shader->GetShadowCollectorPass(subShaderIndex));
}

const VertexChannelMap* Material::SetShadowCasterPass(int subShaderIndex)
{
    // Uses the fallback to the default shader, while the WithShader variants take the given shader
    // as it is and answer null for null.
    return ApplyShadowPass(GetShader(), subShaderIndex, true);
}

const VertexChannelMap* Material::SetShadowCasterPassWithShader(Shader* shader, int subShaderIndex)
{
    return ApplyShadowPass(shader, subShaderIndex, true);
}

const VertexChannelMap* Material::SetShadowCollectorPass(int subShaderIndex)
{
    return ApplyShadowPass(GetShader(), subShaderIndex, false);
}

const VertexChannelMap* Material::SetShadowCollectorPassWithShader(Shader* shader, int subShaderIndex)
{
    return ApplyShadowPass(shader, subShaderIndex, false);
}
} // namespace Korva
