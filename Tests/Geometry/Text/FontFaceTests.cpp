#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <vector>

#include "Runtime/Geometry/Text/FontRasterizer.h"
#include "Runtime/Geometry/Text/SystemFontLookup.h"
#include "Tests/Geometry/GeometryTestSupport.h"
#include "Tests/Geometry/Text/FontTestSupport.h"

namespace
{
class FontFaceTest : public FontTest
{
protected:
    // A dynamic font with no file of its own that asks for `families`.
    Font* MakeFamilyFont(std::vector<std::string> families, int fontSize = 20)
    {
        Font* font = MakeDynamicFont({}, fontSize, "families");
        font->SetFontNames(families);
        return font;
    }
    static std::string FamilyOf(FT_FaceRec_* face) { return face && face->family_name ? face->family_name : ""; }
};

TEST_F(FontFaceTest, SystemFolderListsFontFilesByExtensionAndDescribesKnownNames)
{
    AddSystemFont("Georgia.ttf", KORVA_TEST_SERIF);
    AddSystemFont("GeorgiaBold.ttf", KORVA_TEST_SERIF_BOLD);
    AddSystemFont("Georgia.ttf.tmp", KORVA_TEST_SERIF);
    AddSystemFont("Georgia.bak", KORVA_TEST_SERIF);
    AddSystemFont("Extra.TTF", KORVA_TEST_SANS_BOLD);
    AddSystemFont("HiraginoKakuGothicProNW6.otf", KORVA_TEST_CJK);
    AddSystemFont("Zapfino.ttf", KORVA_TEST_SANS);
    AddSystemFont("Collection.ttc", KORVA_TEST_CJK);

    std::vector<std::string> files = ListSystemFontFiles();
    std::vector<std::string> names;
    for (const std::string& f : files)
        names.push_back(f.substr(f.find_last_of('/') + 1));
    EXPECT_EQ((std::vector<std::string>{"Collection.ttc", "Extra.TTF", "Georgia.ttf", "GeorgiaBold.ttf",
                                        "HiraginoKakuGothicProNW6.otf", "Zapfino.ttf"}),
              names);

    const SystemFontMap& map = GetSystemFontMap();
    // Known names come from the table (the files hold Liberation and
    // WenQuanYi faces), unknown ones from FreeType, every face of a
    // collection that is not in the table.
    ASSERT_TRUE(map.count({"Georgia", 0}));
    EXPECT_EQ(folder + "/Georgia.ttf", map.at({"Georgia", 0}).path);
    EXPECT_EQ(folder + "/GeorgiaBold.ttf", map.at({"Georgia", 1}).path);
    EXPECT_EQ(folder + "/HiraginoKakuGothicProNW6.otf", map.at({"Hiragino Kaku Gothic ProN", 1}).path);
    EXPECT_TRUE(map.count({"Zapfino", 2}));
    EXPECT_EQ(folder + "/Extra.TTF", map.at({"Liberation Sans", 1}).path);
    ASSERT_TRUE(map.count({"WenQuanYi Zen Hei", 0}));
    ASSERT_TRUE(map.count({"WenQuanYi Zen Hei Mono", 0}));
    EXPECT_EQ(1, map.at({"WenQuanYi Zen Hei Mono", 0}).faceIndex);
    EXPECT_FALSE(map.count({"Liberation Serif", 0})); // Georgia.ttf was never opened
}

TEST_F(FontFaceTest, CanonicalStyleNameReplacesAnEarlierFaceOfTheSameKey)
{
    // Both files describe as ("Liberation Sans", bold); the later one with
    // the style name "Bold" wins over the first listed.
    AddSystemFont("A.ttf", KORVA_TEST_SANS_BOLD);
    AddSystemFont("B.ttf", KORVA_TEST_SANS_BOLD);
    EXPECT_EQ(folder + "/B.ttf", GetSystemFontMap().at({"Liberation Sans", 1}).path);
}

TEST_F(FontFaceTest, FallbackFamiliesRunFromArialToLastResort)
{
    const std::vector<std::string>& families = GetFallbackFontFamilies();
    ASSERT_EQ(11u, families.size());
    EXPECT_EQ("Arial", families.front());
    EXPECT_EQ("LastResort", families.back());
}

TEST_F(FontFaceTest, FamilySearchStripsBoldAndFallsBackToSystemFamilies)
{
    AddSystemFont("_H_Helvetica.ttf", KORVA_TEST_SANS);
    AddSystemFont("ArialBold.ttf", KORVA_TEST_SANS_BOLD);
    AddSystemFont("STHeiti-Light.ttc", KORVA_TEST_CJK);
    Font* font = MakeFamilyFont({"Helvetica Bold"});
    const std::vector<PPtr<Font>> none;

    // "Helvetica Bold" is no family: its regular face serves in bold.
    FT_FaceRec_* face = FindFaceForCharacter(font->GetFaceMap(), font->GetFontNames(), none, 0, 'A');
    ASSERT_NE(nullptr, face);
    EXPECT_TRUE(font->GetFaceMap().count({"Helvetica", 0}));
    // Bold is asked for first, and there is no bold Helvetica: plain is used.
    EXPECT_FALSE(font->GetFaceMap().count({"Helvetica", 1}));

    // A CJK character: Helvetica lacks it, the fallback family Heiti TC has it.
    FT_FaceRec_* cjk = FindFaceForCharacter(font->GetFaceMap(), font->GetFontNames(), none, 0, 0x4E2D);
    ASSERT_NE(nullptr, cjk);
    EXPECT_EQ("WenQuanYi Zen Hei", FamilyOf(cjk));
    EXPECT_EQ(nullptr, FindFaceForCharacter(font->GetFaceMap(), font->GetFontNames(), none, 0, 0x10FFFD));
}

TEST_F(FontFaceTest, SystemFileThatFailsToOpenIsNotTriedAgain)
{
    std::string broken = folder + "/Verdana.ttf";
    {
        std::ofstream out(broken, std::ios::binary);
        out << "not a font";
    }
    Font* font = MakeFamilyFont({"Verdana"});
    const std::vector<PPtr<Font>> none;
    EXPECT_EQ(nullptr, FindFace(font->GetFaceMap(), {"Verdana", 0}, none));
    ASSERT_TRUE(font->GetFaceMap().count({"Verdana", 0}));
    // A good file in its place is not looked at: the empty entry answers.
    RemovePathTree(broken);
    AddSystemFont("Verdana.ttf", KORVA_TEST_SANS);
    EXPECT_EQ(nullptr, FindFace(font->GetFaceMap(), {"Verdana", 0}, none));
}

TEST_F(FontFaceTest, BoldOnlyFileServesPlainRequestsToo)
{
    Font* font = MakeDynamicFont(ReadFontFile(KORVA_TEST_SANS_BOLD), 20);
    EXPECT_TRUE(font->GetFaceMap().count({"Liberation Sans", 1}));
    EXPECT_TRUE(font->GetFaceMap().count({"Liberation Sans", 0}));
    Font::RenderedGlyph plain, bold;
    ASSERT_TRUE(font->RenderGlyph('H', 0, 0, &plain));
    ASSERT_TRUE(font->RenderGlyph('H', 0, 1, &bold));
    // The face is bold already: no synthetic widening.
    EXPECT_EQ(plain.width, bold.width);
}

TEST_F(FontFaceTest, SyntheticBoldWidensAndItalicShears)
{
    Font* font = MakeDynamicFont(ReadFontFile(KORVA_TEST_SANS), 40);
    Font::RenderedGlyph plain, bold, italic, both;
    ASSERT_TRUE(font->RenderGlyph('I', 0, 0, &plain));
    ASSERT_TRUE(font->RenderGlyph('I', 0, 1, &bold));
    ASSERT_TRUE(font->RenderGlyph('I', 0, 2, &italic));
    ASSERT_TRUE(font->RenderGlyph('I', 0, 3, &both));
    // The stem of 'I' is as tall as the cap height: a 0.25 shear moves its
    // top by a quarter of that.
    EXPECT_NEAR(plain.width * 1.25, bold.width, 2.0);
    EXPECT_NEAR(plain.width + 0.25 * plain.height, italic.width, 2.0);
    EXPECT_NEAR(plain.width * 1.25 + 0.25 * plain.height, both.width, 2.0);
    EXPECT_EQ(plain.height, italic.height);
    EXPECT_GT(bold.advance, plain.advance);
}

TEST_F(FontFaceTest, RenderingModesGiveLoadFlagsAndMonochromeGlyphs)
{
    EXPECT_EQ(FT_LOAD_NO_HINTING, FontRenderingModeToLoadFlags(0));
    EXPECT_EQ(FT_LOAD_DEFAULT, FontRenderingModeToLoadFlags(1));
    EXPECT_EQ(FT_LOAD_TARGET_MONO, FontRenderingModeToLoadFlags(2));
    EXPECT_EQ(FT_LOAD_NO_HINTING, FontRenderingModeToLoadFlags(3));

    Font* font = MakeDynamicFont(ReadFontFile(KORVA_TEST_SANS), 24);
    font->SetFontRenderingMode(2);
    Font::RenderedGlyph mono;
    ASSERT_TRUE(font->RenderGlyph('O', 0, 0, &mono));
    ASSERT_NE(nullptr, mono.pixels);
    bool sawInk = false;
    for (int y = 0; y < mono.height; ++y)
        for (int x = 0; x < mono.width; ++x)
        {
            uint8_t v = mono.pixels[y * mono.pitch + x];
            ASSERT_TRUE(v == 0 || v == 255) << int(v);
            sawInk |= v == 255;
        }
    EXPECT_TRUE(sawInk);

    font->SetFontRenderingMode(5);
    Font::RenderedGlyph unknown, plain;
    {
        Capture log;
        ASSERT_TRUE(font->RenderGlyph('O', 0, 0, &unknown));
        EXPECT_TRUE(log.Has("Unknown font rendering mode."));
    }
    // A rendered glyph's pixels live only until the next render: keep a copy.
    ASSERT_TRUE(unknown.pixels);
    const std::vector<uint8_t> unknownPixels(unknown.pixels, unknown.pixels + unknown.pitch * unknown.height);
    font->SetFontRenderingMode(0);
    ASSERT_TRUE(font->RenderGlyph('O', 0, 0, &plain));
    EXPECT_EQ(plain.width, unknown.width);
    EXPECT_EQ(plain.height, unknown.height);
    ASSERT_EQ(size_t(plain.pitch * plain.height), unknownPixels.size());
    EXPECT_TRUE(std::equal(plain.pixels, plain.pixels + plain.pitch * plain.height, unknownPixels.begin()));
}

TEST_F(FontFaceTest, GlyphQuadSitsOnTheBaselineBelowTheAscent)
{
    Font* font = MakeDynamicFont(ReadFontFile(KORVA_TEST_SANS), 32);
    Font::RenderedGlyph x, space;
    ASSERT_TRUE(font->RenderGlyph('x', 0, 0, &x));
    EXPECT_EQ(float(x.width), x.vert.width);
    EXPECT_EQ(-float(x.height), x.vert.height);
    EXPECT_GT(x.vert.y, 0.0f); // the top of 'x' is above the baseline
    ASSERT_TRUE(font->RenderGlyph(' ', 0, 0, &space));
    EXPECT_EQ(nullptr, space.pixels);
    EXPECT_GT(space.advance, 0.0f);
    EXPECT_EQ(space.advance, std::floor(space.advance));
}

TEST_F(FontFaceTest, DamagedFontFilesAreRefusedWithTheirName)
{
    std::vector<uint8_t> good = ReadFontFile(KORVA_TEST_SANS);
    ASSERT_GT(good.size(), 1000u);
    std::vector<uint8_t> truncated(good.begin(), good.begin() + 200);
    std::vector<uint8_t> halved(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2));
    std::vector<uint8_t> corrupted = good;
    for (size_t i = 0; i < 64; ++i)
        corrupted[i] = uint8_t(0xA5 ^ i);
    for (const std::vector<uint8_t>* bytes : {&truncated, &halved, &corrupted})
    {
        Capture log;
        Font* font = MakeDynamicFont(*bytes, 16, "Broken Face");
        EXPECT_TRUE(log.Has("Failed to load font from memory")) << log.Text();
        EXPECT_TRUE(log.Has("Broken Face"));
        // Requests still work; the characters have no glyphs of this font.
        uint16_t text[] = {'A', 'B'};
        EXPECT_TRUE(font->RequestCharacters(text, 2, 0, 0));
        EXPECT_EQ(0.0f, font->GetCharacterAdvance('A', 0, 0));
    }
}
} // namespace

