/*
 * Checks light probe interpolation on a five-probe set small enough to work out by hand. The
 * fixture links three cells and hands them to a LightProbes object through SetData; the tests then
 * ask for coefficients at points and compare the end cell, the weights and the blended values.
 * Other tests cover an object without data, replacement of the coefficients and a copy made by
 * serialization. Expected blends use the same formula that fills the fixture, so the two must
 * change together.
 */
#include <string>

#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Core/Serialize/SerializeUtility.h"
#include "Tests/Camera/CameraTestSupport.h"

namespace
{
// Rows are written as in maths while the matrix is stored by column: rows[0][3] lands in m[9].
// Neighbour i is the cell across the face opposite probe i, the one to enter when weight i is
// negative.
LightProbeTetrahedron Cell(int a, int b, int c, int d, int n0, int n1, int n2, int n3, const float rows[3][4])
{
    LightProbeTetrahedron t;
    const int indices[4] = {a, b, c, d}, neighbors[4] = {n0, n1, n2, n3};
    for (int i = 0; i < 4; ++i)
    {
        t.indices[i] = indices[i];
        t.neighbors[i] = neighbors[i];
    }
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 4; ++k)
            t.matrix.m[k * 3 + r] = rows[r][k];
    return t;
}

// Five probes: the unit corner tetrahedron (probes 0-3: +x, +y, +z, the
// origin) as cell 0, its mirror across x = 0 (probe 4 at -x) as cell 1, and
// an outer cell 2 beyond the face x + y + z = 1 of cell 0 (probes 0, 2, 1;
// quadratic, zero polynomial: the triangle stays at the hull, t = 0).
// Probe k's coefficient i is (k + 1) + 0.01 i.
class LightProbeTest : public CameraObjectTest
{
protected:
    void SetUp() override
    {
        CameraObjectTest::SetUp();
        probes = static_cast<LightProbes*>(
            CreateObjectFromClassID(LightProbes::GetClassIDStatic(), 0, kMemDefault, kCreateObjectDefault));
        const std::vector<Vector3f> positions = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1),
                                                 Vector3f(0, 0, 0), Vector3f(-1, 0, 0)};
        std::vector<LightProbeCoefficients> sh(5);
        // No two pairs of probe and coefficient share a value (the last one is 5.26), so a
        // mixed-up index changes the blend.
        for (int k = 0; k < 5; ++k)
            for (int i = 0; i < 27; ++i)
                sh[size_t(k)].sh[i] = float(k + 1) + 0.01f * float(i);
        const float identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
        const float mirror[3][4] = {{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
        const float zero[3][4] = {};
        // In cell 0 the matrix gives x, y and z as the first three weights, and 1 - x - y - z is
        // left for probe 3. A negative x leads to cell 1, a point beyond x + y + z = 1 to cell 2.
        // The negative fourth index marks the outer cell.
        const std::vector<LightProbeTetrahedron> cells = {Cell(0, 1, 2, 3, 1, 0, 0, 2, identity),
                                                          Cell(4, 1, 2, 3, 0, 1, 1, 1, mirror),
                                                          Cell(0, 2, 1, -2, 2, 2, 2, 0, zero)};
        const std::vector<Vector3f> rays(5, Vector3f(1, 1, 1));
        probes->SetData(positions, sh, cells, rays);
    }
    float Coefficient(int probe, int i) const { return float(probe + 1) + 0.01f * float(i); }
    LightProbes* probes = nullptr;
};
} // namespace

