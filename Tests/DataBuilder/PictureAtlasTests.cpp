// Atlases the builder draws from picture descriptions: shapes, frames with
// inner rectangles, bars by tenths, stars, glyphs and words through FreeType,
// packed in rows; and what a description cannot draw refused with its line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Geometry/Text/Font.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/DataBuilder/DataBuilderTestSupport.h"
#include "Tools/DataBuilder/PictureAtlas.h"

namespace
{
// Returns a pointer into the atlas's own list, so it holds only while that atlas is neither
// redrawn nor destroyed. An unknown name gives null, which the tests assert on before they use the
// region.
const AtlasRegion* RegionNamed(const DrawnAtlas& atlas, const std::string& name)
{
    for (const AtlasRegion& region : atlas.regions)
        if (region.name == name)
            return &region;
    return nullptr;
}

// The alpha of a pixel of a region, from the region's top-left corner.
int AlphaAt(const DrawnAtlas& atlas, const AtlasRegion& region, int x, int y)
{
    // Four bytes a pixel, rows top first, alpha last. With an atlas 64 wide and a region at 13, 9,
    // pixel 4, 1 is row 10, column 17: (10 * 64 + 17) * 4 + 3 = 2631. Nothing checks x and y
    // against the region, so a coordinate past its edge reads a neighbouring picture.
    return atlas.rgba[(size_t(region.y + y) * atlas.width + region.x + x) * 4 + 3];
}

int RedAt(const DrawnAtlas& atlas, const AtlasRegion& region, int x, int y)
{
    return atlas.rgba[(size_t(region.y + y) * atlas.width + region.x + x) * 4];
}
} // namespace

