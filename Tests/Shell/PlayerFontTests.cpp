// Fonts in the player as the shell starts it on the sample bundle: the font
// class brings up the rasteriser, and the system font folder the data
// builder writes into the bundle serves the device's font families.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Geometry/Text/Font.h"
#include "Runtime/Geometry/Text/FontRasterizer.h"
#include "Runtime/Geometry/Text/SystemFontLookup.h"
#include "Tests/Shell/ShellTestSupport.h"

TEST(PlayerFontDeathTest, TheEnginesClassStartBringsUpFontsOverTheBundlesSystemFonts)
{
    EXPECT_EXIT(
        {
            dup2(2, 1);
            unsetenv("KORVA_SYSTEM_FONTS_PATH");
            setenv("KORVA_BUNDLE_PATH", KORVA_SAMPLE_BUNDLE, 1);
            StartEngineClasses();
            const bool rasterizer = GetFontRasterizerLibrary() != nullptr;
            const bool folder = GetSystemFontFolder() == std::string(KORVA_SAMPLE_BUNDLE) + "/Data/SystemFonts";
            Font* font = static_cast<Font*>(
                CreateObjectFromClassID(Font::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
            font->Reset();
            font->SetConvertCase(Font::kDynamicFont);
            font->SetFontSize(16);
            font->GetFontNamesForWrite() = {"Arial"};
            Font::RenderedGlyph latin;
            Font::RenderedGlyph cjk;
            const bool rendered = font->RenderGlyph('A', 0, 0, &latin) && font->RenderGlyph(0x4E2D, 0, 0, &cjk);
            std::fprintf(stderr, "fonts %d %d %d %d\n", rasterizer, folder, rendered,
                         latin.advance > 0 && cjk.advance > 0 && cjk.pixels != nullptr);
            std::fflush(stderr);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "fonts 1 1 1 1\n");
}
