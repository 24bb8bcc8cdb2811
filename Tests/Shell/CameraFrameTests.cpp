#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Tests/Shell/ShellTestSupport.h"

namespace
{
// The player's last frame (640 x 960) of a run of three frames on the sample
// bundle; the script still runs every frame beside the cameras. The player
// runs once for the whole suite.
class CameraFrame : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Frame = new SampleFrame;
        RunSampleForLastFrame(3, *s_Frame);
    }
    static void TearDownTestSuite()
    {
        delete s_Frame;
        s_Frame = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_Frame->ran) << s_Frame->output;
        EXPECT_NE(std::string::npos, s_Frame->output.find("FrameCounter update 3")) << s_Frame->output;
        ASSERT_EQ(640u, s_Frame->width);
        ASSERT_EQ(960u, s_Frame->height);
    }

    static SampleFrame* s_Frame;
    // The frame's pixels and size under the names the probes use.
    const std::vector<uint8_t>& rgba = s_Frame->rgba;
    const unsigned& width = s_Frame->width;
    const unsigned& height = s_Frame->height;
};
SampleFrame* CameraFrame::s_Frame = nullptr;
} // namespace

// The sample level's main camera clears the screen to the level's sky (the
// render settings' six-colour sky: looking along +z it sees the front face's
// colour everywhere, its corners included) and the inset camera, rendered
// after it, clears only its viewport (the lower-left quarter of each side)
// to its own solid colour; read back from the player's last frame on the
// real device.
TEST_F(CameraFrame, CamerasClearTheirViewportsWithTheirBackgroundColoursInDepthOrder)
{
    // Sky front (0.4, 0.6, 0.9), not the main camera's unused background
    // (0.2, 0.4, 0.8); inset camera (0.9, 0.3, 0.1) over the rect
    // (0, 0, 160, 240) in pixels from the bottom left.
    // The probes keep clear of the cube in the middle of both views.
    const Probe probes[] = {
        {"above the cube", 320, 700, 102, 153, 230},   {"top right corner", 636, 956, 102, 153, 230}, {"top left corner", 2, 957, 102, 153, 230},
        {"inset, left of the cube", 30, 120, 230, 77, 26}, {"inset's bottom-left pixel", 0, 0, 230, 77, 26},
        {"inset's far corner", 159, 239, 230, 77, 26}, {"just right of the inset", 160, 100, 102, 153, 230},
        {"just above the inset", 60, 240, 102, 153, 230},
    };
    ExpectProbes(rgba, width, height, probes);
}

// The first level's cube (the built-in cube mesh through a mesh filter and a
// mesh renderer, with an unlit white material) is drawn by the forward loop
// of both cameras: its colour covers the centre of each view, and the
// background shows around it. The cube spans about 0.1 of the main view's
// height at its distance, so probes well inside and well outside it are
// safe from rasteriser rounding.
TEST_F(CameraFrame, TheFirstLevelsCubeIsDrawnInFrontOfTheBackground)
{
    struct CubeProbe
    {
        const char* where;
        unsigned x, yFromBottom;
        bool onCube;
        int r, g, b;
    };
    const CubeProbe probes[] = {
        {"main view centre", 320, 480, true, 255, 255, 255},
        {"main view, inside the cube's edge", 300, 500, true, 255, 255, 255},
        {"main view, beside the cube", 420, 480, false, 102, 153, 230},
        {"main view, below the cube", 320, 380, false, 102, 153, 230},
        {"inset centre", 80, 120, true, 255, 255, 255},
        {"inset, beside the cube", 120, 120, false, 230, 77, 26},
    };
    for (const CubeProbe& p : probes)
    {
        const uint8_t* px = PixelAt(rgba, width, height, p.x, p.yFromBottom);
        EXPECT_NEAR(px[0], p.r, 3) << p.where;
        EXPECT_NEAR(px[1], p.g, 3) << p.where;
        EXPECT_NEAR(px[2], p.b, 3) << p.where;
    }
    // The cube's colour differs clearly from the background it covers.
    const uint8_t* centre = PixelAt(rgba, width, height, 320, 480);
    const uint8_t* beside = PixelAt(rgba, width, height, 420, 480);
    EXPECT_GT(std::abs(int(centre[0]) - int(beside[0])) + std::abs(int(centre[1]) - int(beside[1])) +
                  std::abs(int(centre[2]) - int(beside[2])),
              200);
}