// The walk from a start cell to the cell around the point, its weights and
// the blend of the cell's probes.
TEST_F(LightProbeTest, InterpolationWalksToTheCellAndBlendsItsProbes)
{
    const struct
    {
        const char* where;
        Vector3f position;
        int start, cell;
        float w[4];
    } rows[] = {
        {"at probe 0", Vector3f(1, 0, 0), 0, 0, {1, 0, 0, 0}},
        {"at the origin probe", Vector3f(0, 0, 0), 0, 0, {0, 0, 0, 1}},
        {"inside cell 0", Vector3f(0.1f, 0.2f, 0.3f), 0, 0, {0.1f, 0.2f, 0.3f, 0.4f}},
        {"mirror cell, reached across face 0", Vector3f(-0.25f, 0.25f, 0.25f), 0, 1, {0.25f, 0.25f, 0.25f, 0.25f}},
        {"outside the hull: outer cell, three probes", Vector3f(1, 0.3f, 0.3f), 0, 2, {0.4f, 0.3f, 0.3f, 0}},
        {"a cached cell from a larger set starts at 0", Vector3f(0.1f, 0.2f, 0.3f), 17, 0, {0.1f, 0.2f, 0.3f, 0.4f}},
        {"outer cell start, point inside: back across face 3",
         Vector3f(0.1f, 0.2f, 0.3f),
         2,
         0,
         {0.1f, 0.2f, 0.3f, 0.4f}},
    };
    for (const auto& row : rows)
    {
        float sh[27], w[4];
        // Goes in as the start cell and comes back as the cell found, so each row needs its own
        // copy.
        int cell = row.start;
        probes->GetInterpolatedLightProbe(row.position, nullptr, sh, cell, w);
        EXPECT_EQ(row.cell, cell) << row.where;
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(row.w[k], w[k], 1e-5f) << row.where << ", weight " << k;
        // Binding to a const reference keeps the temporary alive for the rest of the loop body.
        const LightProbeTetrahedron& t = (cell == 0   ? LightProbeTetrahedron{{0, 1, 2, 3}, {}, {}}
                                          : cell == 1 ? LightProbeTetrahedron{{4, 1, 2, 3}, {}, {}}
                                                      : LightProbeTetrahedron{{0, 2, 1, -2}, {}, {}});
        for (int i : {0, 13, 26})
        {
            float expected = 0.0f;
            // The outer cell's fourth index names no probe and must not be looked up. For the
            // mirror cell, coefficient 0 is 0.25 × (5 + 2 + 3 + 4) = 3.5.
            for (int k = 0; k < (t.indices[3] >= 0 ? 4 : 3); ++k)
                expected += row.w[k] * Coefficient(t.indices[k], i);
            EXPECT_NEAR(expected, sh[i], 1e-4f) << row.where << ", coefficient " << i;
        }
    }
}

// Without cells every position gives zeros and cell -1; new coefficients of
// the wrong count are refused with an error and change nothing.
TEST_F(LightProbeTest, NoCellsGiveZerosAndAWrongCoefficientCountIsRefused)
{
    LightProbes* empty = static_cast<LightProbes*>(
        CreateObjectFromClassID(LightProbes::GetClassIDStatic(), 0, kMemDefault, kCreateObjectDefault));
    // The outputs start non-zero, so the zeros checked below must have been written by the call.
    float sh[27], w[4] = {1, 1, 1, 1};
    sh[5] = 9.0f;
    int cell = 3;
    empty->GetInterpolatedLightProbe(Vector3f(4, 5, 6), nullptr, sh, cell, w);
    EXPECT_EQ(-1, cell);
    EXPECT_EQ(0.0f, sh[5]);
    EXPECT_EQ(0.0f, w[0]);

    // The count is in floats, 27 a probe: 134 is one short of 135, and 134 / 27 gives the 4 whole
    // sets named in the message.
    const std::vector<float> tooFew(5 * 27 - 1, 7.0f);
    {
        LogCapture log;
        probes->SetCoefficients(tooFew.data(), int(tooFew.size()));
        EXPECT_TRUE(log.Contains("Number of coefficient sets (4) has to be equal to current light probe count (5)."))
            << log.Text();
    }
    EXPECT_FLOAT_EQ(Coefficient(4, 26), probes->GetCoefficients()[4].sh[26]) << "unchanged";
    const std::vector<float> all(5 * 27, 7.0f);
    probes->SetCoefficients(all.data(), int(all.size()));
    EXPECT_EQ(7.0f, probes->GetCoefficients()[4].sh[26]);
}

// The stored form round-trips through the engine's write and read passes.
TEST_F(LightProbeTest, TheStoredFormRoundTrips)
{
    LightProbes* copy = static_cast<LightProbes*>(
        CreateObjectFromClassID(LightProbes::GetClassIDStatic(), 0, kMemDefault, kCreateObjectDefault));
    CopyObjectBySerialization(*probes, *copy);
    ASSERT_EQ(5, copy->GetProbeCount());
    ASSERT_EQ(3, copy->GetCellCount());
    float a[27], b[27];
    int ca = 0, cb = 0;
    // Both lookups start in cell 0 and have to cross to cell 1, so equal results need the copied
    // neighbours, matrices and coefficients.
    probes->GetInterpolatedLightProbe(Vector3f(-0.25f, 0.25f, 0.25f), nullptr, a, ca);
    copy->GetInterpolatedLightProbe(Vector3f(-0.25f, 0.25f, 0.25f), nullptr, b, cb);
    EXPECT_EQ(ca, cb);
    for (int i = 0; i < 27; ++i)
        EXPECT_FLOAT_EQ(a[i], b[i]);
}
