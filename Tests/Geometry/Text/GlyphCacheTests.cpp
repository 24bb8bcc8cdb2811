#include <array>
#include "Runtime/Geometry/Text/FontRasterizer.h"
#include "Runtime/Geometry/Text/TextLayout.h"
#include "Tests/Geometry/GeometryTestSupport.h"
#include "Tests/Geometry/Text/FontTestSupport.h"
#include "Runtime/Player/Loop/PlayerLoop.h"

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

TEST_F(GlyphCacheTest, EveryCachedGlyphIsFoundUnderItsOwnSizeAndStyleOnly)
{
    // Sizes and styles taking turns, characters below and above 256: each
    // look-up finds the very glyph the cache recorded for its key.
    Font* font = MakeSans(16);
    const struct
    {
        const char16_t* text;
        int size;
        unsigned style;
    } requests[] = {{u"Ab \u00e9\u0416", 0, 0}, {u"Ab\u0416", 20, 0}, {u"bZ", 32, 0},
                    {u"A\u00e9", 20, kFontStyleBold}, {u"Zb", 20, 0}, {u"A", 16, 0}};
    for (const auto& r : requests)
        ASSERT_TRUE(Request(font, r.text, r.size, r.style));
    ASSERT_EQ(13u, font->GetCharacterRects().size());
    for (const CharacterInfo& info : font->GetCharacterRects())
    {
        Rectf vert, uv;
        bool flipped = !info.flipped;
        float advance = -1.0f;
        ASSERT_TRUE(font->GetCachedCharacter(info.index, info.size, info.style, &vert, &uv, &flipped, &advance))
            << info.index << " at " << info.size << " style " << info.style;
        EXPECT_EQ(info.vert, vert);
        EXPECT_EQ(info.uv, uv);
        EXPECT_EQ(info.flipped, flipped);
        EXPECT_EQ(info.width, advance);
        EXPECT_EQ(font->GetCharacterAdvance(info.index, info.size, info.style), advance);
    }
    Rectf vert, uv;
    bool flipped = false;
    float advance = 0.0f;
    // Keys that were never requested.
    EXPECT_FALSE(font->GetCachedCharacter('Z', 0, 0, &vert, &uv, &flipped, &advance));
    EXPECT_FALSE(font->GetCachedCharacter('b', 20, kFontStyleBold, &vert, &uv, &flipped, &advance));
    EXPECT_FALSE(font->GetCachedCharacter(0x416, 32, 0, &vert, &uv, &flipped, &advance));
    EXPECT_FALSE(font->GetCachedCharacter('A', 24, 0, &vert, &uv, &flipped, &advance));
    EXPECT_TRUE(font->GetCachedCharacter('A', 16, 0, &vert, &uv, &flipped, &advance)); // the font's own size
    // A cleared texture takes every table with it.
    ASSERT_TRUE(font->ResetGlyphTexture());
    EXPECT_FALSE(font->GetCachedCharacter('A', 20, 0, &vert, &uv, &flipped, &advance));
    EXPECT_FALSE(font->GetCachedCharacter('A', 0, 0, &vert, &uv, &flipped, &advance));
}