// All kinds share one atlas, so the positions checked below depend on the order and sizes of the
// description's lines. A line added or resized moves what is packed after it.
TEST(PictureAtlas, ShapesFramesBarsStarsAndGlyphsArePackedWithTheirRegions)
{
    DrawnAtlas atlas;
    std::string error;
    ASSERT_TRUE(DrawPictureAtlas(R"(# the kit's pictures
atlas Kit 64 64
rect Back 10 6 10 20 30 255
frame Button 12 8 3 200 0 0 255 0 200 0 255
bars Bar 12 4 1 255 255 255 255 0 0 255 255
star Star 16 255 220 0 255
glyphs Digit liberation2/LiberationSans-Bold.ttf 16 255 255 255 255 07
)",
                                 "kit.pictures", atlas, error))
        << error;
    EXPECT_EQ("Kit", atlas.name);
    ASSERT_EQ(64u * 64u * 4u, atlas.rgba.size());
    // 1 + 1 + 11 + 1 + 2 pictures, in rows a pixel apart.
    ASSERT_EQ(16u, atlas.regions.size());
    const AtlasRegion* back = RegionNamed(atlas, "Back");
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(0, back->x);
    EXPECT_EQ(0, back->y);
    // Pixel 9, 5 is the last one of a 10 by 6 picture, so the fill is checked up to its far
    // corner.
    EXPECT_EQ(10, RedAt(atlas, *back, 9, 5));
    const AtlasRegion* button = RegionNamed(atlas, "Button");
    ASSERT_NE(nullptr, button);
    EXPECT_EQ(11, button->x) << "a pixel after Back";
    // The inner rectangle is given in atlas coordinates, not relative to the frame. With a border
    // of 3 it starts at 11 + 3 = 14 and 0 + 3 = 3, and measures 12 - 6 = 6 by 8 - 6 = 2.
    EXPECT_EQ(14, button->innerX);
    EXPECT_EQ(3, button->innerY);
    EXPECT_EQ(6, button->innerWidth);
    EXPECT_EQ(2, button->innerHeight);
    EXPECT_EQ(200, RedAt(atlas, *button, 0, 0)) << "the edge";
    EXPECT_EQ(0, RedAt(atlas, *button, 5, 4)) << "the fill";
    // Bars: the inside (10 pixels) filled to tenths from the left; Bar3
    // starts a new row below the first (Back, Button, Bar0 to Bar2 end at
    // 62 of 64).
    const AtlasRegion* bar3 = RegionNamed(atlas, "Bar3");
    ASSERT_NE(nullptr, bar3);
    // Bar2 covers columns 50 to 61, so Bar3 would start at 63 and need 12 columns of the 64. It
    // wraps to column 0, and the row starts at 8 + 1 = 9, below the tallest picture of the first
    // row and the gap.
    EXPECT_EQ(0, bar3->x);
    EXPECT_EQ(9, bar3->y) << "the first row is 8 pixels high";
    const AtlasRegion* bar0 = RegionNamed(atlas, "Bar0");
    const AtlasRegion* bar4 = RegionNamed(atlas, "Bar4");
    const AtlasRegion* bar10 = RegionNamed(atlas, "Bar10");
    ASSERT_TRUE(bar0 && bar4 && bar10);
    // Second in its row: 12 pixels of Bar3 and one of gap.
    EXPECT_EQ(13, bar4->x);
    // The border takes column 0, so the inside runs from column 1 to 10. Bar0 fills none of it and
    // leaves it transparent, Bar4 fills columns 1 to 4 and stops before 5, and Bar10 reaches
    // column 10.
    EXPECT_EQ(0, AlphaAt(atlas, *bar0, 1, 1));
    EXPECT_EQ(255, AlphaAt(atlas, *bar4, 4, 1));
    EXPECT_EQ(0, AlphaAt(atlas, *bar4, 5, 1));
    EXPECT_EQ(255, AlphaAt(atlas, *bar10, 10, 1));
    const AtlasRegion* star = RegionNamed(atlas, "Star");
    ASSERT_NE(nullptr, star);
    EXPECT_EQ(255, AlphaAt(atlas, *star, 8, 8)) << "the centre";
    EXPECT_EQ(0, AlphaAt(atlas, *star, 0, 15)) << "a corner";
    // The point covers its pixels only in part, so any alpha above zero is accepted here, unlike
    // at the centre.
    EXPECT_GT(AlphaAt(atlas, *star, 8, 1), 0) << "the top point";
    // Glyphs: some coverage, and "0" differs from "7" (its centre is open).
    const AtlasRegion* zero = RegionNamed(atlas, "Digit0");
    const AtlasRegion* seven = RegionNamed(atlas, "Digit7");
    ASSERT_TRUE(zero && seven);
    int zeroCoverage = 0, sevenCoverage = 0;
    // Coverage is summed over a 16 by 16 square from each glyph's corner. Edge pixels are partly
    // covered, so the bounds count in whole opaque pixels: ten of them (2550) for "0" and five
    // (1275) for "7".
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            zeroCoverage += AlphaAt(atlas, *zero, x, y);
            sevenCoverage += AlphaAt(atlas, *seven, x, y);
        }
    EXPECT_GT(zeroCoverage, 255 * 10);
    EXPECT_GT(sevenCoverage, 255 * 5);
    // The samples are taken at different heights on purpose: the middle of the "0", which is open,
    // against the upper part of the "7", where its bar runs.
    EXPECT_NE(AlphaAt(atlas, *zero, 8, 8), AlphaAt(atlas, *seven, 8, 2));
    // The prefix "-" names the glyphs by their characters alone.
    DrawnAtlas bare;
    // The last word lists the characters to draw, so "09" makes two pictures, one for each digit.
    ASSERT_TRUE(DrawPictureAtlas("atlas Bare 64 32\nglyphs - liberation2/LiberationSans-Bold.ttf 16 255 255 255 255 09\n", "bare.pictures",
                                 bare, error))
        << error;
    ASSERT_EQ(2u, bare.regions.size());
    EXPECT_NE(nullptr, RegionNamed(bare, "0"));
    EXPECT_NE(nullptr, RegionNamed(bare, "9"));
}

// A word: a block of its fill with the text in its ink, centred; the
// corners keep the fill and the ink covers some of the middle row.
TEST(PictureAtlas, AWordIsItsTextInkedOnItsFill)
{
    DrawnAtlas atlas;
    std::string error;
    // After the size and font come the pixel size, the fill colour and the ink colour. The rest of
    // the line is the text, so the space in "Won it" belongs to it.
    ASSERT_TRUE(DrawPictureAtlas("atlas K 128 64\nword Won 96 32 liberation2/LiberationSans-Bold.ttf 24 0 200 0 255 255 255 255 255 "
                                 "Won it\n",
                                 "k.pictures", atlas, error))
        << error;
    const AtlasRegion* won = RegionNamed(atlas, "Won");
    ASSERT_NE(nullptr, won);
    EXPECT_EQ(96, won->width);
    EXPECT_EQ(32, won->height);
    for (int corner : {0, 95})
    {
        EXPECT_EQ(0, RedAt(atlas, *won, corner, 0)) << "the fill at the corners";
        EXPECT_EQ(255, AlphaAt(atlas, *won, corner, 31));
    }
    // The fill has no red and the ink has full red, so the red channel alone tells them apart. The
    // bounds start crossed, at 96 and 0, so that the first inked pixel sets both.
    int inked = 0, left = 96, right = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 96; ++x)
            if (RedAt(atlas, *won, x, y) > 128)
            {
                ++inked;
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_GT(inked, 40) << "the text is drawn";
    // The left margin is left and the right margin is 95 - right. Ink from 20 to 74 would give
    // margins of 20 and 21, a difference of 1. A few pixels are allowed because glyphs carry
    // uneven space at their sides.
    EXPECT_LT(std::abs(left - (95 - right)), 4) << "and centred: " << left << " to " << right;
}

