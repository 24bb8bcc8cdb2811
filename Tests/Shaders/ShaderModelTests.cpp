/*
 * Builds shaders from text and follows them through to pixels: parsing, choice of sub-shader and
 * keyword variant, values from property sheets, pass state and drawing on a GLES 2.0 device. The
 * fixture installs the services through which GPU programs read sheets and a name lookup backed by
 * s_Named, and takes them out again at teardown. The usual path is Build, which parses and
 * resolves, then DrawQuad, which applies the first pass of the active sub-shader, then Pixel,
 * which gives a colour with red in the top byte. Keywords, the scene's fog mode and the global
 * sheet are process-wide, so tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "Runtime/GfxDevice/GLES/GfxDeviceGLES20.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Parser/ParserTypes.h"
#include "Runtime/Shaders/Program.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderBuilder.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Tests/GfxDevice/GfxDeviceFixture.h"

using namespace Glimweave;

namespace
{
// A name gives the same number on each call, so tests can ask again wherever they need the ID
// instead of keeping it.
int32_t ID(const char* name)
{
    FastPropertyName n;
    return n.SetFromString(name);
}

// Shaders the lookups by name find, as the shader asset's lookup would.
std::map<std::string, IntShader*> s_Named;
// A plain function without context, which is why the map it searches is static. Null for an
// unknown name is what lets tests try a missing UsePass or Fallback target.
IntShader* FindNamed(const std::string& name, ShaderDependencies&, bool)
{
    auto found = s_Named.find(name);
    return found != s_Named.end() ? found->second : nullptr;
}

const char* const kColorProgram = kFlatColorProgram;

// Shaders placed in s_Named belong to the fixture: TearDown deletes them, so a test must not
// delete one it has put there.
class ShaderModelTest : public GfxDeviceTest
{
protected:
    void SetUp() override
    {
        GfxDeviceTest::SetUp();
        InstallPropertyNameServices();
        // Starts from the services already in place and replaces three of them, so the others keep
        // their values.
        GpuProgramPropertyServices services = GetGpuProgramPropertyServices();
        services.findValue = [](const PropertySheet* s, int32_t id) { return *FindPropertyValue(s, id, nullptr); };
        // The lookup returns a pointer to four floats; 16 bytes copies them out, so the caller
        // does not hold on to the sheet's storage.
        services.findVector = [](const PropertySheet* s, int32_t id, float out[4])
        { std::memcpy(out, FindPropertyVector(s, id, nullptr), 16); };
        // The result is used without a null check: the texture lookup falls back to a default
        // environment when no sheet has a fitting one.
        services.prepareTexEnv = [](const PropertySheet* s, int32_t id, int dim, TexEnvData* out)
        { FindPropertyTexEnv(s, id, dim, nullptr)->PrepareData(0, -1, s, out); };
        SetGpuProgramPropertyServices(services);
        SetFindIntShaderByNameFunction(FindNamed);
        ClearTo(0, 0, 0, 1);
    }
    void TearDown() override
    {
        // Passes may hold device state objects, so the shaders are deleted before the base class
        // takes the device down.
        for (auto& s : s_Named)
            delete s.second;
        s_Named.clear();
        SetFindIntShaderByNameFunction(nullptr);
        SetGpuProgramPropertyServices(GpuProgramPropertyServices());
        // The enabled set is emptied before the numbering is dropped, because its bits stand for
        // those numbers.
        g_ShaderKeywords = ShaderKeywordSet();
        // Keyword numbering follows first use; later tests start afresh.
        CleanupShaderKeywords();
        GfxDeviceTest::TearDown();
    }

    // Returns null when no sub-shader can run. The parse tree is handed to the caller and is
    // deleted in either case, so the built shader must not depend on it. Resolving comes last and
    // settles the active sub-shader that DrawQuad asks for. The caller owns the result.
    IntShader* Build(const std::string& text, ShaderErrors& errors)
    {
        ShaderDependencies deps;
        ParserShader* tree = nullptr;
        IntShader* shader = ParseShader(text.data(), text.size(), deps, false, &tree, errors, 8);
        delete tree;
        if (shader)
            shader->ResolveSubShaders();
        return shader;
    }

    // Draws with pass 0 of the active sub-shader, so a test that wants another pass must apply it
    // itself. A null sheet makes the pass read the global one.
    void DrawQuad(IntShader& shader, const PropertySheet* sheet)
    {
        shader.GetSubShader(shader.GetActiveSubShaderIndex()).GetPass(0)->ApplyPass(0, sheet);
        DrawImmediateQuad();
    }

    // The scene's linear fog range, as the device's built-in values the
    // passes' fog reads.
    static void SetSceneFogRange(float start, float end)
    {
        for (const auto& value : {std::make_pair("korva_FogStart", start), std::make_pair("korva_FogEnd", end)})
        {
            int index = -1;
            ASSERT_TRUE(FindBuiltinVectorParam(value.first, index)) << value.first;
            // The vector lives in the current device's block, so this must run after SetUp. All
            // four components get the value, so it does not matter which of them the fog code
            // reads.
            float* v = GetGfxDevice().GetBuiltinParamValues().vectors[index];
            v[0] = v[1] = v[2] = v[3] = value.second;
        }
    }

    // Compares the four channels one by one with a tolerance of 2, since GPUs round differently:
    // for an expected 255, 253 passes and 252 fails.
    static void ExpectNear(uint32_t expected, uint32_t actual)
    {
        for (int shift = 0; shift < 32; shift += 8)
            EXPECT_NEAR(int((expected >> shift) & 255), int((actual >> shift) & 255), 2) << std::hex << actual;
    }
};
} // namespace

TEST_F(ShaderModelTest, TheErrorFormDrawsMagentaThroughTheFixedFunctionPath)
{
    ShaderErrors errors;
    IntShader* shader = Build("Shader \"Default\" {\tSubShader { Tags { \"ForceSupported\" = \"True\" } Pass{ Cull Off "
                              "SetTexture[_Dummy] { constantColor (1,0,1,1) combine constant }}}\t \n}",
                              errors);
    ASSERT_NE(nullptr, shader);
    EXPECT_FALSE(errors.HasErrors());
    ASSERT_EQ(1, shader->GetSubShaderCount());
    EXPECT_EQ(5u, shader->GetSubShader(0).m_RenderPaths);
    // No sheet is needed, because the colour is a literal in the shader text.
    DrawQuad(*shader, nullptr);
    ExpectNear(0xFF00FFFF, Pixel(8, 8));
    delete shader;
}

TEST_F(ShaderModelTest, AConstantColourPropertyComesFromTheSheetThenTheGlobalSheet)
{
    ShaderErrors errors;
    IntShader* shader = Build("Shader \"Unlit\" { Properties { _Tint (\"Tint\", Color) = (0,0,1,1) } SubShader { "
                              "Pass { Cull Off SetTexture [_Dummy] { constantColor [_Tint] combine constant } } } }",
                              errors);
    ASSERT_NE(nullptr, shader);
    // The new sheet starts with the defaults declared under Properties, here blue, so the first
    // draw needs no setter.
    PropertySheet* sheet = shader->CreatePropertySheet();
    DrawQuad(*shader, sheet);
    ExpectNear(0x0000FFFF, Pixel(8, 8));
    sheet->SetVector4(ID("_Tint"), 0, 1, 0, 1);
    DrawQuad(*shader, sheet);
    ExpectNear(0x00FF00FF, Pixel(8, 8));
    // Without a sheet of its own the pass reads the global sheet.
    GetGlobalProperties().SetVector4(ID("_Tint"), 1, 0, 0, 1);
    DrawQuad(*shader, nullptr);
    ExpectNear(0xFF0000FF, Pixel(8, 8));
    // The sheet is counted and separate from the shader, so it is released as well as the shader
    // being deleted.
    sheet->Release();
    delete shader;
    CleanupGlobalProperties();
}

TEST_F(ShaderModelTest, ApplyingAPassSetsItsStateObjectsOnTheDevice)
{
    ShaderErrors errors;
    // Two kinds of property-driven state: _Test is declared, with a value out of range, and
    // _Undeclared has no declaration, so its value can come only from a sheet set at run time or
    // the default 0.
    IntShader* shader = Build("Shader \"S\" { Properties { _Test (\"t\", Float) = 12.7 } SubShader { Pass { "
                              "Blend One OneMinusSrcAlpha ZWrite Off ZTest [_Test] Cull [_Undeclared] } } }",
                              errors);
    for (const ShaderError& e : errors.GetErrors())
        ADD_FAILURE() << e.line << ": " << e.message;
    ASSERT_NE(nullptr, shader);
    Pass* pass = shader->GetSubShader(0).GetPass(0);
    const PassState& state = pass->m_State;
    EXPECT_TRUE(state.DependsOnProperties()); // _Undeclared is not a property of the shader
    PropertySheet* sheet = shader->CreatePropertySheet();
    pass->ApplyPass(0, sheet);
    // Taken after the first apply as a baseline; how many entries building the shader made is not
    // part of the check.
    const size_t entries = state.GetStateObjects().size();
    const PassStateObjects& used = state.GetStateObjects().back();
    // The state objects are opaque pointers, so they are cast to the device's own types to read
    // what was asked for. The GL queries further down then show that it was really set.
    EXPECT_EQ(kBlendOne, static_cast<const DeviceBlendState*>(used.blend)->desc.srcBlend);
    EXPECT_EQ(kBlendOneMinusSrcAlpha, static_cast<const DeviceBlendState*>(used.blend)->desc.dstBlend);
    EXPECT_EQ(0, static_cast<const DeviceDepthState*>(used.depth)->desc.depthWrite);
    EXPECT_EQ(kFuncAlways, static_cast<const DeviceDepthState*>(used.depth)->desc.depthFunc); // 12.7 clamped to 8
    EXPECT_EQ(kCullOff, static_cast<const DeviceRasterState*>(used.raster)->desc.cullMode); // missing: 0
    GLboolean depthMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    EXPECT_EQ(GL_FALSE, depthMask);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    // The same values find the same entry; a changed value of the undeclared
    // property makes a second one, applied at once.
    pass->ApplyPass(0, sheet);
    EXPECT_EQ(entries, state.GetStateObjects().size());
    // Set in the global sheet, as the shader's sheet lacks the property. The choice of state entry
    // must therefore follow values from both sheets.
    GetGlobalProperties().SetFloat(ID("_Undeclared"), 1);
    pass->ApplyPass(0, sheet);
    EXPECT_EQ(entries + 1, state.GetStateObjects().size());
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    GLint cullFace = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &cullFace);
    EXPECT_EQ(GL_FRONT, cullFace);
    sheet->Release();
    delete shader;
    CleanupGlobalProperties();
}

TEST_F(ShaderModelTest, LevelOfDetailAndRenderPathsChooseSubShaders)
{
    ShaderErrors errors;
    // The sub-shaders have the same LOD and differ only in light mode. The second spells the tag
    // name in capitals, so tag names must match whatever their case.
    IntShader* shader = Build("Shader \"L\" { SubShader { LOD 100 Pass { Tags { \"LightMode\" = \"ForwardBase\" } "
                              "SetTexture [_D] { combine primary } } } SubShader { LOD 100 Pass { Tags { "
                              "\"LIGHTMODE\" = \"Vertex\" } SetTexture [_D] { combine primary } } } }",
                              errors);
    ASSERT_NE(nullptr, shader);
    ASSERT_EQ(2, shader->GetSubShaderCount());
    EXPECT_EQ(0, shader->GetPathSubShader(2));
    EXPECT_EQ(1, shader->GetPathSubShader(0));
    // 50 is under the LOD of both sub-shaders, so no path has one. The active index still reads 0,
    // so it cannot tell a caller that nothing fits; the path lookups, which give -1, can.
    shader->SetMaximumLOD(50);
    EXPECT_EQ(0, shader->GetActiveSubShaderIndex());
    for (int path = 0; path < 4; ++path)
        EXPECT_EQ(-1, shader->GetPathSubShader(path));
    delete shader;
}

TEST(RenderQueue, TagValuesReadAsQueues)
{
    // A queue is a name plus an optional offset: Transparent is 3000, so +1 gives 3001, and
    // Geometry is 2000, so -1 gives 1999. The offset may also follow a space without a sign, as in
    // 4000 + 5. An unknown name or an offset too large for an int is refused.
    const struct
    {
        const char* text;
        bool ok;
        int queue;
    } cases[] = {{"Transparent+1", true, 3001}, {"transparent", true, 3000}, {"Geometry-1", true, 1999},
                 {"Overlay 5", true, 4005},     {"Late", false, 0},         {"Geometry+99999999999", false, 0}};
    for (const auto& c : cases)
    {
        int queue = 0;
        EXPECT_EQ(c.ok, ParseRenderQueue(c.text, &queue)) << c.text;
        // The number is compared only on success; what a refused text leaves in it is not
        // promised.
        if (c.ok)
            EXPECT_EQ(c.queue, queue) << c.text;
    }
}

TEST_F(ShaderModelTest, UsePassAndFallbackShareThePassesOfTheNamedShader)
{
    ShaderErrors errors;
    IntShader* base = Build("Shader \"Base\" { SubShader { Pass { Name \"Main\" SetTexture [_D] { combine primary } "
                            "} Pass { Name \"Other\" SetTexture [_D] { combine primary } } } }",
                            errors);
    ASSERT_NE(nullptr, base);
    // The map owns the shader from here on, which is why base is not deleted at the end of this
    // test.
    s_Named["Base"] = base;
    Pass* main = base->GetSubShader(0).GetPass(0);
    // The pass is declared as Main but found as MAIN, while Base/Main in the table below finds
    // nothing: a UsePass reference has to spell the pass name in capitals.
    IntShader* user = Build("Shader \"User\" { SubShader { UsePass \"Base/MAIN\" } Fallback \"Base\" }", errors);
    ASSERT_NE(nullptr, user);
    ASSERT_EQ(2, user->GetSubShaderCount()); // its own, then the fallback's copy
    EXPECT_EQ(1, user->GetSubShader(0).GetPassCount());
    // The very same pass object, not a copy, so a change to it shows in both shaders.
    EXPECT_EQ(main, user->GetSubShader(0).GetPass(0));
    EXPECT_EQ(2, user->GetSubShader(1).GetPassCount());
    // One reference from Base itself, one from the UsePass and one from the fallback's sub-shader.
    // Deleting the user gives back two and leaves Base's pass alive.
    EXPECT_EQ(3, main->GetRefCount());
    delete user;
    EXPECT_EQ(1, main->GetRefCount());

    // With its single UsePass unresolved, the sub-shader has no pass and the whole shader fails to
    // build. A null error marks the rows where no particular message is expected.
    const struct
    {
        const char* usePass;
        const char* error;
    } dropped[] = {{"Base/Main", nullptr},
                   {"Missing/MAIN", nullptr},
                   {"/MAIN", "UsePass: unable to separate shader/passname part in '/MAIN'"},
                   {"MAIN", "UsePass: unable to separate shader/passname part in 'MAIN'"}};
    for (const auto& d : dropped)
    {
        ShaderErrors e;
        IntShader* s = Build(std::string("Shader \"U\" { SubShader { UsePass \"") + d.usePass + "\" } }", e);
        EXPECT_EQ(nullptr, s) << d.usePass;
        delete s;
        // Errors are kept in a set, so the check looks for one equal entry: text, line -1 for no
        // line, and false for an error rather than a warning.
        if (d.error)
            EXPECT_EQ(1u, e.GetErrors().count(ShaderError{d.error, -1, false})) << d.usePass;
    }
    // A shader name longer than the lookup takes is refused with an error.
    ShaderErrors e;
    EXPECT_EQ(nullptr, Build("Shader \"U\" { SubShader { UsePass \"" + std::string(300, 'x') + "/MAIN\" } }", e));
    EXPECT_TRUE(e.HasErrors());
}

TEST_F(ShaderModelTest, AFallbackToItselfIsAWarningAndAMissingOneKeepsTheShadersOwn)
{
    ShaderErrors errors;
    IntShader* self = Build("Shader \"Me\" { SubShader { Pass { SetTexture [_D] { combine primary } } } Fallback "
                            "\"Me\" }",
                            errors);
    ASSERT_NE(nullptr, self);
    // The name is cleared, so nothing is left that could lead resolving back to the shader itself.
    EXPECT_TRUE(self->m_FallbackName.empty());
    EXPECT_EQ(1u, errors.GetErrors().count(ShaderError{"can't fallback to the same shader name 'Me'", 0, true}));
    delete self;
    // Nowhere is not in s_Named, so the lookup gives null and the shader keeps its one sub-shader.
    IntShader* missing = Build("Shader \"M\" { SubShader { Pass { SetTexture [_D] { combine primary } } } Fallback "
                               "\"Nowhere\" }",
                               errors);
    ASSERT_NE(nullptr, missing);
    EXPECT_EQ(1, missing->GetSubShaderCount());
    delete missing;
}

TEST_F(ShaderModelTest, VariantsAreChosenByTheCurrentKeywords)
{
    ShaderErrors errors;
    ParserProgram parsed;
    // The order counts: the checks below expect the built variant with index 0, 1 or 2 to hold the
    // set at the same place here.
    const std::vector<std::vector<std::string>> sets = {{}, {"SHADOWS_DEPTH"}, {"SHADOWS_DEPTH", "SHADOWS_SOFT"}};
    for (const auto& keywords : sets)
    {
        ParserSubProgram* sp = new ParserSubProgram();
        sp->programText = kColorProgram;
        sp->SetKeywords(keywords);
        parsed.subPrograms.push_back(sp);
    }
    // A second variant of an already usable keyword set is not built.
    ParserSubProgram* duplicate = new ParserSubProgram();
    duplicate->programText = kColorProgram;
    parsed.subPrograms.push_back(duplicate);
    ProgramPropertySizes sizes;
    Program* program = BuildProgram(parsed, errors, sizes);
    ASSERT_TRUE(program->IsValid());
    ASSERT_EQ(3, program->GetSubProgramCount());
    const int depth = ShaderKeywordFromName("SHADOWS_DEPTH"), soft = ShaderKeywordFromName("SHADOWS_SOFT");
    g_ShaderKeywords = ShaderKeywordSet();
    EXPECT_EQ(program->GetSubProgram(0), program->GetMatchingSubProgram());
    g_ShaderKeywords.Enable(depth);
    EXPECT_EQ(program->GetSubProgram(1), program->GetMatchingSubProgram());
    g_ShaderKeywords.Enable(soft);
    EXPECT_EQ(program->GetSubProgram(2), program->GetMatchingSubProgram());
    // Only SHADOWS_SOFT stays on. The third variant shares that keyword but also needs
    // SHADOWS_DEPTH, and a variant that needs a disabled keyword is not chosen, so the plain one
    // wins.
    g_ShaderKeywords.Disable(depth);
    EXPECT_EQ(program->GetSubProgram(0), program->GetMatchingSubProgram());
    EXPECT_NE(0u, program->GetRequiredChannels());
    EXPECT_TRUE(program->UsesShadowKeywords());
    program->Release();

    ParserProgram empty;
    // A program with no variants is still an object that has to be released. It answers null to
    // matching, so callers must check for that.
    Program* none = BuildProgram(empty, errors, sizes);
    EXPECT_EQ(nullptr, none->GetMatchingSubProgram());
    EXPECT_FALSE(none->IsValid());
    none->Release();
}

TEST_F(ShaderModelTest, ProgramTextsOfNoKnownKindAreRecordedWithoutALine)
{
    ShaderErrors errors;
    // Building the sub-program is what records the error; the object itself is not needed and goes
    // at once.
    delete new SubProgram("", errors, nullptr);
    delete new SubProgram("not a program at all", errors, nullptr);
    const ShaderErrors::ErrorSet& recorded = errors.GetErrors();
    ASSERT_EQ(2u, recorded.size());
    EXPECT_EQ(1u, recorded.count(ShaderError{"Empty program string", -1, false}));
    // The message quotes the first ten characters of the text, here up to "prog", followed by a
    // space and three dots.
    EXPECT_EQ(1u, recorded.count(ShaderError{"Unrecognized program string: not a prog ...", -1, false}));
    for (const ShaderError& e : recorded)
        EXPECT_FALSE(e.warning) << e.message;
}

TEST(TexEnv, ScaleOffsetAndPreparedMatrix)
{
    TexEnv env;
    // A scale this close to 1 is snapped to exactly 1, which keeps the identity flag; the scale of
    // 2 below clears it and lands in the matrix.
    env.SetScale(1.0000005f, 1);
    EXPECT_TRUE(env.m_IdentityMatrix);
    EXPECT_EQ(1.0f, env.m_Scale[0]);
    env.SetScale(2, 1);
    EXPECT_FALSE(env.m_IdentityMatrix);
    EXPECT_EQ(2.0f, env.m_Matrix[0]);

    TexEnv plain;
    // The UV scale is set directly, without SetScale, and still reaches the prepared matrix: 1 *
    // 0.5 = 0.5.
    plain.m_UVScale[0] = 0.5f;
    TexEnvData data;
    plain.PrepareData(3, -1, nullptr, &data);
    EXPECT_EQ(3, data.unit);
    EXPECT_EQ(0.5f, data.matrix[0]);
    EXPECT_EQ(0u, data.flags & (1u << 8));
    // The low four bits of the flags hold the texture dimension, hence the mask of 15.
    EXPECT_EQ(uint32_t(kTexDim2D), data.flags & 15u); // an unassigned environment binds as 2D
}

TEST(PropertySheetTextures, TextureEntriesDeriveTheirVectors)
{
    PropertySheet sheet;
    const int32_t main = ID("_MainTex");
    // The vector is set before the texture property has an entry. The entry made by the next call
    // must take it over: the scale stays 2, while the offset changes from 0.5 to 0.25.
    sheet.SetVector4(ID("_MainTex_ST"), 2, 2, 0.5f, 0);
    sheet.SetTextureOffset(main, 0.25f, 0);
    const float* st = FindPropertyVector(&sheet, ID("_MainTex_ST"), nullptr);
    EXPECT_EQ(2.0f, st[0]);
    EXPECT_EQ(0.25f, st[2]);
    // An offset alone is enough to create the entry; no texture has been assigned.
    ASSERT_NE(nullptr, sheet.FindTexEnv(main));

    PropertySheet fresh;
    fresh.SetTextureWithID(main, 7, 256, 128, 1.0f / 256, 1.0f / 128, 1, 1);
    // The texel-size vector is laid out as 1/width, 1/height, width, height, so index 2 reads 256
    // and index 1 reads 1/128.
    const float* texel = FindPropertyVector(&fresh, ID("_MainTex_TexelSize"), nullptr);
    EXPECT_EQ(256.0f, texel[2]);
    EXPECT_EQ(1.0f / 128, texel[1]);
    int source = -1;
    EXPECT_EQ(fresh.FindTexEnv(main), FindPropertyTexEnv(&fresh, main, kTexDim2D, &source));
    EXPECT_EQ(kPropertySourceSheet, source);
    FindPropertyTexEnv(&fresh, main, kTexDimCUBE, &source); // a 2D texture does not fit a cube sampler
    EXPECT_EQ(kPropertySourceDefault, source);
    PropertySheet copy(fresh);
    // A copied sheet has texture entries of its own, but they name the same texture: the ID is
    // copied, not the texture.
    EXPECT_NE(fresh.FindTexEnv(main), copy.FindTexEnv(main));
    EXPECT_EQ(7u, copy.FindTexEnv(main)->m_TextureID);
}

// A texture property whose texel-size vector has a built-in name writes it
// into the current device's built-in block, also from a sheet that outlives
// the device it was first set under, as the global sheet outlives every
// device: the second device's block takes the value, the first's keeps its
// own, and a copy of the sheet shares the built-in vector.
TEST_F(ShaderModelTest, BuiltinTextureVectorsFollowTheCurrentDevice)
{
    int builtin = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("_LightTextureB0_TexelSize", builtin));
    const int32_t ramp = ID("_LightTextureB0");
    PropertySheet sheet;
    sheet.SetTextureWithID(ramp, 7, 256, 1, 1.0f / 256, 1, 1, 1);
    // Index 2 is the width. It is read from the device's block, not from the sheet, to show where
    // the value was written.
    EXPECT_EQ(256.0f, device->GetBuiltinParamValues().vectors[builtin][2]);

    GfxDevice* next = CreateGfxDeviceGLES20();
    // The fixture's device stays alive and is still reached through its own pointer; only the
    // current device changes.
    SetGfxDevice(next);
    sheet.SetTextureWithID(ramp, 8, 1024, 1, 1.0f / 1024, 1, 1, 1);
    EXPECT_EQ(1024.0f, next->GetBuiltinParamValues().vectors[builtin][2]);
    EXPECT_EQ(256.0f, device->GetBuiltinParamValues().vectors[builtin][2]);
    // Compares addresses, not values: the entry must point into the block of the device that is
    // current now.
    EXPECT_EQ(next->GetBuiltinParamValues().vectors[builtin], sheet.FindTexEnvEntry(ramp)->texelSize);
    PropertySheet copy(sheet);
    EXPECT_EQ(sheet.FindTexEnvEntry(ramp)->texelSize, copy.FindTexEnvEntry(ramp)->texelSize);

    // The first device is made current before the second is deleted, so the current one is never a
    // deleted device.
    SetGfxDevice(device);
    delete next;
    // The entry still refers to the deleted device's block at this point, so setting the texture
    // has to move it to the current block before writing.
    sheet.SetTextureWithID(ramp, 9, 64, 1, 1.0f / 64, 1, 1, 1);
    EXPECT_EQ(64.0f, device->GetBuiltinParamValues().vectors[builtin][2]);
}

TEST_F(ShaderModelTest, BlendSetUpsTheDeviceCannotDoMakeThePassUnsupported)
{
    // Different factors for colour and alpha need separate alpha blending, and BlendOp Min needs
    // min/max support. A plain Blend One One works without the former.
    const struct
    {
        const char* blend;
        bool separateAlpha;
        bool minMax;
        bool supported;
    } cases[] = {
        {"Blend One One, Zero One", false, true, false}, {"Blend One One, Zero One", true, true, true},
        {"Blend One One", false, true, true},            {"BlendOp Min", true, false, false},
        {"BlendOp Min", true, true, true},
    };
    for (const auto& c : cases)
    {
        // The flags are set before parsing, because support is decided while the passes are built.
        gGraphicsCaps.supportsSeparateAlphaBlend = c.separateAlpha;
        gGraphicsCaps.supportsBlendMinMax = c.minMax;
        ShaderErrors errors;
        ParserShader* tree = nullptr;
        ShaderDependencies deps;
        const std::string text = std::string("Shader \"B\" { SubShader { Pass { ") + c.blend + " } } Fallback Off }";
        IntShader* shader = ParseShader(text.data(), text.size(), deps, false, &tree, errors, 8);
        delete tree;
        EXPECT_EQ(c.supported, shader != nullptr) << c.blend;
        // Fallback Off: an unsupported shader adds no warning.
        EXPECT_TRUE(errors.GetErrors().empty()) << c.blend;
        delete shader;
    }
    gGraphicsCaps.supportsBlendMinMax = false;
    ShaderErrors errors;
    ParserShader* tree = nullptr;
    ShaderDependencies deps;
    // The same unsupported pass without Fallback Off: now the failure leaves a warning, which the
    // loop above shows that line suppresses.
    const std::string text = "Shader \"B\" { SubShader { Pass { BlendOp Min } } }";
    EXPECT_EQ(nullptr, ParseShader(text.data(), text.size(), deps, false, &tree, errors, 8));
    delete tree;
    EXPECT_EQ(1u, errors.GetErrors().count(ShaderError{"No subshaders can run on this graphics card", -1, true}));
}

TEST_F(ShaderModelTest, GeneralStencilSettingsGoToTheBackFacesWhenFrontFacesAreCulled)
{
    ShaderErrors errors;
    IntShader* shader = Build("Shader \"St\" { SubShader { Pass { Cull Front Stencil { Ref 3 Comp Equal Pass Replace } } "
                              "Pass { Stencil { Comp Always Pass Keep } } } }",
                              errors);
    ASSERT_NE(nullptr, shader);
    // No pass is applied first: state that depends on no property has its objects ready once the
    // shader is built, so entry 0 exists.
    const StencilStateDesc& culled = static_cast<const DeviceStencilState*>(
                                         shader->GetSubShader(0).GetPass(0)->m_State.GetStateObjects()[0].stencil)
                                         ->desc;
    EXPECT_EQ(1, culled.stencilEnable);
    // The front faces are culled, so they get the neutral pair of always and keep, while Equal and
    // Replace go to the back faces.
    EXPECT_EQ(kFuncAlways, culled.stencilFuncFront);
    EXPECT_EQ(kStencilOpKeep, culled.stencilPassOpFront);
    EXPECT_EQ(kFuncEqual, culled.stencilFuncBack);
    EXPECT_EQ(kStencilOpReplace, culled.stencilPassOpBack);
    // Comp Always with Pass Keep is no stencil set-up at all.
    const StencilStateDesc& plain = static_cast<const DeviceStencilState*>(
                                        shader->GetSubShader(0).GetPass(1)->m_State.GetStateObjects()[0].stencil)
                                        ->desc;
    EXPECT_EQ(0, plain.stencilEnable);
    delete shader;
}

TEST_F(ShaderModelTest, TagsSteerQueueProjectorAndLightModes)
{
    ShaderErrors errors;
    // The tag value TRUE in capitals must count as true. Pixel is not a known light mode and must
    // not cost the shader its pass.
    IntShader* shader = Build("Shader \"T\" { SubShader { Tags { \"Queue\" = \"Transparent+1\" \"IgnoreProjector\" = "
                              "\"TRUE\" } Pass { Tags { \"LightMode\" = \"Pixel\" \"RequireOptions\" = "
                              "\"SoftVegetation\" } SetTexture [_D] { combine primary } } } }",
                              errors);
    ASSERT_NE(nullptr, shader);
    EXPECT_EQ(3001, shader->GetRenderQueue());
    EXPECT_TRUE(shader->GetIgnoreProjector());
    const Pass* pass = shader->GetSubShader(0).GetPass(0);
    EXPECT_EQ(kLightModeAlways, pass->GetLightMode()); // an unknown light mode counts as always
    EXPECT_EQ(1, pass->m_LightModeBits & 1);
    delete shader;
    // With nothing to read and no sheet the key is 0.
    EXPECT_EQ(0u, ComputeStateKey({}, nullptr));
}

TEST_F(ShaderModelTest, VariantsTheDeviceCannotRunAreDroppedOrFailTheProgram)
{
    ShaderErrors errors;
    ProgramPropertySizes sizes;
    // The limits are set by hand, so the outcome does not depend on the machine that runs the
    // test.
    gGraphicsCaps.supportsShadowSamplers = false;
    gGraphicsCaps.maxTexUnits = 8;
    {
        // A native shadow-map variant is not built without shadow samplers.
        ParserProgram parsed;
        for (const char* keyword : {"SHADOWS_NATIVE", "SHADOWS_DEPTH"})
        {
            ParserSubProgram* sp = new ParserSubProgram();
            sp->programText = kColorProgram;
            sp->SetKeywords({keyword});
            parsed.subPrograms.push_back(sp);
        }
        Program* program = BuildProgram(parsed, errors, sizes);
        // Two variants went in. The native one is skipped, so the depth variant moves up to index
        // 0, which the keyword check confirms.
        ASSERT_EQ(1, program->GetSubProgramCount());
        EXPECT_TRUE(program->GetKeywords(0).IsEnabled(ShaderKeywordFromName("SHADOWS_DEPTH")));
        program->Release();
    }
    {
        // More texture parameters than the device has units: built, then
        // refused.
        ParserProgram parsed;
        ParserSubProgram* sp = new ParserSubProgram();
        sp->programText = kColorProgram;
        // Nine parameters for units 0 to 8, one more than the eight allowed above. The program
        // comes back without variants and invalid, but it still has to be released.
        for (int i = 0; i < 9; ++i)
            sp->AddTextureParam(i, "_Tex" + std::to_string(i), 2, i);
        parsed.subPrograms.push_back(sp);
        Program* program = BuildProgram(parsed, errors, sizes);
        EXPECT_EQ(0, program->GetSubProgramCount());
        EXPECT_FALSE(program->IsValid());
        program->Release();
    }
}

TEST_F(ShaderModelTest, AProgramPassDrawsItsSheetValuesWithAndWithoutSceneFog)
{
    const std::string text = std::string("Shader \"P\" { Properties { _Color (\"c\", Color) = (0,1,0,1) } SubShader { "
                                         "Pass { Cull Off Program \"vp\" { SubProgram \"gles \" { \"") +
                             kColorProgram + "\" } } } } }";
    ShaderErrors errors;
    IntShader* shader = Build(text, errors);
    ASSERT_NE(nullptr, shader);
    Pass* pass = shader->GetSubShader(0).GetPass(0);
    PropertySheet* sheet = shader->CreatePropertySheet();
    // The first draw shows the declared default, green; the second shows that a value set later
    // reaches the program's parameters.
    DrawQuad(*shader, sheet);
    ExpectNear(0x00FF00FF, Pixel(8, 8));
    sheet->SetVector4(ID("_Color"), 1, 0, 0, 1);
    DrawQuad(*shader, sheet);
    ExpectNear(0xFF0000FF, Pixel(8, 8));

    // Under the scene's linear fog the pass uses the fog variant's table, or
    // the table of fog mode 0 when the device has no such variant; either
    // way the sheet's new colour reaches the draw.
    // The fog's range is the scene's (the render settings set it each
    // frame); here it starts well beyond the quad, so that the colour shows
    // whatever range an earlier test left.
    g_SceneFogMode = kFogLinear;
    SetSceneFogRange(100.0f, 200.0f);
    // The last draw was red, so a value left over from it would fail both bounds below.
    sheet->SetVector4(ID("_Color"), 0, 1, 0, 1);
    DrawQuad(*shader, sheet);
    const uint32_t fogged = Pixel(8, 8);
    // The bounds are looser than in ExpectNear, since a fog variant may shift the colour a little.
    // Green sits in bits 16 to 23 and red in the top byte.
    EXPECT_GT((fogged >> 16) & 255, 200u) << std::hex << fogged;
    EXPECT_LT(fogged >> 24, 50u) << std::hex << fogged;
    g_SceneFogMode = 0;
    SetSceneFogRange(0.0f, 0.0f);
    sheet->Release();
    delete shader;
}

// A program's texture lines may name units the device lacks, and the scene
// may hold a fog mode outside the table: the pass binds those textures nowhere
// and draws unfogged with the mode-0 table, even after an exponential-squared
// draw has filled the table of the last mode.
TEST_F(ShaderModelTest, AProgramPassOutsideTheUnitAndFogTablesStillDrawsItsValues)
{
    const std::string text = std::string("Shader \"Far\" { SubShader { Pass { Cull Off Program \"vp\" { SubProgram "
                                         "\"gles \" {\nSetTexture 8 [_MainTex] 2D\nSetTexture 4000 [_FarTex] 2D\n\"") +
                             kColorProgram + "\" } } } } }";
    ShaderErrors errors;
    IntShader* shader = Build(text, errors);
    ASSERT_NE(nullptr, shader);
    const uint8_t white[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    const TextureID tex = device->CreateTextureID();
    device->UploadTexture2D(tex, kTexDim2D, white, 4, 1, 1, kTexFormatRGBA32, 1, 0, 0, 0, 0);
    PropertySheet* sheet = shader->CreatePropertySheet();
    sheet->SetTextureWithID(ID("_MainTex"), tex, 1, 1, 1, 1, 1, 1);
    sheet->SetTextureWithID(ID("_FarTex"), tex, 1, 1, 1, 1, 1, 1);
    sheet->SetVector4(ID("_Color"), 0, 1, 0, 1);

    SubProgram* sp = shader->GetSubShader(0).GetPass(0)->m_State.GetProgram(1)->GetMatchingSubProgram();
    ASSERT_NE(nullptr, sp);
    // The device builds fog variants through the shader system's sub-program
    // access.
    const GfxSubProgramAccess saved = GetGfxSubProgramAccess();
    GfxSubProgramAccess access;
    access.getGpuProgram = [](SubProgram* p) { return p->GetGpuProgram(); };
    access.getParameters = [](SubProgram* p, int fogMode) { return p->GetParameters(fogMode); };
    access.getChannels = [](SubProgram* p) { return &p->GetChannels(); };
    SetGfxSubProgramAccess(access);
    // This draw comes first on purpose: it makes the last mode's table the active one, so a later
    // draw that failed to switch back to table 0 would be noticed.
    g_SceneFogMode = kFogExp2;
    DrawQuad(*shader, sheet);
    EXPECT_EQ(sp->GetParameters(kFogExp2), device->GetState().activeProgramParameters);
    // The first value past the table, one further out, and a negative one, so both ends of the
    // range are covered.
    for (int mode : {int(kFogModeCount), 7, -3})
    {
        g_SceneFogMode = mode;
        // The colour changes from green to red and then to magenta for the negative mode, so a
        // stale colour cannot pass at either change.
        sheet->SetVector4(ID("_Color"), 1, 0, mode < 0 ? 1.0f : 0.0f, 1);
        DrawQuad(*shader, sheet);
        ExpectNear(mode < 0 ? 0xFF00FFFF : 0xFF0000FF, Pixel(8, 8));
        EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError()) << mode;
        EXPECT_EQ(sp->GetParameters(0), device->GetState().activeProgramParameters) << mode;
    }
    g_SceneFogMode = 0;
    SetGfxSubProgramAccess(saved);
    GLint active = 0;
    // The binding query answers for the active unit, so unit 8 has to be made active for it; the
    // earlier unit is saved here and restored afterwards.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE8);
    // Starts at -1, so a query that writes nothing is not mistaken for the expected 0.
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(0, bound);
    glActiveTexture(GLenum(active));
    sheet->Release();
    delete shader;
    device->DeleteTexture(tex);
}

// A program whose values are larger than the pass set-up keeps on the
// stack: every value, the last one included, still reaches the draw.
TEST_F(ShaderModelTest, AProgramWithManyValuesDrawsEachOfThem)
{
    const int kVectors = 80; // 80 x 16 bytes, more than the set-up's stack buffer
    std::string declarations, sum;
    for (int i = 0; i < kVectors; ++i)
    {
        declarations += "uniform vec4 _P" + std::to_string(i) + ";\n";
        // Each vector is added to the output colour, because a GLSL compiler may drop a uniform
        // that has no effect on the result.
        sum += " + _P" + std::to_string(i);
    }
    const std::string program = std::string("!!GLES\n#ifdef VERTEX\nattribute vec4 _glesVertex;\n"
                                            "uniform mat4 glstate_matrix_mvp;\n"
                                            "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
                                            "#endif\n#ifdef FRAGMENT\nuniform vec4 _Color;\n") +
                                declarations + "void main() { gl_FragColor = _Color" + sum + "; }\n#endif\n";
    const std::string text = "Shader \"Many\" { SubShader { Pass { Cull Off Program \"vp\" { SubProgram \"gles \" { \"" +
                             program + "\" } } } } }";
    ShaderErrors errors;
    IntShader* shader = Build(text, errors);
    ASSERT_NE(nullptr, shader);
    PropertySheet* sheet = shader->CreatePropertySheet();
    sheet->SetVector4(ID("_Color"), 1, 0, 0, 1);
    for (int i = 0; i < kVectors; ++i)
        sheet->SetVector4(ID(("_P" + std::to_string(i)).c_str()), 0, 0, 0, 0);
    // _P79 is the last of the 80 vectors: its blue added to the red of _Color gives magenta, so a
    // tail cut off at the buffer's size would show as plain red. The second draw does the same for
    // the first vector, with red and green giving yellow.
    sheet->SetVector4(ID("_P79"), 0, 0, 1, 0);
    DrawQuad(*shader, sheet);
    ExpectNear(0xFF00FFFF, Pixel(8, 8));
    sheet->SetVector4(ID("_P79"), 0, 0, 0, 0);
    sheet->SetVector4(ID("_P0"), 0, 1, 0, 0);
    DrawQuad(*shader, sheet);
    ExpectNear(0xFFFF00FF, Pixel(8, 8));
    sheet->Release();
    delete shader;
}

TEST_F(ShaderModelTest, MoreTextureStagesThanTheDeviceHoldsMakeThePassUnsupported)
{
    std::string stages;
    for (int i = 0; i < 9; ++i)
        stages += "SetTexture [_T" + std::to_string(i) + "] { combine texture } ";
    ShaderErrors errors;
    EXPECT_EQ(nullptr, Build("Shader \"Many\" { SubShader { Pass { " + stages + "} } }", errors));
    EXPECT_EQ(1u, errors.GetErrors().count(ShaderError{"No subshaders can run on this graphics card", -1, true}));
    ShaderErrors fewer;
    // Cutting the text at the last SetTexture leaves eight stages. These build, so it is the ninth
    // that makes the pass fail and not the form of the text.
    IntShader* eight = Build("Shader \"Eight\" { SubShader { Pass { " + stages.substr(0, stages.rfind("SetTexture")) +
                                 "} } }",
                             fewer);
    EXPECT_NE(nullptr, eight);
    delete eight;
}

// A program pass applied again with nothing changed leaves the device as it
// is; whatever changed in between (the sheet's values, the global sheet's,
// the device's state through another pass or a direct call) is set again.
TEST_F(ShaderModelTest, ReapplyingAProgramPassFollowsItsSheetsAndTheDevicesState)
{
    const std::string flat = std::string("Shader \"Flat\" { Properties { _Color (\"c\", Color) = (0,1,0,1) } "
                                         "SubShader { Pass { Cull Off ZWrite Off Program \"vp\" { SubProgram "
                                         "\"gles \" { \"") +
                             kColorProgram + "\" } } } } }";
    // Draws nothing: the destination is kept whatever the colour.
    const std::string keep = std::string("Shader \"Keep\" { SubShader { Pass { Cull Off Blend Zero One Program "
                                         "\"vp\" { SubProgram \"gles \" { \"") +
                             kColorProgram + "\" } } } } }";
    ShaderErrors errors;
    IntShader* shader = Build(flat, errors);
    IntShader* other = Build(keep, errors);
    ASSERT_NE(nullptr, shader);
    ASSERT_NE(nullptr, other);
    PropertySheet* sheet = shader->CreatePropertySheet();
    // A colour-only clear changes none of the state a pass sets.
    auto drawn = [&](IntShader& s, const PropertySheet* values)
    {
        const float black[4] = {0, 0, 0, 1};
        device->Clear(kGfxClearColor, black, 1.0f, 0);
        DrawQuad(s, values);
        return Pixel(8, 8);
    };
    ExpectNear(0x00FF00FF, drawn(*shader, sheet));
    // The repeat with nothing changed: whatever work is skipped, the quad must come out the same.
    ExpectNear(0x00FF00FF, drawn(*shader, sheet));
    sheet->SetVector4(ID("_Color"), 1, 0, 0, 1);
    ExpectNear(0xFF0000FF, drawn(*shader, sheet));

    // Another pass's blend keeps the cleared black; the first pass sets its
    // own blend again.
    EXPECT_EQ(0x000000FFu, drawn(*other, sheet));
    ExpectNear(0xFF0000FF, drawn(*shader, sheet));
    // The same through the device directly.
    const PassStateObjects& keepState = other->GetSubShader(0).GetPass(0)->m_State.GetStateObjects()[0];
    // Makes the first pass the last one applied again, so that the direct call below is the only
    // change before its next draw. If the pass missed that change, the quad would keep the black.
    ExpectNear(0xFF0000FF, drawn(*shader, sheet));
    device->SetBlendState(keepState.blend, 0);
    ExpectNear(0xFF0000FF, drawn(*shader, sheet));

    // A sheet without the colour reads the global sheet's.
    PropertySheet* bare = new PropertySheet();
    PropertySheet& global = GetGlobalProperties();
    global.SetVector4(ID("_Color"), 0, 0, 1, 1);
    ExpectNear(0x0000FFFF, drawn(*shader, bare));
    ExpectNear(0x0000FFFF, drawn(*shader, bare));
    // Only the global sheet changes here, neither the pass nor the bare sheet, so a check for
    // unchanged values has to cover the global sheet too.
    global.SetVector4(ID("_Color"), 1, 1, 0, 1);
    ExpectNear(0xFFFF00FF, drawn(*shader, bare));
    global.RemoveVector(ID("_Color"));
    // With the value gone from both sheets the colour falls to the default of four zeros, so even
    // the cleared alpha of 255 is overwritten with 0.
    ExpectNear(0x00000000, drawn(*shader, bare));
    bare->Release();
    sheet->Release();
    delete other;
    delete shader;
}
