/*
 * Checks how a GUIStyle picks its state, places image and text, and measures content, and how a
 * GUI texture is cut into vertices. The style tests run on the engine fixture because backgrounds
 * and fonts are real objects that a style refers to by instance id. The expected sizes rest on the
 * synthetic font, whose letters advance by 10 on lines of 20. The grid test at the end needs no
 * engine and works on plain vertex arrays.
 */
#include "Tests/IMGUI/IMGUIEngineFixture.h"

#include "Runtime/IMGUI/DrawGUITexture.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Tests/IMGUI/IMGUITestSupport.h"

namespace
{
class GUIStyleTest : public IMGUIEngineTest
{
protected:
    // Makes a named texture and returns its id, the form in which a style state stores its
    // background. The fixture keeps the object and deletes it at tear-down.
    int Background(const char* name) { return Make<Texture2D>(name)->GetInstanceID(); }
};
} // namespace

TEST_F(GUIStyleTest, TheStateIsChosenByInteractionAndUsableBackgrounds)
{
    GUIStyle style;
    style.m_Normal.m_Background = Background("normal");
    style.m_Hover.m_Background = Background("hover");
    style.m_Active.m_Background = Background("active");
    style.m_OnNormal.m_Background = Background("on");
    // m_Focused and the other on-states have no background: not usable.
    GUIState state;
    struct Case
    {
        bool hover, active, on, focused, enabled;
        // Compared by address, so the test sees which member was chosen and not just equal
        // contents.
        const GUIStyleState* expected;
    };
    // In the row with hover and on, the on-hover state has no background, so the choice falls back
    // to m_OnNormal rather than to the usable m_Hover. Disabled rows ignore hover, active and
    // focus but still keep on and off apart.
    const Case cases[] = {
        {false, false, false, false, true, &style.m_Normal},
        {true, false, false, false, true, &style.m_Hover},
        {true, true, false, false, true, &style.m_Active},
        {false, true, false, false, true, &style.m_Normal}, // active needs hover
        {false, false, false, true, true, &style.m_Hover},  // focus falls back to hover
        {true, true, false, false, false, &style.m_Normal}, // disabled
        {true, false, true, false, true, &style.m_OnNormal},
        {true, true, true, true, false, &style.m_OnNormal},
    };
    int row = 0;
    for (const Case& c : cases)
    {
        state.enabled = c.enabled;
        EXPECT_EQ(c.expected, &style.GetStyleState(state, c.hover, c.active, c.on, c.focused)) << "row " << row;
        ++row;
    }
}

TEST_F(GUIStyleTest, ContentIsPlacedByImagePositionAndAlignment)
{
    GUIStyle style;
    Rectf image, text;
    style.m_ImagePosition = GUIStyle::kImageLeft;
    // The image is 20 wide, so the text starts at 20 + 1 = 21; its height of 10 is centred on the
    // image's 20, giving y = (20 - 10) / 2 = 5.
    style.CalcContentRects(Rectf(0, 0, 200, 40), Vector2f(20, 20), Vector2f(50, 10), &image, &text);
    EXPECT_FLOAT_EQ(0, image.x);
    EXPECT_FLOAT_EQ(21, text.x) << "the text starts one pixel right of the image";
    EXPECT_FLOAT_EQ(5, text.y) << "centred on the image's height";

    style.m_ImagePosition = GUIStyle::kTextOnly;
    style.m_Alignment = 4; // middle centre
    // Centred in 200 x 40: x = (200 - 50) / 2 = 75 and y = (40 - 10) / 2 = 15. The image size
    // passed in is ignored and its rect comes back with no width.
    style.CalcContentRects(Rectf(0, 0, 200, 40), Vector2f(20, 20), Vector2f(50, 10), &image, &text);
    EXPECT_FLOAT_EQ(75, text.x);
    EXPECT_FLOAT_EQ(15, text.y);
    EXPECT_FLOAT_EQ(0, image.width);

    style.m_ImagePosition = GUIStyle::kImageOnly;
    // The tighter side sets the scale: min(10 / 20, 10 / 40) = 0.25, so 20 x 40 becomes 5 x 10.
    style.CalcContentRects(Rectf(0, 0, 10, 10), Vector2f(20, 40), Vector2f(0, 0), &image, &text);
    EXPECT_FLOAT_EQ(5, image.width) << "the image shrinks to fit, keeping its shape";
    EXPECT_FLOAT_EQ(10, image.height);
}

