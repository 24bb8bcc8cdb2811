// Font files as a dynamic font's data: the face opened by the rasteriser,
// a line of characters (Latin, accented, CJK, an emoji outside the basic
// plane) requested at the font's size and a large one, plain and with the
// synthetic bold and italic styles, and single glyphs rendered.
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Geometry/Text/Font.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool folderSet = false;
    if (!folderSet)
    {
        // No system font to fall back on: the input's face is the only one.
        folderSet = true;
        std::string fonts = FuzzScratchFolder() + "/fonts";
        CreateFolderChain(fonts);
        setenv("KORVA_SYSTEM_FONTS_PATH", fonts.c_str(), 1);
    }
    StartFuzzEngine();
    std::set<int32_t> before = LiveObjectIDs();
    Font* font = static_cast<Font*>(CreateObjectFromClassID(Font::GetClassIDStatic(), 0, kMemFont, kCreateObjectDefault));
    font->SetConvertCase(Font::kDynamicFont);
    font->SetFontSize(16);
    font->SetFontNames({"Fuzz Face"});
    font->GetFontData().assign(data, data + size);
    Texture2D* texture = static_cast<Texture2D*>(
        CreateObjectFromClassID(Texture2D::GetClassIDStatic(), 0, kMemTexture, kCreateObjectDefault));
    font->SetTexture(PPtr<Texture>(texture->GetInstanceID()));
    font->PostLoad(1);
    const uint16_t text[] = {'A', 'g', '1', ' ', 0xE9, 0x4E2D, 0xD83D, 0xDE00, '?'};
    const int count = int(sizeof(text) / sizeof(text[0]));
    for (unsigned style = 0; style < 4; ++style)
        font->RequestCharacters(text, count, style == 3 ? 96 : 0, style);
    Font::RenderedGlyph glyph;
    font->RenderGlyph('W', 40, 0, &glyph);
    font->GetCharacterAdvance('A', 0, 0);
    font->GetLineSpacing(0);
    DestroyObjectsSince(before);
    return 0;
}