// A text word is the build's text of its key drawn as a word line would
// draw it, in the first listed font that has its glyphs, a right-to-left
// text in display order: the same pixels as the word line written so.
TEST(PictureAtlas, ATextWordIsTheBuildsTextOfItsKeyInTheFirstFontThatDrawsIt)
{
    // These texts are stored in reading order, first letter first. The cases below hold the same
    // letters as they appear from left to right, so the letters of "win" are reversed there, while
    // in "stage" the "2-1" moves to the front unreversed.
    const std::map<std::string, std::string> texts = {{"win", "\xd7\xa0\xd7\x99\xd7\xa6\xd7\x97\xd7\x95\xd7\x9f"},
                                                      {"loss", "\xe6\x95\x97\xe5\x8c\x97"},
                                                      {"stage", "\xd7\xa9\xd7\x9c\xd7\x91 2-1"}};
    // The order of this list matters, since the first font with all the glyphs wins. "win" and
    // "stage" are expected from the first file, and "loss" only from the third.
    const std::string fonts = "liberation2/LiberationSans-Bold.ttf,dejavu/DejaVuSans-Bold.ttf,wqy/wqy-zenhei.ttc";
    struct Case
    {
        const char* key;
        const char* font;
        const char* shown; // the text in display order
    };
    const Case cases[] = {
        {"win", "liberation2/LiberationSans-Bold.ttf", "\xd7\x9f\xd7\x95\xd7\x97\xd7\xa6\xd7\x99\xd7\xa0"},
        {"loss", "wqy/wqy-zenhei.ttc", "\xe6\x95\x97\xe5\x8c\x97"},
        // A number among right-to-left letters keeps its own order.
        {"stage", "liberation2/LiberationSans-Bold.ttf", "2-1 \xd7\x91\xd7\x9c\xd7\xa9"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        DrawnAtlas keyed, written;
        std::string error;
        // A textword line takes the font list where a word line takes one font, and a key where
        // that has its text. The key is looked up in the map passed as the last argument.
        ASSERT_TRUE(DrawPictureAtlas(std::string("atlas K 160 48\ntextword W 150 40 ") + fonts +
                                         " 30 40 150 50 255 255 255 255 255 " + c.key + "\n",
                                     "k.pictures", keyed, error, &texts))
            << error;
        // The comparison picture names the expected font directly and gives the text already in
        // display order, so it needs no map.
        ASSERT_TRUE(DrawPictureAtlas(std::string("atlas K 160 48\nword W 150 40 ") + c.font +
                                         " 30 40 150 50 255 255 255 255 255 " + c.shown + "\n",
                                     "k.pictures", written, error))
            << error;
        // Compares whole atlases, 160 * 48 * 4 = 30720 bytes. A plain truth check keeps a mismatch
        // from printing both buffers.
        EXPECT_TRUE(keyed.rgba == written.rgba);
        // Two blank pictures would be equal as well, so the ink is counted separately. The fill's
        // red is 30 and the ink's is 255, which the threshold of 128 separates.
        int inked = 0;
        const AtlasRegion* w = RegionNamed(keyed, "W");
        ASSERT_NE(nullptr, w);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 150; ++x)
                inked += RedAt(keyed, *w, x, y) > 128;
        EXPECT_GT(inked, 40) << "the text is drawn";
    }
    DrawnAtlas atlas;
    std::string error;
    EXPECT_FALSE(DrawPictureAtlas("atlas K 160 48\ntextword W 150 40 " + fonts + " 30 0 0 0 255 255 255 255 255 none\n",
                                  "p", atlas, error, &texts));
    EXPECT_EQ("p:2: the text key 'none' has no text in the build's locale", error);
    // The key has a text this time, but the only font listed lacks its glyphs, and there is no
    // next one to fall back on.
    EXPECT_FALSE(DrawPictureAtlas("atlas K 160 48\ntextword W 150 40 liberation2/LiberationSans-Bold.ttf 30 0 0 0 255 "
                                  "255 255 255 255 loss\n",
                                  "p", atlas, error, &texts));
    EXPECT_EQ("p:2: none of the fonts liberation2/LiberationSans-Bold.ttf has every glyph of '\xe6\x95\x97\xe5\x8c\x97'",
              error);
}

