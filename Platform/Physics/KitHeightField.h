#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// The kit's height field: a grid of rows x columns samples that height-field
// shapes stand on. Sample (row, column) is at row * scale along the shape's
// local X and column * scale along its local Z. Shapes made from it share its
// heights, so a block replaced in place reaches every shape at once; a
// reload with another size gives new storage that shapes made afterwards use.
struct KitHeightFieldSample
{
    int16_t height = 0;
    uint8_t material0 = 0; // low 7 bits the material, bit 7 the tessellation flag
    uint8_t material1 = 0;
};
static_assert(sizeof(KitHeightFieldSample) == 4, "height field samples are 4 bytes");

struct KitHeightFieldDesc
{
    int rows = 0;
    int columns = 0;
    // rows x columns samples, sample (row, column) at row * columns + column.
    const KitHeightFieldSample* samples = nullptr;
    float convexEdgeThreshold = 4.0f;

    bool IsValid() const { return rows >= 2 && columns >= 2 && samples; }
};

class KitHeightField
{
public:
    int GetRows() const { return m_Rows; }
    int GetColumns() const { return m_Columns; }
    KitHeightFieldSample GetSample(int row, int column) const;
    // Bullet's layout of the heights: column-major over the rows, so that its
    // grid X runs along the rows.
    const std::shared_ptr<std::vector<int16_t>>& GetHeights() const { return m_Heights; }

    bool LoadFromDesc(const KitHeightFieldDesc& desc);
    // Replaces rowCount x columnCount samples from (startRow, startColumn);
    // sample (r, c) of the block is at byte r * rowStrideBytes + c * 4.
    // False (and nothing changed) when the block leaves the field.
    bool ReplaceBlock(int startRow, int startColumn, int rowCount, int columnCount, const void* samples,
                      int rowStrideBytes);

private:
    friend KitHeightField* KitCreateHeightField(const KitHeightFieldDesc& desc);
    KitHeightField() = default;

    int m_Rows = 0;
    int m_Columns = 0;
    std::shared_ptr<std::vector<int16_t>> m_Heights;
    std::vector<uint16_t> m_Materials;
};

// Null when the description is not valid.
KitHeightField* KitCreateHeightField(const KitHeightFieldDesc& desc);
void KitReleaseHeightField(KitHeightField* field);