TEST_F(GUIStyleTest, MeasuringUsesFixedSizesPaddingAndTheTextLayout)
{
    GUIStyle style;
    style.m_Font = MakeSyntheticFont()->GetInstanceID();
    style.m_Padding.m_Left = 3;
    style.m_Padding.m_Right = 5;
    style.m_Padding.m_Top = 2;
    GUIState state;
    GUIContent content;
    content.text = Utf16Text(std::string("abc"));
    // Three letters of 10 plus padding 3 + 5 give 38; one line of 20 plus the top padding of 2
    // gives 22.
    Vector2f size = style.CalcSize(state, content);
    EXPECT_FLOAT_EQ(38, size.x);
    EXPECT_FLOAT_EQ(22, size.y);
    style.m_FixedWidth = 50;
    EXPECT_FLOAT_EQ(50, style.CalcSize(state, content).x) << "a fixed width is taken as it is";
    // Zero means no fixed width, so the measurements below depend on the text again.
    style.m_FixedWidth = 0;

    content.text = Utf16Text(std::string("abcdefgh ijklmnop"));
    style.m_WordWrap = true;
    float minWidth = 0, maxWidth = 0;
    style.CalcMinMaxWidth(state, content, &minWidth, &maxWidth);
    EXPECT_FLOAT_EQ(32 + 8, minWidth);
    // The maximum is the unwrapped line: 17 characters of 10, plus 8 of padding.
    EXPECT_FLOAT_EQ(170 + 8, maxWidth);
    // The width of 108 includes the padding, which leaves 100 for the text. The whole line needs
    // 170, so each word of 80 gets its own line: 2 x 20 + 2.
    EXPECT_FLOAT_EQ(40 + 2, style.CalcHeight(state, content, 100 + 8)) << "wrapped into two lines";
    // Three letters take 30 of the 38; a fourth would need 40.
    EXPECT_EQ(3, style.GetNumCharactersThatFitWithinWidth(Utf16Text(std::string("abcdef")), 38));
}

TEST(GUITextureGrid, NineSliceDumpHasFixedBordersAndAStretchedMiddle)
{
    GUITextureVertex v[16];
    const ColorRGBA32 white(255, 255, 255, 255);
    // With no borders a single quad of 4 vertices is enough, and the return value tells the caller
    // how many of the 16 were written.
    ASSERT_EQ(4, BuildGUITextureVertices(Rectf(10.5f, 20, 100, 60), 32, 32, Rectf(0, 0, 1, 1), 0, 0, 0, 0, white, v));
    EXPECT_FLOAT_EQ(11, v[0].x) << "the left edge rounds";
    EXPECT_FLOAT_EQ(80, v[0].y) << "the texture's bottom row at the rect's bottom edge";
    EXPECT_FLOAT_EQ(0, v[0].v);

    // Columns fall at 0, 4, 100 - 8 = 92 and 100, with u at 4 / 32 = 0.125 and 24 / 32 = 0.75.
    // Here y runs down while v runs up, so the first row is y 60 with v 0, and the bottom border
    // of 6 puts the next at y 54, v 6 / 16 = 0.375.
    ASSERT_EQ(16, BuildGUITextureVertices(Rectf(0, 0, 100, 60), 32, 16, Rectf(0, 0, 1, 1), 4, 8, 2, 6, white, v));
    EXPECT_EQ("0,60@0,0 4,60@0.125,0 92,60@0.75,0 100,60@1,0\n"
              "0,54@0,0.375 4,54@0.125,0.375 92,54@0.75,0.375 100,54@1,0.375\n"
              "0,2@0,0.875 4,2@0.125,0.875 92,2@0.75,0.875 100,2@1,0.875\n"
              "0,0@0,1 4,0@0.125,1 92,0@0.75,1 100,0@1,1\n",
              DumpGUIGrid(v));
    // Each cell (a = 4 x row + column) is drawn as (a, a + 4, a + 1) and
    // (a + 1, a + 4, a + 5).
    for (int r = 0, n = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c, n += 6)
        {
            // For row 1, column 2, a is 6 and the two triangles are 6, 10, 7 and 7, 10, 11. n
            // moves on by six per cell, so the nine cells read 54 indices.
            const int a = 4 * r + c;
            const int expected[6] = {a, a + 4, a + 1, a + 1, a + 4, a + 5};
            for (int k = 0; k < 6; ++k)
                EXPECT_EQ(expected[k], kGUINineSliceIndices[n + k]) << "cell " << r << "," << c;
        }
}
