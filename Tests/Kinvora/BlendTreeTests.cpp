/*
 * Checks blend trees from the single weight functions up to whole trees. The 1D, directional and
 * polar functions are called directly and compared with weights worked out by hand. Whole trees
 * come from BlendTreeBuilder and are evaluated with the memory, output, workspace and parameter
 * values made for them, which must exist before EvaluateBlendTree is called. The remaining tests
 * cover the leaf bound that sizes an output, the alignment of the records, and the trees that
 * BlendTreeIsValid must turn down.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Kinvora/BlendTree.h"
#include "Tests/Kinvora/BlendTreeBuilder.h"
#include "Tests/Kinvora/KinvoraTestSupport.h"

using namespace kinvora;

namespace
{
// The data lives in a local allocator, which is enough because the weights are returned by value.
std::vector<float> Weights1d(const std::vector<float>& thresholds, float x)
{
    memory::ChainedAllocator allocator(1024);
    Blend1dDataConstant* data = memory::Construct<Blend1dDataConstant>(allocator, 4);
    data->m_ChildCount = uint32_t(thresholds.size());
    float* stored = memory::ConstructArray<float>(allocator, data->m_ChildCount, 4);
    for (size_t i = 0; i < thresholds.size(); ++i)
        stored[i] = thresholds[i];
    data->m_ChildThresholdArray.Set(stored);
    // Starts at -1, which no expected weight has, so a child the function fails to write is
    // noticed.
    std::vector<float> weights(thresholds.size(), -1);
    ComputeBlend1dWeights(*data, weights.data(), x);
    return weights;
}

// Data2d fills in positions alone, which is what the directional function needs. The weights start
// at -1 for the same reason as in Weights1d.
std::vector<float> Directional(memory::Allocator& allocator, const std::vector<float2>& positions, float x, float y)
{
    BlendTreeBuilder builder(allocator);
    Blend2dDataConstant* data = builder.Data2d(positions);
    std::vector<float> weights(positions.size(), -1);
    ComputeBlend2dDirectionalWeights(*data, weights.data(), x, y);
    return weights;
}

void ExpectWeights(const std::vector<float>& expected, const std::vector<float>& actual, float tolerance = 1e-5f)
{
    // A failed ASSERT leaves this helper but not the test that called it. It also keeps the loop
    // from reading past the shorter list.
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance) << "child " << i;
}
} // namespace

TEST(KinvoraBlendTree, OneDimensionalTable)
{
    // Between two thresholds the weight is split by distance: x = 1.5 lies halfway from 1 to 2, so
    // children 1 and 2 get 0.5. Beyond either end, as with 5 and -3, the nearest child takes the
    // full weight.
    struct Row
    {
        std::vector<float> thresholds;
        float x;
        std::vector<float> weights;
    } rows[] = {
        {{0, 1, 2}, 1.5f, {0, 0.5f, 0.5f}},
        {{0, 1, 2}, 5, {0, 0, 1}},
        {{0, 1, 2}, -3, {1, 0, 0}},
        {{0, 1, 2}, 1, {0, 1, 0}},
        // Two children on one threshold: the later one takes x on it and the
        // weights still sum to 1 (not the threshold value 2 for child 1).
        {{0, 2, 2, 3}, 2, {0, 0, 1, 0}},
        {{0, 2, 2, 3}, 1, {0.5f, 0.5f, 0, 0}},
        {{0, 2, 2}, 2, {0, 0, 1}},
    };
    for (const Row& row : rows)
    {
        // Adds x to failures reported inside ExpectWeights, which would not otherwise name the
        // row.
        SCOPED_TRACE(row.x);
        const std::vector<float> weights = Weights1d(row.thresholds, row.x);
        ExpectWeights(row.weights, weights);
        float sum = 0;
        for (float w : weights)
            sum += w;
        EXPECT_NEAR(1, sum, 1e-6f);
    }
}

TEST(KinvoraBlendTree, DirectionalTable)
{
    memory::ChainedAllocator allocator(1 << 14);
    const std::vector<float2> three = {{0, 0}, {1, 0}, {0, 1}};
    const std::vector<float2> five = {{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    const std::vector<float2> ring = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    // The input lies on the line between the two outer children, so the centre child gets nothing.
    ExpectWeights({0, 0.5f, 0.5f}, Directional(allocator, three, 0.5f, 0.5f));
    // The outer children get their shares of x and y, 0.25 each, and the centre child takes the
    // remaining 0.5.
    ExpectWeights({0.5f, 0.25f, 0.25f}, Directional(allocator, three, 0.25f, 0.25f));
    // With no child at the centre, an input at the origin is shared equally among the four.
    ExpectWeights({0.25f, 0.25f, 0.25f, 0.25f}, Directional(allocator, ring, 0, 0));
    ExpectWeights({1, 0, 0}, Directional(allocator, three, 0, 0));
    // The input lies between (1, 0) and (0, -1). They get 0.3 and 0.2, the centre gets 1 - 0.5 =
    // 0.5, and the children on the far side get 0.
    ExpectWeights({0.5f, 0.3f, 0, 0, 0.2f}, Directional(allocator, five, 0.3f, -0.2f));
    // A lone child takes the full weight wherever the input is.
    ExpectWeights({1}, Directional(allocator, {{2, 3}}, 0.3f, -0.2f));
    // Two children at the origin give no weight to anyone, so the sum is 0 here and not 1.
    ExpectWeights({0, 0, 0}, Directional(allocator, {{0, 0}, {0, 0}, {1, 0}}, 0.3f, 0.2f));
}

TEST(KinvoraBlendTree, PolarBandsUseTheExactAngle)
{
    memory::ChainedAllocator allocator(1 << 14);
    BlendTreeBuilder builder(allocator);
    // Two children on the unit circle, no neighbours: each band is
    // 1 - |angle| / pi of the input's angle from the child.
    Blend2dDataConstant* data = builder.Data2d({{1, 0}, {0, 1}});
    data->m_ChildMagnitudeCount = 2;
    data->m_ChildMagnitudeArray.Set(builder.Array<float>({1, 1}));
    // The pair tables have an entry for each ordered pair of children, 2 x 2 = 4.
    data->m_ChildPairVectorCount = 4;
    data->m_ChildPairVectorArray.Set(builder.Array<float2>({{0, 0}, {0, 0}, {0, 0}, {0, 0}}));
    data->m_ChildPairAvgMagInvCount = 4;
    data->m_ChildPairAvgMagInvArray.Set(builder.Array<float>({0, 0, 0, 0}));
    data->m_ChildNeighborListCount = 2;
    data->m_ChildNeighborListArray.Set(builder.Array<MotionNeighborList>({{}, {}}));
    // Receives one value per child; x is the signed angle from that child to the input.
    float2 inputs[2];
    const float pi = 3.14159265f;
    for (float angle : {0.3f, 0.6f, 0.9f})
    {
        float weights[2];
        // The input stays on the unit circle, where its length equals the magnitude of both
        // children, so the weights depend on the angle alone.
        ComputeBlend2dPolarWeights(*data, weights, inputs, std::cos(angle), std::sin(angle));
        // For an angle of 0.3, h0 is about 0.9045 and h1 about 0.5955. They sum to 1.5, so child 0
        // gets about 0.603.
        const float h0 = 1 - angle / pi, h1 = 1 - (pi / 2 - angle) / pi;
        EXPECT_NEAR(h0 / (h0 + h1), weights[0], 1e-5f) << angle;
        EXPECT_NEAR(-(pi / 2 - angle), inputs[1].x, 1e-5f) << "signed angle to child 1";
    }
}

TEST(KinvoraBlendTree, EvaluationListsWeightedLeaves)
{
    memory::ChainedAllocator allocator(1 << 14);
    BlendTreeBuilder builder(allocator);
    // Node 0 names nodes 1 to 3 before they exist; the three Leaf calls below supply them in that
    // order.
    builder.Blend1d("Speed", {1, 2, 3}, {0, 1, 2});
    builder.Leaf(10, 1);
    builder.Leaf(11, -1, true); // backwards
    builder.Leaf(12, 1);
    BlendTreeConstant* tree = builder.Build();
    ASSERT_TRUE(BlendTreeIsValid(*tree));
    // A 1D blend gives weight to two neighbours at most, so two output slots are enough although
    // the tree has three leaves.
    EXPECT_EQ(2u, GetBlendTreeMaxLeafCount(*tree));
    EXPECT_EQ(3u, GetBlendTreeLeafCount(*tree));
    uint32_t ids[3];
    GetBlendTreeLeafClipIDs(*tree, ids);
    EXPECT_EQ(11u, ids[1]);

    BlendTreeMemory* memory = CreateBlendTreeMemory(*tree, allocator);
    // The memory has one duration per leaf, so the blend node at index 0 does not count.
    ASSERT_EQ(3u, memory->m_NodeCount);
    // Clip lengths are set by the caller, and a leaf's own duration then scales them: leaf 11 gets
    // 2 x -1 = -2 seconds.
    for (uint32_t i = 0; i < 3; ++i)
        memory->m_NodeDurationArray[i] = 2;
    BlendTreeOutput* output = CreateBlendTreeOutput(*tree, GetBlendTreeMaxLeafCount(*tree), allocator);
    BlendTreeWorkspace* workspace = CreateBlendTreeWorkspace(*tree, allocator);
    ValueArray* values = CreateBlendTreeEventValues(*tree, allocator);
    // 0.75 lies between the thresholds 0 and 1, which gives leaf 10 a weight of 0.25 and leaf 11
    // one of 0.75. Leaf 12 gets none and is not listed.
    BlendTreeBuilder::SetParameter(*tree, *values, "Speed", 0.75f);
    EXPECT_EQ(2u, EvaluateBlendTree(*tree, values, *memory, *output, *workspace));
    EXPECT_EQ(10u, output->m_LeafArray[0].m_ClipID);
    EXPECT_NEAR(0.25f, output->m_LeafArray[0].m_Weight, 1e-6f);
    EXPECT_EQ(11u, output->m_LeafArray[1].m_ClipID);
    // The negative duration turns into this flag, while the blended length below uses the absolute
    // value.
    EXPECT_TRUE(output->m_LeafArray[1].m_Reverse);
    EXPECT_TRUE(output->m_LeafArray[1].m_Mirror);
    EXPECT_NEAR(2.0f, output->m_Duration, 1e-6f) << "2 s x 0.25 + |-2 s| x 0.75";

    // A single-clip tree plays its clip's length; a tree without any
    // weighted leaf reports one second.
    BlendTreeConstant* single = CreateSingleClipBlendTree(77, allocator);
    BlendTreeMemory* singleMemory = CreateBlendTreeMemory(*single, allocator);
    singleMemory->m_NodeDurationArray[0] = 3;
    BlendTreeOutput* singleOutput = CreateBlendTreeOutput(*single, 1, allocator);
    BlendTreeWorkspace* singleWorkspace = CreateBlendTreeWorkspace(*single, allocator);
    // The tree has no parameters, so there are no values to make, and the evaluation accepts null
    // in their place.
    EXPECT_EQ(nullptr, CreateBlendTreeEventValues(*single, allocator));
    EXPECT_EQ(1u, EvaluateBlendTree(*single, nullptr, *singleMemory, *singleOutput, *singleWorkspace));
    EXPECT_EQ(77u, singleOutput->m_LeafArray[0].m_ClipID);
    EXPECT_EQ(3.0f, singleOutput->m_Duration);

    BlendTreeBuilder zero(allocator);
    zero.Blend2d(kBlend2dDirectional, "X", "Y", {1}, zero.Data2d({{1, 0}}));
    zero.Leaf(5);
    BlendTreeConstant* zeroTree = zero.Build();
    BlendTreeMemory* zeroMemory = CreateBlendTreeMemory(*zeroTree, allocator);
    BlendTreeOutput* zeroOutput = CreateBlendTreeOutput(*zeroTree, 1, allocator);
    BlendTreeWorkspace* zeroWorkspace = CreateBlendTreeWorkspace(*zeroTree, allocator);
    // Changed after the records were made, so their sizes still come from the ordinary 2D tree.
    zeroTree->m_NodeArray[0]->m_BlendType = 7; // gives no child weights
    EXPECT_EQ(0u, EvaluateBlendTree(*zeroTree, nullptr, *zeroMemory, *zeroOutput, *zeroWorkspace));
    // With no leaf listed, the first slot carries an id of all one bits, so it cannot pass for a
    // clip with id 0.
    EXPECT_EQ(0xFFFFFFFFu, zeroOutput->m_LeafArray[0].m_ClipID);
    EXPECT_EQ(1.0f, zeroOutput->m_Duration);
}

TEST(KinvoraBlendTree, MaximumLeafCounts)
{
    memory::ChainedAllocator allocator(1 << 14);
    BlendTreeBuilder oneD(allocator);
    oneD.Blend1d("S", {1, 2, 3, 4}, {0, 1, 2, 3});
    for (uint32_t i = 0; i < 4; ++i)
        oneD.Leaf(i);
    EXPECT_EQ(2u, GetBlendTreeMaxLeafCount(*oneD.Build()));

    BlendTreeBuilder twoD(allocator);
    twoD.Blend2d(kBlend2dDirectional, "X", "Y", {1, 2, 3, 4}, twoD.Data2d({{1, 0}, {0, 1}, {-1, 0}, {0, -1}}));
    for (uint32_t i = 0; i < 4; ++i)
        twoD.Leaf(i);
    // A 2D blend can give weight to any of its children, so all four count.
    EXPECT_EQ(4u, GetBlendTreeMaxLeafCount(*twoD.Build()));

    BlendTreeBuilder nested(allocator);
    nested.Blend1d("S", {1, 2}, {0, 1});
    nested.Blend2d(kBlend2dDirectional, "X", "Y", {3, 4, 5}, nested.Data2d({{1, 0}, {0, 1}, {-1, 0}}));
    nested.Blend2d(kBlend2dDirectional, "X", "Y", {6, 7, 8}, nested.Data2d({{1, 0}, {0, 1}, {-1, 0}}));
    for (uint32_t i = 0; i < 6; ++i)
        nested.Leaf(i);
    BlendTreeConstant* tree = nested.Build();
    ASSERT_TRUE(BlendTreeIsValid(*tree));
    // The root can use both of its children at once and each can use three leaves, so the bound is
    // 3 + 3 = 6.
    EXPECT_EQ(6u, GetBlendTreeMaxLeafCount(*tree));
    // A tree without nodes is accepted and needs no slots.
    EXPECT_EQ(0u, GetBlendTreeMaxLeafCount(BlendTreeConstant()));
}

TEST(KinvoraBlendTree, RecordsWithPointersGetTheirOwnAlignment)
{
    memory::ChainedAllocator allocator(1 << 12);
    BlendTreeConstant* tree = CreateSingleClipBlendTree(1, allocator);
    // Without this odd-sized array the output could land on an aligned address by chance and the
    // check would prove little. The second array does the same for the workspace.
    memory::ConstructArray<float>(allocator, 1, 4); // leaves the cursor on a 4-byte boundary
    BlendTreeOutput* output = CreateBlendTreeOutput(*tree, 1, allocator);
    memory::ConstructArray<float>(allocator, 1, 4);
    BlendTreeWorkspace* workspace = CreateBlendTreeWorkspace(*tree, allocator);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(output) % alignof(BlendTreeOutput));
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(workspace) % alignof(BlendTreeWorkspace));
}

TEST(KinvoraBlendTree, DamagedTreesAreRefusedAtLoad)
{
    memory::ChainedAllocator allocator(1 << 14);
    // The damage functions capture nothing, which is what lets the lambdas convert to plain
    // function pointers. The intact tree has nodes 0 to 2, so child 0 is the root itself, child 9
    // does not exist, and five children are more than the tree has nodes.
    struct Case
    {
        const char* what;
        void (*damage)(BlendTreeConstant&);
    } cases[] = {
        {"child before its parent", [](BlendTreeConstant& t) { t.m_NodeArray[0]->m_ChildIndices[1] = 0; }},
        {"child past the nodes", [](BlendTreeConstant& t) { t.m_NodeArray[0]->m_ChildIndices[1] = 9; }},
        {"thresholds short", [](BlendTreeConstant& t) { t.m_NodeArray[0]->m_Blend1dData->m_ChildCount = 1; }},
        {"missing node", [](BlendTreeConstant& t) { t.m_NodeArray[2].Set(nullptr); }},
        {"more children than nodes", [](BlendTreeConstant& t) { t.m_NodeArray[0]->m_ChildCount = 5; }},
    };
    for (const Case& c : cases)
    {
        // Each case gets a tree of its own, so one kind of damage cannot hide another.
        BlendTreeBuilder builder(allocator);
        builder.Blend1d("S", {1, 2}, {0, 1});
        builder.Leaf(1);
        builder.Leaf(2);
        BlendTreeConstant* tree = builder.Build();
        // Shows that the tree is valid beforehand, so the refusal below is due to the damage.
        ASSERT_TRUE(BlendTreeIsValid(*tree));
        c.damage(*tree);
        EXPECT_FALSE(BlendTreeIsValid(*tree)) << c.what;
    }
}
