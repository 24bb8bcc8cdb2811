/*
 * Checks text layout from markup parsing to finished meshes: pen positions, wrapping, alignment,
 * colours, size limits, cursor queries and the generator cache. Most tests go through Lay, which
 * asks TextMeshGenerator::Get for a layout of the synthetic font and reads positions, vertices and
 * sizes from the result. The letters of that font advance by 10, '.' by 7 and '1' by 9, on lines
 * of 20, so expected values can be worked out by hand. Generators come from a shared cache that
 * the fixture flushes after each test.
 */
#include "Tests/IMGUI/IMGUIEngineFixture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Geometry/Text/TextLayout.h"
#include "Runtime/Geometry/Text/TextMesh.h"

namespace
{
// Borrows a generator from the cache and does not own it, so read it before
// TextMeshGenerator::Flush. The index passed to At counts characters of the source text, tags and
// line breaks included, and is not checked against the length.
struct Layout
{
    TextMeshGenerator* generator;
    // The pen position where each character starts.
    Vector2f At(int index) const { return generator->GetCursorPositions()[size_t(index)]; }
};

ColorRGBA32 White()
{
    return ColorRGBA32(255, 255, 255, 255);
}

class TextMeshGeneratorTest : public IMGUIEngineTest
{
protected:
    // The default font is made on first use and then kept, so two calls with equal arguments ask
    // for the same font; the cache test depends on that. The tab size is fixed at 16.
    Layout Lay(const std::string& text, float wrap = 0, int anchor = 0, int alignment = 0, bool rich = true,
               Font* font = nullptr)
    {
        if (!font)
            font = defaultFont ? defaultFont : (defaultFont = MakeSyntheticFont());
        return Layout{TextMeshGenerator::Get(Utf16Text(text), font, anchor, alignment, wrap, 16, 1, rich, true,
                                             White(), 0, 0)};
    }
    Font* defaultFont = nullptr;
};
} // namespace

TEST_F(TextMeshGeneratorTest, TabsWrapAndLinesFollowTheLayoutTable)
{
    struct Case
    {
        const char* what;
        const char* text;
        float wrap;
        int index; // the character whose start is checked
        float x, y;
    };
    // In ".\tb" the pen is at 7 and the tab takes it to 16. In "11\tb" it is at 18 and the next
    // stop, 32, lies past the wrap width of 30, so the tab starts a new line and stops at 16
    // there. "abcd efgh" needs 90, so the second word moves down whole, while "abcdefgh" has no
    // space to break at: five letters fill 50 and the sixth starts the next line.
    const Case cases[] = {
        {"a tab after an advance of 7 stops at 16", ".\tb", 0, 2, 16, 0},
        {"a tab past the wrap width moves to the next line", "11\tb", 30, 3, 16, 20},
        {"the second word wraps to x 0", "abcd efgh", 50, 5, 0, 20},
        {"the first word keeps its line", "abcd efgh", 50, 3, 30, 0},
        {"a word longer than the width breaks before the overflow", "abcdefgh", 50, 5, 0, 20},
        {"a new line starts at x 0", "ab\ncd", 0, 3, 0, 20},
    };
    for (const Case& c : cases)
    {
        const Layout l = Lay(c.text, c.wrap);
        ASSERT_NE(nullptr, l.generator) << c.what;
        EXPECT_FLOAT_EQ(c.x, l.At(c.index).x) << c.what;
        EXPECT_FLOAT_EQ(c.y, l.At(c.index).y) << c.what;
    }
    const Layout wrapped = Lay("abcd efgh", 50);
    EXPECT_FLOAT_EQ(40, wrapped.generator->GetSize().x) << "the widest line, without its trailing space";
    EXPECT_FLOAT_EQ(40, wrapped.generator->GetSize().y) << "two lines of 20";
    // The quad of 'e' moved with it: its top left is at the line's start.
    EXPECT_FLOAT_EQ(0, wrapped.generator->GetVertices()[4 * 5].x);
    // Each character keeps four vertices, the space too, so character 5 starts at vertex 20.
    EXPECT_FLOAT_EQ(20, wrapped.generator->GetVertices()[4 * 5].y);
}

