/*
 * Stores property overrides as small records that point into one shared array of 32-bit words, so
 * a block can be refilled without an allocation for each value. The Add methods append a record
 * and its words, the Set methods overwrite the words of the first record with that id, and the
 * getters hand out pointers into the array or converted copies. Colours are converted on the way
 * in and back on the way out when linear colour space is active, so that setting has to be the
 * same for both.
 */
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/ColorSpaceConversion.h"

// The new words start where the array ends: after a vector and a float, a matrix gets offset 5 and
// the array grows to 21 words. Rows and columns are kept in one byte each, so neither may exceed
// 255. Data must not point into this block's own values, because growing the array can move them
// before the copy.
void MaterialPropertyBlock::AddProperty(int32_t nameIndex, const float* data, int rows, int cols, int arraySize)
{
    const size_t first = m_Values.size();
    const size_t words = size_t(rows) * size_t(cols) * size_t(arraySize);
    MaterialPropertyBlockRecord record;
    record.nameIndex = uint32_t(nameIndex);
    record.rows = uint8_t(rows);
    record.cols = uint8_t(cols);
    record.texDim = kTexDimNone;
    record.unused = 0;
    record.arraySize = uint32_t(arraySize);
    record.offset = int32_t(first);
    m_Records.push_back(record);
    // The value array grows to exactly what it needs: a block is refilled
    // with the same values frame after frame, so doubling would only waste.
    if (m_Values.capacity() < first + words)
        m_Values.reserve(first + words);
    m_Values.resize(first + words);
    // An empty value still gets its record, and its data pointer is not read.
    if (words)
        std::memcpy(m_Values.data() + first, data, words * sizeof(float));
}

void MaterialPropertyBlock::AddColor(int32_t nameIndex, const ColorRGBAf& color)
{
    const ColorRGBAf c = IsLinearColorSpaceActive() ? GammaToLinearSpace(color) : color;
    const float value[4] = {c.r, c.g, c.b, c.a};
    AddProperty(nameIndex, value, 1, 4, 1);
}

void MaterialPropertyBlock::AddTexture(int32_t nameIndex, TextureDimension dim, TextureID texture)
{
    // The id travels as raw bits in a float word and is not converted to a number; it has to be
    // copied back out the same way, as GetTexture does.
    float word;
    std::memcpy(&word, &texture, sizeof(word));
    AddProperty(nameIndex, &word, 1, 1, 1);
    // AddProperty marks its record as no texture, so the dimension is set afterwards on the record
    // just appended.
    m_Records.back().texDim = uint8_t(dim);
}

// The pointer is valid only until the next record is added, as the array may then move.
MaterialPropertyBlockRecord* MaterialPropertyBlock::FindRecord(int32_t nameIndex)
{
    for (MaterialPropertyBlockRecord& record : m_Records)
        if (record.nameIndex == uint32_t(nameIndex))
            return &record;
    return nullptr;
}

void MaterialPropertyBlock::LogShapeMismatch() const
{
    ErrorString("The material property is different from already stored property.");
}

void MaterialPropertyBlock::SetTexture(int32_t nameIndex, TextureDimension dim, TextureID texture)
{
    MaterialPropertyBlockRecord* record = FindRecord(nameIndex);
    if (!record)
    {
        AddTexture(nameIndex, dim, texture);
        return;
    }
    // Only the shape is compared, so a plain float record with this id passes and becomes a
    // texture record.
    if (record->rows != 1 || record->cols != 1 || record->arraySize != 1)
    {
        LogShapeMismatch();
        return;
    }
    std::memcpy(m_Values.data() + record->offset, &texture, sizeof(texture));
    record->texDim = uint8_t(dim);
}

void MaterialPropertyBlock::SetVector(int32_t nameIndex, const float value[4])
{
    MaterialPropertyBlockRecord* record = FindRecord(nameIndex);
    if (!record)
    {
        AddVector(nameIndex, value);
        return;
    }
    if (record->rows != 1 || record->cols != 4 || record->arraySize != 1)
    {
        LogShapeMismatch();
        return;
    }
    std::memcpy(m_Values.data() + record->offset, value, 4 * sizeof(float));
}

// Changes one component and keeps the others. If the id is new, the rest start at zero: component
// 2 of 4 set to 0.5 stores (0, 0, 0.5, 0). The column count must equal that of a stored record, so
// all components of a value have to be set with the same one.
void MaterialPropertyBlock::SetComponent(int32_t nameIndex, float value, int cols, int component)
{
    // A component outside the record would write into its neighbour's words.
    if (cols < 1 || cols > 4 || component < 0 || component >= cols)
    {
        ErrorString("Invalid material property component.");
        return;
    }
    MaterialPropertyBlockRecord* record = FindRecord(nameIndex);
    if (!record)
    {
        float words[4] = {0, 0, 0, 0};
        words[component] = value;
        AddProperty(nameIndex, words, 1, cols, 1);
        return;
    }
    if (record->rows != 1 || record->cols != cols || record->arraySize != 1)
    {
        LogShapeMismatch();
        return;
    }
    m_Values[size_t(record->offset + component)] = value;
}

// Components 0 to 2 are converted, while component 3, the alpha, is stored as given. An invalid
// component is passed on unchanged for SetComponent to reject.
void MaterialPropertyBlock::SetColorComponent(int32_t nameIndex, float value, int cols, int component)
{
    if (component >= 0 && component < 3 && IsLinearColorSpaceActive())
        value = GammaToLinearSpace(value);
    SetComponent(nameIndex, value, cols, component);
}

// Unlike FindRecord, this skips records of another shape: with a float and then a vector under one
// id, GetVector finds the vector, while SetVector stops at the float and logs a mismatch. The
// array size is not compared, so for an array the pointer leads to its first element. Adding to
// the block can make the pointer stale.
const float* MaterialPropertyBlock::FindValue(int32_t nameIndex, int rows, int cols) const
{
    for (const MaterialPropertyBlockRecord& record : m_Records)
        if (record.nameIndex == uint32_t(nameIndex) && record.rows == rows && record.cols == cols)
            return m_Values.data() + record.offset;
    return nullptr;
}

// Reads any 1x4 record, so a vector stored without conversion is also taken as linear when linear
// colour space is active.
bool MaterialPropertyBlock::GetColor(int32_t nameIndex, ColorRGBAf& out) const
{
    const float* v = GetVector(nameIndex);
    if (!v)
        return false;
    const ColorRGBAf c(v[0], v[1], v[2], v[3]);
    out = IsLinearColorSpaceActive() ? LinearToGammaSpace(c) : c;
    return true;
}

TextureID MaterialPropertyBlock::GetTexture(int32_t nameIndex) const
{
    for (const MaterialPropertyBlockRecord& record : m_Records)
    {
        // Non-texture records are passed over, so the bits of a float with the same id are not
        // mistaken for a texture id.
        if (record.nameIndex == uint32_t(nameIndex) && record.texDim != kTexDimNone)
        {
            TextureID id;
            std::memcpy(&id, m_Values.data() + record.offset, sizeof(id));
            return id;
        }
    }
    return 0;
}
