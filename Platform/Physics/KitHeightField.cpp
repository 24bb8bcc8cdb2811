/*
 * Keeps a grid of samples as two parallel column-major arrays, shared heights and privately held
 * packed materials. Loading and block replacement both write the two arrays through the same index
 * that GetSample reads, so a change of layout must be made in all three. Creation loads the field
 * before handing it out, so the heights exist by the time a block is replaced.
 */
#include "Platform/Physics/KitHeightField.h"

#include <cstring>

KitHeightField* KitCreateHeightField(const KitHeightFieldDesc& desc)
{
    if (!desc.IsValid())
        return nullptr;
    KitHeightField* field = new KitHeightField;
    // The result can be ignored, since the same validity test has just passed.
    field->LoadFromDesc(desc);
    return field;
}

void KitReleaseHeightField(KitHeightField* field)
{
    delete field;
}

KitHeightFieldSample KitHeightField::GetSample(int row, int column) const
{
    KitHeightFieldSample s;
    // Outside the grid the answer is the default sample, height and materials 0.
    if (row < 0 || column < 0 || row >= m_Rows || column >= m_Columns)
        return s;
    const size_t k = size_t(column) * size_t(m_Rows) + size_t(row);
    s.height = (*m_Heights)[k];
    s.material0 = uint8_t(m_Materials[k]);
    s.material1 = uint8_t(m_Materials[k] >> 8);
    return s;
}

bool KitHeightField::LoadFromDesc(const KitHeightFieldDesc& desc)
{
    if (!desc.IsValid())
        return false;
    // Shapes made earlier keep the storage they hold; an unchanged size is
    // written in place so that they follow.
    if (!m_Heights || desc.rows != m_Rows || desc.columns != m_Columns)
        m_Heights = std::make_shared<std::vector<int16_t>>(size_t(desc.rows) * size_t(desc.columns));
    m_Rows = desc.rows;
    m_Columns = desc.columns;
    m_Materials.assign(m_Heights->size(), 0);
    for (int r = 0; r < m_Rows; ++r)
        for (int c = 0; c < m_Columns; ++c)
        {
            // The source is row-major: with 3 rows and 4 columns, sample (2, 1) is read from 2 * 4
            // + 1 = 9 and stored at 1 * 3 + 2 = 5.
            const KitHeightFieldSample& s = desc.samples[size_t(r) * size_t(m_Columns) + size_t(c)];
            const size_t k = size_t(c) * size_t(m_Rows) + size_t(r);
            (*m_Heights)[k] = s.height;
            // material0 takes the low byte: 3 and 5 pack to 3 + 5 * 256 = 1283.
            m_Materials[k] = uint16_t(s.material0 | s.material1 << 8);
        }
    return true;
}

bool KitHeightField::ReplaceBlock(int startRow, int startColumn, int rowCount, int columnCount, const void* samples,
                                  int rowStrideBytes)
{
    // Subtracting the start, already known not to be negative, avoids the overflow that start +
    // count could have. An empty block passes and writes nothing.
    if (startRow < 0 || startColumn < 0 || rowCount < 0 || columnCount < 0 || rowCount > m_Rows - startRow ||
        columnCount > m_Columns - startColumn || !samples)
        return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(samples);
    for (int r = 0; r < rowCount; ++r)
        for (int c = 0; c < columnCount; ++c)
        {
            KitHeightFieldSample s;
            // Copied bytewise because the caller's stride need not keep samples aligned.
            std::memcpy(&s, bytes + size_t(r) * size_t(rowStrideBytes) + size_t(c) * 4, sizeof(s));
            const size_t k = size_t(startColumn + c) * size_t(m_Rows) + size_t(startRow + r);
            (*m_Heights)[k] = s.height;
            m_Materials[k] = uint16_t(s.material0 | s.material1 << 8);
        }
    return true;
}