// A damaged tab size (a GUI text element's stored field) must not turn the
// rest of the text into non-finite positions: such a tab leaves the pen where
// it is.
TEST_F(TextMeshGeneratorTest, TabsWithoutAUsableSizeKeepThePenFinite)
{
    Font* font = MakeSyntheticFont();
    for (float tab : {0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        TextMeshGenerator* g = TextMeshGenerator::Get(Utf16Text(std::string(".\tb")), font, 0, 0, 0, tab, 1, false,
                                                      true, White(), 0, 0);
        ASSERT_NE(nullptr, g) << tab;
        // Index 2 is the 'b' after the tab and index 1 the tab itself; equal x means that the tab
        // added nothing to the pen's 7.
        const Vector2f afterTab = g->GetCursorPositions()[2];
        EXPECT_FLOAT_EQ(g->GetCursorPositions()[1].x, afterTab.x) << tab;
        // One bad pen position would carry into each later glyph and into the size, so the
        // vertices are checked as well as the cursor.
        for (const GUITextureVertex& v : g->GetVertices())
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << tab;
        EXPECT_TRUE(std::isfinite(g->GetSize().x)) << tab;
    }
}

TEST_F(TextMeshGeneratorTest, AlignmentMovesEachLineByItsOwnWidth)
{
    // Alignment 3 takes the column of anchor 5 (middle right).
    const Layout right = Lay("ab\nabcd", 0, 5, 3);
    // The lines are 20 and 40 wide. Aligned right at the origin, each starts at minus its own
    // width, and the text rect takes the left edge of the wider one.
    EXPECT_FLOAT_EQ(-20, right.At(0).x);
    EXPECT_FLOAT_EQ(-40, right.At(3).x);
    EXPECT_FLOAT_EQ(-40, right.generator->GetTextRect().x);
    const Layout centre = Lay("ab\nabcd", 0, 1, 1);
    // Centred lines start at minus half their width: -10 and -20.
    EXPECT_FLOAT_EQ(-10, centre.At(0).x);
    EXPECT_FLOAT_EQ(-20, centre.At(3).x);
}

TEST_F(TextMeshGeneratorTest, MarkupColoursRunsAndVoidMarkupShowsTheTags)
{
    const Layout l = Lay("a<color=#f00>b</color>c");
    // Characters of tags keep their vertices too, so indices count the raw text: 'a' is 0, the
    // opening tag fills 1 to 12, 'b' is 13, the closing tag fills 14 to 21 and 'c' is 22.
    const std::vector<GUITextureVertex>& v = l.generator->GetVertices();
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), v[4 * 13].color) << "b is red";
    EXPECT_EQ(White(), v[0].color);
    EXPECT_EQ(White(), v[4 * 22].color) << "c is white again";
    EXPECT_FLOAT_EQ(10, l.At(13).x) << "tags take no room";
    EXPECT_FLOAT_EQ(20, l.At(22).x);
    EXPECT_FLOAT_EQ(30, l.generator->GetSize().x);
    // Six indices a letter; tag characters have vertices but no triangles.
    EXPECT_EQ(3u * 6u, l.generator->GetSubMeshes()[0].size()) << "only the three letters are drawn";

    const Layout mismatched = Lay("<b>x</i>");
    // All eight characters are laid out as plain text, 8 x 10 = 80, where valid markup would leave
    // only the 'x'.
    EXPECT_FLOAT_EQ(80, mismatched.generator->GetSize().x) << "a mismatched closing tag voids all markup";
    const Layout plain = Lay("<b>x</b>", 0, 0, 0, false);
    EXPECT_FLOAT_EQ(80, plain.generator->GetSize().x) << "without rich text tags are text";
}

