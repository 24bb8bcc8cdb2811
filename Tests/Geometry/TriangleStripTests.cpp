/*
 * Converts triangle lists to strips and back, and checks that the same triangles come out with the
 * same facing. A strip may start at another corner or visit triangles in another order, so the
 * helpers rotate each triangle to a fixed start and sort the result before comparing. The first
 * test pins strip expansion on hand-made values, and the later round trips rely on it. The radix
 * sorter is tested on its own at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "Runtime/Geometry/Utilities/TriangleStripper.h"

namespace
{
typedef std::array<uint32_t, 3> Tri;

// A triangle up to rotation, which keeps its facing.
Tri Canonical(uint32_t a, uint32_t b, uint32_t c)
{
    // The smallest index is moved to the front: (2, 0, 1) becomes (0, 1, 2). The reversed (0, 2,
    // 1) stays as it is, so a flipped triangle still compares unequal.
    if (b < a && b < c)
        return Tri{b, c, a};
    if (c < a && c < b)
        return Tri{c, a, b};
    return Tri{a, b, c};
}

// Sorting removes the order but keeps repeats, so a triangle emitted twice is noticed. Leftover
// indices that do not fill a triangle are ignored.
std::vector<Tri> Triangles(const std::vector<uint32_t>& list)
{
    std::vector<Tri> t;
    for (size_t i = 0; i + 2 < list.size(); i += 3)
        t.push_back(Canonical(list[i], list[i + 1], list[i + 2]));
    std::sort(t.begin(), t.end());
    return t;
}

std::vector<uint32_t> StripTriangles(const std::vector<uint32_t>& strip)
{
    std::vector<uint32_t> list;
    AppendStripAsTriangles(strip.data(), int(strip.size()), list);
    return list;
}

// Cells share corners, with w + 1 vertices per row. Grid(1, 1) gives 0, 2, 1 and 1, 2, 3.
std::vector<uint32_t> Grid(int w, int h)
{
    std::vector<uint32_t> idx;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            uint32_t a = uint32_t(y * (w + 1) + x), b = a + 1, c = a + uint32_t(w + 1), d = c + 1;
            idx.insert(idx.end(), {a, c, b, b, c, d});
        }
    return idx;
}
} // namespace

TEST(TriangleStripTest, StripToListSkipsDegenerateAndFlipsOddPositions)
{
    // Positions 1 and 2 repeat index 2 and are dropped. Position 3 is odd, so 2, 3, 4 is written
    // as 3, 2, 4; dropped triangles still count towards the parity.
    const uint16_t strip[6] = {0, 1, 2, 2, 3, 4};
    EXPECT_EQ(CountStripTriangles(strip, 6), 2);
    uint16_t out[6];
    ASSERT_EQ(StripToTriangleList(strip, 6, out), 6);
    EXPECT_EQ(std::vector<uint16_t>(out, out + 6), (std::vector<uint16_t>{0, 1, 2, 3, 2, 4}));
    EXPECT_EQ(CountStripTriangles(strip, 2), 0);
    EXPECT_EQ(CountStripTriangles(strip, 3), 1);
    const uint32_t strip32[4] = {5, 6, 7, 8};
    // The existing entries must survive, since the function appends.
    std::vector<uint32_t> list = {9, 9, 9};
    AppendStripAsTriangles(strip32, 4, list);
    EXPECT_EQ(list, (std::vector<uint32_t>{9, 9, 9, 5, 6, 7, 7, 6, 8}));
}

TEST(TriangleStripTest, SmallListsGiveTheKnownStrips)
{
    std::vector<uint32_t> strip;
    const uint32_t one[3] = {0, 1, 2};
    ASSERT_TRUE(TriangleListToStrip(one, 3, strip));
    EXPECT_EQ(strip, (std::vector<uint32_t>{2, 0, 1}));

    const uint32_t two[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_TRUE(TriangleListToStrip(two, 6, strip));
    EXPECT_EQ(strip, (std::vector<uint32_t>{3, 2, 1, 0}));

    // Seven indices: the left-over one is ignored.
    const uint32_t seven[7] = {0, 1, 2, 2, 1, 3, 9};
    ASSERT_TRUE(TriangleListToStrip(seven, 7, strip));
    EXPECT_EQ(Triangles(StripTriangles(strip)), Triangles({0, 1, 2, 2, 1, 3}));

    EXPECT_FALSE(TriangleListToStrip(one, 0, strip));
    EXPECT_TRUE(strip.empty());
    // Three triangles on the edge (0, 1).
    const uint32_t fan[9] = {0, 1, 2, 1, 0, 3, 0, 1, 4};
    // Filled beforehand so that the empty check proves a refused list clears the output.
    strip = {1, 2, 3};
    EXPECT_FALSE(TriangleListToStrip(fan, 9, strip));
    EXPECT_TRUE(strip.empty());
}

TEST(TriangleStripTest, StripsKeepTheSameTrianglesAndWinding)
{
    const std::vector<std::vector<uint32_t>> lists = {
        {0, 1, 2, 0, 1, 3},          // shared edge run the same way: two strips joined
        {0, 1, 2, 3, 4, 5, 6, 7, 8}, // disjoint triangles
        Grid(1, 1),
        Grid(3, 2),
        Grid(7, 5),
        Grid(16, 16),
        {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5, 0, 5, 1}, // fan
    };
    for (const auto& list : lists)
    {
        std::vector<uint32_t> strip;
        ASSERT_TRUE(TriangleListToStrip(list.data(), int(list.size()), strip));
        EXPECT_EQ(Triangles(StripTriangles(strip)), Triangles(list)) << list.size();
    }
    // A grid strips into far fewer indices than the list.
    std::vector<uint32_t> grid = Grid(16, 16), strip;
    TriangleListToStrip(grid.data(), int(grid.size()), strip);
    // The list has 16 x 16 x 6 = 1,536 indices, so the strip must stay below 1,024.
    EXPECT_LT(strip.size(), grid.size() * 2 / 3);
}

TEST(TriangleStripTest, RadixSorterIsStableAndRefines)
{
    const uint32_t primary[6] = {2, 1, 2, 1, 0, 0};
    const uint32_t secondary[6] = {5, 4, 3, 2, 1, 0};
    RadixSorter sorter;
    // The less important key is sorted first. The second sort starts from that order, so equal
    // primary keys keep it: the zeros come out as 5, 4, the ones as 3, 1. Sort returns positions,
    // not keys.
    sorter.Sort(secondary, 6, false);
    const uint32_t* r = sorter.Sort(primary, 6, false);
    EXPECT_EQ(std::vector<uint32_t>(r, r + 6), (std::vector<uint32_t>{5, 4, 3, 1, 2, 0}));
    // Read as signed, -300 comes before -1, then 0 and 3. A new sorter is used so that no earlier
    // order carries over.
    const uint32_t signedKeys[4] = {3, uint32_t(-1), 0, uint32_t(-300)};
    RadixSorter s2;
    r = s2.Sort(signedKeys, 4, true);
    EXPECT_EQ(std::vector<uint32_t>(r, r + 4), (std::vector<uint32_t>{3, 1, 2, 0}));
}
