#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/StampedMap.h"
#include "Runtime/Shaders/ThreadSharedObject.h"

class Texture;
struct BuiltinParamValues;

namespace Glimweave
{
class TexEnv;

// Values shaders read by property id: floats, four-float vectors (colours
// included), float arrays (a matrix is an array of 16) and compute-buffer
// handles, texture environments, plus the set of ids that are colours.
class PropertySheet : public ThreadSharedObject
{
public:
    struct Vector4
    {
        float x, y, z, w;
    };
    struct ArrayRange
    {
        int32_t offset;
        int32_t count;
    };
    // Floats carry a stamp of their key set, so a material can keep a
    // pointer to a float it sets often (Material::SetFloat).
    typedef StampedMap<int32_t, float> Floats;
    typedef std::map<int32_t, Vector4> Vectors;
    typedef std::map<int32_t, ArrayRange> Arrays;
    typedef std::map<int32_t, ComputeBufferID> Buffers;
    // A texture property: its environment (owned) and direct pointers to its
    // scale-and-offset ("_ST") and texel-size vectors. A vector whose name is
    // a built-in one lives in the device's built-in block; builtins is that
    // block (null when both vectors are the sheet's own), so that a sheet
    // outliving the device points them into the next device's block.
    struct TexEnvEntry
    {
        TexEnv* texEnv;
        float* stVector;
        float* texelSize;
        const BuiltinParamValues* builtins;
    };
    typedef std::map<int32_t, TexEnvEntry> TexEnvs;

    PropertySheet() = default;
    PropertySheet(const PropertySheet& other);
    ~PropertySheet() override;

    void SetFloat(int32_t id, float value)
    {
        NoteValuesChanged();
        m_Floats[id] = value;
    }
    // SetFloat that answers where the value lives; the place holds while the
    // float map's stamp (GetFloatsStamp) stays the same.
    float* SetFloatInPlace(int32_t id, float value)
    {
        NoteValuesChanged();
        float& slot = m_Floats[id];
        slot = value;
        return &slot;
    }
    uint64_t GetFloatsStamp() const { return m_Floats.GetStamp(); }
    // 1 when the id was new, 0 when its value was overwritten.
    int SetVector(int32_t id, const float value[4]);
    int SetVector4(int32_t id, float x, float y, float z, float w);
    // Component 0-3 of the id's vector; a new id starts from zeros. Any other
    // component index changes nothing.
    void SetVectorComponent(int32_t id, int index, float value);
    // Stores count floats; a negative count stores nothing.
    void SetValueArray(int32_t id, int count, const float* values);
    void MarkColorProperty(int32_t id)
    {
        NoteValuesChanged();
        m_ColorProperties.insert(id);
    }
    void SetComputeBuffer(int32_t id, ComputeBufferID handle)
    {
        NoteValuesChanged();
        m_Buffers[id] = handle;
    }
    // Remove the id's float, vector or array value. An array range at the end
    // of the value store is given back, so an override that is added and
    // removed every frame does not grow it.
    void RemoveFloat(int32_t id)
    {
        NoteValuesChanged();
        m_Floats.erase(id);
    }
    void RemoveVector(int32_t id)
    {
        NoteValuesChanged();
        m_Vectors.erase(id);
    }
    void RemoveArray(int32_t id);
    // Every float and vector of from moves towards to's value (0 when to
    // lacks the id) by t; textures, arrays and buffers are untouched.
    void LerpProperties(const PropertySheet& from, const PropertySheet& to, float t);

    // Texture properties. Each setter creates the id's entry (a new empty
    // environment) when it has none.
    void SetTexture(int32_t id, Texture* texture);
    void SetTextureWithPlacement(int32_t id, Texture* texture, float scaleX, float scaleY, float offsetX,
                                 float offsetY);
    // A device texture id without a texture object, bound as 2D.
    void SetTextureWithID(int32_t id, TextureID textureID, int width, int height, float texelSizeX,
                          float texelSizeY, float uvScaleX, float uvScaleY);
    void SetTextureOffset(int32_t id, float x, float y);
    void SetTextureScale(int32_t id, float x, float y);
    void SetTextureScaleOffsetComponent(int32_t id, int index, float value);
    // Takes ownership of env as the id's environment (replacing any) and
    // derives the entry's vectors; the builder enters its defaults this way.
    TexEnvEntry& AddTexEnv(int32_t id, TexEnv* env);
    TexEnv* FindTexEnv(int32_t id) const;
    const TexEnvEntry* FindTexEnvEntry(int32_t id) const;
    const TexEnvs& GetTexEnvs() const { return m_TexEnvs; }