TEST_F(TextMeshGeneratorTest, ColourValuesFollowTheNameTable)
{
    struct Case
    {
        const char* value;
        ColorRGBA32 expected;
    };
    // Short forms double each digit, so the 8 in "#f008" becomes 0x88. Names match in any case but
    // only as a whole, and a value that is no known name or has five digits gives white.
    const Case cases[] = {
        {"#f00", ColorRGBA32(255, 0, 0, 255)},       {"#f008", ColorRGBA32(255, 0, 0, 0x88)},
        {"#00ff0080", ColorRGBA32(0, 255, 0, 0x80)}, {"lime", ColorRGBA32(0, 255, 0, 255)},
        {"Lime", ColorRGBA32(0, 255, 0, 255)},       {"limes", White()},
        {"darkblue", ColorRGBA32(0, 0, 0xa0, 255)},  {"#12345", White()},
    };
    for (const Case& c : cases)
    {
        const Utf16Text value{std::string(c.value)};
        EXPECT_EQ(c.expected, ParseRichTextColor(value.text(), value.length())) << c.value;
    }
}

TEST_F(TextMeshGeneratorTest, HugeSizeTagsAreCutBeforeAnythingIsRasterised)
{
    const Utf16Text text(std::string("<size=100000>a</size>"));
    const std::vector<RichTextFormat> formats = ParseRichTextMarkup(text.text(), text.length());
    // The text yields two formats, of which the first belongs to the run inside the tag.
    ASSERT_EQ(2u, formats.size());
    EXPECT_EQ(kMaxRichTextSize, formats[0].size);
    // Values past the integer range are still cut to the maximum, not wrapped
    // round to a small or negative size.
    for (const char* huge : {"<size=4294967306>a</size>", "<size=99999999999999999999>a</size>"})
    {
        // The braces matter: with round brackets this line would declare a function. The first
        // value is 2^32 + 10, which would wrap to 10 in 32 bits; the second does not fit in 64
        // bits either.
        const Utf16Text wide{std::string(huge)};
        const std::vector<RichTextFormat> parsed = ParseRichTextMarkup(wide.text(), wide.length());
        ASSERT_EQ(2u, parsed.size()) << huge;
        EXPECT_EQ(kMaxRichTextSize, parsed[0].size) << huge;
    }
    // A font with a size: lines grow with the largest size asked for.
    Font* sized = MakeSyntheticFont(16);
    const Layout l = Lay("<size=100000>a</size>", 0, 0, 0, true, sized);
    // Lines of 20 belong to size 16, so the height grows by kMaxRichTextSize / 16. The 20.0f in
    // front keeps the whole sum in floating point.
    EXPECT_FLOAT_EQ(20.0f * kMaxRichTextSize / 16, l.generator->GetSize().y);
}

TEST_F(TextMeshGeneratorTest, CursorQueriesClampAndFindTheNearestIndex)
{
    const Layout l = Lay("abc\ndef");
    const Rectf rect(100, 50, 200, 100);
    // Index 99 is cut to the end of the text, where the pen stands at 30, 20; the rect's corner
    // 100, 50 is then added.
    const Vector2f end = l.generator->GetCursorPosition(rect, 99);
    EXPECT_FLOAT_EQ(130, end.x) << "past the end: the end position";
    EXPECT_FLOAT_EQ(70, end.y);
    // Above the text the answer is the very start, whatever x is.
    EXPECT_EQ(0, l.generator->GetCursorIndexAtPosition(rect, Vector2f(150, 0))) << "above the first line";
    EXPECT_EQ(1, l.generator->GetCursorIndexAtPosition(rect, Vector2f(112, 55)));
    // Relative to the rect the point is 18, 25: on the second line and nearer to 20 than to 10, so
    // it is two characters after index 4. The query before it has x 12, nearer to 10, hence index
    // 1.
    EXPECT_EQ(6, l.generator->GetCursorIndexAtPosition(rect, Vector2f(118, 75)));
}

