#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// One property value of a block: its id, its shape and where its words
// start in the block's value array. A texture record has a non-zero texture
// dimension and holds the device texture id as its one word.
struct MaterialPropertyBlockRecord
{
    uint32_t nameIndex;
    uint8_t rows;
    uint8_t cols;
    uint8_t texDim;
    uint8_t unused;
    uint32_t arraySize;
    int32_t offset;
};
static_assert(sizeof(MaterialPropertyBlockRecord) == 16, "a block record is 16 bytes");

// Property values (floats, vectors, matrices, textures by property id) that
// override a material's for one renderer's draws. The renderer hands the
// block to the device (slot 50), which applies it at the next draw and then
// forgets it. Records keep the order they were added in; adding an id twice
// keeps both and lookups see the first. All values share one word array.
class MaterialPropertyBlock
{
public:
    MaterialPropertyBlock() : m_Records(kMemDynamicArray), m_Values(kMemDynamicArray) {}

    // Appending: always a new record.
    void AddProperty(int32_t nameIndex, const float* data, int rows, int cols, int arraySize);
    void AddFloat(int32_t nameIndex, float value) { AddProperty(nameIndex, &value, 1, 1, 1); }
    void AddVector(int32_t nameIndex, const float value[4]) { AddProperty(nameIndex, value, 1, 4, 1); }
    // The colour goes in as linear values when the player runs in linear
    // colour space (a block does not know which properties are colours).
    void AddColor(int32_t nameIndex, const ColorRGBAf& color);
    void AddMatrix(int32_t nameIndex, const float matrix[16]) { AddProperty(nameIndex, matrix, 4, 4, 1); }
    void AddTexture(int32_t nameIndex, TextureDimension dim, TextureID texture);

    // Replacing the first record of the id, or appending when there is none.
    // A first record of another shape is left alone and the mismatch logged.
    void SetTexture(int32_t nameIndex, TextureDimension dim, TextureID texture);
    void SetVector(int32_t nameIndex, const float value[4]);
    void SetFloat(int32_t nameIndex, float value) { SetComponent(nameIndex, value, 1, 0); }
    void SetComponent(int32_t nameIndex, float value, int cols, int component);
    void SetColorComponent(int32_t nameIndex, float value, int cols, int component);

    // Reading: the first record of the id with that shape, or null.
    const float* FindValue(int32_t nameIndex, int rows, int cols) const;
    const float* GetFloat(int32_t nameIndex) const { return FindValue(nameIndex, 1, 1); }
    const float* GetVector(int32_t nameIndex) const { return FindValue(nameIndex, 1, 4); }
    const float* GetMatrix(int32_t nameIndex) const { return FindValue(nameIndex, 4, 4); }
    // False (and `out` unchanged) when absent; back in gamma space when the
    // player runs in linear colour space.
    bool GetColor(int32_t nameIndex, ColorRGBAf& out) const;
    // The texture id of the first texture record of the id, 0 when none.
    TextureID GetTexture(int32_t nameIndex) const;

    // Empties the block and keeps its storage for the next fill.
    void Clear()
    {
        m_Records.resize(0);
        m_Values.resize(0);
    }
    bool IsEmpty() const { return m_Records.empty(); }

    const dynamic_array<MaterialPropertyBlockRecord>& GetRecords() const { return m_Records; }
    const dynamic_array<float>& GetValues() const { return m_Values; }

private:
    // The first record with the id, or null.
    MaterialPropertyBlockRecord* FindRecord(int32_t nameIndex);
    void LogShapeMismatch() const;

    dynamic_array<MaterialPropertyBlockRecord> m_Records;
    dynamic_array<float> m_Values;
};
