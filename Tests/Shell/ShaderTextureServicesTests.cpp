/*
 * Exercises how textures reach shader property sheets, materials and passes, from the bookkeeping
 * of a binding to the colour a pass draws. The fixture installs the texture services before each
 * body and empties them afterwards. The binding cases put a texture in a PropertySheet and then
 * look at the sheet's TexEnv and the texture's user count. The drawing cases parse shader text,
 * make a material of it, clear to a known colour, set the pass, draw a quad and read back a pixel.
 * Objects go on the inherited `created` list, and a case that deletes one itself takes it off that
 * list first.
 */
#include <gtest/gtest.h>

#include "Classes/ShaderTextureServices.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialClasses.h"
#include "Runtime/Shaders/Parser/ParserTypes.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/GlobalTextureProperties.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tests/Textures/TextureTestSupport.h"

namespace
{
// Property sheets are keyed by integer, not by text. The cases call this again for the same name
// and rely on getting the same number back.
int32_t ID(const char* name)
{
    FastPropertyName n;
    return n.SetFromString(name);
}

// Adds the shader and material classes and the texture services to the texture fixture, whose
// device, texture factory and `created` list the cases use directly.
class ShaderTextureServicesTest : public TextureTest
{
protected:
    // The static's initialiser is a comma expression, so both registrations run once per process,
    // on the first case that gets here. Later cases go straight to the base set-up.
    void SetUp() override
    {
        // The shader classes join the texture classes' object model.
        static const bool s_ShadersListed = (RegisterModuleCallbacks(&RegisterShaderClasses, nullptr),
                                             RegisterModuleCallbacks(&RegisterMaterialClasses, nullptr), true);
        (void)s_ShadersListed;
        TextureTest::SetUp();
        InstallShaderTextureServices();
    }
    void TearDown() override
    {
        // Undoes the installation before the base class tears down: a default-constructed service
        // set and a null setter replace what the case was using, so nothing carries over into the
        // next case.
        Glimweave::SetTexEnvTextureServices(Glimweave::TexEnvTextureServices());
        SetGlobalTexturePropertySetter(nullptr);
        TextureTest::TearDown();
    }
    // A material of a shader parsed from text; both go at tear-down.
    Korva::Material* MaterialFromText(const std::string& text)
    {
        // 48 is the class ID passed for a shader. The result is cast without a check, so the
        // number and the cast type have to agree.
        Shader* shader = static_cast<Shader*>(CreateObjectFromClassID(48, 0, kMemShader, kCreateObjectDefault));
        created.push_back(shader);
        // An ASSERT macro returns without a value and would not compile in a function that returns
        // a pointer. A parse failure is therefore recorded here and the material is made anyway.
        EXPECT_TRUE(shader->SetShaderText(text));
        Korva::Material* material = Korva::Material::CreateMaterial(shader, 0);
        created.push_back(material);
        return material;
    }
};

// The listener is a plain function with no context argument, so it leaves its messages at
// namespace scope. A case has to clear the list before it starts listening.
std::vector<std::string> s_Errors;
// Formats each message, strips the line ends so that it can be compared with an exact string, and
// keeps it only if its log type is 0.
void CollectErrors(int logType, const char* format, va_list args)
{
    // vsnprintf cuts longer messages at 511 characters and still terminates them.
    char buffer[512];
    vsnprintf(buffer, sizeof(buffer), format, args);
    std::string text(buffer);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    if (logType == 0)
        s_Errors.push_back(text);
}
} // namespace

