/*
 * Checks materials against real shaders: how a value travels from a setter to the drawn pixel, and
 * which of two stores keeps it. The saved sheet holds values as authored and is what gets written
 * out; the runtime sheet is built from the shader and the saved values, holds colours converted
 * for the colour space, and is what passes read. Most tests set something, change the shader,
 * copy, reload or drop a sheet, and then compare both stores. Objects are created through the
 * fixture, which deletes them when a test ends.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/CachedReader.h"
#include "Runtime/Core/Serialize/CachedWriter.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Materials/MaterialTestSupport.h"

using Korva::Material;

namespace
{
// An unlit colour from "_Color", a few more properties, a queue and a tag.
const char* kColorShader =
    "Shader \"Test/Color\" { Properties { _Color (\"Color\", Color) = (1,1,1,1) "
    "_Shininess (\"Shininess\", Float) = 0.5 _Offsets (\"Offsets\", Vector) = (1,2,3,4) "
    "_MainTex (\"Base\", 2D) = \"white\" {} } "
    "SubShader { Tags { \"Queue\" = \"Geometry\" \"RenderType\" = \"Opaque\" } "
    "Pass { Cull Off ZTest Always SetTexture [_Dummy] { constantColor [_Color] combine constant } } } }";
// Against the first shader this one adds _Glow, lacks _Offsets and _MainTex, and has another
// default for _Shininess, so a test can tell a kept value from a new default.
const char* kRicherShader =
    "Shader \"Test/Richer\" { Properties { _Color (\"Color\", Color) = (0,0,0,1) "
    "_Shininess (\"Shininess\", Float) = 0.1 _Glow (\"Glow\", Float) = 2 } "
    "SubShader { Pass { Cull Off ZTest Always SetTexture [_Dummy] { constantColor [_Color] combine constant } } } }";

// Owns the objects a test creates. A test passes what it makes through Keep, directly or by
// NewShader and NewMaterial, and has the colour shader ready from the start.
class MaterialTest : public ShaderDrawTest
{
protected:
    void SetUp() override
    {
        ShaderDrawTest::SetUp();
        colorShader = NewShader(kColorShader);
    }
    // Deletes in reverse order of creation, so a material goes before the shader it was created
    // with, and does so while the device of the base fixture still exists.
    void TearDown() override
    {
        for (auto it = created.rbegin(); it != created.rend(); ++it)
            DeleteObject(*it);
        created.clear();
        ShaderDrawTest::TearDown();
    }

    // Registers an object for deletion and hands it back. An object must be passed in once; a
    // second time would delete it twice.
    template <class T> T* Keep(T* object)
    {
        created.push_back(object);
        return object;
    }
    Shader* NewShader(const char* text)
    {
        Shader* shader = Keep(static_cast<Shader*>(
            CreateObjectFromClassID(Shader::GetClassIDStatic(), 0, kMemShader, kCreateObjectDefault)));
        // A text that does not parse is reported here, at its cause, instead of later as a wrong
        // colour or a missing property.
        EXPECT_TRUE(shader->SetShaderText(text));
        return shader;
    }
    // A null shader is allowed and gives a material that falls back on the default shader for
    // drawing.
    Material* NewMaterial(Shader* shader) { return Keep(Material::CreateMaterial(shader, 0)); }

    // The colour a material's first pass draws.
    uint32_t DrawnColor(Material& material)
    {
        // Cleared to black first, so a draw that did nothing shows as black and not as the colour
        // left by an earlier draw.
        ClearTo(0, 0, 0, 1);
        material.SetPass(0, 0);
        DrawImmediateQuad();
        return Pixel(8, 8);
    }

    Shader* colorShader = nullptr;
    std::vector<Object*> created;
};

// Takes one 8-bit channel from a pixel with red in the top byte: index 0 shifts by 24 for red,
// index 1 by 16 for green. For 0x00FF00FF index 1 gives 255.
int Channel(uint32_t pixel, int index)
{
    return int((pixel >> (24 - 8 * index)) & 0xFF);
}
} // namespace

TEST_F(MaterialTest, ColourPropertyIsTheDrawnColourInGammaAndLinearSpace)
{
    struct Case
    {
        int space;
        int r, g, b;
    };
    // (0.5, 0.25, 1) as authored; in linear space the pass reads the linear
    // values (0.214, 0.051, 1).
    const Case cases[] = {{0, 128, 64, 255}, {1, 55, 13, 255}};
    for (const Case& c : cases)
    {
        // The scope lives for one turn of the loop and is made before the colour is set, so that
        // the conversion uses the space under test.
        ColorSpaceScope space(c.space);
        Material* material = NewMaterial(colorShader);
        material->SetColor(PropertyID("_Color"), ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f));
        const uint32_t pixel = DrawnColor(*material);
        EXPECT_NEAR(c.r, Channel(pixel, 0), 2) << c.space;
        EXPECT_NEAR(c.g, Channel(pixel, 1), 2) << c.space;
        EXPECT_NEAR(c.b, Channel(pixel, 2), 2) << c.space;
    }
    Material* none = NewMaterial(nullptr);
    EXPECT_EQ(0xFF00FFFFu, DrawnColor(*none)) << "without a shader the default shader draws magenta";
}

TEST_F(MaterialTest, ColoursRoundTripAndSavedValuesStayAsAuthored)
{
    ColorSpaceScope linear(1);
    Material* material = NewMaterial(colorShader);
    const int32_t color = PropertyID("_Color");
    // The checks on the saved colour below need this entry, since a setter updates a saved value
    // but does not create one.
    ASSERT_EQ(1u, material->GetSavedProperties().m_Colors.count(color)) << "the shader's defaults are saved";
    for (float v : {0.0f, 0.01f, 0.3f, 0.5f, 0.77f, 1.0f})
    {
        material->SetColor(color, ColorRGBAf(v, v, v, 0.25f));
        const ColorRGBAf back = material->GetColor(color);
        // The value read back has gone to linear and back, so it is compared with a tolerance.
        // Alpha and the saved value are not converted and have to match exactly.
        EXPECT_NEAR(v, back.r, 1e-5f);
        EXPECT_EQ(0.25f, back.a);
        EXPECT_EQ(v, material->GetSavedProperties().m_Colors.at(color).r);
    }
    material->SetColorIndexed(color, 3, 0.5f);
    EXPECT_EQ(0.5f, material->GetProperties()->GetVectors().at(color).w) << "alpha is stored as given";
    // One component set by index is converted like a whole colour: the runtime sheet gets about
    // 0.214 for red and the saved sheet keeps 0.5.
    material->SetColorIndexed(color, 0, 0.5f);
    EXPECT_NEAR(0.214f, material->GetProperties()->GetVectors().at(color).x, 1e-3f);
    EXPECT_EQ(0.5f, material->GetSavedProperties().m_Colors.at(color).r);
}

// A temporary override undone from its snapshot leaves the material as it
// was: an existing matrix is written back in place (the value store does
// not grow frame after frame), values the override added are gone again,
// and the stored colour keeps its authored value.
TEST_F(MaterialTest, OverridesUndoneFromSnapshotsLeaveTheMaterialAsItWas)
{
    Material* material = NewMaterial(colorShader);
    const int32_t transform = PropertyID("_Transform");
    const int32_t added = PropertyID("_AddedByOverride");
    const int32_t color = PropertyID("_Color");
    const float original[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1};
    const float other[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 9, 9, 9, 1};
    material->SetMatrix(transform, original);
    const ColorRGBAf authored = material->GetSavedProperties().m_Colors.at(color);
    // Measured once the original matrix is stored, so later growth can come from nothing but the
    // overrides and their undoing.
    const size_t storeSize = material->GetProperties()->GetArrayValues().size();
    for (int frame = 0; frame < 5; ++frame)
    {
        Material::PropertySnapshot snapshots[3];
        material->SnapshotProperty(transform, snapshots[0]);
        // This property does not exist yet, so the snapshot has to record its absence for the
        // restore to remove it again.
        material->SnapshotProperty(added, snapshots[1]);
        material->SnapshotProperty(color, snapshots[2]);
        material->SetMatrix(transform, other);
        material->SetMatrix(added, other);
        material->SetColor(color, ColorRGBAf(1, 0, 0, 1));
        // Undone in the opposite order to the snapshots, as nested overrides would be.
        for (int i = 2; i >= 0; --i)
            material->RestoreProperty(snapshots[i]);
    }
    float m[16];
    material->GetMatrix(transform, m);
    EXPECT_TRUE(std::equal(original, original + 16, m));
    EXPECT_FALSE(material->HasProperty(added));
    // Appending the matrix on restore instead of writing it in place would cost 16 values a frame,
    // 80 after the five turns.
    EXPECT_EQ(storeSize, material->GetProperties()->GetArrayValues().size()) << "restores must not grow the store";
    // An exact comparison: a colour saved from its converted form and turned back could be off in
    // the last digits.
    EXPECT_EQ(authored, material->GetSavedProperties().m_Colors.at(color));
}

TEST_F(MaterialTest, UndeclaredPropertiesLiveOnlyInTheRuntimeSheetUntilItIsRebuilt)
{
    Material* material = NewMaterial(colorShader);
    const int32_t extra = PropertyID("_NotDeclared");
    material->SetFloat(extra, 3);
    // The value is readable through the material even though no shader declares it, because the
    // getter looks in the runtime sheet.
    EXPECT_EQ(3.0f, material->GetFloat(extra));
    EXPECT_EQ(0u, material->GetSavedProperties().m_Floats.count(extra)) << "setters never create saved entries";
    material->SetTexture(extra, nullptr);
    EXPECT_EQ(nullptr, material->GetTexture(extra));
    EXPECT_TRUE(material->HasProperty(extra));

    material->SetFloat(PropertyID("_Shininess"), 0.75f);
    EXPECT_EQ(0.75f, material->GetSavedProperties().m_Floats.at(PropertyID("_Shininess")));

    // A shader with more properties: the saved sheet gains its defaults,
    // existing saved values win, undeclared runtime values are gone.
    material->SetShader(NewShader(kRicherShader));
    EXPECT_FALSE(material->HasProperty(extra));
    // The first shader does not declare _Glow, so this 2 can have come only from the new shader's
    // defaults.
    EXPECT_EQ(2.0f, material->GetSavedProperties().m_Floats.at(PropertyID("_Glow")));
    // The new shader's default is 0.1 and the old one's was 0.5; 0.75 is the value saved by the
    // setter above.
    EXPECT_EQ(0.75f, material->GetFloat(PropertyID("_Shininess")));
    // A float that is not there reads as 0, so this cannot tell a missing property from a zero;
    // the HasProperty check above does that.
    EXPECT_EQ(0.0f, material->GetFloat(extra));

    // _Offsets is declared by the colour shader and not by the richer one, so it is needed again
    // for the next check.
    material->SetShader(colorShader);
    float m[16];
    // Asks for a matrix under an id that holds a vector (1,2,3,4). Element 1 would be 2 if the
    // vector had been copied in.
    material->GetMatrix(PropertyID("_Offsets"), m);
    EXPECT_EQ(1.0f, m[0]);
    EXPECT_EQ(0.0f, m[1]);
    EXPECT_EQ(1.0f, m[15]) << "four floats are not a matrix: the identity";
    const float set[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1};
    material->SetMatrix(PropertyID("_Transform"), set);
    material->GetMatrix(PropertyID("_Transform"), m);
    EXPECT_EQ(3.0f, m[14]);
    // Without a texture entry the placement is the neutral one, scale 1 and offset 0, so using it
    // changes no coordinates.
    EXPECT_EQ(Vector2f(1, 1), material->GetTextureScale(PropertyID("_NoTexture")));
    EXPECT_EQ(Vector2f(0, 0), material->GetTextureOffset(PropertyID("_NoTexture")));
}

TEST_F(MaterialTest, KeywordsQueueTagsAndTheShadersUserList)
{
    Material* material = NewMaterial(colorShader);
    EXPECT_EQ(1u, colorShader->GetUserCount());
    material->EnableKeyword("MAT_KEYWORD_A");
    material->EnableKeyword("MAT_KEYWORD_A");
    material->EnableKeyword("MAT_KEYWORD_B");
    // Enabling the same keyword twice stores it once: three calls, two names.
    EXPECT_EQ(2u, material->GetShaderKeywords().size());
    const ShaderKeywordSet mask = material->GetKeywordMask();
    EXPECT_TRUE(mask.IsEnabled(ShaderKeywordFromName("MAT_KEYWORD_A")));
    material->DisableKeyword("MAT_NOT_THERE");
    // Disabling a keyword that was not enabled leaves the mask as it was.
    EXPECT_EQ(mask, material->GetKeywordMask());
    material->DisableKeyword("MAT_KEYWORD_A");
    EXPECT_FALSE(material->GetKeywordMask().IsEnabled(ShaderKeywordFromName("MAT_KEYWORD_A")));
    // Applying a pass has to bring in the material's own keywords, so the global set is saved here
    // to check that they do not stay behind for other materials.
    const ShaderKeywordSet before = g_ShaderKeywords;
    EXPECT_NE(nullptr, material->SetPass(0, 0));
    EXPECT_EQ(before, g_ShaderKeywords) << "the global keywords are restored after the pass";
    EXPECT_EQ(nullptr, material->SetPass(1, 0)) << "no such pass: nothing is applied";
    EXPECT_EQ(nullptr, material->SetPass(0, 2)) << "no such sub-shader";
    EXPECT_EQ(nullptr, material->SetShadowCasterPass(0)) << "the shader has no shadow pass";

    // With no custom value the queue comes from the shader's "Geometry" tag, 2000. A custom queue,
    // set next, takes precedence.
    EXPECT_EQ(2000, material->GetActualRenderQueue());
    material->SetCustomRenderQueue(3001);
    EXPECT_EQ(3001, material->GetActualRenderQueue());
    EXPECT_EQ("Opaque", material->GetTag("RenderType", false, "none"));
    // A tag that is not found gives the caller's fallback string.
    EXPECT_EQ("none", material->GetTag("Missing", false, "none"));

    // A material without a shader borrows the queue and pass count of the default shader but not
    // its tags, so code that reads tags has to expect the fallback.
    Material* blank = NewMaterial(nullptr);
    EXPECT_EQ(Shader::GetDefault()->GetRenderQueue(), blank->GetActualRenderQueue()) << "the default shader's queue";
    EXPECT_EQ(Shader::GetDefault()->GetIntShader()->GetActiveSubShader().m_ValidPassCount, blank->GetPassCount());
    EXPECT_EQ("none", blank->GetTag("RenderType", false, "none")) << "the default shader is not asked";

    material->SetFloat(PropertyID("_Shininess"), 1);
    // Makes sure there is a pending change, without which the check after the reload would prove
    // nothing.
    ASSERT_TRUE(material->ArePropertiesChanged());
    Shader::ReloadAllShaders();
    EXPECT_FALSE(material->ArePropertiesChanged()) << "reloading tells every user to drop its pass cache";

    // Giving up the shader takes the material off its user list, so a later reload no longer
    // reaches it through this shader.
    material->SetShader(nullptr);
    EXPECT_EQ(0u, colorShader->GetUserCount());
}

TEST_F(MaterialTest, InstancesAndCopies)
{
    Material* source = NewMaterial(colorShader);
    source->EnableKeyword("MAT_INSTANCE_KEYWORD");
    source->SetCustomRenderQueue(2500);
    source->SetFloat(PropertyID("_Shininess"), 0.25f);
    // The two shaders serve here just as two different owner objects; neither is given to a
    // material.
    Shader* owner = NewShader(kRicherShader);
    Shader* other = NewShader(kRicherShader);

    // The source does not belong to this owner, so a copy is made. Asking again with that copy and
    // the same owner returns the copy itself, which is why the second result is not passed to
    // Keep.
    Material* copy = Keep(Material::GetInstantiated(source, owner, true));
    ASSERT_NE(source, copy);
    EXPECT_EQ(copy, Material::GetInstantiated(copy, owner, true));
    EXPECT_EQ("Test/Color (Instance)", std::string(copy->GetName()));
    EXPECT_EQ(2500, copy->GetCustomRenderQueue());
    EXPECT_EQ(1u, copy->GetShaderKeywords().size());
    // The shader's default is 0.5, so 0.25 shows that the value came from the source and not from
    // a sheet built afresh.
    EXPECT_EQ(0.25f, copy->GetFloat(PropertyID("_Shininess")));
    // The source and its copy each count as a user of the colour shader.
    EXPECT_EQ(2u, colorShader->GetUserCount());
    // Another owner gets a copy of the copy, and the name gains a second suffix because it is
    // extended from the name it already had.
    Material* again = Keep(Material::GetInstantiated(copy, other, true));
    EXPECT_EQ("Test/Color (Instance) (Instance)", std::string(again->GetName()));

    // A source whose sheet was dropped: the copy builds one from its own
    // shader and the copied values.
    source->InvalidateProperties();
    Material* rebuilt = Keep(Material::GetInstantiated(source, other, true));
    EXPECT_EQ(0.25f, rebuilt->GetFloat(PropertyID("_Shininess")));

    // This way of copying takes the properties alone. The source has a keyword and queue 2500, yet
    // the new material has no keywords and -1, meaning no custom queue.
    Material* fromMaterial = Keep(Material::CreateMaterialFromMaterial(source, 0));
    EXPECT_EQ(0.25f, fromMaterial->GetFloat(PropertyID("_Shininess")));
    EXPECT_TRUE(fromMaterial->GetShaderKeywords().empty());
    EXPECT_EQ(-1, fromMaterial->GetCustomRenderQueue());
}

TEST_F(MaterialTest, RoundTripsThroughTheWritePass)
{
    Material* material = NewMaterial(colorShader);
    material->SetColor(PropertyID("_Color"), ColorRGBAf(0.25f, 0.5f, 0.75f, 1));
    material->EnableKeyword("MAT_SAVED_KEYWORD");
    material->SetCustomRenderQueue(2450);
    // Put straight into the saved sheet, as a setter would not create an entry for an undeclared
    // property. It stands for a value left over from another shader.
    material->GetSavedProperties().m_Floats[PropertyID("_SavedButUndeclared")] = 6;

    TypeTree tree;
    {
        TypeTreeBuilder builder(tree, 0);
        material->DescribeFields(builder);
    }
    // Joins the top-level fields as name:type in their order, so that a renamed, retyped or moved
    // field shows up in one comparison. The layout matters because saved data depends on it.
    std::string fields;
    for (const TypeTree& child : tree.m_Children)
        fields += std::string(child.m_Name.c_str()) + ":" + child.m_Type.c_str() + " ";
    EXPECT_EQ("Material", std::string(tree.m_Type.c_str()));
    EXPECT_EQ(3, tree.m_Version);
    EXPECT_EQ("m_Name:string m_Shader:PPtr<Shader> m_ShaderKeywords:vector m_CustomRenderQueue:int "
              "m_SavedProperties:KorvaPropertySheet ",
              fields);

    CachedWriter out;
    BinaryStreamWriter writer(out, 0);
    material->WriteBinary(writer);
    // The bytes up to the writer's position are copied out, and the reader below works on that
    // copy.
    const std::vector<uint8_t> bytes(out.GetData(), out.GetData() + out.GetPosition());

    Material* read = Keep(Material::NewMaterialObject(4, kMemShader));
    CachedReader in(bytes.data(), bytes.size());
    BinaryStreamReader reader(in, 0);
    read->ReadBinary(reader);
    ASSERT_FALSE(reader.HasFailed());
    // The checks on the queue, the keyword mask and the runtime values come after PostLoad, which
    // completes the object once the raw fields have been read.
    read->PostLoad(0);
    EXPECT_EQ(std::string(material->GetName()), read->GetName());
    // The shader is stored as a reference and not as content, so the one created by the fixture
    // has to be alive for the loaded material to find it.
    EXPECT_EQ(colorShader->GetInstanceID(), read->GetShaderPPtr());
    EXPECT_EQ(2450, read->GetActualRenderQueue());
    EXPECT_EQ(material->GetKeywordMask(), read->GetKeywordMask());
    EXPECT_EQ(0.5f, read->GetColor(PropertyID("_Color")).g);
    // The leftover value survives saving and loading, so switching to a shader that declares it
    // could still bring it back.
    EXPECT_EQ(6.0f, read->GetSavedProperties().m_Floats.at(PropertyID("_SavedButUndeclared")));
    EXPECT_FALSE(read->HasProperty(PropertyID("_SavedButUndeclared")))
        << "a saved value the shader does not declare never reaches the runtime sheet";
    // Each call clears, applies the pass and reads its own pixel, so it does not matter which of
    // the two arguments is evaluated first.
    EXPECT_EQ(DrawnColor(*material), DrawnColor(*read));
}

TEST_F(MaterialTest, TexturesAreSavedByReferenceWithTheirPlacement)
{
    // Saved references resolve through the texture classes, as the player
    // installs it.
    SavedTextureServices textures;
    textures.fromInstanceID = [](int32_t id) -> Texture*
    { return CastToClass<Texture>(ObjectFromInstanceID(id)); };
    // The second half of the pair: one function turns a saved id into a texture, the other gives
    // the id to save. They capture nothing and hold no test objects.
    textures.toInstanceID = [](Texture* texture) { return texture->GetInstanceID(); };
    SetSavedTextureServices(textures);
    // Created before the material, so the reverse order of tear-down deletes the material first,
    // while its texture is still there.
    Texture2D* texture =
        Keep(static_cast<Texture2D*>(CreateObjectFromClassID(28, 0, kMemTexture, kCreateObjectDefault)));
    Material* material = NewMaterial(colorShader);
    const int32_t mainTex = PropertyID("_MainTex");
    ASSERT_EQ(1u, material->GetSavedProperties().m_TexEnvs.count(mainTex));

    material->SetTexture(mainTex, texture);
    material->SetTextureOffset(mainTex, Vector2f(0.5f, 0.25f));
    // Index 1 is the y scale. The call sets that one component, so the x scale keeps its 1 and the
    // offset its (0.5, 0.25).
    material->SetTextureScaleOffsetIndexed(mainTex, 1, 3);
    EXPECT_EQ(texture, material->GetTexture(mainTex));
    // The saved sheet keeps the texture's id, not its pointer, which is why the services above are
    // needed to get back to the object.
    EXPECT_EQ(texture->GetInstanceID(), material->GetSavedProperties().m_TexEnvs.at(mainTex).m_Texture.m_InstanceID);
    EXPECT_EQ(Vector2f(0.5f, 0.25f), material->GetTextureOffset(mainTex));
    EXPECT_EQ(Vector2f(1, 3), material->GetTextureScale(mainTex));
    EXPECT_EQ(Vector2f(1, 3), material->GetSavedProperties().m_TexEnvs.at(mainTex).m_Scale);
    // The runtime entry packs the placement as scale x, scale y, offset x, offset y: here 1, 3,
    // 0.5, 0.25.
    const float* st = material->GetProperties()->FindTexEnvEntry(mainTex)->stVector;
    EXPECT_EQ(3.0f, st[1]);
    EXPECT_EQ(0.5f, st[2]);

    // A rebuild takes the texture and its placement back from the saved sheet.
    material->SetShader(colorShader);
    // Setting the same shader is enough to cause the rebuild, so both values here have gone
    // through the saved sheet and the id lookup.
    EXPECT_EQ(texture, material->GetTexture(mainTex));
    EXPECT_EQ(0.25f, material->GetTextureOffset(mainTex).y);
    material->SetTexture(mainTex, nullptr);
    EXPECT_EQ(nullptr, material->GetTexture(mainTex));
    // The services are global, so they are emptied again for the tests that follow.
    SetSavedTextureServices(SavedTextureServices());
}

// A property the render state does not read updates no state key, and keeps
// doing so only while that holds: once the shader's text or the material's
// shader makes the state read it, setting it moves the key again.
TEST_F(MaterialTest, StateKeyFollowsThePropertiesTheCurrentShaderReads)
{
    const char* ignoring = "Shader \"Test/Ignoring\" { Properties { _Side (\"Side\", Float) = 0 } "
                           "SubShader { Pass { SetTexture [_Dummy] { combine primary } } } }";
    // Differs from the shader above in having Cull take its mode from _Side, which is what makes
    // the property part of the render state.
    const char* reading = "Shader \"Test/Reading\" { Properties { _Side (\"Side\", Float) = 0 } "
                          "SubShader { Pass { Cull [_Side] SetTexture [_Dummy] { combine primary } } } }";
    FastPropertyName side;
    const int32_t id = side.SetFromString("_Side");
    Shader* shader = NewShader(ignoring);
    Material* material = NewMaterial(shader);
    const uint32_t key = material->GetStateKey();
    // Set twice, so the second call can use whatever the first one learnt about the property not
    // affecting the state.
    material->SetFloat(id, 1);
    material->SetFloat(id, 2);
    EXPECT_EQ(key, material->GetStateKey());
    // Leaving the key alone must not mean dropping the value.
    EXPECT_EQ(2.0f, material->GetFloat(id));

    // The material stays the same object while its shader's text changes under it, so what it knew
    // about _Side is now out of date.
    ASSERT_TRUE(shader->SetShaderText(reading));
    material->SetFloat(id, 1);
    // The key is taken between two different values, as a comparison with the key from the old
    // text could differ for other reasons.
    const uint32_t front = material->GetStateKey();
    material->SetFloat(id, 2);
    EXPECT_NE(front, material->GetStateKey());

    // The shader it changes to exists before the property is learnt about.
    Shader* readingShader = NewShader(reading);
    Material* other = NewMaterial(NewShader(ignoring));
    other->SetFloat(id, 1);
    other->SetFloat(id, 2);
    // Here the text of neither shader changes; what changes is which shader the material uses, and
    // that alone has to discard what was learnt with the ignoring one.
    other->SetShader(readingShader);
    other->SetFloat(id, 1);
    const uint32_t otherFront = other->GetStateKey();
    other->SetFloat(id, 2);
    EXPECT_NE(otherFront, other->GetStateKey());
}

// SetFloat remembers where the float it set lives; whatever moves or removes
// that place between two calls (an entry removed or added in either sheet, a
// rebuilt or copied sheet, a shader that starts reading the property) makes
// the next call take the full way.
TEST_F(MaterialTest, RepeatedSetFloatFollowsChangesToBothSheetsBetweenCalls)
{
    Material* material = NewMaterial(colorShader);
    const int32_t shine = PropertyID("_Shininess");
    const int32_t loose = PropertyID("_LooseFloat");
    // Refers to the material's own map, so entries can be added and erased without the material
    // being told.
    KorvaPropertySheet::FloatMap& saved = material->GetSavedProperties().m_Floats;

    // The runtime entry removed behind the material's back is made again.
    material->SetFloat(loose, 1);
    // The first call may have remembered the address of this entry. Writing there after the
    // removal would be a write to freed memory, and the new value would be lost.
    material->GetProperties()->RemoveFloat(loose);
    material->SetFloat(loose, 2);
    EXPECT_EQ(2.0f, material->GetFloat(loose));
    EXPECT_EQ(0u, saved.count(loose));

    // A saved entry that appears is written from then on; one that goes is
    // not made again.
    saved[loose] = 0;
    material->SetFloat(loose, 3);
    // The entry was absent at the last call, so "no saved entry" must not be remembered as lasting
    // either.
    EXPECT_EQ(3.0f, saved.at(loose));
    // Two calls in a row, so that the place in both sheets is known before the saved entry is
    // erased.
    material->SetFloat(shine, 0.25f);
    material->SetFloat(shine, 0.5f);
    saved.erase(shine);
    material->SetFloat(shine, 0.75f);
    // The setter updates the runtime sheet alone once the saved entry is gone, in keeping with the
    // rule that it does not create saved entries.
    EXPECT_EQ(0u, saved.count(shine));
    EXPECT_EQ(0.75f, material->GetFloat(shine));

    // A saved sheet replaced wholesale (read back, copied from another
    // material) is written in its new place.
    Material* other = NewMaterial(colorShader);
    material->SetFloat(shine, 0.1f);
    // The saved entry for this id was erased above; the copy brings one in from the other
    // material, with the value 0.5.
    material->CopyPropertiesFrom(*other);
    material->SetFloat(shine, 0.2f);
    EXPECT_EQ(0.2f, material->GetSavedProperties().m_Floats.at(shine));
    EXPECT_EQ(0.2f, material->GetFloat(shine));
    EXPECT_EQ(0.5f, other->GetFloat(shine)) << "the copied-from material keeps its own value";

    // A rebuilt runtime sheet gets the value; a holder of the old sheet sees
    // no later change.
    material->SetFloat(shine, 0.3f);
    Glimweave::PropertySheet* old = material->GetProperties();
    // Holds the old sheet across the rebuild, which would otherwise be free to delete it before it
    // is read below. The Release further down gives this reference back.
    old->AddRef();
    material->BuildProperties();
    material->SetFloat(shine, 0.4f);
    EXPECT_EQ(0.4f, material->GetFloat(shine));
    // The old sheet stops at 0.3, its value at the rebuild, while the material goes on to 0.4 in
    // the new one.
    EXPECT_EQ(0.3f, old->GetFloats().at(shine));
    old->Release();

    // A sheet dropped between two calls is built again before the store.
    material->InvalidateProperties();
    // There is no runtime sheet at this point, so a remembered address cannot be used; the value
    // has to reach both the rebuilt sheet and the saved one.
    material->SetFloat(shine, 0.6f);
    EXPECT_EQ(0.6f, material->GetFloat(shine));
    EXPECT_EQ(0.6f, material->GetSavedProperties().m_Floats.at(shine));
}

// A float set again through the remembered place still reaches the next draw
// of a program pass that reads it (the pass set up again with nothing else
// changed).
TEST_F(MaterialTest, AFloatSetAgainReachesTheProgramThatReadsIt)
{
    // The fragment program writes _Level straight to red, so the pixel shows which value the
    // uniform had at the draw.
    const std::string program = "!!GLES\n#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform mat4 glstate_matrix_mvp;\n"
                                "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
                                "#ifdef FRAGMENT\nuniform float _Level;\n"
                                "void main() { gl_FragColor = vec4(_Level, 0.0, 0.0, 1.0); }\n#endif\n";
    const std::string text = "Shader \"Test/Level\" { Properties { _Level (\"Level\", Float) = 0 } SubShader { Pass { "
                             "Cull Off ZTest Always Program \"vp\" { SubProgram \"gles \" { \"" +
                             program + "\" } } } } }";
    Material* material = NewMaterial(NewShader(text.c_str()));
    const int32_t level = PropertyID("_Level");
    // A colour-only clear leaves the pass state the device holds alone.
    auto drawnRed = [&]
    {
        const float black[4] = {0, 0, 0, 1};
        // Clears the colour and nothing else, so that the following SetPass meets the same pass as
        // before with just the float changed, which is the case a cache could get wrong.
        device->Clear(kGfxClearColor, black, 1.0f, 0);
        material->SetPass(0, 0);
        DrawImmediateQuad();
        return Channel(Pixel(8, 8), 0);
    };
    // Neighbouring values differ, and the first differs from the default 0, so a stale uniform
    // would show as 0 in place of 255 or the reverse on that very turn.
    for (float value : {1.0f, 0.0f, 1.0f, 0.0f})
    {
        material->SetFloat(level, value);
        EXPECT_NEAR(int(value * 255), drawnRed(), 2) << value;
    }
}
