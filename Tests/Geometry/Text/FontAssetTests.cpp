/*
 * Exercises Font objects in both modes through queries, saving and renaming. A static font is
 * filled by hand: records go into its table, the lookup is rebuilt, and only then is it queried. A
 * dynamic font is loaded from font file bytes and adds records to the same kind of table when
 * characters are requested. Where a call should be refused or fall back, a Capture reads the
 * logged message.
 */
#include "Runtime/Core/Serialize/SerializeUtility.h"
#include "Tests/Geometry/GeometryTestSupport.h"
#include "Tests/Geometry/Text/FontTestSupport.h"

namespace
{
CharacterInfo Glyph(uint32_t index, float advance)
{
    CharacterInfo info;
    info.index = index;
    info.width = advance;
    // The height is negative, as in rendered glyphs, whose quads have minus the bitmap height.
    info.vert = Rectf(0, 0, advance, -advance);
    return info;
}

class FontAssetTest : public FontTest
{
protected:
    Font* MakeStaticFont(std::vector<CharacterInfo> glyphs)
    {
        Font* font = Make<Font>("static");
        font->GetCharacterRects() = glyphs;
        // The table was replaced through a reference, so the lookup has to be rebuilt before any
        // query.
        font->RebuildCharacterLookup();
        return font;
    }
};

TEST_F(FontAssetTest, StaticFontAnswersFromItsTableAndRefusesOverrides)
{
    // 65 is 'A', recorded twice with different advances; 300 does not fit in a byte.
    Font* font = MakeStaticFont({Glyph(65, 7), Glyph(300, 9), Glyph(65, 8)});
    font->SetFontSize(16);
    {
        Capture log;
        // The later of two records with the same key holds the slot.
        EXPECT_FLOAT_EQ(8.0f, font->GetCharacterAdvance('A', 0, 0));
        EXPECT_FLOAT_EQ(9.0f, font->GetCharacterAdvance(300, 0, 0));
        EXPECT_FLOAT_EQ(8.0f, font->GetCharacterAdvance('A', 16, 0)); // the font's own size is no override
        EXPECT_FALSE(log.Has("overrides"));
    }
    Capture log;
    // Style 1 is an override: it is logged, yet the plain glyph's advance still comes back.
    EXPECT_FLOAT_EQ(8.0f, font->GetCharacterAdvance('A', 0, 1));
    EXPECT_TRUE(log.Has("Font size and style overrides are only supported for dynamic fonts."));
    EXPECT_FLOAT_EQ(0.0f, font->GetCharacterAdvance('B', 0, 0));
    Rectf vert, uv;
    // Starts true so that the check below proves the call writes it even for a character without a
    // record.
    bool flipped = true;
    font->GetCharacterInfo('B', 0, 0, &vert, &uv, &flipped);
    EXPECT_EQ(0.0f, vert.width);
    EXPECT_EQ(0.0f, uv.height);
    EXPECT_FALSE(flipped);
    EXPECT_TRUE(font->HasCharacter('A', 0, 0));
    EXPECT_FALSE(font->HasCharacter('B', 0, 0));
    // Kerning multiplies the advance: 8 * 0.5 = 4.
    font->SetKerning(0.5f);
    EXPECT_FLOAT_EQ(4.0f, font->GetCharacterAdvance('A', 0, 0));
}

TEST_F(FontAssetTest, CharactersMapToIndicesByCaseModeAndOffset)
{
    // Mode 1 gives upper case and mode 2 lower case, both from the low byte alone: 0x161 becomes
    // 0x61, 'a', then 'A'. That byte is signed, so 0xE9 ends as -23. Mode 0 keeps the whole value.
    // The offset is subtracted last: 'a' in mode 2 gives 97 - 32 = 65.
    struct Case
    {
        int convertCase;
        int offset;
        uint32_t character;
        uint32_t index;
    } cases[] = {
        {1, 0, 'a', 'A'},     {1, 0, 'A', 'A'}, {1, 0, 0x161, 'A'}, {2, 0, 'Q', 'q'}, {1, 0, 0xE9, uint32_t(-23)},
        {0, 0, 0x161, 0x161}, {0, 32, ' ', 0},  {0, 32, 'A', 33},   {2, 32, 'a', 65},
    };
    Font* font = Make<Font>("cases");
    for (const Case& c : cases)
    {
        font->SetConvertCase(c.convertCase);
        font->SetAsciiStartOffset(c.offset);
        EXPECT_EQ(c.index, font->CharToIndex(c.character)) << c.convertCase << " " << c.character;
    }
}

TEST_F(FontAssetTest, LineSpacingScalesWithTheRequestedSize)
{
    Font* font = Make<Font>("spacing");
    font->SetLineSpacing(18);
    EXPECT_FLOAT_EQ(18.0f, font->GetLineSpacing(32)); // no font size yet
    font->SetFontSize(16);
    EXPECT_FLOAT_EQ(18.0f, font->GetLineSpacing(0));
    // Scaled by requested over own size: 18 * 32 / 16 = 36.
    EXPECT_FLOAT_EQ(36.0f, font->GetLineSpacing(32));
}

TEST_F(FontAssetTest, DynamicFontSavesNoGlyphsAndKeepsItsSize)
{
    Font* font = MakeDynamicFont(ReadFontFile(KORVA_TEST_SANS), 12);
    uint16_t text[] = {'H', 'i'};
    ASSERT_TRUE(font->RequestCharacters(text, 2, 0, 0));
    // The source must hold glyphs here, or the copy's empty table would prove nothing.
    ASSERT_EQ(2u, font->GetCharacterRects().size());

    dynamic_array<uint8_t> bytes;
    WriteObjectToVector(*font, bytes, 0);
    Font* copy = Make<Font>("copy");
    ASSERT_TRUE(ReadObjectFromVector(*copy, bytes, 0));
    EXPECT_TRUE(copy->IsDynamic());
    EXPECT_EQ(12, copy->GetFontSize());
    EXPECT_TRUE(copy->GetCharacterRects().empty());
    EXPECT_EQ(font->GetFontData(), copy->GetFontData());
    EXPECT_EQ(font->GetFontNames(), copy->GetFontNames());
    EXPECT_EQ(font->GetTexture(), copy->GetTexture());

    // A static font keeps its table through the same passes.
    Font* stat = MakeStaticFont({Glyph(65, 7)});
    WriteObjectToVector(*stat, bytes, 0);
    Font* statCopy = Make<Font>("static copy");
    ASSERT_TRUE(ReadObjectFromVector(*statCopy, bytes, 0));
    statCopy->RebuildCharacterLookup();
    EXPECT_FLOAT_EQ(7.0f, statCopy->GetCharacterAdvance('A', 0, 0));
}

TEST_F(FontAssetTest, FontNamesChangeOnlyOnDynamicFontsAndOnlyWhenDifferent)
{
    Font* font = MakeDynamicFont(ReadFontFile(KORVA_TEST_SANS), 12);
    EXPECT_EQ("Liberation Sans", font->GetFontNames().front());
    uint16_t text[] = {'A'};
    ASSERT_TRUE(font->RequestCharacters(text, 1, 0, 0));
    font->SetFontNames(font->GetFontNames());
    EXPECT_EQ(1u, font->GetCharacterRects().size()); // same names: glyphs kept
    // This counts as a change although the first name is the same, because the whole list is
    // compared and the loaded one holds more than this name.
    font->SetFontNames({"Liberation Sans"});
    EXPECT_TRUE(font->GetCharacterRects().empty()); // new names: texture reset

    Font* stat = MakeStaticFont({});
    Capture log;
    stat->SetFontNames({"Arial"});
    EXPECT_TRUE(log.Has("Font.names can only be set for dynamic fonts."));
    EXPECT_TRUE(stat->GetFontNames().empty());
}

TEST_F(FontAssetTest, DynamicFontWithoutNamesGetsArial)
{
    Capture log;
    Font* font = MakeDynamicFont({}, 12);
    EXPECT_TRUE(log.Has("Font does not contain font names!"));
    ASSERT_EQ(1u, font->GetFontNames().size());
    EXPECT_EQ("Arial", font->GetFontNames()[0]);
    // There are no font bytes and the system font folder is empty, so these answers do not depend
    // on a glyph being available.
    EXPECT_TRUE(font->HasCharacter(' ', 0, 0));
    EXPECT_FALSE(font->HasCharacter(31, 0, 0));
}
} // namespace