// The sample level's "Corner Marker" script makes a material of the built-in
// unlit shader, sets its colour to green and draws a quad with GL after the
// cameras (40 x 40 pixels at (100, 300)); the marker is in the last frame and
// the background shows around it.
TEST_F(CameraFrame, AScriptsMaterialColourDrawnWithGLShowsInTheFrame)
{
    const Probe probes[] = {
        {"marker centre", 120, 320, 0, 255, 0},       {"marker's bottom-left pixel", 100, 300, 0, 255, 0},
        {"marker's far corner", 139, 339, 0, 255, 0}, {"right of the marker", 141, 320, 102, 153, 230},
        {"above the marker", 120, 341, 102, 153, 230},
    };
    ExpectProbes(rgba, width, height, probes);
}

// The sample level's skinned strip (two bones, the tip bone turned a
// quarter turn about z) is deformed by the frame's skinning pass before the
// cameras draw it: its upper half lies bent over to the left, and where the
// unbent strip's tip would be the background shows.
TEST_F(CameraFrame, TheSkinnedStripIsDrawnBentByItsTipBone)
{
    const Probe probes[] = {
        {"the strip's lower half, on the root bone", 528, 560, 255, 255, 255},
        {"the bent upper half, left of the strip", 470, 605, 255, 255, 255},
        {"where the unbent tip would be", 528, 680, 102, 153, 230},
    };
    ExpectProbes(rgba, width, height, probes);
}

// The first level's title, a text mesh with the built-in font below the
// cube, is drawn through its mesh renderer by the main camera: light glyph
// pixels show in the band below the cube, while the rows just above and
// below that band keep the background.
TEST_F(CameraFrame, TheTitleTextMeshShowsGlyphPixelsBelowTheCube)
{
    auto isGlyph = [](const uint8_t* px) { return px[0] > 150 && px[1] > 150; }; // the sky's red is 102
    int glyphPixels = 0, columnsWithGlyphs = 0;
    for (unsigned x = 200; x < 440; ++x)
    {
        bool column = false;
        for (unsigned y = 250; y < 300; ++y)
            if (isGlyph(PixelAt(rgba, width, height, x, y)))
            {
                ++glyphPixels;
                column = true;
            }
        columnsWithGlyphs += column ? 1 : 0;
    }
    // Five letters cover well over a hundred pixels spread across the band,
    // but glyphs are not solid boxes: most of the band is background.
    EXPECT_GT(glyphPixels, 150);
    EXPECT_GT(columnsWithGlyphs, 60);
    EXPECT_LT(glyphPixels, 240 * 50 / 2);
    for (unsigned x = 200; x < 440; x += 7)
    {
        EXPECT_FALSE(isGlyph(PixelAt(rgba, width, height, x, 230))) << x;
        EXPECT_FALSE(isGlyph(PixelAt(rgba, width, height, x, 320))) << x;
    }
}

// The level's lit cube (the built-in vertex-lit shader, white, turned 45
// degrees like the directional light) shows a face that looks straight at
// the light and one side-on to it: the first is lit to white by the vertex
// light, the second has only the ambient light; both differ from the sky
// behind them. The same holds in the inset camera's smaller view.
TEST_F(CameraFrame, TheLitCubeShowsALitFaceAndADarkFace)
{
    auto brightness = [&](unsigned x, unsigned y)
    {
        const uint8_t* p = PixelAt(rgba, width, height, x, y);
        return int(p[0]) + int(p[1]) + int(p[2]);
    };
    // The level script sets the directional light to half intensity, and the
    // material has no main texture, so it samples the mid-grey stand-in: the
    // lit face is about 0.6 of white and the side-on face only shows the
    // 0.1 ambient.
    const int lit = brightness(118, 610), dark = brightness(180, 610);
    EXPECT_GT(lit, 3 * 120) << "the face towards the light is lit";
    EXPECT_GT(lit - dark, 3 * 80) << "the side-on face is clearly darker";
    EXPECT_GT(dark, 3 * 15) << "ambient light still shows on the dark face";
    EXPECT_LT(dark, 3 * 60) << "the side-on face gets no direct light";
    const uint8_t* darkPixel = PixelAt(rgba, width, height, 180, 610);
    EXPECT_NEAR(darkPixel[0], darkPixel[2], 6) << "white material under white ambient stays grey, unlike the sky";
    EXPECT_GT(brightness(28, 152) - brightness(45, 152), 100) << "inset view: lit face left of the dark face";
}

