/*
 * Feeds short shader texts to ParseShaderText and checks what comes back: the tree, the recorded
 * errors or both. Most tests go through Parse, which bundles the two results, then compare the
 * flattened error list from Errors or reach into the single pass through OnlyPass. Tag and keyword
 * registries live outside the parsed tree and outlast a parse, so tests that depend on
 * registration order, or that fill a registry, clean it up themselves. The last tests push limits:
 * nesting depth, token length and the number of keywords.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Parser/ParserTypes.h"
#include "Runtime/Shaders/Parser/ShaderParser.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tests/Shaders/ParseTreeDump.h"

using namespace Glimweave;

namespace
{
// The renderer Parse uses unless told otherwise. It decides which named sub-programs survive: with
// 8, "gles " is kept and "glesdesktop " is dropped.
const int kGLES = 8;

// Opens in binary mode so that line breaks arrive unchanged, since they affect both line counting
// and the exact comparison with the expected dump. A file that can't be opened yields an empty
// string, which the parser rejects as a syntax error.
std::string ReadFixture(const std::string& name)
{
    std::ifstream in(std::string(KORVA_TEST_FIXTURES) + "/Fixtures/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Tree and errors have to be read together. A null tree means the parse failed, but a tree can
// also come with recorded errors, for example when a pass declares two "vp" programs.
struct Parsed
{
    std::unique_ptr<ParserShader> tree;
    ShaderErrors errors;
};

// The parser returns a raw pointer that the unique_ptr takes over, so the tree is freed with the
// Parsed value. References and pointers into the tree are valid only while that value lives, which
// is why the tests keep it in a named variable.
Parsed Parse(const std::string& text, int renderer = kGLES)
{
    Parsed p;
    p.tree.reset(ParseShaderText(text.data(), text.size(), renderer, p.errors));
    return p;
}

// Flattens the list to one line per entry, such as "2 warning: check this", and to an empty string
// when there is none. Comparing this text checks number, order, line, severity and wording at
// once.
std::string Errors(const ShaderErrors& errors)
{
    std::string out;
    for (const ShaderError& e : errors.GetErrors())
        out += std::to_string(e.line) + (e.warning ? " warning: " : " error: ") + e.message + "\n";
    return out;
}

// Gives the id that a bracketed property name such as [_Z] should leave in ParserValue::property.
// A value written as a literal has -1 there instead.
int32_t ParserID(const char* name)
{
    FastPropertyName p;
    return p.SetFromString(name);
}

// The single pass of a text holding one sub-shader with one normal pass.
const ParserPass& OnlyPass(const Parsed& p)
{
    // These are EXPECT checks because the ASSERT macros return without a value and so can't be
    // used in a function that returns a reference.
    EXPECT_TRUE(p.tree) << Errors(p.errors);
    EXPECT_EQ(p.tree->subShaders.size(), 1u);
    EXPECT_EQ(p.tree->subShaders[0]->passes.size(), 1u);
    EXPECT_EQ(p.tree->subShaders[0]->passes[0]->kind, kParserPassNormal);
    // The cast relies on the kind check just above, because the list holds pointers to a base type
    // that other kinds of pass share. The result points into p's tree.
    return *static_cast<const ParserPass*>(p.tree->subShaders[0]->passes[0]);
}

std::string InPass(const std::string& commands)
{
    return "Shader \"T\" { SubShader { Pass { " + commands + " } } }";
}
} // namespace

TEST(ShaderParser, FixtureTextsParseToTheExpectedTree)
{
    // The dump spells and orders tags as this text registers them: none is
    // registered before it.
    CleanupShaderTags();
    // The tag cleanup runs once, ahead of the loop, so tags registered by the first text are still
    // present when the second is dumped. Changing the order of the names can therefore change the
    // expected dumps.
    for (const char* name : {"FixedFunction", "Programs"})
    {
        SCOPED_TRACE(name);
        Parsed p = Parse(ReadFixture(std::string(name) + ".txt"));
        ASSERT_TRUE(p.tree) << Errors(p.errors);
        EXPECT_EQ(Errors(p.errors), "");
        EXPECT_EQ(DumpParseTree(*p.tree), ReadFixture(std::string(name) + ".tree.txt"));
    }
}

TEST(ShaderParser, SyntaxErrorsNameTheirLine)
{
    struct Case
    {
        const char* what;
        const char* text;
        int line;
    };
    const Case cases[] = {
        {"sub-shader without a pass", "Shader \"T\" {\nSubShader {\n}\n}", 3},
        {"state command after the last pass", "Shader \"T\" {\nSubShader {\nPass { }\nCull Off\n}\n}", 5},
        {"state command in the shader body", "Shader \"T\" {\n  Cull Off\n}", 2},
        {"last brace missing", "Shader \"T\" {\nSubShader { Pass { } }", 2},
        {"texture property without a block keeps the texture words",
         "Shader \"T\" {\nProperties {\n_A (\"a\", 2D) = \"white\"\n_C (\"c\", Color) = (1,1,1,1)\n}\n}", 4},
        {"settexture after ztest on is an identifier",
         "Shader \"T\" { SubShader { Pass {\nZTest On\nSetTexture [_A]\n} } }", 3},
        {"bind after a texture parameter in a sub-program",
         "Shader \"T\" { SubShader { Pass { Program \"vp\" { SubProgram {\nSetTexture 0 [_A] 2D\nBind \"vertex\" "
         "vertex\n} } } } }",
         3},
        {"a character outside the language", "Shader \"T\" {\n\n!\n}", 3},
        {"a byte above 127 does not end the text early", "Shader \"T\" {\n}\xC3\xA9", 2},
        {"#line saturates at the largest line", "Shader \"T\" {\n#line 99999999999\n;\n}", INT32_MAX},
        {"two blanks split a combiner source",
         "Shader \"T\" { SubShader { Pass {\nSetTexture [_A] { combine previous  alpha }\n} } }", 2},
        {"no exponent in numbers", "Shader \"T\" { SubShader { Pass {\nLOD 1e5\n} } }", 2},
        {"keywords are whole words", "Shader \"T\" { SubShader { Passes { } } }", 1},
        {"#line renumbers the following lines", "Shader \"T\" {\n#line 100\n\n;\n}", 101},
        {"a lone #line sets the next line to 0", "Shader \"T\" {\n#line\n;\n}", 0},
        {"a string over three lines counts its line feeds", "Shader \"T\" {\nFallback \"a\nb\nc\"\n;\n}", 5},
        {"every line-break form counts once", "Shader \"T\" {\r\n\n\r\r\n;\n}", 4},
        {"a nested comment ends at its second close", "Shader \"T\" { /* a /* b */\n c */ ;\n}", 2},
        {"an empty text after the byte-order mark", "\xEF\xBB\xBF", 1},
        {"records half built when the parse fails are freed",
         "Shader \"T\" { Properties { [A] _P (\"p\", 2D) = \"\" { TexGen EyeLinear } }\nSubShader { Pass { Program "
         "\"vp\" "
         "{ SubProgram { \"x\" } } SetTexture [_A] { combine texture } }\nGrabPass { Tags { A = B } } Pass { Program "
         "\"fp\" { SubProgram { Keywords { \"K\" } ! } } } } }",
         3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Parsed p = Parse(c.text);
        EXPECT_FALSE(p.tree);
        // Comparing the whole list also proves that a syntax error is reported once, with no
        // follow-up messages.
        EXPECT_EQ(Errors(p.errors), std::to_string(c.line) + " error: Parse error: syntax error\n");
    }
    // Calls the parser directly because Parse takes a std::string, which can't be built from a
    // null pointer.
    ShaderErrors errors;
    EXPECT_EQ(ParseShaderText(nullptr, 0, kGLES, errors), nullptr);
    EXPECT_EQ(Errors(errors), "1 error: Parse error: syntax error\n") << "no text is an empty text";
}