TEST_F(ShaderTextureServicesTest, ASheetBindsATextureObjectAndFollowsItsUserList)
{
    Texture2D* texture = NewTexture2D();
    // Width and height differ, so a swap of the two would show in the texel-size checks below.
    ASSERT_TRUE(texture->Resize(256, 128, kTexFormatRGBA32, false));
    texture->Apply(false, false);
    const int32_t main = ID("_MainTex");
    {
        // The inner scope destroys the sheet and its copy before the texture's user count is read
        // for the last time.
        Glimweave::PropertySheet sheet;
        sheet.SetTexture(main, texture);
        Glimweave::TexEnv* env = sheet.FindTexEnv(main);
        ASSERT_NE(nullptr, env);
        EXPECT_EQ(texture->GetTextureID(), env->m_TextureID);
        EXPECT_EQ(kTexDim2D, env->m_TextureDimension);
        EXPECT_EQ(1u, texture->GetUserCount());
        // The texel-size vector holds 1/width, 1/height, width and height, here 1/256, 1/128, 256
        // and 128. Assigning the texture fills it under the property's name plus a suffix.
        const float* texel = Glimweave::FindPropertyVector(&sheet, ID("_MainTex_TexelSize"), nullptr);
        EXPECT_FLOAT_EQ(1.0f / 256, texel[0]);
        EXPECT_FLOAT_EQ(1.0f / 128, texel[1]);
        EXPECT_EQ(256.0f, texel[2]);
        EXPECT_EQ(128.0f, texel[3]);
        // A change of the texture's used area reaches the scale-and-offset
        // vector.
        texture->SetUVScale(0.5f, 1);
        // The notification is what carries the new scale to the bound sheets: x of the _ST vector
        // must then read 0.5 without another SetTexture.
        texture->NotifyUVScaleChanged();
        EXPECT_EQ(0.5f, Glimweave::FindPropertyVector(&sheet, ID("_MainTex_ST"), nullptr)[0]);
        // A copy registers its own environment.
        Glimweave::PropertySheet copy(sheet);
        // One user is the original sheet's environment and the other is the copy's. If the copy
        // shared the first entry, destroying both sheets could not bring the count down evenly.
        EXPECT_EQ(2u, texture->GetUserCount());
    }
    // Both sheets are gone and so are their entries in the user list.
    EXPECT_EQ(0u, texture->GetUserCount());
}

// A texture deleted while a sheet still binds it leaves the sheet's
// environment without it: the next assignment must not reach back into the
// dead texture's user list.
TEST_F(ShaderTextureServicesTest, ADeletedTextureIsForgottenByTheSheetsThatBoundIt)
{
    Texture2D* first = NewTexture2D();
    ASSERT_TRUE(first->Resize(4, 4, kTexFormatRGBA32, false));
    // The body deletes this texture itself, so it must leave the tear-down list or it would be
    // deleted twice. pop_back removes the newest entry, so this has to come before the second
    // texture is made.
    created.pop_back();
    Texture2D* second = NewTexture2D();
    ASSERT_TRUE(second->Resize(4, 4, kTexFormatRGBA32, false));
    const int32_t main = ID("_MainTex");
    Glimweave::PropertySheet sheet;
    sheet.SetTexture(main, first);
    Glimweave::TexEnv* env = sheet.FindTexEnv(main);
    ASSERT_NE(nullptr, env);
    ASSERT_EQ(static_cast<Texture*>(first), env->m_Texture);
    DeleteObject(first);
    EXPECT_EQ(nullptr, env->m_Texture);
    // -1 marks an environment that holds no place in a texture's user list.
    EXPECT_EQ(-1, env->m_UserIndex);
    sheet.SetTexture(main, second);
    EXPECT_EQ(static_cast<Texture*>(second), env->m_Texture);
    EXPECT_EQ(1u, second->GetUserCount());
}

// Each binding of an environment to a texture keeps one user record; the
// record goes when the binding ends from either side, so environments that
// outlive their textures (or textures their environments) leave none behind.
TEST_F(ShaderTextureServicesTest, UserRecordsLastAsLongAsTheirBindings)
{
    // The record count covers the whole process, so the checks compare against its value at the
    // start instead of assuming zero.
    const size_t baseline = GetShaderTextureUserCount();
    const int32_t main = ID("_MainTex");
    {
        Texture2D* texture = NewTexture2D();
        ASSERT_TRUE(texture->Resize(4, 4, kTexFormatRGBA32, false));
        created.pop_back();
        Glimweave::PropertySheet sheet;
        sheet.SetTexture(main, texture);
        EXPECT_EQ(baseline + 1, GetShaderTextureUserCount());
        // First order: the texture dies while the sheet still binds it, and the record must go at
        // once, not when the sheet is destroyed.
        DeleteObject(texture);
        EXPECT_EQ(baseline, GetShaderTextureUserCount());
    }
    // The sheet has now gone as well. The count must not drop a second time for a binding that had
    // already ended.
    EXPECT_EQ(baseline, GetShaderTextureUserCount());

    Texture2D* texture = NewTexture2D();
    ASSERT_TRUE(texture->Resize(4, 4, kTexFormatRGBA32, false));
    {
        // Second order: the sheet dies first and the texture lives on.
        Glimweave::PropertySheet sheet;
        sheet.SetTexture(main, texture);
        EXPECT_EQ(baseline + 1, GetShaderTextureUserCount());
    }
    EXPECT_EQ(baseline, GetShaderTextureUserCount());

    // Shut-down takes the remaining bindings apart: the texture's list and
    // the environment both forget each other.
    Glimweave::PropertySheet sheet;
    sheet.SetTexture(main, texture);
    Glimweave::TexEnv* env = sheet.FindTexEnv(main);
    ReleaseShaderTextureUsers();
    // Zero and not the baseline, because the release takes apart every binding in the process,
    // including those made before this case.
    EXPECT_EQ(0u, GetShaderTextureUserCount());
    EXPECT_EQ(0u, texture->GetUserCount());
    EXPECT_EQ(nullptr, env->m_Texture);
}