// The sample level's shadow light (a directional light with hard shadows at
// 0.6 strength, shining down, towards +x and towards the camera) draws the
// first cube into its shadow map, and the grey ground below the cube reads
// that map: the patch in front of and right of the cube, where the cube
// blocks the light, is darkened to 0.4 of the ground's grey, while the ground
// beside it and between the cube and its shadow keeps the full grey.
TEST_F(CameraFrame, TheCubeCastsItsShadowOnTheGround)
{
    const Probe probes[] = {
        {"ground in the cube's shadow", 340, 392, 82, 82, 82},
        {"ground in the cube's shadow, its far right", 380, 396, 82, 82, 82},
        {"lit ground right of the shadow", 440, 394, 204, 204, 204},
        {"lit ground behind the shadow", 330, 404, 204, 204, 204},
    };
    ExpectProbes(rgba, width, height, probes);
}

// The sample level's halo (colour 200, 100, 0 at size 0.6, right of and
// below the cube) is drawn by the level's halo manager after the opaque
// queues, added onto the sky and faded by the falloff texture: full at its
// centre, falling off smoothly towards its rim, with the sky unchanged
// around it (a disc, not a square: the corners of its quad show the sky).
TEST_F(CameraFrame, TheLevelsHaloGlowsOverTheSky)
{
    const Probe probes[] = {
        {"halo centre: sky plus the halo colour", 528, 190, 255, 251, 230},
        {"below the halo", 528, 120, 102, 153, 230},
        {"right of the halo", 600, 190, 102, 153, 230},
        {"the quad's corner, beyond the disc", 488, 150, 102, 153, 230},
    };
    ExpectProbes(rgba, width, height, probes);
    // Leftwards from the centre the added red falls off step by step.
    const unsigned xs[] = {528, 500, 485, 470};
    int previous = 256;
    for (unsigned x : xs)
    {
        const int red = PixelAt(rgba, width, height, x, 190)[0];
        EXPECT_LE(red, previous) << x;
        previous = red;
    }
    const int edge = PixelAt(rgba, width, height, 485, 190)[0];
    EXPECT_GT(edge, 102 + 20) << "towards the rim the glow still shows";
    EXPECT_LT(edge, 255 - 40) << "but it is much fainter than at the centre";
}

// The level's GUI panel draws its button (the default skin's button
// background over GUI x 400-600, y 40-100 from the top) and its label text
// below it (y 110-140) over the sky, after the cameras.
// The sample level's sprite (a one-unit square above the lit cube, tinted
// (1, 0.5, 1)) is drawn by its sprite renderer from the sprite's own quad
// with the built-in sprite material: the sprite has no texture of its own,
// so it samples the white texture its shader names as the default, and the
// tint covers the sky fully: (255, 128, 255). Just outside its edges the
// sky shows.
TEST_F(CameraFrame, TheLevelsSpriteIsDrawnTintedFromItsOwnQuad)
{
    const Probe probes[] = {
        {"sprite centre", 137, 854, 255, 128, 255},
        {"inside its lower-left corner", 98, 815, 255, 128, 255},
        {"inside its upper-right corner", 177, 894, 255, 128, 255},
        {"left of the sprite", 92, 854, 102, 153, 230},
        {"right of the sprite", 183, 854, 102, 153, 230},
        {"above the sprite", 137, 900, 102, 153, 230},
        {"below the sprite", 137, 809, 102, 153, 230},
    };
    ExpectProbes(rgba, width, height, probes);
}

// The sample level's line renderer (two world-space points 2.5 units apart,
// 0.3 units wide, purple (128, 0, 128) at both ends) is drawn as a
// camera-facing strip with the sprite material: the same white default
// texture keeps its colour and alpha, so it shows as (128, 0, 128) along its
// whole length, with the sky beyond its ends and edges.
TEST_F(CameraFrame, TheLevelsLineIsDrawnAsAStripBetweenItsPoints)
{
    const Probe probes[] = {
        {"line middle", 216, 729, 128, 0, 128},
        {"near its first point", 115, 729, 128, 0, 128},
        {"near its last point", 315, 729, 128, 0, 128},
        {"beyond its first point", 107, 729, 102, 153, 230},
        {"beyond its last point", 323, 729, 102, 153, 230},
        {"above the strip", 216, 746, 102, 153, 230},
        {"below the strip", 216, 712, 102, 153, 230},
    };
    ExpectProbes(rgba, width, height, probes);
}