    const float* GetValueArray(int32_t id, int* count) const;
    ComputeBufferID GetComputeBuffer(int32_t id) const;
    bool IsColorProperty(int32_t id) const { return m_ColorProperties.count(id) != 0; }
    bool HasProperty(int32_t id) const;
    size_t GetMemoryUsage() const;

    const Floats& GetFloats() const { return m_Floats; }
    const Vectors& GetVectors() const { return m_Vectors; }
    const Arrays& GetArrays() const { return m_Arrays; }
    const std::vector<float>& GetArrayValues() const { return m_ArrayValues; }
    const Buffers& GetBuffers() const { return m_Buffers; }
    const std::set<int32_t>& GetColorProperties() const { return m_ColorProperties; }

    // Which sheet this is among all sheets made, and a count of the changes
    // to its values (texture environments included): a reader that
    // remembered both knows that the values are the ones it read while both
    // stay the same. Whoever stores through a remembered place (the one
    // SetFloatInPlace answers, a texture entry's vectors) notes it here.
    uint64_t GetIdentity() const { return m_Identity; }
    uint32_t GetValueChanges() const { return m_ValueChanges; }
    void NoteValuesChanged() { ++m_ValueChanges; }

    void* m_Owner = nullptr; // the material that owns the sheet, set by the material

private:
    static uint64_t NextIdentity()
    {
        // Sheets are made on loading threads too.
        static std::atomic<uint64_t> s_Sheets{0};
        return s_Sheets.fetch_add(1, std::memory_order_relaxed) + 1;
    }

    uint64_t m_Identity = NextIdentity();
    uint32_t m_ValueChanges = 0;
    Floats m_Floats;
    Vectors m_Vectors;
    Arrays m_Arrays;
    std::vector<float> m_ArrayValues;
    std::set<int32_t> m_ColorProperties;
    Buffers m_Buffers;
    TexEnvs m_TexEnvs;

    TexEnvEntry& GetOrCreateTexEnvEntry(int32_t id);
    void UpdateTexEnvVectors(int32_t id, TexEnvEntry& entry);
    float* DerivedVector(int32_t id, const char* suffix, const Vector4& initial, TexEnvEntry& entry);
    void RefreshSTVector(const TexEnvEntry& entry);
};

// Where a looked-up value came from.
enum PropertySource
{
    kPropertySourceSheet = 0,
    kPropertySourceGlobal = 1,
    kPropertySourceBuiltin = 2,
    kPropertySourceUnset = 3,
    kPropertySourceDefault = 4
};

// The process-wide sheet scripts and render loops set values in for every
// shader. Created on first use.
PropertySheet& GetGlobalProperties();
void CleanupGlobalProperties();

// The lookups through the three tiers: the given sheet (may be null), the
// global sheet, the device's built-in values, then a default (0, the zero
// vector, the identity matrix, the empty buffer 0).
const float* FindPropertyValue(const PropertySheet* sheet, int32_t id, int* source);
const float* FindPropertyVector(const PropertySheet* sheet, int32_t id, int* source);
const float* FindPropertyValueArray(const PropertySheet* sheet, int32_t id, int wanted, int* count, int* source);
ComputeBufferID FindPropertyBuffer(const PropertySheet* sheet, int32_t id, int* source);
// The environment to bind for a sampler of that dimension (5 accepts any).
TexEnv* FindPropertyTexEnv(const PropertySheet* sheet, int32_t id, int dimension, int* source);
// The dimension and coordinate-generation mode of the environment the id
// names (-1 and -1 when there is none).
void FindTexEnvTexGen(const PropertySheet* sheet, int32_t id, int* dimension, int* texGenMode);
// The environments of the built-in texture names, by index (null past the
// table).
TexEnv* FindBuiltinTexEnv(int index);
void CleanupBuiltinTexEnvs();
} // namespace Glimweave
