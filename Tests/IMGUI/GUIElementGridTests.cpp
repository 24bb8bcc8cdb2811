#include <gtest/gtest.h>

#include "Runtime/IMGUI/GUIElements.h"
#include "Tests/IMGUI/IMGUITestSupport.h"

// A screen texture's grid in y-up pixels: the 64 x 64 inset around the
// centre of a 640 x 960 camera with borders left 4, right 8, top 2 and
// bottom 6 on a 32 x 16 texture keeps its borders fixed and stretches the
// middle; the bottom row comes first.
TEST(GUIElementGrid, BordersStayFixedAndRowsRunFromTheBottomUp)
{
    GUITextureVertex v[16];
    const ColorRGBA32 grey(128, 128, 128, 128);
    GUITexture::BuildGrid(Rectf(288, 448, 64, 64), 4, 8, 2, 6, 32, 16, grey, v);
    EXPECT_EQ("288,448@0,0 292,448@0.125,0 344,448@0.75,0 352,448@1,0\n"
              "288,454@0,0.375 292,454@0.125,0.375 344,454@0.75,0.375 352,454@1,0.375\n"
              "288,510@0,0.875 292,510@0.125,0.875 344,510@0.75,0.875 352,510@1,0.875\n"
              "288,512@0,1 292,512@0.125,1 344,512@0.75,1 352,512@1,1\n",
              DumpGUIGrid(v));
    for (const GUITextureVertex& p : v)
    {
        EXPECT_EQ(grey.GetUInt32(), p.color.GetUInt32());
        EXPECT_EQ(0.0f, p.z);
    }
}

// Without borders the grid is still 4 x 4 (its inner lines fall on the
// edges); edges round to whole pixels, halves up.
TEST(GUIElementGrid, ZeroBordersKeepTheFullGridAndEdgesRound)
{
    GUITextureVertex v[16];
    GUITexture::BuildGrid(Rectf(10.5f, -0.5f, 100, 20.4f), 0, 0, 0, 0, 8, 8, ColorRGBA32(255, 255, 255, 255), v);
    EXPECT_EQ("11,0@0,0 11,0@0,0 111,0@1,0 111,0@1,0\n"
              "11,0@0,0 11,0@0,0 111,0@1,0 111,0@1,0\n"
              "11,20@0,1 11,20@0,1 111,20@1,1 111,20@1,1\n"
              "11,20@0,1 11,20@0,1 111,20@1,1 111,20@1,1\n",
              DumpGUIGrid(v));
}
