/*
 * Lays text out through TextMesh and checks the vertices, colours and indices that land in its
 * mesh. The fixture builds a font with fixed glyph sizes, so each expected position can be worked
 * out by hand. Setters on the component run the layout at once, and the tests read the mesh
 * straight back. Layouts also pass through a cache shared between text meshes, which the fixture
 * empties after each test. The last tests cover font size limits on a dynamic font and the
 * conversion of UTF-8 text to 16-bit units.
 */
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/Mesh/MeshRenderer.h"
#include "Runtime/Geometry/Text/TextLayout.h"
#include "Runtime/Geometry/Text/TextMesh.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Tests/Geometry/GeometryTestSupport.h"
#include "Tests/Geometry/Text/FontTestSupport.h"

namespace
{
// A static font of fixed metrics: every printable ASCII glyph is a 10 x 20
// pixel quad hanging from the line's top, with an advance of 10; lines are
// 20 pixels apart; the pixel scale is the default 0.1.
class TextMeshTest : public FontTest
{
protected:
    // The glyph table is filled before PostLoad is called, and the font is handed out only after
    // that. Heights are negative because y points up and the quads hang down from 0.
    Font* MakeFixedFont()
    {
        Font* font = Make<Font>("Fixed");
        font->SetLineSpacing(20.0f);
        std::vector<CharacterInfo>& rects = font->GetCharacterRects();
        for (uint32_t c = 32; c < 127; ++c)
        {
            CharacterInfo info;
            info.index = c;
            info.uv = Rectf(0.0f, 0.0f, 0.1f, 0.1f);
            // A space gets an empty quad but keeps the advance of 10, so it still moves the pen
            // and still counts as a unit for tab stops.
            info.vert = c == ' ' ? Rectf() : Rectf(0.0f, 0.0f, 10.0f, -20.0f);
            info.width = 10.0f;
            rects.push_back(info);
        }
        font->PostLoad(1);
        return font;
    }
    // The transform is attached before activation, so an active object is never without one.
    // Passing false leaves the object inactive, for tests of layout without activation.
    Korva::GameObject* MakeObject(const char* name, bool active = true)
    {
        Korva::GameObject* go = Make<Korva::GameObject>(name);
        go->PostLoad(4);
        go->AttachComponent(*Make<Transform>("transform"));
        if (active)
            go->Activate();
        return go;
    }
    template <class T> T* Add(Korva::GameObject& go)
    {
        T* component = Make<T>("component");
        go.AttachComponent(*component);
        return component;
    }
    // Anchor, alignment and font are set before the text, so the last setter lays the text out
    // with its final settings. The mesh does not come from Make here, so it is added to the made
    // list by hand.
    TextMesh* MakeText(Font* font, const std::string& text, int anchor, int alignment, bool active = true)
    {
        Korva::GameObject* go = MakeObject("text", active);
        TextMesh* mesh = Add<TextMesh>(*go);
        mesh->SetAnchor(anchor);
        mesh->SetAlignment(alignment);
        mesh->SetFont(PPtr<Font>(font->GetInstanceID()));
        mesh->SetText(text);
        made.push_back(mesh->GetMesh());
        return mesh;
    }
    // Starting from reversed infinities lets the first vertex set both corners. A mesh without
    // vertices leaves lo at plus infinity and hi at minus infinity, so comparisons with finite
    // numbers fail.
    static void Extent(Mesh& mesh, Vector2f* lo, Vector2f* hi)
    {
        std::vector<Vector3f> p(mesh.GetVertexCount());
        mesh.GetVertices(p.data());
        *lo = Vector2f(INFINITY, INFINITY);
        *hi = Vector2f(-INFINITY, -INFINITY);
        for (const Vector3f& v : p)
        {
            lo->x = std::min(lo->x, v.x);
            lo->y = std::min(lo->y, v.y);
            hi->x = std::max(hi->x, v.x);
            hi->y = std::max(hi->y, v.y);
        }
    }
    void TearDown() override
    {
        // Layouts are looked up by font among other things, so the shared cache is emptied before
        // the base fixture's tear-down and no entry carries over to the next test.
        FlushTextMeshCache();
        FontTest::TearDown();
    }
};

// No setter runs and no game object, font or text is assigned, so the values read here are those
// the component starts with.
TEST_F(TextMeshTest, DefaultsAreWhiteUnitSizeTabFourAndRichText)
{
    TextMesh* text = Make<TextMesh>("text");
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), text->GetColor());
    EXPECT_EQ(1.0f, text->GetCharacterSize());
    EXPECT_EQ(1.0f, text->GetLineSpacing());
    EXPECT_EQ(4.0f, text->GetTabSize());
    EXPECT_TRUE(text->GetRichText());
    EXPECT_EQ(0, text->GetAnchor());
    EXPECT_EQ(0, text->GetAlignment());
    EXPECT_EQ(0, text->GetFontSize());
}

