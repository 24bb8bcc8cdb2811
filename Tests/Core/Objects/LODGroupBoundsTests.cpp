/*
 * Checks the bounds computed for a level-of-detail group and the forcing of one level, against an
 * in-memory group instead of a real component. TestLODGroup answers the queries from its fields
 * and stores what the code under test sets, so each test fills the fields, makes one call and
 * reads the results back. Renderer boxes and matrices come from two plain functions in kServices,
 * whose scale is the global g_RendererScale.
 */
#include "Tests/Core/Objects/ObjectTestSupport.h"

#include <cstring>

#include "Runtime/Core/LOD/LODGroupBounds.h"

namespace
{
void Scale(float s, float m[16])
{
    std::memset(m, 0, sizeof(float) * 16);
    // Only the diagonal is set, so the matrix reads the same in row or column order.
    m[0] = m[5] = m[10] = s;
    m[15] = 1;
}

class TestLODGroup : public LODGroupAccess
{
public:
    int GetLODCount() const override { return int(lods.size()); }
    int GetRendererCount(int lod) const override { return int(lods[size_t(lod)].size()); }
    int32_t GetRendererReference(int lod, int index) const override { return lods[size_t(lod)][size_t(index)]; }
    // The inverse of the group's scale, so scale must not be zero.
    void GetWorldToLocalMatrix(float m[16]) const override { Scale(1 / scale, m); }
    float GetLargestAbsoluteWorldScale() const override { return scale; }
    void SetLocalReferencePoint(const float p[3]) override { std::memcpy(reference, p, sizeof(reference)); }
    void SetSize(float s) override { size = s; }
    int GetLODGroupManagerIndex() const override { return managerIndex; }
    void SetForcedLODMask(uint32_t m) override { mask = m; }

    std::vector<std::vector<int32_t>> lods;
    float scale = 1;
    // Starting values that no test expects as a result, so a setter that was never called shows
    // up.
    float reference[3] = {9, 9, 9};
    float size = -1;
    int managerIndex = 0;
    uint32_t mask = 0xFFFFFFFF;
};

float g_RendererScale = 1;
bool LocalBox(Object*, LODBoundingBox& box)
{
    // Centre and half extents: the longest side is 2 * 2 = 4, the size expected at scale 1.
    box = LODBoundingBox{{1, 0, 0}, {1, 2, 0.5f}};
    return true;
}
void DrawingMatrix(Object*, float m[16])
{
    Scale(g_RendererScale, m);
}
const LODGroupRendererServices kServices = {&LocalBox, &DrawingMatrix};
} // namespace

TEST_F(ObjectModelTest, LODBoundsFitTheRenderersInGroupSpace)
{
    Korva::GameObject* go = MakeGameObject("lod");
    RecorderComponent* renderer = AddRecorder(*go, "renderer");
    RecorderComponent* loose = static_cast<RecorderComponent*>(
        CreateObjectFromClassID(RecorderComponent::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));

    TestLODGroup group;
    group.lods = {{renderer->GetInstanceID(), 0, loose->GetInstanceID(), 4242}};
    g_RendererScale = 1;
    RecalculateLODGroupBounds(group, kServices);
    EXPECT_FLOAT_EQ(group.reference[0], 1);
    EXPECT_FLOAT_EQ(group.reference[1], 0);
    EXPECT_FLOAT_EQ(group.reference[2], 0);
    EXPECT_FLOAT_EQ(group.size, 4);

    // The group's object scaled by 2: the box in group space is unchanged,
    // the size is divided by the scale.
    group.scale = 2;
    // Both scales change together: world to local gives 0.5, drawing gives 2, and their product
    // leaves the box as it was. The size becomes 4 / 2 = 2.
    g_RendererScale = 2;
    RecalculateLODGroupBounds(group, kServices);
    EXPECT_FLOAT_EQ(group.reference[0], 1);
    EXPECT_FLOAT_EQ(group.size, 2);
}

TEST_F(ObjectModelTest, LODBoundsWithoutRenderersAreAUnitAtTheOrigin)
{
    TestLODGroup group;
    RecalculateLODGroupBounds(group, kServices);
    EXPECT_EQ(group.reference[0], 0);
    EXPECT_EQ(group.reference[2], 0);
    EXPECT_EQ(group.size, 1);
    // Neither reference leads to a renderer, so the unit size is used and divided by the scale: 1
    // / 4 = 0.25.
    group.lods = {{0, 777777}};
    group.scale = 4;
    RecalculateLODGroupBounds(group, kServices);
    EXPECT_EQ(group.size, 0.25f);
    EXPECT_EQ(DereferenceRendererReference(0), nullptr);
}

TEST(LODGroupForceTest, ForcingChecksTheIndexAndTheRegistration)
{
    TestLODGroup group;
    group.lods.resize(3);
    // The mask has one bit per level: level 2 gives 1 << 2 = 4, and -1 gives an empty mask.
    ForceLODGroupLOD(group, 2);
    EXPECT_EQ(group.mask, 4u);
    ForceLODGroupLOD(group, -1);
    EXPECT_EQ(group.mask, 0u);
    {
        LogCapture log;
        ForceLODGroupLOD(group, 3);
        EXPECT_TRUE(log.Contains("SetLODs: Attempting to force a LOD outside the number available LODs"));
        EXPECT_TRUE(log.Contains("Line: 66"));
    }
    // Level 1 is within range here, so the index of -1 alone causes the refusal. The mask keeps
    // its 0 instead of becoming 2.
    group.managerIndex = -1;
    LogCapture log;
    ForceLODGroupLOD(group, 1);
    EXPECT_TRUE(log.Contains("Line: 80"));
    EXPECT_EQ(group.mask, 0u);
}
