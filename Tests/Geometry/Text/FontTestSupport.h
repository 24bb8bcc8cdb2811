#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Geometry/Text/Font.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/DataBuilder/DataFolderBuilder.h"

// The free fonts the bootstrap installs.
#define KORVA_TEST_SANS "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"
#define KORVA_TEST_SANS_BOLD "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"
#define KORVA_TEST_SERIF "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf"
#define KORVA_TEST_SERIF_BOLD "/usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf"
#define KORVA_TEST_CJK "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"

inline std::vector<uint8_t> ReadFontFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The engine's classes (fonts and textures among them) for the test's
// lifetime; objects made through the object table are destroyed after it.
// The system font folder is a fresh temporary one.
class FontTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/korva-fonts-XXXXXX";
        folder = mkdtemp(pattern);
        setenv("KORVA_SYSTEM_FONTS_PATH", folder.c_str(), 1);
        StartDataBuilderEngine();
        savedMaxTextureSize = gGraphicsCaps.maxTextureSize;
        gGraphicsCaps.maxTextureSize = 8192;
    }
    void TearDown() override
    {
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            DeleteObject(*it);
        StopDataBuilderEngine();
        gGraphicsCaps.maxTextureSize = savedMaxTextureSize;
        unsetenv("KORVA_SYSTEM_FONTS_PATH");
        RemovePathTree(folder);
    }
    template <class T> T* Make(const char* name)
    {
        T* o = static_cast<T*>(CreateObjectFromClassID(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        o->Reset();
        o->SetName(name);
        made.push_back(o);
        return o;
    }
    // Puts `source` into the system font folder as `name`.
    void AddSystemFont(const std::string& name, const char* source)
    {
        ASSERT_EQ(0, symlink(source, (folder + "/" + name).c_str())) << name;
    }
    // A dynamic font over the bytes, loaded as after reading.
    Font* MakeDynamicFont(const std::vector<uint8_t>& bytes, int fontSize, const char* name = "Test Font")
    {
        Font* font = Make<Font>(name);
        font->SetConvertCase(Font::kDynamicFont);
        font->SetFontSize(fontSize);
        font->GetFontData() = bytes;
        Texture2D* texture = Make<Texture2D>("glyphs");
        font->SetTexture(PPtr<Texture>(texture->GetInstanceID()));
        font->PostLoad(1);
        return font;
    }
    std::string folder;
    std::vector<Object*> made;
    int savedMaxTextureSize = 0;
};
