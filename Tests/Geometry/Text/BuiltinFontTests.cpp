// The built-in font and the system font folder as the data builder makes
// them for the player.
#include <ft2build.h>
#include FT_FREETYPE_H

#include "Runtime/Core/Files/File.h"
#include "Runtime/Geometry/Text/FontRasterizer.h"
#include "Runtime/Geometry/Text/SystemFontLookup.h"
#include "Runtime/Player/Resources/ResourceManager.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Tests/Geometry/GeometryTestSupport.h"
#include "Tests/Geometry/Text/FontTestSupport.h"
#include "Tools/DataBuilder/SystemFontFolder.h"
#include "Tests/SampleDescriptionSupport.h"

namespace
{
class BuiltinFontTest : public FontTest
{
protected:
    // A null face or one without a family name reads as an empty string, so a failed lookup shows
    // as a mismatch, not a crash.
    static std::string FamilyOf(FT_FaceRec_* face) { return face && face->family_name ? face->family_name : ""; }
};

// Checks the lookup face by face, then through a glyph request on the same font, which needs the
// chosen faces to yield real advances.
TEST_F(BuiltinFontTest, SystemFontFolderServesTheTableFamiliesAndFallbacks)
{
    std::string error;
    ASSERT_TRUE(WriteSystemFontFolder(folder, error)) << error;
    Font* font = MakeDynamicFont({}, 20, "system");
    font->SetFontNames({"Times New Roman Bold"});
    const std::vector<PPtr<Font>> none;
    struct Case
    {
        uint32_t character;
        // The style is 0 in every row, so bold comes from the name "Times New Roman Bold" alone.
        unsigned style;
        const char* family;
        bool bold;
    } cases[] = {
        {'A', 0, "Liberation Serif", true},      // "Times New Roman" in bold
        {0x4E2D, 0, "WenQuanYi Zen Hei", false}, // CJK: a fallback family
        {0xAC00, 0, "WenQuanYi Zen Hei", false}, // Hangul
        {0x0E01, 0, "Unifont", false},           // Thai: only the last resort has it
    };
    for (const Case& c : cases)
    {
        FT_FaceRec_* face = FindFaceForCharacter(font->GetFaceMap(), font->GetFontNames(), none, c.style, c.character);
        EXPECT_EQ(c.family, FamilyOf(face)) << c.character;
        // The family check has already failed on a null face; this guard lets the rest of the
        // table run.
        if (face)
            EXPECT_EQ(c.bold, (face->style_flags & FT_STYLE_FLAG_BOLD) != 0) << c.character;
    }
    // Each of these fits one 16-bit unit, so three units are three characters.
    uint16_t text[] = {'A', 0x4E2D, 0x0E01};
    ASSERT_TRUE(font->RequestCharacters(text, 3, 0, 0));
    for (uint16_t c : text)
        EXPECT_GT(font->GetCharacterAdvance(c, 0, 0), 0.0f) << c;
}

// Builds a data folder, points the managers at it and loads the font from there. The order
// matters: the persistent manager is replaced before the remap is set on it, and the resources are
// built once the path leads to the new file.
TEST_F(BuiltinFontTest, TheSampleFolderCarriesTheBuiltinFontAsLastResort)
{
    std::string text, error;
    ASSERT_TRUE(ReadFileToString(KORVA_SAMPLE_DATA_DESCRIPTION, text));
    DataDescription description;
    ASSERT_TRUE(ParseDataDescription(text, "SampleData.txt", description, error)) << error;
    PrepareSampleDescriptionWithoutScriptFields(description, KORVA_SAMPLE_DATA_DESCRIPTION);
    {
        Capture quiet;
        ASSERT_TRUE(BuildDataFolder(description, "SampleData.txt", folder + "/data", error)) << error;
    }
    CleanupPersistentManager();
    CreatePathNamePersistentManager();
    SetBaseFolder(folder + "/data");
    GetPersistentManagerInstance()->SetPathRemap(kDefaultResourcesPath, folder + "/data/korva default resources");
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    resources.Build(kDefaultResourcesPath);

    Font* builtin = CastToClass<Font>(resources.GetResource(Font::GetClassIDStatic(), "Arial.ttf"));
    ASSERT_NE(nullptr, builtin);
    EXPECT_TRUE(builtin->IsDynamic());
    EXPECT_EQ((std::vector<std::string>{"Liberation Sans", "Arial"}), builtin->GetFontNames());
    EXPECT_NE(nullptr, CastToClass<Texture2D>(builtin->GetTexture().Dereference()));
    // The letter l comes twice, so the request also covers a repeated character.
    uint16_t hello[] = {'H', 'e', 'l', 'l', 'o'};
    ASSERT_TRUE(builtin->RequestCharacters(hello, 5, 0, 0));
    EXPECT_GT(builtin->GetCharacterAdvance('H', 0, 0), 0.0f);

    // A font whose families no face serves (the system folder is empty)
    // takes its glyphs from the built-in font's own faces.
    Font* orphan = MakeDynamicFont({}, 20, "orphan");
    orphan->SetFontNames({"No Such Family"});
    uint16_t a[] = {'A'};
    ASSERT_TRUE(orphan->RequestCharacters(a, 1, 0, 0));
    EXPECT_GT(orphan->GetCharacterAdvance('A', 0, 0), 0.0f);
    // A system font that maps the character wins over the built-in one.
    AddSystemFont("CourierNew.ttf", "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf");
    // The orphan's lookup ran before this font was added; the map is dropped so that the next
    // lookup sees the new file.
    DeleteSystemFontMap();
    Font* courier = MakeDynamicFont({}, 20, "courier");
    courier->SetFontNames({"Courier New"});
    ASSERT_TRUE(courier->RequestCharacters(a, 1, 0, 0));
    Font::RenderedGlyph mono, sans;
    ASSERT_TRUE(courier->RenderGlyph('i', 0, 0, &mono));
    // The built-in font is asked for 20, the size the Courier font was made with, so the advances
    // differ by face and not by size.
    ASSERT_TRUE(builtin->RenderGlyph('i', 20, 0, &sans));
    EXPECT_NE(sans.advance, mono.advance); // monospaced 'i' is as wide as any letter

    // The resource manager and base folder are shared state that refers to this test's data, so
    // both are reset at the end.
    resources.Clear();
    ClearBaseFolder();
}
} // namespace
