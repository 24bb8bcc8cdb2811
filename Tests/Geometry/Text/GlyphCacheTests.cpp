#include "Runtime/Geometry/Text/FontRasterizer.h"
#include "Tests/Geometry/GeometryTestSupport.h"
#include "Tests/Geometry/Text/FontTestSupport.h"

namespace
{
class GlyphCacheTest : public FontTest
{
protected:
    Font* MakeSans(int size, int padding = 0, int spacing = 1)
    {
        Font* font = MakeDynamicFont(ReadFontFile(KORVA_TEST_SANS), size);
        font->SetCharacterPadding(padding);
        font->SetCharacterSpacing(spacing);
        return font;
    }
    static bool Request(Font* font, std::u16string text, int size = 0, unsigned style = 0)
    {
        return font->RequestCharacters(reinterpret_cast<const uint16_t*>(text.data()), int(text.size()), size, style);
    }
    // The glyph's texture rectangle in texels.
    static void Texels(const Font& font, const CharacterInfo& info, int* x, int* y, int* w, int* h)
    {
        *x = int(std::lround(info.uv.x * font.GetTextureWidth()));
        *w = int(std::lround(info.uv.width * font.GetTextureWidth()));
        *h = int(std::lround(-info.uv.height * font.GetTextureHeight()));
        *y = int(std::lround(info.uv.y * font.GetTextureHeight())) - *h;
    }
    const CharacterInfo& Find(Font* font, uint32_t c)
    {
        for (const CharacterInfo& info : font->GetCharacterRects())
            if (info.index == c)
                return info;
        ADD_FAILURE() << "no glyph " << c;
        static CharacterInfo none;
        return none;
    }
};

TEST_F(GlyphCacheTest, GlyphRectanglesFollowTheRasterisedBitmapWithPadding)
{
    for (int padding : {0, 1, 3})
    {
        Font* font = MakeSans(24, padding);
        Font::RenderedGlyph g;
        ASSERT_TRUE(font->RenderGlyph('H', 0, 0, &g));
        ASSERT_TRUE(Request(font, u"H"));
        const CharacterInfo& h = Find(font, 'H');
        int x, y, w, hh;
        Texels(*font, h, &x, &y, &w, &hh);
        // The first glyph of a block lands at the corner; padding widens
        // the quad and the texture rectangle on every side.
        EXPECT_EQ(0, x);
        EXPECT_EQ(0, y);
        EXPECT_EQ(g.width + 2 * padding, w);
        EXPECT_EQ(g.height + 2 * padding, hh);
        EXPECT_FALSE(h.flipped);
        EXPECT_EQ(g.vert.x - padding, h.vert.x);
        EXPECT_EQ(g.vert.y + padding, h.vert.y);
        EXPECT_EQ(g.vert.width + 2 * padding, h.vert.width);
        EXPECT_EQ(g.vert.height - 2 * padding, h.vert.height);
        EXPECT_EQ(g.advance, h.width);
    }
}

TEST_F(GlyphCacheTest, WideGlyphsAreStoredRotated)
{
    Font* font = MakeSans(40);
    Font::RenderedGlyph dash;
    ASSERT_TRUE(font->RenderGlyph(0x2014, 0, 0, &dash)); // em dash: much wider than high
    ASSERT_GT(dash.width, dash.height);
    ASSERT_TRUE(Request(font, u"\u2014"));
    const CharacterInfo& info = Find(font, 0x2014);
    int x, y, w, h;
    Texels(*font, info, &x, &y, &w, &h);
    EXPECT_TRUE(info.flipped);
    EXPECT_EQ(dash.height, w);
    EXPECT_EQ(dash.width, h);
    EXPECT_EQ(float(dash.width), info.vert.width); // the quad is not rotated
}

TEST_F(GlyphCacheTest, PackedGlyphsNeverOverlapAndKeepTheirSpacing)
{
    Font* font = MakeSans(18, 1, 2);
    std::u16string text;
    for (char16_t c = 33; c < 127; ++c)
        text += c;
    ASSERT_TRUE(Request(font, text));
    const std::vector<CharacterInfo>& glyphs = font->GetCharacterRects();
    ASSERT_EQ(text.size(), glyphs.size());
    struct Box
    {
        int x, y, w, h;
    };
    std::vector<Box> boxes;
    for (const CharacterInfo& info : glyphs)
    {
        Box b;
        Texels(*font, info, &b.x, &b.y, &b.w, &b.h);
        ASSERT_GE(b.x, 0);
        ASSERT_GE(b.y, 0);
        ASSERT_LE(b.x + b.w, font->GetTextureWidth());
        ASSERT_LE(b.y + b.h, font->GetTextureHeight());
        boxes.push_back(b);
    }
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j)
        {
            const Box &a = boxes[i], &b = boxes[j];
            // Two spacing pixels lie between any two texture rectangles.
            bool apart = a.x + a.w + 2 <= b.x || b.x + b.w + 2 <= a.x || a.y + a.h + 2 <= b.y || b.y + b.h + 2 <= a.y;
            EXPECT_TRUE(apart) << i << " " << j;
        }
}