TEST_F(GlyphCacheTest, SizesAndFacesTakingTurnsRenderEachAtItsOwnSize)
{
    // The rasteriser skips setting a face's size when it holds that size
    // already: sizes taking turns on one face, and turns between the faces
    // of two fonts, must each still render at their own size.
    Font* small = MakeSans(12);
    Font* large = MakeSans(30);
    auto render = [](Font* font, int size) {
        Font::RenderedGlyph g;
        EXPECT_TRUE(font->RenderGlyph('W', size, 0, &g));
        return std::array<float, 3>{{float(g.width), float(g.height), g.advance}};
    };
    const std::array<float, 3> at12 = render(small, 0), at30 = render(large, 0);
    EXPECT_LT(at12[0], at30[0]);
    for (int round = 0; round < 2; ++round)
    {
        EXPECT_EQ(at30, render(small, 30));
        EXPECT_EQ(at12, render(small, 12));
        EXPECT_EQ(at30, render(large, 0));
        EXPECT_EQ(at12, render(small, 0));
    }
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

// The font's own size, taken for requests of size 0, is held to the same
// range: a damaged file's size is refused before any glyph or texture work.
TEST_F(GlyphCacheTest, BadOwnSizeOfTheFontIsRefusedForDefaultSizeRequests)
{
    for (int own : {-50, 100000, 2147483647})
    {
        Font* font = MakeSans(own);
        Capture log;
        EXPECT_FALSE(Request(font, u"MW")) << own;
        EXPECT_TRUE(log.Has("out of range")) << own;
        EXPECT_EQ(256, font->GetTextureWidth()) << own;
        EXPECT_EQ(256, font->GetTextureHeight()) << own;
        EXPECT_TRUE(font->GetCharacterRects().empty()) << own;
    }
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
    // The passes after the refill and the growths place the bitmaps the
    // first pass rendered: each record still matches its own glyph (Latin
    // letters, whose boxes differ, among CJK ones).
    std::u16string mixed = text;
    for (char16_t c = 'A'; c <= 'Z'; ++c)
        mixed += c, mixed += char16_t(c + 0x20);
    Font* grown = MakeSans(48);
    ASSERT_TRUE(Request(grown, mixed));
    EXPECT_GT(grown->GetTextureWidth() * grown->GetTextureHeight(), 256 * 256);
    for (char16_t c : mixed)
    {
        Font::RenderedGlyph g;
        ASSERT_TRUE(grown->RenderGlyph(c, 0, 0, &g));
        const CharacterInfo& info = Find(grown, c);
        int x, y, w, h;
        Texels(*grown, info, &x, &y, &w, &h);
        EXPECT_EQ(g.width > g.height, info.flipped) << int(c);
        EXPECT_EQ(info.flipped ? g.height : g.width, w) << int(c);
        EXPECT_EQ(info.flipped ? g.width : g.height, h) << int(c);
        EXPECT_EQ(g.vert.x, info.vert.x) << int(c);
        EXPECT_EQ(g.vert.y, info.vert.y) << int(c);
        EXPECT_EQ(g.advance, info.width) << int(c);
    }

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

// A fill that needs several growths skips the passes whose glyphs cannot
// cover less than the texture holds, and ends as running each of them does
// (a request with a list of format changes, here empty, runs every pass):
// the same texture size and the same records in the same order; a fill
// beyond the largest texture fails alike.
TEST_F(GlyphCacheTest, PassesThatCannotFitEndAsRunningThemDoes)
{
    AddSystemFont("STHeiti-Light.ttc", KORVA_TEST_CJK);
    const std::vector<TextFormatChange> none;
    auto fill = [&](int count, bool everyPass, int* width, int* height)
    {
        Font* font = MakeSans(16, 1, 1);
        std::u16string text;
        for (char16_t c = 0x4E00; c < 0x4E00 + count; ++c)
            text += c;
        const bool done = font->RequestCharacters(reinterpret_cast<const uint16_t*>(text.data()), int(text.size()), 0,
                                                  0, everyPass ? &none : nullptr);
        *width = font->GetTextureWidth();
        *height = font->GetTextureHeight();
        EXPECT_EQ(done, !font->GetCharacterRects().empty());
        return font->GetCharacterRects();
    };
    int skipW = 0, skipH = 0, fullW = 0, fullH = 0;
    const std::vector<CharacterInfo> skipped = fill(1000, false, &skipW, &skipH);
    const std::vector<CharacterInfo> full = fill(1000, true, &fullW, &fullH);
    // 1,000 glyphs of about 18 x 18 texels need a texture four times the first.
    EXPECT_GE(skipW * skipH, 4 * 256 * 256);
    EXPECT_EQ(fullW, skipW);
    EXPECT_EQ(fullH, skipH);
    ASSERT_EQ(1000u, skipped.size());
    ASSERT_EQ(full.size(), skipped.size());
    for (size_t i = 0; i < full.size(); ++i)
    {
        const CharacterInfo &a = skipped[i], &b = full[i];
        EXPECT_EQ(b.index, a.index) << i;
        EXPECT_TRUE(b.uv.x == a.uv.x && b.uv.y == a.uv.y && b.uv.width == a.uv.width && b.uv.height == a.uv.height)
            << i;
        EXPECT_TRUE(b.vert.x == a.vert.x && b.vert.y == a.vert.y && b.vert.width == a.vert.width &&
                    b.vert.height == a.vert.height)
            << i;
        EXPECT_EQ(b.width, a.width) << i;
        EXPECT_EQ(b.flipped, a.flipped) << i;
    }

    gGraphicsCaps.maxTextureSize = 256;
    {
        Capture log;
        EXPECT_TRUE(fill(1000, false, &skipW, &skipH).empty());
        EXPECT_TRUE(log.Has("Failed to generate dynamic font texture, because all the needed characters do not fit "
                            "onto a single texture. Try using less text or a smaller font size."));
    }
    {
        Capture log;
        EXPECT_TRUE(fill(1000, true, &fullW, &fullH).empty());
        EXPECT_TRUE(log.Has("Failed to generate dynamic font texture, because all the needed characters do not fit "
                            "onto a single texture. Try using less text or a smaller font size."));
    }
    EXPECT_EQ(256, skipW);
    EXPECT_EQ(256, skipH);
    EXPECT_EQ(fullW, skipW);
    EXPECT_EQ(fullH, skipH);
}

// A growth past the largest texture is refused and leaves the font's
// texture at the largest size, the texture itself too: a later request's
// glyphs, more than the texture held before the growth, lie inside it. The
// refused growth went past two sizes at once (the passes that cannot fit
// skipped) or one at a time (every pass run), and ends alike.
TEST_F(GlyphCacheTest, AfterARefusedGrowthLaterGlyphsArePlacedInsideTheTexture)
{
    AddSystemFont("STHeiti-Light.ttc", KORVA_TEST_CJK);
    gGraphicsCaps.maxTextureSize = 512;
    const std::vector<TextFormatChange> none;
    for (bool everyPass : {false, true})
    {
        SCOPED_TRACE(everyPass ? "every pass run" : "passes that cannot fit skipped");
        Font* font = MakeSans(16, 1, 1);
        // 1,000 glyphs of about 18 x 18 texels need more than 512 x 512.
        std::u16string many;
        for (char16_t c = 0x4E00; c < 0x4E00 + 1000; ++c)
            many += c;
        {
            Capture log;
            EXPECT_FALSE(font->RequestCharacters(reinterpret_cast<const uint16_t*>(many.data()), int(many.size()), 0,
                                                 0, everyPass ? &none : nullptr));
            EXPECT_TRUE(log.Has("do not fit onto a single texture"));
        }
        Texture2D* texture = CastToClass<Texture2D>(font->GetTexture().Dereference());
        ASSERT_NE(nullptr, texture);
        EXPECT_EQ(512, font->GetTextureWidth());
        EXPECT_EQ(512, font->GetTextureHeight());
        EXPECT_EQ(font->GetTextureWidth(), texture->GetPixelWidth());
        EXPECT_EQ(font->GetTextureHeight(), texture->GetPixelHeight());
        // 300 of them fit 512 x 512 but not the first 256 x 256.
        const std::u16string fewer = many.substr(0, 300);
        ASSERT_TRUE(Request(font, fewer));
        ASSERT_EQ(fewer.size(), font->GetCharacterRects().size());
        EXPECT_EQ(512, texture->GetPixelWidth());
        int outside = 0;
        for (const CharacterInfo& info : font->GetCharacterRects())
        {
            int x, y, w, h;
            Texels(*font, info, &x, &y, &w, &h);
            outside += x < 0 || y < 0 || x + w > texture->GetPixelWidth() || y + h > texture->GetPixelHeight();
        }
        EXPECT_EQ(0, outside) << "glyphs placed outside the " << texture->GetPixelWidth() << " x "
                              << texture->GetPixelHeight() << " texture";
    }
}

// Negative padding and spacing count as none: glyphs stay apart and inside
// the texture, and their quads are not shrunk.
TEST_F(GlyphCacheTest, NegativePaddingAndSpacingCountAsNone)
{
    Font* font = MakeSans(20, -3, -5);
    ASSERT_TRUE(Request(font, u"MWgjq"));
    Font::RenderedGlyph m;
    ASSERT_TRUE(font->RenderGlyph('M', 0, 0, &m));
    EXPECT_EQ(m.vert.width, Find(font, 'M').vert.width);
    std::vector<std::array<int, 4>> boxes;
    for (const CharacterInfo& info : font->GetCharacterRects())
    {
        int x, y, w, h;
        Texels(*font, info, &x, &y, &w, &h);
        EXPECT_GE(x, 0);
        EXPECT_GE(y, 0);
        EXPECT_LE(x + w, font->GetTextureWidth());
        EXPECT_LE(y + h, font->GetTextureHeight());
        for (const auto& b : boxes)
            EXPECT_FALSE(x < b[0] + b[2] && b[0] < x + w && y < b[1] + b[3] && b[1] < y + h) << info.index;
        boxes.push_back({x, y, w, h});
    }
}

// Padding or spacing too large for any texture never fits: the request
// fails with the texture message instead of placing glyphs of a wrapped
// negative size.
TEST_F(GlyphCacheTest, PaddingOrSpacingBeyondAnyTextureFailsTheRequest)
{
    const int huge = 2147483647;
    for (std::pair<int, int> ps : {std::make_pair(huge, 1), std::make_pair(0, huge), std::make_pair(huge, huge)})
    {
        Font* font = MakeSans(20, ps.first, ps.second);
        Capture log;
        EXPECT_FALSE(Request(font, u"MW")) << ps.first << " " << ps.second;
        EXPECT_TRUE(log.Has("do not fit onto a single texture")) << ps.first << " " << ps.second;
        EXPECT_TRUE(font->GetCharacterRects().empty());
    }
}

// Markup tags become format changes that skip the tag's characters; a tag
// that does not parse or closes nothing open is text.
TEST(RichTextFormat, TagsBecomeFormatChangesThatSkipTheTag)
{
    struct Case
    {
        const char* text;
        std::vector<std::vector<int>> changes; // position, skip, flags, size
    };
    const int B = TextFormatChange::kBold, I = TextFormatChange::kItalic, S = TextFormatChange::kSize,
              C = TextFormatChange::kColor, X = TextFormatChange::kClosing;
    const Case cases[] = {
        {"a<b>b</b>", {{1, 3, B, 0}, {5, 4, B | X, 0}}},
        {"<i><size=20>x</size></i>", {{0, 3, I, 0}, {3, 9, S, 20}, {13, 7, S | X, 0}, {20, 4, I | X, 0}}},
        {"<color=#ff000080>r</color>", {{0, 17, C, 0}, {18, 8, C | X, 0}}},
        {"</b><q><size=x>a<b>", {{16, 3, B, 0}}},
        {"<b><i></b>", {{0, 3, B, 0}, {3, 3, I, 0}}},
    };
    for (const Case& c : cases)
    {
        Utf16Text text(c.text);
        std::vector<TextFormatChange> got = ParseRichTextFormat(text.text(), text.length());
        ASSERT_EQ(c.changes.size(), got.size()) << c.text;
        for (size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_EQ(c.changes[i][0], got[i].position) << c.text << " #" << i;
            EXPECT_EQ(c.changes[i][1], got[i].skipCount) << c.text << " #" << i;
            EXPECT_EQ(c.changes[i][2], got[i].flags) << c.text << " #" << i;
            if (got[i].flags == S)
                EXPECT_EQ(c.changes[i][3], got[i].size) << c.text;
        }
    }
    Utf16Text colored("<color=#ff000080>r");
    EXPECT_EQ(0x800000FFu, ParseRichTextFormat(colored.text(), colored.length())[0].color);
}

// Characters under a bold or size tag are cached in that style and size;
// the tags' own characters are not rasterised; a markup size out of range
// leaves its characters out with the size message.
TEST_F(GlyphCacheTest, FormatChangesSetTheStyleAndSizeOfTheirCharacters)
{
    Font* font = MakeSans(16);
    Utf16Text text("a<b>a</b><size=30>c</size>");
    std::vector<TextFormatChange> changes = ParseRichTextFormat(text.text(), text.length());
    ASSERT_TRUE(font->RequestCharacters(text.text(), text.length(), 0, 0, &changes));
    EXPECT_TRUE(font->IsCharacterCached('a', 0, 0));
    EXPECT_TRUE(font->IsCharacterCached('a', 0, kFontStyleBold));
    EXPECT_TRUE(font->IsCharacterCached('c', 30, 0));
    EXPECT_FALSE(font->IsCharacterCached('c', 0, 0));
    EXPECT_FALSE(font->IsCharacterCached('<', 0, 0));
    EXPECT_FALSE(font->IsCharacterCached('b', 0, 0));
    EXPECT_EQ(3u, font->GetCharacterRects().size());

    Utf16Text huge("<size=99999>d</size>e");
    changes = ParseRichTextFormat(huge.text(), huge.length());
    Capture log;
    EXPECT_TRUE(font->RequestCharacters(huge.text(), huge.length(), 0, 0, &changes));
    EXPECT_TRUE(log.Has("Font size 99999 is out of range"));
    EXPECT_TRUE(font->IsCharacterCached('e', 0, 0));
    EXPECT_EQ(256, font->GetTextureWidth());
}

namespace
{
int s_RebuildCalls = 0;
Font* s_RebuiltFont = nullptr;
void CountRebuild(Font* font)
{
    ++s_RebuildCalls;
    s_RebuiltFont = font;
}
} // namespace

// A refill forgets every cached layout and calls the scripting layer's
// rebuild hook once for the request, however many passes it took.
TEST_F(GlyphCacheTest, RefillFlushesLayoutsAndCallsTheRebuildHookOnce)
{
    AddSystemFont("STHeiti-Light.ttc", KORVA_TEST_CJK);
    Font* font = MakeSans(48);
    Utf16Text small("ab");
    ASSERT_NE(nullptr, GetTextMeshGenerator(small.text(), small.length(), font, 0, 0, 0, 4, 1, false, false,
                                            ColorRGBA32(255, 255, 255, 255), 0, 0));
    ASSERT_EQ(1, GetTextMeshCacheSize());
    s_RebuildCalls = 0;
    SetFontTextureRebuildCallback(&CountRebuild);
    EXPECT_TRUE(Request(font, u"xyz"));
    EXPECT_EQ(0, s_RebuildCalls) << "no refill, no call";
    EXPECT_EQ(1, GetTextMeshCacheSize());
    std::u16string text;
    for (char16_t c = 0x4E00; c < 0x4E00 + 40; ++c)
        text += c;
    EXPECT_TRUE(Request(font, text));
    SetFontTextureRebuildCallback(nullptr);
    EXPECT_EQ(1, s_RebuildCalls);
    EXPECT_EQ(font, s_RebuiltFont);
    EXPECT_EQ(0, GetTextMeshCacheSize());
}
// A refill keeps the glyphs drawn this frame: the request's own characters
// come first, taking size and style from its format, then every record used
// in the current frame with its own size (the font's when stored as 0) and
// style; records last used in an earlier frame are left to go.
TEST_F(GlyphCacheTest, RefillRequestAppendsOnlyTheGlyphsUsedThisFrame)
{
    Font* font = MakeSans(16);
    ASSERT_TRUE(Request(font, u"a"));
    ASSERT_TRUE(Request(font, u"b", 24, 1));
    ASSERT_TRUE(Request(font, u"c"));
    const int frame = GetPlayerLoopFrameCount();
    for (CharacterInfo& info : font->GetCharacterRects())
        info.lastUsedFrame = info.index == 'c' ? frame - 1 : frame;
    std::vector<Font::CharacterRequest> requests{{'x', -1, -1}};
    font->AppendUsedCharacters(requests);
    ASSERT_EQ(3u, requests.size());
    EXPECT_EQ('x', requests[0].character);
    EXPECT_EQ(-1, requests[0].size);
    EXPECT_EQ('a', requests[1].character);
    EXPECT_EQ(16, requests[1].size);
    EXPECT_EQ(0, requests[1].style);
    EXPECT_EQ('b', requests[2].character);
    EXPECT_EQ(24, requests[2].size);
    EXPECT_EQ(1, requests[2].style);
}
} // namespace