TEST_F(ShaderTextureServicesTest, ATextureOfAnotherDimensionIsKeptWithAnError)
{
    Texture2D* texture = NewTexture2D();
    ASSERT_TRUE(texture->Resize(4, 4, kTexFormatRGBA32, false));
    Glimweave::ParserTexEnv cube;
    // The environment is declared as a cubemap before anything is assigned, which gives the sheet
    // a dimension to compare the 2D texture with.
    cube.dimension = kTexDimCUBE;
    Glimweave::PropertySheet sheet;
    const int32_t id = ID("_Cube");
    sheet.AddTexEnv(id, new Glimweave::TexEnv(cube));
    s_Errors.clear();
    // Listening starts just before the assignment and stops right after it, so messages from the
    // set-up are not counted.
    AddLogListener(CollectErrors);
    sheet.SetTexture(id, texture);
    ClearLogListeners();
    // The mismatch is reported but not refused: the environment still ends up with the 2D
    // texture's ID.
    EXPECT_EQ(texture->GetTextureID(), sheet.FindTexEnv(id)->m_TextureID);
    // One assignment logs twice, first without the property's name and then with it. This is an
    // ASSERT because the next lines index both entries.
    ASSERT_EQ(2u, s_Errors.size());
    EXPECT_EQ("Error assigning 2D texture to cubemap texture property: Dimensions must match", s_Errors[0]);
    EXPECT_EQ("Error assigning 2D texture to cubemap texture property '_Cube': Dimensions must match", s_Errors[1]);
}

TEST_F(ShaderTextureServicesTest, AContextReloadRebuildsEveryShaderFromItsText)
{
    // The device calls this hook when its context resources are released, and that is how the
    // shader gets rebuilt below.
    device->SetReloadGraphicsResourcesHook(ReloadGraphicsResources);
    Shader* shader = static_cast<Shader*>(CreateObjectFromClassID(48, 0, kMemShader, kCreateObjectDefault));
    created.push_back(shader);
    ASSERT_TRUE(shader->SetShaderText("Shader \"Reload\" { SubShader { Pass { SetTexture [_D] { combine primary } } "
                                      "} }"));
    int dropped = 0;
    // The callback receives the address of the counter, so the count shows how often the shader
    // told its users to drop what they held.
    shader->AddUser(&dropped, [](void* user) { ++*static_cast<int*>(user); });
    device->ReleaseContextResources();
    EXPECT_EQ(1, dropped);
    EXPECT_TRUE(shader->IsSupported());
    ASSERT_NE(nullptr, shader->GetIntShader());
    // The rebuild has already happened by the time the release returns; it is not put off until
    // the shader is next used.
    EXPECT_FALSE(shader->NeedsParsing());
    EXPECT_EQ(1, shader->GetIntShader()->GetSubShaderCount());
    // The shader lives until tear-down but the counter is a local, so the registration must end
    // before the body does.
    shader->RemoveUser(&dropped);
}