TEST(PictureAtlas, WhatCannotBeDrawnIsRefusedWithItsLine)
{
    struct Case
    {
        const char* text;
        const char* message;
    };
    // Each text breaks one rule, and the whole message is compared, so its wording and line number
    // are fixed here. The frame of 4 with a border of 2 leaves 4 - 2 * 2 = 0 inside. Rectangle A
    // of 8 by 8 fills its atlas, so B is refused for room, while the two A's of 2 by 2 would both
    // fit and are refused for the name. A missing colour value, one of 300 and a negative size
    // share one message.
    const Case cases[] = {
        {"rect A 1 1 0 0 0 0\n", "p:1: the first line is 'atlas <name> <width> <height>'"},
        {"atlas K 8000 8\n", "p:1: expected 'atlas <name> <width> <height>' (sizes 1 to 4096)"},
        {"atlas K 8 8\nhexagon H 4\n", "p:2: unknown picture kind 'hexagon'"},
        {"atlas K 8 8\nrect A 4 4 0 0 0\n", "p:2: expected 'rect <name> <w> <h> <r> <g> <b> <a>' (sizes 1 to 1024)"},
        {"atlas K 8 8\nrect A 4 4 0 0 0 300\n", "p:2: expected 'rect <name> <w> <h> <r> <g> <b> <a>' (sizes 1 to 1024)"},
        {"atlas K 8 8\nrect A -4 4 0 0 0 0\n", "p:2: expected 'rect <name> <w> <h> <r> <g> <b> <a>' (sizes 1 to 1024)"},
        {"atlas K 8 8\nframe F 4 4 2 0 0 0 0 1 1 1 1\n", "p:2: the border of 'F' leaves no inside"},
        {"atlas K 8 8\nrect A 8 8 0 0 0 0\nrect B 1 1 0 0 0 0\n", "p:3: the atlas 'K' of 8 x 8 has no room for 'B'"},
        {"atlas K 8 8\nrect A 2 2 0 0 0 0\nrect A 2 2 0 0 0 0\n", "p:3: the picture 'A' is drawn twice"},
        {"atlas K 64 64\nglyphs G ../../etc/passwd 16 0 0 0 0 A\n",
         "p:2: the font '../../etc/passwd' must lie below /usr/share/fonts/truetype"},
        {"atlas K 64 64\nglyphs G liberation2/Missing.ttf 16 0 0 0 0 A\n",
         "p:2: the font /usr/share/fonts/truetype/liberation2/Missing.ttf cannot be read"},
        {"atlas K 64 64\nglyphs G liberation2/LiberationSans-Bold.ttf 16 0 0 0 0 A\xe4\xb8\xad\n",
         "p:2: the font liberation2/LiberationSans-Bold.ttf has no glyph for '\xe4\xb8\xad'"},
        {"atlas K 64 64\nword W 20 10 liberation2/LiberationSans-Bold.ttf 16 0 0 0 255 255 255 255 255 Victory\n",
         "p:2: the text 'Victory' does not fit its picture of 20 x 10"},
        {"atlas K 64 64\nword W 20 10 liberation2/LiberationSans-Bold.ttf 16 0 0 0 255 255 255 255 255\n",
         "p:2: a word line needs a text of UTF-8"},
        {"# nothing\n", "p:1: the description names no atlas"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // A new atlas and error for each case, so that no result of the case before can satisfy
        // the checks.
        DrawnAtlas atlas;
        std::string error;
        EXPECT_FALSE(DrawPictureAtlas(c.text, "p", atlas, error));
        EXPECT_EQ(c.message, error);
    }
}

using PictureBuild = BuiltFolderTest;

TEST_F(PictureBuild, ADrawnAtlasBecomesItsTextureAndItsPictureNamesResolve)
{
    // The draw line names this file, so it has to exist before Build runs. Top is as wide as the
    // atlas, so Rest wraps below it, and 1 row, 1 row of gap and 6 rows fill the height of 8
    // exactly.
    WriteInput("Kit.pictures", "atlas Kit 16 8\nrect Top 16 1 255 0 0 255\nrect Rest 16 6 0 0 255 255\n");
    std::string error;
    ASSERT_TRUE(Build("file sharedassets0.assets\nobject 1 Texture2D\n  draw Kit.pictures\nobject 2 GameObject\n"
                      "  m_Name = picture \"Rest\"\nobject 3 Camera\n  m_NormalizedViewPortRect = picture \"Rest\"\n"
                      "object 4 Camera\n  m_NormalizedViewPortRect = picture \"Top\"\n",
                      error))
        << error;
    // The refused builds use the same output path as the good one. The loads further down
    // therefore rely on a refused build leaving the earlier sharedassets0.assets in place.
    EXPECT_FALSE(Build("file a\nobject 1 Texture2D\n  draw Kit.pictures\nobject 2 GameObject\n"
                       "  m_Name = picture \"Bottom\"\n",
                       error));
    EXPECT_EQ("kit.txt:5: the picture 'Bottom' is no region of a drawn atlas (object 2 GameObject, field m_Name)",
              error);
    EXPECT_FALSE(Build("file a\nobject 1 GameObject\n  draw Kit.pictures\n", error));
    EXPECT_EQ("kit.txt:3: the class GameObject takes no image (object 1 GameObject)", error);

    OpenBuiltFolder();
    auto* texture = CastToClass<Texture2D>(Loaded("sharedassets0.assets", 1));
    ASSERT_NE(nullptr, texture);
    EXPECT_STREQ("Kit", texture->GetName());
    // Into a rectangle the picture writes where it lies in the texture: the
    // second block's six rows at the texture's bottom (an empty row parts
    // them from the top row).
    auto* camera = CastToClass<Camera>(Loaded("sharedassets0.assets", 3));
    ASSERT_NE(nullptr, camera);
    // Viewport rectangles are fractions counted from the bottom. Rest covers atlas rows 2 to 7
    // from the top, which are rows 0 to 5 from the bottom, so y is 0 and the height 6/8. Top is
    // atlas row 0, the eighth row from the bottom, so its y is 7/8.
    const Rectf rest = camera->GetNormalizedViewportRect();
    EXPECT_FLOAT_EQ(0.0f, rest.x);
    EXPECT_FLOAT_EQ(0.0f, rest.y);
    EXPECT_FLOAT_EQ(1.0f, rest.width);
    EXPECT_FLOAT_EQ(6.0f / 8.0f, rest.height);
    auto* topCamera = CastToClass<Camera>(Loaded("sharedassets0.assets", 4));
    ASSERT_NE(nullptr, topCamera);
    const Rectf top = topCamera->GetNormalizedViewportRect();
    EXPECT_FLOAT_EQ(7.0f / 8.0f, top.y);
    EXPECT_FLOAT_EQ(1.0f / 8.0f, top.height);
    ASSERT_EQ(16, texture->GetPixelWidth());
    ASSERT_EQ(8, texture->GetPixelHeight());
    // Rows bottom-up: the atlas's top row (red) is the texture's last.
    const uint8_t* texels = texture->GetRawImageData();
    // Row 7 starts at texel 7 * 16 = 112, byte 448, where red is stored, with blue two bytes on.
    // Row 5 is the uppermost row of the blue block, and row 6 between them is the gap.
    EXPECT_EQ(255, texels[(7 * 16) * 4]);
    EXPECT_EQ(0, texels[(7 * 16) * 4 + 2]);
    EXPECT_EQ(255, texels[(5 * 16) * 4 + 2]) << "a row of the blue block";
}

// An exported atlas is also written below the output folder as a PNG file
// (a picture a peer serves for download), rows top first; an export out of
// the output folder, or twice, is refused.
TEST_F(PictureBuild, AnExportedAtlasIsWrittenAsAPngFileBelowTheOutputFolder)
{
    WriteInput("Banner.pictures", "atlas Banner 4 4\nrect Top 4 1 255 0 0 255\nrect Low 4 1 0 0 255 255\n");
    std::string error;
    ASSERT_TRUE(Build("file sharedassets0.assets\nobject 1 Texture2D\n  draw Banner.pictures\n  export pictures/Banner.png\n",
                      error))
        << error;
    std::string png;
    ASSERT_TRUE(ReadFileToString(m_Folder + "/out/pictures/Banner.png", png));
    // The signature takes 8 bytes and the IHDR chunk 25 (length 4, tag 4, data 13, checksum 4).
    // More than 33 means that something follows the header.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(0, png.compare(0, 8, "\x89PNG\r\n\x1a\n", 8));
    // The header's width and height (big-endian, after the IHDR tag).
    EXPECT_EQ(std::string("\0\0\0\x04\0\0\0\x04", 8), png.substr(16, 8));
    struct Case
    {
        const char* text;
        const char* message;
    };
    // The second case exports under two different names and is still refused: the limit is one
    // export for an object, not one for a file name.
    const Case cases[] = {
        {"file a\nobject 1 Texture2D\n  draw Banner.pictures\n  export ../Banner.png\n",
         "kit.txt:4: the export '../Banner.png' must lie below the output folder (object 1 Texture2D)"},
        {"file a\nobject 1 Texture2D\n  draw Banner.pictures\n  export a.png\n  export b.png\n",
         "kit.txt:5: the object is exported already"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::string caseError;
        EXPECT_FALSE(Build(c.text, caseError));
        EXPECT_EQ(c.message, caseError);
    }
}

TEST_F(PictureBuild, DynamicFontsOverSystemFontFilesTakeTheirGlyphTextures)
{
    std::string error;
    // A font line gives the file, the pixel size and the path id of the glyph texture. Both
    // textures are described after the fonts that name them, so the id has to resolve forward.
    ASSERT_TRUE(Build("file sharedassets0.assets\nobject 1 Font\n  font wqy/wqy-zenhei.ttc 24 2\nobject 2 Texture2D\n"
                      "object 3 Font\n  font liberation2/LiberationSans-Regular.ttf 32 4\n  m_DefaultMaterial = ref 5\n"
                      "object 4 Texture2D\nobject 5 Material\n",
                      error))
        << error;
    struct Case
    {
        const char* text;
        const char* message;
    };
    // The last case has a pixel size below 4 and also names a texture that is not described. Its
    // message shows that the form of the line is checked before the texture is looked up.
    const Case cases[] = {
        {"file a\nobject 1 Font\n  font wqy/wqy-zenhei.ttc 24 2\n",
         "kit.txt:3: the glyph texture 2 is no Texture2D described in 'a' (object 1 Font)"},
        {"file a\nobject 1 Font\n  font ../../etc/passwd 24 2\nobject 2 Texture2D\n",
         "kit.txt:3: the font '../../etc/passwd' must lie below /usr/share/fonts/truetype (object 1 Font)"},
        {"file a\nobject 1 Font\n  font dejavu/Missing.ttf 24 2\nobject 2 Texture2D\n",
         "kit.txt:3: the font /usr/share/fonts/truetype/dejavu/Missing.ttf cannot be read (object 1 Font)"},
        {"file a\nobject 1 Texture2D\n  font dejavu/DejaVuSans.ttf 24 1\n",
         "kit.txt:3: the class Texture2D takes no font (object 1 Texture2D)"},
        {"file a\nobject 1 Font\n  font dejavu/DejaVuSans.ttf 2 2\n",
         "kit.txt:3: expected 'font <file> <pixel size 4 to 256> <glyph texture path id>'"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::string caseError;
        EXPECT_FALSE(Build(c.text, caseError));
        EXPECT_EQ(c.message, caseError);
    }
    OpenBuiltFolder();
    auto* ideographs = CastToClass<Font>(Loaded("sharedassets0.assets", 1));
    auto* latin = CastToClass<Font>(Loaded("sharedassets0.assets", 3));
    auto* glyphs = CastToClass<Texture2D>(Loaded("sharedassets0.assets", 2));
    ASSERT_TRUE(ideographs && latin && glyphs);
    // The description sets no m_Name on either font, so these names have to come from the font
    // files themselves.
    EXPECT_STREQ("WenQuanYi Zen Hei", ideographs->GetName());
    EXPECT_STREQ("Liberation Sans", latin->GetName());
    EXPECT_GT(ideographs->GetFontData().size(), 1000000u) << "the whole font file";
    // The font's texture reference has to lead to the very object loaded from path id 2, not to a
    // copy of it.
    EXPECT_EQ(glyphs->GetInstanceID(), ideographs->GetTexture().GetInstanceID());
    EXPECT_EQ(24, ideographs->GetFontSize());
    // The description refers to the material by path id, which becomes an instance id on loading,
    // so the expected value is translated the same way.
    EXPECT_EQ(GetPersistentManagerInstance()->InstanceIDForPath("sharedassets0.assets", 5),
              latin->GetDefaultMaterial().GetInstanceID())
        << "the described material stays";
}