TEST_F(TextMeshGeneratorTest, TheSameLabelReusesOneGenerator)
{
    const Layout a = Lay("label");
    EXPECT_EQ(a.generator, Lay("label").generator);
    EXPECT_NE(a.generator, Lay("label", 0, 2, 2).generator) << "the anchor is part of the key";
    EXPECT_EQ(a.generator, Lay("label", 0, 9, 1).generator) << "anchor 9 matches any";
    // Three different requests but two entries: the one with anchor 9 was answered from the first
    // entry although its alignment differs too.
    EXPECT_EQ(2, TextMeshGenerator::GetCacheSize());
    TextMeshGenerator::Flush();
    EXPECT_EQ(0, TextMeshGenerator::GetCacheSize());
}

// Once the GUI has installed its layout, a text mesh is laid out by this
// generator (one entry in its cache, none in the geometry's own) and placed
// as before: the ten-letter line of 100 x 20 font pixels, anchored
// middle-centre at pixel scale 0.1, spans x -5..5 and y 1..-1.
TEST_F(TextMeshGeneratorTest, TextMeshesLayOutThroughTheGUIGenerator)
{
    InstallTextMeshLayout();
    Font* font = MakeSyntheticFont();
    Korva::GameObject* go = Make<Korva::GameObject>("text");
    go->PostLoad(4);
    go->AttachComponent(*Make<Transform>("transform"));
    go->Activate();
    TextMesh* text = Make<TextMesh>("component");
    go->AttachComponent(*text);
    text->SetAnchor(4);
    text->SetFont(PPtr<Font>(font->GetInstanceID()));
    // Both caches are emptied after the setup, so the counts further down come from this one text.
    FlushTextMeshCache();
    TextMeshGenerator::Flush();
    text->SetText("ABCDEFGHIJ");
    Mesh* mesh = text->GetMesh();
    ASSERT_NE(nullptr, mesh);
    // Handing the mesh to the fixture gets it deleted at tear-down, before the objects made
    // earlier, since deletion runs backwards.
    made.push_back(mesh);
    // Takes the installed layout out again, as it is set for the whole program and not for this
    // test. Done ahead of the remaining ASSERTs, so that a failing one cannot skip it.
    SetTextMeshLayoutFunction(nullptr);

    EXPECT_EQ(0, GetTextMeshCacheSize());
    ASSERT_EQ(1, TextMeshGenerator::GetCacheSize());
    // Ten letters of two triangles each.
    EXPECT_EQ(60u, mesh->GetSubMesh(0).indexCount);
    std::vector<Vector3f> p(mesh->GetVertexCount());
    ASSERT_GE(p.size(), 40u);
    mesh->GetVertices(p.data());
    // Each glyph's quad, corners in any order: the first spans x -5..-4,
    // the last 4..5, both y -1..1.
    for (int glyph : {0, 9})
    {
        // Grows a box over the four corners, so the check does not depend on their order or
        // winding. z is set to 0, as only x and y are compared.
        Vector3f lo = p[4 * glyph], hi = p[4 * glyph];
        for (int corner = 1; corner < 4; ++corner)
        {
            lo = Vector3f(std::min(lo.x, p[4 * glyph + corner].x), std::min(lo.y, p[4 * glyph + corner].y), 0.0f);
            hi = Vector3f(std::max(hi.x, p[4 * glyph + corner].x), std::max(hi.y, p[4 * glyph + corner].y), 0.0f);
        }
        // Glyphs are 1 unit wide after scaling: glyph 0 spans -5 to -4 and glyph 9 spans 4 to 5.
        EXPECT_EQ(Vector3f(-5.0f + glyph, -1.0f, 0.0f), lo) << glyph;
        EXPECT_EQ(Vector3f(-4.0f + glyph, 1.0f, 0.0f), hi) << glyph;
    }
    // Extents are half sizes: a text of 10 x 2 around the origin gives 5 and 1.
    const AABB& bounds = mesh->GetLocalAABB();
    EXPECT_NEAR(0.0f, bounds.m_Center.x, 1e-5f);
    EXPECT_NEAR(5.0f, bounds.m_Extent.x, 1e-5f);
    EXPECT_NEAR(1.0f, bounds.m_Extent.y, 1e-5f);
}