TEST_F(ShaderTextureServicesTest, ARenderTextureMadeGlobalIsWhatAPassSamples)
{
    // The capabilities are switched on by hand so that the render texture can be created whatever
    // the device reported.
    gGraphicsCaps.supportsRenderTextures = true;
    gGraphicsCaps.supportsRenderTextureFormat[kRTFormatARGB32] = true;
    RenderTexture* rt = static_cast<RenderTexture*>(
        CreateObjectFromClassID(RenderTexture::GetClassIDStatic(), 0, kMemTexture, kCreateObjectDefault));
    created.push_back(rt);
    rt->SetWidth(8);
    rt->SetHeight(8);
    rt->PostLoad(4);
    ASSERT_TRUE(RenderTexture::SetActive(rt, 0, -1, 0));
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    // Clears whichever target is active, which is the render texture at this point. The green goes
    // into it and not onto the screen.
    device->Clear(1, green, 1.0f, 0);
    RenderTexture::SetActive(nullptr, 0, -1, 0);
    // Puts the full viewport back for the draws below. One of the target's size, 8 by 8, would
    // cover pixels 0 to 7 and miss the one read at (8, 8).
    device->SetViewport(0, 0, kWidth, kHeight);

    Shader* shader = static_cast<Shader*>(CreateObjectFromClassID(48, 0, kMemShader, kCreateObjectDefault));
    created.push_back(shader);
    // The text has no Properties block, so the material holds nothing under _SceneCopy and the
    // lookup has to go to the global sheet.
    ASSERT_TRUE(shader->SetShaderText("Shader \"Global\" { SubShader { Pass { Cull Off ZTest Always "
                                      "SetTexture [_SceneCopy] { combine texture } } } }"));
    Korva::Material* material = Korva::Material::CreateMaterial(shader, 0);
    created.push_back(material);
    // Clears to black before each draw, so one call cannot see the colour left by the last. Pixels
    // are packed with red in the top byte and alpha in the lowest, which makes opaque green
    // 0x00FF00FF.
    const auto drawn = [&]
    {
        const float black[4] = {0, 0, 0, 1};
        device->Clear(1, black, 1.0f, 0);
        material->SetPass(0, 0);
        DrawImmediateQuad();
        return Pixel(8, 8);
    };
    EXPECT_NE(0x00FF00FFu, drawn()) << "nothing is bound under the name yet";
    ASSERT_TRUE(rt->SetGlobalShaderProperty("_SceneCopy"));
    Glimweave::TexEnv* env = Glimweave::GetGlobalProperties().FindTexEnv(ID("_SceneCopy"));
    ASSERT_NE(nullptr, env);
    EXPECT_EQ(rt->GetTextureID(), env->m_TextureID);
    EXPECT_EQ(0x00FF00FFu, drawn()) << "the material has no such texture: the pass samples the global one";
}

// A pass whose texture property has nothing assigned samples the built-in
// stand-in texture of its dimension, not the texture the previous draw left
// bound on the unit (a lit material without a main texture drawn after a
// textured text mesh came out in the text's font texture).
TEST_F(ShaderTextureServicesTest, AnUnassignedTexturePropertySamplesTheStandInNotThePreviousTexture)
{
    InitializeBuiltinTextures();
    const TextureID standIn = GetBuiltinDefaultTextureID(kTexDim2D);
    ASSERT_NE(0u, standIn);

    Texture2D* red = NewTexture2D();
    ASSERT_TRUE(red->Resize(4, 4, kTexFormatRGBA32, false));
    // 16 texels fill the 4 by 4 texture with opaque red.
    std::vector<ColorRGBA32> texels(16, ColorRGBA32(255, 0, 0, 255));
    red->SetPixels32(0, texels.data(), 16);
    red->Apply(false, false);

    Shader* shader = static_cast<Shader*>(CreateObjectFromClassID(48, 0, kMemShader, kCreateObjectDefault));
    created.push_back(shader);
    ASSERT_TRUE(shader->SetShaderText("Shader \"Sampled\" { SubShader { Pass { Cull Off ZTest Always "
                                      "SetTexture [_MainTex] { combine texture } } } }"));
    Korva::Material* textured = Korva::Material::CreateMaterial(shader, 0);
    created.push_back(textured);
    textured->SetTexture(ID("_MainTex"), red);
    // Both materials share one shader and differ only in the assigned texture, so a difference in
    // colour comes from the binding.
    Korva::Material* bare = Korva::Material::CreateMaterial(shader, 0);
    created.push_back(bare);

    const auto drawn = [&](Korva::Material* material)
    {
        const float black[4] = {0, 0, 0, 1};
        device->Clear(1, black, 1.0f, 0);
        material->SetPass(0, 0);
        DrawImmediateQuad();
        return Pixel(8, 8);
    };
    // This draw has to come first: it leaves red bound on the unit, which the bare material must
    // then replace.
    EXPECT_EQ(0xFF0000FFu, drawn(textured));
    const uint32_t bare1 = drawn(bare);
    EXPECT_NE(0xFF0000FFu, bare1) << "the red texture stays bound";
    // The stand-in is mid grey.
    EXPECT_NEAR(0x80, int(bare1 >> 24), 2);
    // 0x80 is 128 of 255. The margin of 2 allows for rounding on the way to the pixel.
    EXPECT_NEAR(0x80, int((bare1 >> 16) & 0xFF), 2);
    EXPECT_NEAR(0x80, int((bare1 >> 8) & 0xFF), 2);
}