// A ten-letter line of the fixed font is 100 x 20 font pixels; with the
// middle-centre anchor and left alignment it is moved by (-5, 1) and spans
// x -5..5 and y 1 (top) .. -1 (bottom) in the text mesh's space.
TEST_F(TextMeshTest, WorkedExampleIsLaidOutExactly)
{
    Font* font = MakeFixedFont();
    TextMesh* text = MakeText(font, "ABCDEFGHIJ", 4, 0);
    text->SetOffsetZ(0.25f);
    Mesh* mesh = text->GetMesh();
    // Four vertices for each of the ten glyphs.
    ASSERT_EQ(40u, mesh->GetVertexCount());
    std::vector<Vector3f> p(40);
    mesh->GetVertices(p.data());
    // The first glyph's corners: top-left, top-right, bottom-left, bottom-right.
    EXPECT_EQ(Vector3f(-5.0f, 1.0f, 0.25f), p[0]);
    EXPECT_EQ(Vector3f(-4.0f, 1.0f, 0.25f), p[1]);
    EXPECT_EQ(Vector3f(-5.0f, -1.0f, 0.25f), p[2]);
    EXPECT_EQ(Vector3f(-4.0f, -1.0f, 0.25f), p[3]);
    // The last vertex is the bottom-right corner of the tenth glyph: ten advances of 1 unit from
    // -5 give 5.
    EXPECT_EQ(Vector3f(5.0f, -1.0f, 0.25f), p[39]);
    const AABB& bounds = mesh->GetLocalAABB();
    EXPECT_NEAR(0.0f, bounds.m_Center.x, 1e-5f);
    // Extents are half sizes: a width of 10 gives 5 and a height of 2 gives 1.
    EXPECT_NEAR(5.0f, bounds.m_Extent.x, 1e-5f);
    EXPECT_NEAR(1.0f, bounds.m_Extent.y, 1e-5f);
    // Two triangles per quad, so 10 x 6 indices.
    EXPECT_EQ(60u, mesh->GetSubMesh(0).indexCount);
}

// The x offset for anchor and alignment, and the y offset for the anchor's
// row, on the 100 x 20 line at pixel scale 0.1 (left edge, top edge).
TEST_F(TextMeshTest, AnchorAndAlignmentPlaceTheText)
{
    Font* font = MakeFixedFont();
    struct Case
    {
        int anchor, alignment;
        float left, top;
    };
    // The anchor counts row by row in threes: 8 is row 2, column 2, giving left = -2 x 5 and top =
    // 2 x 1. With a single line the alignment changes nothing, as the pairs 0/0 and 0/2, or 2/2
    // and 2/0, show.
    const Case cases[] = {
        {0, 0, 0.0f, 0.0f},  {0, 2, 0.0f, 0.0f},  {2, 2, -10.0f, 0.0f}, {1, 1, -5.0f, 0.0f},
        {2, 0, -10.0f, 0.0f}, {6, 0, 0.0f, 2.0f}, {8, 2, -10.0f, 2.0f}, {4, 1, -5.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        TextMesh* text = MakeText(font, "ABCDEFGHIJ", c.anchor, c.alignment);
        Vector2f lo, hi;
        Extent(*text->GetMesh(), &lo, &hi);
        EXPECT_NEAR(c.left, lo.x, 1e-5f) << c.anchor << "/" << c.alignment;
        EXPECT_NEAR(c.left + 10.0f, hi.x, 1e-5f) << c.anchor << "/" << c.alignment;
        EXPECT_NEAR(c.top, hi.y, 1e-5f) << c.anchor << "/" << c.alignment;
    }
}

// Lines break at new lines and tabs jump to the next multiple of four
// spaces; shorter lines are aligned within the widest.
TEST_F(TextMeshTest, LinesTabsAndAlignmentWithinTheWidestLine)
{
    Font* font = MakeFixedFont();
    TextMesh* text = MakeText(font, "AB\tC\nD", 0, 2);
    Mesh* mesh = text->GetMesh();
    // Only A, B, C and D produce quads; the tab and the new line move the pen without adding
    // vertices.
    ASSERT_EQ(16u, mesh->GetVertexCount());
    std::vector<Vector3f> p(16);
    mesh->GetVertices(p.data());
    // Vertex 8 is the top-left of the third quad. "AB" ends at 20 pixels, the tab moves on to 4 x
    // 10 = 40, and 40 x 0.1 is 4.
    EXPECT_NEAR(4.0f, p[8].x, 1e-5f) << "C sits at the tab stop of four spaces";
    // The first line is 50 pixels wide, so the right-aligned D starts at 50 - 10 = 40 pixels.
    EXPECT_NEAR(4.0f, p[12].x, 1e-5f) << "D ends where the first line ends";
    EXPECT_NEAR(-2.0f, p[12].y, 1e-5f) << "the second line is one line spacing lower";
}

TEST_F(TextMeshTest, SettersRebuildOnlyOnChangeEvenWhenInactive)
{
    Font* font = MakeFixedFont();
    TextMesh* text = MakeText(font, "AB", 0, 0, false);
    Mesh* mesh = text->GetMesh();
    EXPECT_EQ(8u, mesh->GetVertexCount()) << "laid out although the game object is inactive";
    // Emptying the mesh by hand makes a layout visible: vertices come back only if a setter runs
    // one.
    mesh->Clear(false);
    text->SetText("AB");
    text->SetColor(ColorRGBA32(255, 255, 255, 255));
    text->SetAnchor(0);
    EXPECT_EQ(0u, mesh->GetVertexCount()) << "equal values do not lay the text out";
    text->SetText("ABC");
    EXPECT_EQ(12u, mesh->GetVertexCount());
    // The text is unchanged, so this shows that a colour change alone rewrites the vertex colours.
    text->SetColor(ColorRGBA32(255, 0, 0, 255));
    std::vector<ColorRGBA32> colors(12);
    mesh->GetColors32(colors.data());
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), colors[0]);
}

