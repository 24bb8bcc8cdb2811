/*
 * Stores shader values by property id and looks them up, first in a given sheet and then in the
 * global one; value, vector, array and texture lookups send built-in ids to built-in tables
 * instead. Setters raise the sheet's change count, so a reader can tell that remembered values may
 * be out of date. A texture property lives in two places: its TexEnv holds texture, scale and
 * offset, while the entry's pointers lead to the vectors shaders read, so a change to one may need
 * a write to the other. Those four lookups end in a constant or a default environment, not in
 * null.
 */
#include "Runtime/Shaders/PropertySheet.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/TexEnv.h"

#include <string>

namespace Glimweave
{
namespace
{
const float kZero[4] = {0, 0, 0, 0};
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

PropertySheet* s_GlobalProperties = nullptr;

bool IsBuiltinID(int32_t id)
{
    // -1 has every bit set and would pass the mask test, but it stands for no property, so it is
    // ruled out first.
    return id != -1 && (id & FastPropertyName::kGroupMask) != 0;
}

int BuiltinIndex(int32_t id)
{
    return id & ~FastPropertyName::kGroupMask;
}

// The device's built-in block; before a device exists (tools, tests) a
// block of the constructor's values stands in, so lookups never fail.
const BuiltinParamValues& Builtins()
{
    if (GfxDevice* device = GetGfxDevicePtr())
        return device->GetBuiltinParamValues();
    static const BuiltinParamValues s_Defaults;
    return s_Defaults;
}
} // namespace

// The copy gets its own identity and no owner, so a reader that remembered the source does not
// mistake one for the other. m_Vectors is copied before the environments are added, so the vectors
// derived for them are found with their copied values, and the entries point into this sheet's
// map.
PropertySheet::PropertySheet(const PropertySheet& other)
    : ThreadSharedObject(), m_Floats(other.m_Floats), m_Vectors(other.m_Vectors), m_Arrays(other.m_Arrays),
      m_ArrayValues(other.m_ArrayValues), m_ColorProperties(other.m_ColorProperties), m_Buffers(other.m_Buffers)
{
    for (const auto& e : other.m_TexEnvs)
    {
        // Each sheet deletes its own environments, so the TexEnv is cloned; a shared one would be
        // deleted twice.
        TexEnvEntry& entry = AddTexEnv(e.first, new TexEnv(*e.second.texEnv));
        // Built-in vectors are shared, not copied (and the other sheet's may
        // point into a device that is gone).
        if (e.second.builtins)
            continue;
        if (e.second.stVector)
            std::memcpy(entry.stVector, e.second.stVector, sizeof(float) * 4);
        if (e.second.texelSize)
            std::memcpy(entry.texelSize, e.second.texelSize, sizeof(float) * 4);
    }
}

PropertySheet::~PropertySheet()
{
    // Entries own only their environment. The vector pointers lead into m_Vectors or the device's
    // block and must not be freed here.
    for (auto& e : m_TexEnvs)
        delete e.second.texEnv;
}

// Joins the property's name and the suffix, so "_MainTex" and "_ST" give "_MainTex_ST", and finds
// where that vector lives. A built-in name with a device present resolves to the device's block,
// which is recorded in entry.builtins and keeps its current value; initial matters only for a
// vector new to the sheet.
float* PropertySheet::DerivedVector(int32_t id, const char* suffix, const Vector4& initial, TexEnvEntry& entry)
{
    NoteValuesChanged();
    FastPropertyName name;
    name.index = id;
    const std::string derived = std::string(name.GetName()) + suffix;
    int builtin = -1;
    if (FindBuiltinVectorParam(derived.c_str(), builtin) && GetGfxDevicePtr())
    {
        entry.builtins = &GetGfxDevice().GetBuiltinParamValues();
        return GetGfxDevice().GetBuiltinParamValues().vectors[builtin];
    }
    FastPropertyName vectorName;
    vectorName.SetFromString(derived.c_str());
    // insert keeps a value already stored under this name, so a vector set before its texture
    // property survives. std::map nodes do not move on later inserts, which lets entries hold the
    // pointer.
    return &m_Vectors.insert(std::make_pair(vectorName.index, initial)).first->second.x;
}

void PropertySheet::UpdateTexEnvVectors(int32_t id, TexEnvEntry& entry)
{
    // Pointers into the block of a device that has since been replaced
    // (the global sheet outlives every device) are derived again, so
    // nothing is written into a freed block.
    const GfxDevice* device = GetGfxDevicePtr();
    if (entry.builtins && (!device || entry.builtins != &device->GetBuiltinParamValues()))
    {
        TexEnv* env = entry.texEnv;
        // Noted before the reset below, because it compares with the old pointer. An environment
        // that used the entry's vector is moved to the new one; one that points elsewhere is left
        // alone.
        const bool envFollows = env && env->m_STVector == entry.stVector;
        entry = TexEnvEntry{env, nullptr, nullptr, nullptr};
        entry.stVector = DerivedVector(id, "_ST", Vector4{1, 1, 0, 0}, entry);
        if (envFollows)
            env->m_STVector = entry.stVector;
    }
    if (!entry.stVector)
        entry.stVector = DerivedVector(id, "_ST", Vector4{1, 1, 0, 0}, entry);
    if (!entry.texelSize)
        entry.texelSize = DerivedVector(id, "_TexelSize", Vector4{1, 1, 1, 1}, entry);
}

PropertySheet::TexEnvEntry& PropertySheet::AddTexEnv(int32_t id, TexEnv* env)
{
    NoteValuesChanged();
    // An existing entry is reused, so its vectors and their values carry over to the new
    // environment.
    TexEnvEntry& entry =
        m_TexEnvs.insert(std::make_pair(id, TexEnvEntry{nullptr, nullptr, nullptr, nullptr})).first->second;
    // Adding the same environment again must not delete it, since it is stored right after.
    if (entry.texEnv != env)
        delete entry.texEnv;
    entry.texEnv = env;
    env->m_OwnerSheet = this;
    UpdateTexEnvVectors(id, entry);
    return entry;
}

PropertySheet::TexEnvEntry& PropertySheet::GetOrCreateTexEnvEntry(int32_t id)
{
    NoteValuesChanged();
    auto found = m_TexEnvs.find(id);
    if (found != m_TexEnvs.end())
    {
        // A found entry may still point into a former device's block, so it is brought up to date
        // before a setter writes through it.
        UpdateTexEnvVectors(id, found->second);
        return found->second;
    }
    return AddTexEnv(id, new TexEnv());
}

TexEnv* PropertySheet::FindTexEnv(int32_t id) const
{
    auto found = m_TexEnvs.find(id);
    return found != m_TexEnvs.end() ? found->second.texEnv : nullptr;
}

const PropertySheet::TexEnvEntry* PropertySheet::FindTexEnvEntry(int32_t id) const
{
    auto found = m_TexEnvs.find(id);
    return found != m_TexEnvs.end() ? &found->second : nullptr;
}

// Scale is the product of m_UVScale and m_Scale, while the offset passes through unchanged: a UV
// scale of 0.5 and a scale of 2 give 1.
void PropertySheet::RefreshSTVector(const TexEnvEntry& entry)
{
    NoteValuesChanged();
    const TexEnv& env = *entry.texEnv;
    entry.stVector[0] = env.m_UVScale[0] * env.m_Scale[0];
    entry.stVector[1] = env.m_UVScale[1] * env.m_Scale[1];
    entry.stVector[2] = env.m_Offset[0];
    entry.stVector[3] = env.m_Offset[1];
}

void PropertySheet::SetTexture(int32_t id, Texture* texture)
{
    NoteValuesChanged();
    TexEnvEntry& entry = GetOrCreateTexEnvEntry(id);
    TexEnv& env = *entry.texEnv;
    if (texture)
    {
        // Each service may be missing; the id then falls back to 0, the dimension to 2D and the
        // texel size to four ones.
        const TexEnvTextureServices& services = GetTexEnvTextureServices();
        const TextureID textureID = services.getTextureID ? services.getTextureID(texture) : 0;
        const int dimension = services.getDimension ? services.getDimension(texture) : kTexDim2D;
        env.SetTexture(textureID, dimension, texture, entry.stVector);
        float size[4] = {1, 1, 1, 1};
        if (services.getTexelSize)
            services.getTexelSize(texture, size);
        std::memcpy(entry.texelSize, size, sizeof(size));
        // A mismatch is reported, not refused: the texture has already been handed to the
        // environment.
        if (env.m_DeclaredDimension != kTexDimAny && dimension != env.m_DeclaredDimension)
        {
            FastPropertyName name;
            name.index = id;
            ErrorString(std::string("Error assigning ") + GetTextureDimensionName(dimension) + " texture to " +
                        GetTextureDimensionName(env.m_DeclaredDimension) + " texture property '" + name.GetName() +
                        "': Dimensions must match");
        }
    }
    else
    {
        env.SetTexture(0, env.m_TextureDimension, nullptr, entry.stVector);
        const float ones[4] = {1, 1, 1, 1};
        std::memcpy(entry.texelSize, ones, sizeof(ones));
    }
    RefreshSTVector(entry);
}

void PropertySheet::SetTextureWithPlacement(int32_t id, Texture* texture, float scaleX, float scaleY,
                                            float offsetX, float offsetY)
{
    NoteValuesChanged();
    SetTexture(id, texture);
    TexEnvEntry& entry = m_TexEnvs.find(id)->second;
    entry.texEnv->SetOffset(offsetX, offsetY);
    entry.texEnv->SetScale(scaleX, scaleY);
    // SetTexture wrote the vector from the old placement, so it is computed again once the new
    // offset and scale are in.
    RefreshSTVector(entry);
}

void PropertySheet::SetTextureWithID(int32_t id, TextureID textureID, int width, int height, float texelSizeX,
                                     float texelSizeY, float uvScaleX, float uvScaleY)
{
    NoteValuesChanged();
    TexEnvEntry& entry = GetOrCreateTexEnvEntry(id);
    if (textureID == 0)
    {
        const float ones[4] = {1, 1, 1, 1};
        std::memcpy(entry.texelSize, ones, sizeof(ones));
        return;
    }
    entry.texEnv->SetTexture(textureID, kTexDim2D, nullptr, entry.stVector);
    entry.texEnv->m_UVScale[0] = uvScaleX;
    entry.texEnv->m_UVScale[1] = uvScaleY;
    const float size[4] = {texelSizeX, texelSizeY, float(width), float(height)};
    std::memcpy(entry.texelSize, size, sizeof(size));
}

void PropertySheet::SetTextureOffset(int32_t id, float x, float y)
{
    NoteValuesChanged();
    TexEnvEntry& entry = GetOrCreateTexEnvEntry(id);
    entry.texEnv->SetOffset(x, y);
    entry.stVector[2] = x;
    entry.stVector[3] = y;
}

void PropertySheet::SetTextureScale(int32_t id, float x, float y)
{
    NoteValuesChanged();
    TexEnvEntry& entry = GetOrCreateTexEnvEntry(id);
    entry.texEnv->SetScale(x, y);
    entry.stVector[0] = x * entry.texEnv->m_UVScale[0];
    entry.stVector[1] = y * entry.texEnv->m_UVScale[1];
}

void PropertySheet::SetTextureScaleOffsetComponent(int32_t id, int index, float value)
{
    NoteValuesChanged();
    // Tested before the entry is fetched, so a bad index creates no texture property. The change
    // count has still gone up, which costs a reader only a needless refresh.
    if (index < 0 || index > 3)
        return;
    TexEnvEntry& entry = GetOrCreateTexEnvEntry(id);
    entry.texEnv->SetScaleOffsetComponent(index, value);
    // Components 0 and 1 are the scale and take the UV scale; 2 and 3 are the offset. With a UV
    // scale of 0.5, value 4 is stored as 2 at index 1 but as 4 at index 3.
    entry.stVector[index] = index < 2 ? value * entry.texEnv->m_UVScale[index] : value;
}

int PropertySheet::SetVector(int32_t id, const float value[4])
{
    NoteValuesChanged();
    return SetVector4(id, value[0], value[1], value[2], value[3]);
}

int PropertySheet::SetVector4(int32_t id, float x, float y, float z, float w)
{
    NoteValuesChanged();
    auto inserted = m_Vectors.insert(std::make_pair(id, Vector4{x, y, z, w}));
    // Overwriting in place keeps the vector's address, so texture entries pointing at it see the
    // new value.
    if (!inserted.second)
        inserted.first->second = Vector4{x, y, z, w};
    return inserted.second ? 1 : 0;
}

void PropertySheet::SetVectorComponent(int32_t id, int index, float value)
{
    NoteValuesChanged();
    if (index < 0 || index > 3)
        return;
    Vector4& v = m_Vectors.insert(std::make_pair(id, Vector4{0, 0, 0, 0})).first->second;
    (&v.x)[index] = value;
}

// All arrays share m_ArrayValues, and m_Arrays holds each id's offset and count. Data that fits
// the recorded count reuses its place; a longer array or a new id gets space at the end.
void PropertySheet::SetValueArray(int32_t id, int count, const float* values)
{
    NoteValuesChanged();
    if (count < 0 || (count > 0 && !values))
        return;
    auto found = m_Arrays.find(id);
    if (found == m_Arrays.end() || found->second.count < count)
    {
        // New space at the end; an outgrown range is left unused.
        const int32_t offset = int32_t(m_ArrayValues.size());
        if (m_ArrayValues.capacity() < m_ArrayValues.size() + size_t(count))
            m_ArrayValues.reserve(m_ArrayValues.size() + size_t(count));
        m_ArrayValues.resize(m_ArrayValues.size() + size_t(count));
        found = m_Arrays.insert(std::make_pair(id, ArrayRange{offset, count})).first;
        // insert leaves an existing entry alone, so an outgrown array needs its offset replaced
        // here.
        found->second.offset = offset;
    }
    // A count of 0 is valid and may come with null values, so there is nothing to copy.
    if (count > 0)
        std::memcpy(&m_ArrayValues[size_t(found->second.offset)], values, sizeof(float) * size_t(count));
    // The count can shrink: after 16 floats and then 4, the range counts as 4, and a later store
    // of 16 moves to new space.
    found->second.count = count;
}

// Writes the blend into this sheet: 2 and 6 with t = 0.25 give 0.75 * 2 + 0.25 * 6 = 3. Ids found
// only in to are not visited, and t is not clamped, so values outside 0 to 1 extrapolate.
void PropertySheet::LerpProperties(const PropertySheet& from, const PropertySheet& to, float t)
{
    NoteValuesChanged();
    for (const auto& f : from.m_Floats)
    {
        auto other = to.m_Floats.find(f.first);
        const float target = other != to.m_Floats.end() ? other->second : 0.0f;
        SetFloat(f.first, (1 - t) * f.second + t * target);
    }
    for (const auto& v : from.m_Vectors)
    {
        auto other = to.m_Vectors.find(v.first);
        const Vector4 target = other != to.m_Vectors.end() ? other->second : Vector4{0, 0, 0, 0};
        SetVector4(v.first, (1 - t) * v.second.x + t * target.x, (1 - t) * v.second.y + t * target.y,
                   (1 - t) * v.second.z + t * target.z, (1 - t) * v.second.w + t * target.w);
    }
}

const float* PropertySheet::GetValueArray(int32_t id, int* count) const
{
    auto found = m_Arrays.find(id);
    if (found == m_Arrays.end())
    {
        if (count)
            *count = 0;
        return nullptr;
    }
    if (count)
        *count = found->second.count;
    // This points into the shared store, so it holds only until another array needs space, which
    // can move the store.
    return m_ArrayValues.data() + found->second.offset;
}

ComputeBufferID PropertySheet::GetComputeBuffer(int32_t id) const
{
    auto found = m_Buffers.find(id);
    return found != m_Buffers.end() ? found->second : 0;
}

void PropertySheet::RemoveArray(int32_t id)
{
    NoteValuesChanged();
    auto array = m_Arrays.find(id);
    if (array == m_Arrays.end())
        return;
    // Only a range at the end can be cut off without shifting others. With 20 floats stored,
    // removing 4 at offset 16 shrinks the store to 16; an earlier range leaves its space unused.
    if (size_t(array->second.offset) + size_t(array->second.count) == m_ArrayValues.size())
        m_ArrayValues.resize(size_t(array->second.offset));
    m_Arrays.erase(array);
}

bool PropertySheet::HasProperty(int32_t id) const
{
    return m_Floats.count(id) || m_Vectors.count(id) || m_Arrays.count(id) || m_Buffers.count(id) ||
           m_TexEnvs.count(id);
}

size_t PropertySheet::GetMemoryUsage() const
{
    // A map node costs about its value plus three pointers and a colour word.
    const size_t node = 4 * sizeof(void*);
    // An estimate: 8 for a float is a 4-byte id plus its value, and 20 is an id plus four floats.
    // Array storage counts by capacity, so reserved but unused room is included.
    return sizeof(*this) + m_Floats.size() * (node + 8) + m_Vectors.size() * (node + 20) +
           m_Arrays.size() * (node + 12) + m_Buffers.size() * (node + 8) + m_ColorProperties.size() * (node + 4) +
           m_TexEnvs.size() * (node + 3 * sizeof(void*) + sizeof(TexEnv)) + m_ArrayValues.capacity() * sizeof(float);
}

PropertySheet& GetGlobalProperties()
{
    if (!s_GlobalProperties)
        s_GlobalProperties = new PropertySheet();
    return *s_GlobalProperties;
}

void CleanupGlobalProperties()
{
    if (s_GlobalProperties)
        s_GlobalProperties->Release();
    // Clearing the pointer lets a later GetGlobalProperties build a new, empty sheet instead of
    // returning the released one.
    s_GlobalProperties = nullptr;
}

namespace
{
template <class Map> const typename Map::mapped_type* Find(const Map& map, int32_t id)
{
    auto found = map.find(id);
    return found != map.end() ? &found->second : nullptr;
}

void Report(int* source, int value)
{
    if (source)
        *source = value;
}
} // namespace

// Built-in ids index the device's tables by their low 30 bits; an index past
// a table's end (an id made up by data) finds nothing there.
const float* FindPropertyValue(const PropertySheet* sheet, int32_t id, int* source)
{
    static const float kDefault = 0;
    if (id == -1)
        return Report(source, kPropertySourceUnset), &kDefault;
    // Built-in ids are settled here without reaching the sheets, so a sheet cannot override them.
    // The single float is the first component of the built-in vector.
    if (IsBuiltinID(id))
    {
        const int index = BuiltinIndex(id);
        if (index < BuiltinParamValues::kVectorCount)
            return Report(source, kPropertySourceBuiltin), &Builtins().vectors[index][0];
        return Report(source, kPropertySourceDefault), &kDefault;
    }
    if (sheet)
        if (const float* v = Find(sheet->GetFloats(), id))
            return Report(source, kPropertySourceSheet), v;
    if (const float* v = Find(GetGlobalProperties().GetFloats(), id))
        return Report(source, kPropertySourceGlobal), v;
    return Report(source, kPropertySourceDefault), &kDefault;
}

const float* FindPropertyVector(const PropertySheet* sheet, int32_t id, int* source)
{
    if (id == -1)
        return Report(source, kPropertySourceUnset), kZero;
    if (IsBuiltinID(id))
    {
        const int index = BuiltinIndex(id);
        if (index < BuiltinParamValues::kVectorCount)
            return Report(source, kPropertySourceBuiltin), &Builtins().vectors[index][0];
        return Report(source, kPropertySourceDefault), kZero;
    }
    if (sheet)
        if (const PropertySheet::Vector4* v = Find(sheet->GetVectors(), id))
            return Report(source, kPropertySourceSheet), &v->x;
    if (const PropertySheet::Vector4* v = Find(GetGlobalProperties().GetVectors(), id))
        return Report(source, kPropertySourceGlobal), &v->x;
    return Report(source, kPropertySourceDefault), kZero;
}

const float* FindPropertyValueArray(const PropertySheet* sheet, int32_t id, int wanted, int* count, int* source)
{
    // Matrices and the identity hold 16 floats, so the count reported for them stays within 0 to
    // 16 whatever was asked.
    const int upTo16 = std::min(std::max(wanted, 0), 16);
    auto answer = [&](const float* values, int n, int from)
    {
        if (count)
            *count = n;
        Report(source, from);
        return values;
    };
    if (id == -1)
        return answer(kIdentity, upTo16, kPropertySourceUnset);
    if (IsBuiltinID(id))
    {
        const int index = BuiltinIndex(id);
        if (index < BuiltinParamValues::kMatrixCount)
            return answer(Builtins().matrices[index].GetPtr(), upTo16, kPropertySourceBuiltin);
        return answer(kIdentity, upTo16, kPropertySourceDefault);
    }
    const PropertySheet* tiers[2] = {sheet, &GetGlobalProperties()};
    for (int tier = 0; tier < 2; ++tier)
    {
        if (!tiers[tier])
            continue;
        int stored = 0;
        const float* values = tiers[tier]->GetValueArray(id, &stored);
        // For up to 16 floats, an array that is too short is passed over for the next tier; above
        // 16, a short one is accepted and count tells its length. Asking 16 of a stored 12 moves
        // on, asking 32 of 20 returns 20, and asking 4 of 16 returns 4.
        if (values && (wanted > 16 || stored >= wanted))
            return answer(values, std::min(stored, wanted), tier == 0 ? kPropertySourceSheet : kPropertySourceGlobal);
    }
    // The identity holds 16 floats; a caller asking more is told how many
    // of them it may read.
    return answer(kIdentity, upTo16, kPropertySourceDefault);
}

// There is no built-in branch, so such an id is searched in the sheets like any other. A stored
// handle of 0 counts as found and ends the search.
ComputeBufferID FindPropertyBuffer(const PropertySheet* sheet, int32_t id, int* source)
{
    if (id == -1)
        return Report(source, kPropertySourceUnset), 0;
    if (sheet)
        if (const ComputeBufferID* b = Find(sheet->GetBuffers(), id))
            return Report(source, kPropertySourceSheet), *b;
    if (const ComputeBufferID* b = Find(GetGlobalProperties().GetBuffers(), id))
        return Report(source, kPropertySourceGlobal), *b;
    return Report(source, kPropertySourceDefault), 0;
}

namespace
{
TexEnv* s_BuiltinTexEnvs[kBuiltinTextureParamCount] = {};

// An environment without an assigned texture does not fit, and neither does null, so callers can
// pass a lookup's result straight in.
bool Fits(const TexEnv* env, int dimension)
{
    return env && env->m_AssignedTextureID != 0 &&
           (dimension == kTexDimAny || env->m_TextureDimension == dimension);
}
} // namespace

TexEnv* FindBuiltinTexEnv(int index)
{
    if (index < 0 || index >= kBuiltinTextureParamCount)
        return nullptr;
    // Made on first request and kept until the cleanup, which also nulls the slot so that a later
    // request starts afresh.
    if (!s_BuiltinTexEnvs[index])
        s_BuiltinTexEnvs[index] = new TexEnv();
    return s_BuiltinTexEnvs[index];
}

void CleanupBuiltinTexEnvs()
{
    for (TexEnv*& env : s_BuiltinTexEnvs)
    {
        delete env;
        env = nullptr;
    }
}

// Takes the first environment that fits the sampler. A built-in id tries only the built-in table;
// others try the sheet's environment, that environment's default, then the global sheet. If the
// sheet holds a cube texture and the sampler wants 2D, the search carries on. The result is never
// null, and id -1 reports Default here, not Unset.
TexEnv* FindPropertyTexEnv(const PropertySheet* sheet, int32_t id, int dimension, int* source)
{
    if (IsBuiltinID(id))
    {
        TexEnv* env = FindBuiltinTexEnv(BuiltinIndex(id));
        if (Fits(env, dimension))
            return Report(source, kPropertySourceBuiltin), env;
    }
    else if (id != -1)
    {
        TexEnv* own = sheet ? sheet->FindTexEnv(id) : nullptr;
        if (Fits(own, dimension))
            return Report(source, kPropertySourceSheet), own;
        // Reached only when the sheet's own texture did not fit. -1 means no default is named; a
        // default that is not built-in is sought in the global sheet alone.
        if (own && own->m_DefaultTextureID != -1)
        {
            const int32_t fallback = own->m_DefaultTextureID;
            if (IsBuiltinID(fallback))
            {
                TexEnv* env = FindBuiltinTexEnv(BuiltinIndex(fallback));
                if (Fits(env, dimension))
                    return Report(source, kPropertySourceBuiltin), env;
            }
            else if (TexEnv* env = GetGlobalProperties().FindTexEnv(fallback))
                if (Fits(env, dimension))
                    return Report(source, kPropertySourceGlobal), env;
        }
        TexEnv* global = GetGlobalProperties().FindTexEnv(id);
        if (Fits(global, dimension))
            return Report(source, kPropertySourceGlobal), global;
    }
    return Report(source, kPropertySourceDefault), &GetDefaultTexEnv(dimension);
}

// Goes by existence alone, unlike FindPropertyTexEnv: an environment without a texture still
// answers, and its default is not followed. Both out pointers are written on every call, so
// neither may be null.
void FindTexEnvTexGen(const PropertySheet* sheet, int32_t id, int* dimension, int* texGenMode)
{
    const TexEnv* env = nullptr;
    if (IsBuiltinID(id))
        env = FindBuiltinTexEnv(BuiltinIndex(id));
    else if (id != -1)
    {
        env = sheet ? sheet->FindTexEnv(id) : nullptr;
        if (!env)
            env = GetGlobalProperties().FindTexEnv(id);
    }
    *dimension = env ? env->m_TextureDimension : -1;
    *texGenMode = env ? env->m_TexGenMode : -1;
}
} // namespace Glimweave