// A texture property whose declaration names a built-in texture and that a
// material leaves unassigned samples that texture: the sheet filled from
// the shader's defaults resolves "white" and "black" to the built-in
// textures, not to the grey stand-in.
TEST_F(ShaderTextureServicesTest, AnUnassignedPropertySamplesItsDeclaredBuiltinDefault)
{
    InitializeBuiltinTextures();
    struct Case
    {
        const char* defaultName;
        uint32_t expected;
    };
    const Case cases[] = {{"white", 0xFFFFFFFFu}, {"black", 0x000000FFu}, {"red", 0xFF0000FFu}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.defaultName);
        Korva::Material* material =
            MaterialFromText(std::string("Shader \"Defaulted\" { Properties { _MainTex (\"Base\", 2D) = \"") +
                             c.defaultName +
                             "\" {} } SubShader { Pass { Cull Off ZTest Always "
                             "SetTexture [_MainTex] { combine texture, texture } } } }");
        // Blue is none of the expected colours, so a pass that draws nothing fails in all three
        // cases.
        const float blue[4] = {0, 0, 1, 1};
        device->Clear(1, blue, 1.0f, 0);
        material->SetPass(0, 0);
        DrawImmediateQuad();
        // The OR sets the alpha byte on the result, so only the colour is compared. The expected
        // values end in FF for the same reason.
        EXPECT_EQ(c.expected, Pixel(8, 8) | 0xFFu);
    }
}

// The halo pass scales its vertex colour by the built-in falloff texture's
// alpha: full at the centre of the halo's square, none at its corners.
TEST_F(ShaderTextureServicesTest, TheHaloFalloffFadesTheColourTowardsTheRim)
{
    InitializeBuiltinTextures();
    ASSERT_NE(nullptr, GetBuiltinHaloTexture());
    // The halo shader declares no properties, so its falloff texture is supplied through the
    // global sheet.
    SetGlobalTextureProperty("_HaloFalloff", GetBuiltinHaloTexture());
    Korva::Material* material = MaterialFromText(
        "Shader \"Halo\" { SubShader { Pass { Lighting Off ZWrite Off Cull Off ZTest Always Blend One One BindChannels "
        "{ Bind \"Vertex\", vertex Bind \"Color\", color Bind \"TexCoord\", texcoord } SetTexture [_HaloFalloff] { "
        "combine primary * texture alpha, primary * texture } } } }");
    const float black[4] = {0, 0, 0, 1};
    // The pass blends One One, adding to what is already there. Over black the result is the
    // halo's own colour.
    device->Clear(1, black, 1.0f, 0);
    material->SetPass(0, 0);
    device->ImmediateBegin(kPrimitiveQuads);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : corners)
    {
        device->ImmediateColor(1.0f, 0.5f, 0.0f, 1.0f);
        // Maps a corner from -1..1 to texture coordinates 0..1: -1 gives 0 and 1 gives 1. Colour
        // and coordinate are set before the vertex that takes them.
        device->ImmediateTexCoordAll(c[0] * 0.5f + 0.5f, c[1] * 0.5f + 0.5f, 0);
        device->ImmediateVertex(c[0], c[1], 0);
    }
    device->ImmediateEnd();
    const uint32_t centre = Pixel(kWidth / 2, kHeight / 2), corner = Pixel(0, 0);
    EXPECT_GT(int(centre >> 24), 230) << std::hex << centre;
    // The vertex green of 0.5 is about 127 at full alpha, and the falloff may be slightly below
    // full at the centre, hence 120 with a margin of 16.
    EXPECT_NEAR(int((centre >> 16) & 0xFF), 120, 16) << std::hex << centre;
    EXPECT_LT(int(corner >> 24), 10) << std::hex << corner;
}