TEST(ShaderParser, ScannerAndDirectiveErrorsAreRecordedAtTheirLine)
{
    struct Case
    {
        const char* text;
        bool accepted;
        const char* errors;
    };
    const Case cases[] = {
        {"Shader \"T\" { }\n/* open\n\n", true, "4 error: Parse error: Block comment not closed (EOF in comment)\n"},
        {"Shader \"T\" {\n/* open */ /* again\n}", false,
         "3 error: Parse error: Block comment not closed (EOF in comment)\n3 error: Parse error: syntax error\n"},
        {"Shader \"T\" {\n#warning   \n}", false,
         "2 error: Parse error: #warning not terminated\n2 error: Parse error: syntax error\n"},
        {"Shader \"T\" { }\n#error", true, "2 error: Parse error: #error not terminated\n"},
        {"Shader \"T\" {\n#warning check this\n#error stop here\r\n\n}", true,
         "2 warning: check this\n3 error: stop here\n"},
        {"Shader \"T\" { SubShader { Pass {\nProgram \"xp\" { SubProgram { \"a\" } }\n} } }", true,
         "2 error: Shader program had errors\n"},
        {"Shader \"T\" { SubShader { Pass {\nProgram \"vp\" { SubProgram { \"a\" } }\nProgram \"vp\" { SubProgram { "
         "\"b\" } }\n} } }",
         true, "3 error: Shader program of type 'vp' already exists\n"},
        {"Shader \"T\" { SubShader { Pass {\nBindChannels { Bind \"normal\", color }\n} } }", true,
         "0 error: Invalid channel binding (1 to 2)\n"},
        {"Shader \"T\" { SubShader { Pass {\nBindChannels { Bind \"nothing\", vertex }\n} } }", true,
         "0 error: Invalid channel binding (-1 to 1)\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Parsed p = Parse(c.text);
        EXPECT_EQ(bool(p.tree), c.accepted);
        EXPECT_EQ(Errors(p.errors), c.errors);
        // Holds for the accepted texts too, so a non-null tree alone doesn't mean the parse was
        // free of errors.
        EXPECT_TRUE(p.errors.HasErrors());
    }
}

TEST(ShaderParser, ProgramSlotsKeepTheLaterProgramAndDropProgramsOutsidePasses)
{
    // The "fp" block sits in the sub-shader, ahead of the pass, while both "vp" blocks compete for
    // one slot of the pass. The second replaces the first instead of adding a sub-program to it,
    // so the slot ends with one entry, "second".
    Parsed p = Parse("Shader \"T\" { SubShader {\nProgram \"fp\" { SubProgram { \"outside\" } }\nPass {\n"
                     "Program \"vp\" { SubProgram { \"first\" } }\nProgram \"vp\" { SubProgram { \"second\" } }\n"
                     "} } }");
    const ParserPass& pass = OnlyPass(p);
    EXPECT_EQ(pass.programs[0], nullptr);
    EXPECT_EQ(pass.programs[kProgramFragment], nullptr) << "a program block outside a pass reaches no pass";
    ASSERT_NE(pass.programs[kProgramVertex], nullptr);
    ASSERT_EQ(pass.programs[kProgramVertex]->subPrograms.size(), 1u);
    EXPECT_EQ(pass.programs[kProgramVertex]->subPrograms[0]->programText, "second");
}

TEST(ShaderParser, NamedSubProgramsFollowTheRendererTest)
{
    struct Case
    {
        int renderer;
        const char* platform;
        bool excluded;
    };
    // The blank at the end of a name is part of the match: "gles " doesn't occur in "glesdesktop
    // ", so renderers 8 and 10 stay apart. A name may stand anywhere in the list, as in "opengl
    // gles ", and case matters, since renderer 0 accepts "opengl" but not "OPENGL". Renderers 4
    // and 7 accept even a name that means nothing.
    const Case cases[] = {
        {8, "gles ", false},         {8, "glesdesktop ", true}, {8, "opengl gles ", false}, {8, "opengl", true},
        {10, "glesdesktop ", false}, {10, "gles ", true},       {5, "gles ", true},         {4, "anything", false},
        {7, "anything", false},      {11, "opengl", false},     {0, "opengl", false},       {0, "OPENGL", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsRendererExcluded(c.renderer, c.platform), c.excluded) << c.renderer << " " << c.platform;
    EXPECT_FALSE(IsRendererExcluded(5, nullptr));

    const std::string text = "Shader \"T\" { SubShader { Pass { Program \"vp\" {\n"
                             "SubProgram \"opengl \" { Keywords { \"ONLY_IN_SKIPPED_VARIANT\" } \"gl\" }\n"
                             "SubProgram \"gles \" { \"es\" }\nSubProgram { \"any\" }\n} } } }";
    Parsed gles = Parse(text, 8);
    const ParserProgram* program = OnlyPass(gles).programs[kProgramVertex];
    ASSERT_NE(program, nullptr);
    ASSERT_EQ(program->subPrograms.size(), 2u);
    EXPECT_EQ(program->subPrograms[0]->programText, "es");
    EXPECT_EQ(program->subPrograms[1]->programText, "any");

    // Renderer 5 matches neither "opengl " nor "gles ", which leaves one of the three
    // sub-programs.
    Parsed none = Parse(text, 5);
    ASSERT_EQ(OnlyPass(none).programs[kProgramVertex]->subPrograms.size(), 1u) << "the unnamed one is always kept";
}

// Pins the defaults that apply when no command sets a field. Some equal what a command would give:
// cull 2 is Cull Back, colorMask 15 is RGBA, and fogMode -1 is what Mode Global restores. The fog
// parameters differ from the rest by being bound to named properties from the start.
TEST(ShaderParser, APassWithoutCommandsCarriesTheRootState)
{
    Parsed p = Parse("Shader \"T\" { SubShader { Pass { } } }");
    const ParserPassState& s = OnlyPass(p).state;
    EXPECT_EQ(s.zTest.value, 4);
    EXPECT_EQ(s.zWrite.value, 1);
    EXPECT_EQ(s.cull.value, 2);
    EXPECT_EQ(s.blendSrc.value, 1);
    EXPECT_EQ(s.blendDst.value, 0);
    EXPECT_EQ(s.blendSrcAlpha.value, 1);
    EXPECT_EQ(s.colorMask.value, 15);
    EXPECT_EQ(s.stencilComp.value, 8);
    EXPECT_EQ(s.stencilCompBack.value, 8);
    EXPECT_EQ(s.stencilReadMask.value, 255);
    EXPECT_EQ(s.diffuse.channels[3].value, 1);
    EXPECT_EQ(s.fogMode, -1);
    EXPECT_EQ(s.fogStart.property, ParserID("korva_FogStart"));
    EXPECT_EQ(s.fogEnd.property, ParserID("korva_FogEnd"));
    EXPECT_EQ(s.fogDensity.property, ParserID("korva_FogDensity"));
    EXPECT_EQ(s.fogColor.colorProperty, ParserID("korva_FogColor"));
    // Without this check the fog comparisons above would also pass if name lookup returned -1, the
    // mark of an unbound value.
    EXPECT_NE(s.fogStart.property, -1);
    for (const ParserValue* v : {&s.zTest, &s.cull, &s.blendSrc, &s.colorMask})
        EXPECT_EQ(v->property, -1);
    EXPECT_EQ(s.channels.targetMask, 0u);
    EXPECT_TRUE(s.tags.empty());
    EXPECT_EQ(p.tree->properties.size(), 0u);
}

TEST(ShaderParser, ScannerValuesReachTheState)
{
    // The pointer to member lets one loop check any ParserValue of the state, so a command that
    // sets several fields simply appears in several rows.
    struct Case
    {
        const char* commands;
        const ParserValue ParserPassState::*field;
        float value;
        int32_t property;
    };
    const int32_t spaced = ParserID("_Main Tex (x)");
    // The mask letters are bits: A alone gives 1, rgb gives 14 and RGBA gives 15. A two-factor
    // Blend fills the alpha factors as well, and Blend Off drops the earlier [_Src] binding,
    // returning to value 1 and property -1. AlphaTest Off clears the function but leaves the
    // reference at 0.5. Plain Comp in a Stencil block doesn't touch the front-face field, which
    // keeps its default of 8.
    const Case cases[] = {
        {"Offset -.5, 1.", &ParserPassState::offsetFactor, -0.5f, -1},
        {"Offset -.5, 1.", &ParserPassState::offsetUnits, 1.0f, -1},
        {"Cull [_Main Tex (x)]", &ParserPassState::cull, 0, spaced},
        {"ColorMask RGBA", &ParserPassState::colorMask, 15, -1},
        {"ColorMask 0", &ParserPassState::colorMask, 0, -1},
        {"ColorMask rgb", &ParserPassState::colorMask, 14, -1},
        {"ColorMask A", &ParserPassState::colorMask, 1, -1},
        {"ColorMask Off", &ParserPassState::colorMask, 0, -1},
        {"ZTest Off", &ParserPassState::zTest, 0, -1},
        {"ZTest Always", &ParserPassState::zTest, 8, -1},
        {"AlphaTest Greater 0.5 AlphaTest Off", &ParserPassState::alphaTestRef, 0.5f, -1},
        {"AlphaTest Greater 0.5 AlphaTest Off", &ParserPassState::alphaTestFunc, 0, -1},
        {"ZWrite [_Z]", &ParserPassState::zWrite, 0, ParserID("_Z")},
        {"Blend DstColor Zero", &ParserPassState::blendDstAlpha, 0, -1},
        {"Blend DstColor Zero", &ParserPassState::blendSrcAlpha, 2, -1},
        {"Blend [_Src] OneMinusConstantAlpha Blend Off", &ParserPassState::blendSrc, 1, -1},
        {"BlendOp LogicalOrInverted", &ParserPassState::blendOpAlpha, 20, -1},
        {"Stencil { Comp Less }", &ParserPassState::stencilComp, 2, -1},
        {"Stencil { Comp Less }", &ParserPassState::stencilCompFront, 8, -1},
        {"Stencil { FailFront Zero PassBack IncrSat }", &ParserPassState::stencilFailFront, 1, -1},
        {"Stencil { FailFront Zero PassBack IncrSat }", &ParserPassState::stencilPassBack, 3, -1},
        {"Fog { Density [_D] }", &ParserPassState::fogDensity, 0, ParserID("_D")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.commands);
        Parsed p = Parse(InPass(c.commands));
        const ParserValue& v = OnlyPass(p).state.*c.field;
        EXPECT_EQ(v.value, c.value);
        EXPECT_EQ(v.property, c.property);
    }

    Parsed fog = Parse(InPass("Fog { Mode Off }"));
    EXPECT_EQ(OnlyPass(fog).state.fogMode, 0);
    Parsed global = Parse(InPass("Fog { Mode Linear } Fog { Mode Global }"));
    EXPECT_EQ(OnlyPass(global).state.fogMode, -1);
    Parsed cm = Parse(InPass("ColorMaterial Foo\n AmbientAndDiffuse\nCull !"));
    EXPECT_FALSE(cm.tree);
    EXPECT_EQ(Errors(cm.errors), "3 error: Parse error: syntax error\n") << "skipped line breaks still count";
    Parsed cm2 = Parse(InPass("ColorMaterial Foo AmbientAndDiffuse"));
    EXPECT_EQ(OnlyPass(cm2).state.colorMaterial, 2);
    Parsed lod = Parse(InPass("LOD 99999999999 Name \"base pass\""));
    EXPECT_EQ(OnlyPass(lod).state.lod, INT32_MAX) << "a number beyond int32 saturates";
    EXPECT_EQ(OnlyPass(lod).state.name, "BASE PASS");
    // The byte-order mark is skipped before the first keyword. The parse also updates the current
    // shader name, which the last check reads from outside the tree.
    Parsed bom = Parse("\xEF\xBB\xBFShader \"Marked\" { }");
    ASSERT_TRUE(bom.tree);
    EXPECT_EQ(bom.tree->name, "Marked");
    EXPECT_EQ(GetCurrentShaderName(), "Marked");
}

TEST(ShaderParser, CategoryStateAndTagsReachEveryPassUnlessOverridden)
{
    // Tag texts keep the spelling of their first registration: this text's.
    CleanupShaderTags();
    // State and tags inherit in opposite directions. An inner state command wins, so Cull Back
    // gives 2 in the second pass while the others keep 0 from the category. For tags the outer
    // value wins, so Queue stays Overlay, and only the new tag Extra is added by the sub-shader.
    Parsed p = Parse("Shader \"T\" { Category { Cull Off Tags { \"Queue\" = \"Overlay\" }\n"
                     "SubShader { Tags { \"Queue\" = \"Geometry\" \"Extra\" = \"Yes\" } Pass { } Pass { Cull Back } }\n"
                     "SubShader { Pass { } } } }");
    ASSERT_TRUE(p.tree) << Errors(p.errors);
    ASSERT_EQ(p.tree->subShaders.size(), 2u);
    const ParserSubShader& first = *p.tree->subShaders[0];
    // Lookup ignores case, so this finds the tag the text wrote as "Queue". It has to come after
    // the parse: done first, it would register the lower-case spelling, and the TagIDToString
    // check below would fail.
    const int32_t queue = TagStringToID("queue");
    EXPECT_EQ(first.tags.at(queue), TagStringToID("OVERLAY")) << "the inherited tag value stays";
    EXPECT_EQ(first.tags.at(TagStringToID("Extra")), TagStringToID("Yes"));
    EXPECT_EQ(static_cast<const ParserPass*>(first.passes[0])->state.cull.value, 0);
    EXPECT_EQ(static_cast<const ParserPass*>(first.passes[1])->state.cull.value, 2);
    EXPECT_EQ(static_cast<const ParserPass*>(p.tree->subShaders[1]->passes[0])->state.cull.value, 0);
    EXPECT_EQ(static_cast<const ParserPass*>(first.passes[0])->state.tags.size(), 2u);
    EXPECT_STREQ(TagIDToString(queue), "Queue");
    EXPECT_STREQ(TagIDToString(-5), "<unknown tag>");
}

TEST(ShaderParser, DeepNestingEndsWithMemoryExhausted)
{
    std::string text = "Shader \"T\" {\n";
    for (int i = 0; i < 3000; ++i)
        text += "Category {\n";
    Parsed p = Parse(text);
    EXPECT_FALSE(p.tree);
    ASSERT_EQ(p.errors.GetErrors().size(), 1u) << Errors(p.errors);
    EXPECT_EQ(p.errors.GetErrors().begin()->message, "Parse error: memory exhausted");
    EXPECT_GT(p.errors.GetErrors().begin()->line, 1000);

    // Nesting well below the limit still parses.
    std::string nested = "Shader \"T\" {\n";
    for (int i = 0; i < 100; ++i)
        nested += "Category {\n";
    nested += "SubShader { Pass { } }";
    for (int i = 0; i < 100; ++i)
        nested += "}";
    // The loop closes the 100 categories, and the brace added here closes the shader itself.
    Parsed ok = Parse(nested + "}");
    ASSERT_TRUE(ok.tree) << Errors(ok.errors);
    EXPECT_EQ(ok.tree->subShaders.size(), 1u);
}

TEST(ShaderParser, LongTokenTextsAreCopiedWhole)
{
    // Program texts are far longer than one block of the token pool.
    const std::string body(100000, 'x');
    Parsed p = Parse("Shader \"T\" { SubShader { Pass { Program \"vp\" { SubProgram { \"" + body + "\" } } } } }");
    const ParserProgram* program = OnlyPass(p).programs[kProgramVertex];
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->subPrograms[0]->programText, body);

    ShaderTempStrings pool;
    // Releasing the newest text makes its space available again, so the next copy of the same
    // length lands at the same address.
    char* a = pool.Copy("abc", 3);
    pool.Release(a);
    char* b = pool.Copy("xyz", 3);
    EXPECT_EQ(a, b) << "the most recent text is reused";
    char* big = pool.Copy(body.data(), body.size());
    // "xyz" and its terminating zero take four bytes, so the next short text is expected at b + 4
    // even though the long one was copied in between.
    char* c = pool.Copy("next", 4);
    EXPECT_EQ(std::string(b), "xyz");
    EXPECT_EQ(std::string(big), body);
    EXPECT_EQ(std::string(c), "next");
    EXPECT_EQ(c, b + 4) << "short texts keep filling their block after a long one";
}

TEST(ShaderParser, KeywordsBeyondTheRegistrySetNoBit)
{
    int filler = 0;
    // Looking up an unknown name registers it, so each round uses up one id until the registry is
    // full and returns an id outside the valid range. After that, TEST_ONE_TOO_MANY can't get a
    // bit.
    while (ShaderKeywordFromName(("TEST_FILL_" + std::to_string(filler)).c_str()) < kMaxShaderKeywords)
        ++filler;
    Parsed p = Parse("Shader \"T\" { SubShader { Pass { Program \"vp\" { SubProgram {\n"
                     "Keywords { \"POINT\" \"TEST_ONE_TOO_MANY\" } \"x\" } } } } }");
    const ShaderKeywordSet keywords = OnlyPass(p).programs[kProgramVertex]->subPrograms[0]->keywords;
    ShaderKeywordSet point;
    point.Enable(ShaderKeywordFromName("POINT"));
    EXPECT_TRUE(keywords == point);
    // The registry is shared by the whole process, so leaving it full would deny new keywords to
    // tests that run later. The checks above are EXPECTs, which carry on after a failure, so this
    // line is still reached.
    CleanupShaderKeywords();
}