TEST_F(GlyphCacheTest, ControlCharactersAreSkippedAndSpacesRecorded)
{
    Font* font = MakeSans(16);
    ASSERT_TRUE(Request(font, u"\n\t\r "));
    ASSERT_EQ(1u, font->GetCharacterRects().size());
    const CharacterInfo& space = font->GetCharacterRects()[0];
    EXPECT_EQ(uint32_t(' '), space.index);
    EXPECT_GT(space.width, 0.0f);
    EXPECT_EQ(0.0f, space.uv.width);
    // The space still takes room: the next glyph does not start at the corner.
    ASSERT_TRUE(Request(font, u"H"));
    int x, y, w, h;
    Texels(*font, Find(font, 'H'), &x, &y, &w, &h);
    EXPECT_NE(0, x + y);
}

TEST_F(GlyphCacheTest, MissingLowCharacterIsRecordedWithoutAdvanceAndMadeAgain)
{
    Font* font = MakeSans(16);
    ASSERT_TRUE(Request(font, u"\x7f"));
    ASSERT_EQ(1u, font->GetCharacterRects().size());
    EXPECT_EQ(0.0f, font->GetCharacterAdvance(0x7f, 0, 0));
    ASSERT_TRUE(Request(font, u"\x7f"));
    EXPECT_EQ(2u, font->GetCharacterRects().size());
    // A cached character is not made again.
    ASSERT_TRUE(Request(font, u"AA"));
    ASSERT_TRUE(Request(font, u"A"));
    EXPECT_EQ(3u, font->GetCharacterRects().size());
}

TEST_F(GlyphCacheTest, SizeAndStyleOverridesAreSeparateGlyphs)
{
    Font* font = MakeSans(16);
    ASSERT_TRUE(Request(font, u"A"));
    ASSERT_TRUE(Request(font, u"A", 16)); // the font's own size
    ASSERT_TRUE(Request(font, u"A", 32));
    ASSERT_TRUE(Request(font, u"A", 0, 1));
    EXPECT_EQ(3u, font->GetCharacterRects().size());
    EXPECT_GT(font->GetCharacterAdvance('A', 32, 0), font->GetCharacterAdvance('A', 0, 0));
    EXPECT_TRUE(font->IsCharacterCached('A', 0, 1));
    EXPECT_FALSE(font->IsCharacterCached('A', 0, 2));
}

TEST_F(GlyphCacheTest, BadSizesAreRefusedBeforeTheTextureIsSized)
{
    Font* font = MakeSans(16);
    for (int size : {-1, -100000, 100000, 2147483647})
    {
        Capture log;
        EXPECT_FALSE(Request(font, u"A", size)) << size;
        EXPECT_TRUE(log.Has("out of range")) << size;
    }
    EXPECT_EQ(256, font->GetTextureWidth());
    EXPECT_EQ(256, font->GetTextureHeight());
    EXPECT_TRUE(font->GetCharacterRects().empty());
}

TEST_F(GlyphCacheTest, FullTextureIsRefilledThenGrownUpToTheLimit)
{
    AddSystemFont("STHeiti-Light.ttc", KORVA_TEST_CJK);
    Font* font = MakeSans(48);
    std::u16string text;
    for (char16_t c = 0x4E00; c < 0x4E00 + 40; ++c)
        text += c;
    // Forty 48-pixel CJK glyphs do not fit 256 x 256: the texture grows,
    // the taller side first.
    ASSERT_TRUE(Request(font, text));
    EXPECT_EQ(text.size(), font->GetCharacterRects().size());
    EXPECT_GE(font->GetTextureWidth() * font->GetTextureHeight(), 2 * 256 * 256);
    EXPECT_TRUE(font->GetTextureHeight() == font->GetTextureWidth() ||
                font->GetTextureHeight() == 2 * font->GetTextureWidth());
    for (char16_t c : text)
        EXPECT_GT(font->GetCharacterAdvance(c, 0, 0), 0.0f);

    // With the largest texture at 512, a thousand glyphs cannot fit.
    gGraphicsCaps.maxTextureSize = 512;
    std::u16string many;
    for (char16_t c = 0x5000; c < 0x5000 + 1000; ++c)
        many += c;
    Capture log;
    EXPECT_FALSE(Request(font, many));
    EXPECT_TRUE(log.Has("Failed to generate dynamic font texture, because all the needed characters do not fit onto "
                        "a single texture. Try using less text or a smaller font size."));
    EXPECT_EQ(512, font->GetTextureWidth());
    EXPECT_EQ(512, font->GetTextureHeight());
}
} // namespace