TEST_F(TextMeshTest, AMeshRendererAddedLaterGetsTheMeshWithoutALayout)
{
    Font* font = MakeFixedFont();
    TextMesh* text = MakeText(font, "AB", 0, 0);
    Mesh* mesh = text->GetMesh();
    mesh->Clear(false); // a new layout would fill it again
    MeshRenderer* renderer = Add<MeshRenderer>(*text->GetGameObjectPtr());
    EXPECT_EQ(mesh, renderer->GetSharedMesh().Dereference());
    EXPECT_EQ(0u, mesh->GetVertexCount());
    // The new text fills the same mesh object instead of replacing it, which keeps the renderer's
    // reference good.
    text->SetText("ABC");
    EXPECT_EQ(mesh, renderer->GetSharedMesh().Dereference());
    EXPECT_EQ(12u, mesh->GetVertexCount());
}

TEST_F(TextMeshTest, LayoutsAreCachedByEveryArgumentAndFlushedByFontLoads)
{
    Font* font = MakeFixedFont();
    Utf16Text a("AB");
    const GeneratedText* first =
        GetTextMeshGenerator(a.text(), a.length(), font, 0, 0, 0, 4, 1, true, false, ColorRGBA32(1, 2, 3, 4), 0, 0);
    ASSERT_NE(nullptr, first);
    // An equal pointer together with a size of 1 shows that the second call reused the stored
    // layout.
    EXPECT_EQ(first, GetTextMeshGenerator(a.text(), a.length(), font, 0, 0, 0, 4, 1, true, false,
                                          ColorRGBA32(1, 2, 3, 4), 0, 0));
    EXPECT_EQ(1, GetTextMeshCacheSize());
    // Only the alpha differs, 5 instead of 4, and that is enough for a separate entry.
    GetTextMeshGenerator(a.text(), a.length(), font, 0, 0, 0, 4, 1, true, false, ColorRGBA32(1, 2, 3, 5), 0, 0);
    EXPECT_EQ(2, GetTextMeshCacheSize());
    {
        Capture log;
        GetTextMeshGenerator(a.text(), a.length(), font, 0, 0, 0, 4, 1, true, false, ColorRGBA32(1, 2, 3, 5), 20, 0);
        EXPECT_TRUE(log.Has("Font size and style overrides are only supported for dynamic fonts."));
    }
    font->PostLoad(0);
    EXPECT_EQ(0, GetTextMeshCacheSize());
}

// Font size overrides out of range are refused with the size message before
// the glyph texture is touched; the text mesh is left empty, not broken.
TEST_F(TextMeshTest, OutOfRangeFontSizesAreRefused)
{
    Font* font = MakeDynamicFont(ReadFontFile(KORVA_TEST_SANS), 16);
    TextMesh* text = MakeText(font, "Hi", 0, 0);
    ASSERT_EQ(8u, text->GetMesh()->GetVertexCount());
    // One size below zero and one far too large; the unchanged 256 x 256 texture shows that
    // neither made it grow.
    for (int size : {-5, 100000})
    {
        Capture log;
        text->SetFontSize(size);
        EXPECT_TRUE(log.Has("Font size " + std::to_string(size) + " is out of range")) << size;
        EXPECT_EQ(0u, text->GetMesh()->GetVertexCount()) << size;
        EXPECT_EQ(256, font->GetTextureWidth());
        EXPECT_EQ(256, font->GetTextureHeight());
    }
    // A valid size after the refusals brings the two quads back, so a refused size does not stick.
    text->SetFontSize(24);
    EXPECT_EQ(8u, text->GetMesh()->GetVertexCount());
}

TEST_F(TextMeshTest, Utf16CopyKeepsSurrogatePairsAndReplacesBadBytes)
{
    // The literal is split before the b because b is a hex digit and would otherwise join the \xC3
    // escape. The lone lead byte becomes one replacement unit and the b after it survives.
    EXPECT_EQ((std::vector<uint16_t>{'a', 0xD83D, 0xDE00, 0xFFFD, 'b'}),
              Utf16Text("a\xF0\x9F\x98\x80\xC3" "b").units);
    EXPECT_EQ((std::vector<uint16_t>{0xE9, 0x4E2D}), Utf16Text("\xC3\xA9\xE4\xB8\xAD").units);
    // Each of the two leftover bytes gets its own replacement unit.
    EXPECT_EQ((std::vector<uint16_t>{0xFFFD, 0xFFFD}), Utf16Text("\xE4\xB8").units) << "a cut-off sequence";
}
} // namespace