// The level's GUI panel draws its button (the skin's button background over
// GUI x 400-600, y 40-100 from the top) and its label text below it (y
// 110-140) over the sky, after the cameras.
TEST_F(CameraFrame, TheLevelsGUIButtonAndLabelShowOverTheSky)
{
    auto isSky = [](const uint8_t* px)
    { return std::abs(px[0] - 102) <= 2 && std::abs(px[1] - 153) <= 2 && std::abs(px[2] - 230) <= 2; };
    // Inside the button, clear of its centred text and of the image's
    // 3-pixel frame: the default skin's normal button fill.
    const Probe buttonProbes[] = {
        {"button, upper left", 410, 910, 77, 92, 122},
        {"button, upper right", 590, 910, 77, 92, 122},
        {"button, lower left", 410, 870, 77, 92, 122},
        {"button, lower right", 590, 870, 77, 92, 122},
    };
    ExpectProbes(rgba, width, height, buttonProbes);
    // Beside the button: the sky.
    EXPECT_TRUE(isSky(PixelAt(rgba, width, height, 390, 890)));
    EXPECT_TRUE(isSky(PixelAt(rgba, width, height, 610, 890)));
    // The label is text alone: some pixels of its band differ from the sky,
    // most do not.
    int text = 0;
    for (unsigned x = 400; x < 600; ++x)
        for (unsigned y = 820; y < 850; ++y)
            text += isSky(PixelAt(rgba, width, height, x, y)) ? 0 : 1;
    EXPECT_GT(text, 30) << "the label's glyphs";
    EXPECT_LT(text, 200 * 30 / 2) << "a label draws no background";
}

// The main camera's GUI layer draws the level's yellow caption (a screen
// element with the built-in font) after the camera's image filters: its
// glyphs hang from viewport (0.05, 0.5), pixel (32, 480) from the bottom
// left, and the rows above and below the caption keep the sky. The inset
// camera has no GUI layer, so its view shows no caption.
TEST_F(CameraFrame, TheMainCamerasGUILayerDrawsTheLevelsCaption)
{
    auto isCaption = [](const uint8_t* px) { return px[0] > 180 && px[1] > 180 && px[2] < 120; };
    auto captionPixels = [&](unsigned x0, unsigned x1, unsigned y0, unsigned y1)
    {
        int count = 0;
        for (unsigned x = x0; x < x1; ++x)
            for (unsigned y = y0; y < y1; ++y)
                count += isCaption(PixelAt(rgba, width, height, x, y)) ? 1 : 0;
        return count;
    };
    const int glyphs = captionPixels(28, 200, 452, 482);
    EXPECT_GT(glyphs, 100) << "the caption's glyphs below its anchor";
    EXPECT_LT(glyphs, 172 * 30 / 2) << "text, not a filled box";
    EXPECT_EQ(0, captionPixels(0, 28, 452, 482)) << "left of the anchor";
    EXPECT_EQ(0, captionPixels(28, 200, 484, 516)) << "above the anchor";
    EXPECT_EQ(0, captionPixels(28, 200, 416, 446)) << "below one line";
    EXPECT_EQ(0, captionPixels(0, 160, 0, 240)) << "the inset camera draws no GUI layer";
}

// The level's texture strip (red, green, blue, yellow texels) drawn by a
// script's OnGUI with GUI.DrawTexture: fitted into a 200 x 100 box at GUI
// (400, 160) it keeps its 4:1 shape (200 x 50, centred: GUI y 185-235) with
// the sky above and below; cropped into a 100 x 50 box at (400, 280) only
// the middle texels show; by texture coordinates the last texel alone fills
// the box at (520, 280). Probes count from the bottom (960 - GUI y).
TEST_F(CameraFrame, ScriptsDrawTexturesFittedCroppedAndByTextureCoordinates)
{
    const Probe probes[] = {
        {"fitted, first texel", 425, 750, 255, 0, 0},   {"fitted, second texel", 475, 750, 0, 255, 0},
        {"fitted, third texel", 525, 750, 0, 0, 255},   {"fitted, last texel", 575, 750, 255, 255, 0},
        {"above the fitted strip", 425, 790, 102, 153, 230}, {"below the fitted strip", 575, 710, 102, 153, 230},
        {"cropped, left half", 420, 655, 0, 255, 0},     {"cropped, right half", 480, 655, 0, 0, 255},
        {"texture coordinates, left", 525, 655, 255, 255, 0}, {"texture coordinates, right", 595, 655, 255, 255, 0},
        {"between the lower boxes", 510, 655, 102, 153, 230},
    };
    ExpectProbes(rgba, width, height, probes);
}
