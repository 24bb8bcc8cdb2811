/*
 * Checks the records that hold a parsed shader, without running a parser: channel bindings,
 * properties, subprogram parameters and the error list. Each test fills records through their own
 * methods and reads the fields back. ShaderErrors runs through the channel tests as the place
 * where refused bindings are reported; passing null for it is allowed where the binding is not
 * checked.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/Parser/ParserTypes.h"
#include "Runtime/Shaders/ShaderErrors.h"

using namespace Glimweave;

TEST(ParserChannelBindings, TheChannelRuleDecidesWhichSourceMayFeedWhichTarget)
{
    struct Case
    {
        int source;
        int target;
        bool valid;
    };
    // The last row holds the edges. Source -1 is accepted for target 20 but refused for 1, and
    // targets 0, 29 and -1 are refused even for source 0, which may feed 1 and 13.
    const Case cases[] = {
        {0, 1, true},   {1, 1, false},  {2, 2, true},  {1, 2, false},  {1, 3, true},   {0, 3, false},
        {3, 4, true},   {4, 12, true},  {5, 7, true},  {0, 4, false},  {2, 12, false}, {0, 13, true},
        {-1, 20, true}, {-1, 1, false}, {0, 0, false}, {0, 29, false}, {0, -1, false},
    };
    for (const Case& c : cases)
    {
        // Fresh for each case, because an error from an earlier refused pair would make HasErrors
        // true for a valid one.
        ShaderErrors errors;
        EXPECT_EQ(IsValidChannelBinding(c.source, c.target, &errors), c.valid) << c.source << " to " << c.target;
        EXPECT_EQ(errors.HasErrors(), !c.valid);
    }
    ShaderErrors errors;
    IsValidChannelBinding(1, 2, &errors);
    ASSERT_EQ(errors.GetErrors().size(), 1u);
    EXPECT_EQ(errors.GetErrors().begin()->message, "Invalid channel binding (1 to 2)");
    // The check is given no line number, so the record carries 0.
    EXPECT_EQ(errors.GetErrors().begin()->line, 0);
}

TEST(ParserChannelBindings, BindStoresCheckedTargetsAndMergeCopiesBoundOnes)
{
    ShaderErrors errors;
    ParserChannelBindings b;
    // The third argument asks for the channel rule to be applied; with false, as below, the pair
    // is stored without it.
    b.Bind(1, 2, true, &errors); // refused
    EXPECT_EQ(b.targetMask, 0u);
    b.Bind(-1, 20, false, &errors); // unknown source to an attribute: stored, no source bit
    EXPECT_EQ(b.sourceForTarget[20], -1);
    EXPECT_EQ(b.targetMask, 1u << 20);
    EXPECT_EQ(b.sourceMask, 0u);
    b.Bind(40, 21, false, nullptr); // a source beyond the mask width sets no bit
    EXPECT_EQ(b.sourceMask, 0u);
    b.Bind(0, 29, false, nullptr); // targets outside the record are never written
    b.Bind(0, -1, false, nullptr);
    // Target 21 has its bit although source 40 set none, and 29 and -1 left no trace.
    EXPECT_EQ(b.targetMask, (1u << 20) | (1u << 21));

    ParserChannelBindings into;
    into.Bind(3, 5, true, &errors);
    ParserChannelBindings from;
    from.Bind(0, 1, true, &errors);
    from.Bind(4, 5, true, &errors);
    // Target 5 is bound on both sides, and the merged-in source 4 replaces 3.
    into.Merge(from);
    EXPECT_EQ(into.sourceForTarget[1], 0);
    EXPECT_EQ(into.sourceForTarget[5], 4);
    EXPECT_EQ(into.targetMask, (1u << 1) | (1u << 5));
    // Source 3 feeds no target any more, yet its bit stays, so the mask may name more sources than
    // are in use.
    EXPECT_EQ(into.sourceMask, (1u << 0) | (1u << 3) | (1u << 4)) << "merge ors in the source bits";

    VertexChannelMap map;
    CopyChannelBindings(from, map);
    EXPECT_EQ(map.sourceForTarget[5], 4);
    EXPECT_EQ(map.targetMask, from.targetMask);
    EXPECT_FALSE(map.isDirectlyWired) << "the second texture coordinate feeds texcoord0";
    ParserChannelBindings direct;
    direct.Bind(0, 1, true, &errors);
    direct.Bind(3, 5, true, &errors);
    // Fills the same map again, so the flag must be set anew and not left from the first copy.
    CopyChannelBindings(direct, map);
    EXPECT_TRUE(map.isDirectlyWired);
}

TEST(ParserShader, PropertyAttributesBecomeFlagsIgnoringCase)
{
    ParserShader shader;
    const float v[4] = {1, 2, 3, 4};
    shader.AddColorProperty("_A", "a", {"HIDEININSPECTOR", "Toggle", "perrendererdata", "Header(x)"}, v);
    shader.AddRangeProperty("_R", "r", {}, 0.5f, 0, 2);
    ParserTexEnv tex;
    tex.defaultTexture = "bump";
    shader.AddTextureProperty("_T", "t", {"PerRendererData"}, tex);
    ASSERT_EQ(shader.properties.size(), 3u);
    // HideInInspector gives 1 and PerRendererData 2, together 3. Both leave the attribute list,
    // and the others stay in their order.
    EXPECT_EQ(shader.properties[0].flags, 3);
    EXPECT_EQ(shader.properties[0].attributes, (std::vector<std::string>{"Toggle", "Header(x)"}));
    EXPECT_EQ(shader.properties[0].defaults[3], 4);
    EXPECT_EQ(shader.properties[1].type, kParserPropRange);
    EXPECT_EQ(shader.properties[1].defaults[2], 2);
    EXPECT_EQ(shader.properties[2].flags, 2);
    // The test sets no dimension on tex, so 5 is the default.
    EXPECT_EQ(shader.properties[2].texture.dimension, 5);
    EXPECT_EQ(shader.properties[2].defaults[0], 0);
}

TEST(ParserSubProgram, ParametersAfterAConstantBufferBelongToIt)
{
    ParserSubProgram sp;
    sp.AddValueParam(kParserParamFloat, 0, 4, "_Own");
    sp.AddConstantBuffer("A", 64);
    sp.AddValueParam(kParserParamFloat, 1, 4, "_InA");
    sp.AddMatrixParam(2, "_MatInA", 4);
    sp.AddTextureParam(0, "_Tex", 2, 0);
    // Still one: _InA went into buffer A and not into both lists.
    ASSERT_EQ(sp.valueParams.size(), 1u);
    EXPECT_EQ(sp.matrixParams.size(), 0u);
    ASSERT_EQ(sp.constantBuffers.size(), 1u);
    // at() throws on an empty list, so a misplaced parameter fails the test rather than reading
    // past the end.
    EXPECT_EQ(sp.constantBuffers[0].valueParams.at(0).name, "_InA");
    EXPECT_EQ(sp.constantBuffers[0].matrixParams.at(0).name, "_MatInA");
    EXPECT_EQ(sp.textureParams.size(), 1u) << "texture parameters never go into a constant buffer";
}

TEST(ShaderErrors, RecordsAreOrderedByLineThenTextAndKeptOnce)
{
    ShaderErrors errors;
    errors.AddError("b", 2, true);
    errors.AddError("ab", 2, false);
    errors.AddError("a", 2, false);
    errors.AddError("z", -1, true);
    errors.AddError("b", 2, false); // same line and text: the warning stays
    std::string order;
    for (const ShaderError& e : errors.GetErrors())
        order += std::to_string(e.line) + e.message + (e.warning ? "w " : "e ");
    EXPECT_EQ(order, "-1zw 2ae 2abe 2bw ");
    EXPECT_TRUE(errors.HasErrors());
    ShaderErrors warnings;
    warnings.AddError("only", 1, true);
    // Warnings alone do not count as errors.
    EXPECT_FALSE(warnings.HasErrors());
    errors.Clear();
    EXPECT_TRUE(errors.GetErrors().empty());
}