namespace
{
TEST_F(FontFaceTest, RasterizerShutdownClosesTheFacesOfLiveFonts)
{
    AddSystemFont("Arial.ttf", KORVA_TEST_SANS);
    Font* font = MakeDynamicFont(ReadFontFile(KORVA_TEST_SANS_BOLD), 20);
    font->SetFontNames({"Arial"});
    Font::RenderedGlyph glyph;
    ASSERT_TRUE(font->RenderGlyph(0x2014, 0, 0, &glyph));
    ASSERT_FALSE(font->GetFaceMap().empty());
    // The library goes before the font: the font keeps no face of it, and
    // destroying the font later closes nothing twice.
    Font::CleanupClass();
    EXPECT_TRUE(font->GetFaceMap().empty());
    EXPECT_FALSE(font->RenderGlyph('A', 0, 0, &glyph));
    Font::InitializeClass();
    ASSERT_NE(nullptr, GetFontRasterizerLibrary());
    EXPECT_TRUE(font->RenderGlyph('A', 0, 0, &glyph)); // the system face opens again
}

// A start-up while the rasterizer runs keeps its library and the faces
// opened in it (a new library would lose the first for good).
TEST_F(FontFaceTest, ASecondStartUpKeepsTheLibraryAndItsFaces)
{
    AddSystemFont("Arial.ttf", KORVA_TEST_SANS);
    Font* font = MakeDynamicFont(ReadFontFile(KORVA_TEST_SANS_BOLD), 20);
    font->SetFontNames({"Arial"});
    Font::RenderedGlyph glyph;
    ASSERT_TRUE(font->RenderGlyph('A', 0, 0, &glyph));
    FT_LibraryRec_* const library = GetFontRasterizerLibrary();
    ASSERT_NE(nullptr, library);
    const auto faces = font->GetFaceMap();
    ASSERT_FALSE(faces.empty());
    Font::InitializeClass();
    EXPECT_EQ(library, GetFontRasterizerLibrary());
    EXPECT_EQ(faces, font->GetFaceMap());
    EXPECT_TRUE(font->RenderGlyph('B', 0, 0, &glyph));
}
} // namespace
