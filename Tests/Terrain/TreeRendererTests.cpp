#include <gtest/gtest.h>

#include "Runtime/Terrain/TreeRenderer.h"

TEST(TreeDrawDistances, MeshCrossFadeBillboardAndBeyond)
{
    // The default distances: billboards from 50, a 5-unit cross-fade, trees
    // out to 5000.
    const struct
    {
        float distance;
        TreeDrawKind kind;
    } cases[] = {{0, kTreeDrawMesh},         {50, kTreeDrawMesh},          {50.5f, kTreeDrawCrossFade},
                 {55, kTreeDrawCrossFade},   {55.5f, kTreeDrawBillboard},  {5000, kTreeDrawBillboard},
                 {5000.5f, kTreeDrawNothing}};
    for (const auto& c : cases)
        EXPECT_EQ(c.kind, ClassifyTreeDistance(c.distance, 50, 5, 5000)) << c.distance;
    // A tree distance inside the billboard distance draws no billboards.
    EXPECT_EQ(kTreeDrawNothing, ClassifyTreeDistance(40, 50, 5, 30));
}
