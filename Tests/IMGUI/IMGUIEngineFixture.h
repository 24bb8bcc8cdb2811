#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Geometry/Text/Font.h"
#include "Runtime/IMGUI/TextMeshGenerator.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/DataBuilder/DataFolderBuilder.h"

// The engine's classes for the test's lifetime; objects made through the
// object table are destroyed after it, and the text mesh cache is emptied.
class IMGUIEngineTest : public ::testing::Test
{
protected:
    void SetUp() override { StartDataBuilderEngine(); }
    void TearDown() override
    {
        TextMeshGenerator::Flush();
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            DeleteObject(*it);
        StopDataBuilderEngine();
    }
    template <class T> T* Make(const char* name)
    {
        T* o = static_cast<T*>(CreateObjectFromClassID(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        o->Reset();
        o->SetName(name);
        made.push_back(o);
        return o;
    }
    // A static font of fixed metrics: every printable ASCII glyph is a 10 x 20
    // quad hanging from the line's top with an advance of 10, except '.'
    // (advance 7) and '1' (advance 9); lines are 20 apart.
    Font* MakeSyntheticFont(int fontSize = 0)
    {
        Font* font = Make<Font>("Synthetic");
        font->SetLineSpacing(20.0f);
        font->SetFontSize(fontSize);
        std::vector<CharacterInfo>& rects = font->GetCharacterRects();
        for (uint32_t c = 32; c < 127; ++c)
        {
            CharacterInfo info;
            info.index = c;
            info.uv = Rectf(0.0f, 0.0f, 0.1f, 0.1f);
            info.vert = c == ' ' ? Rectf() : Rectf(0.0f, 0.0f, 10.0f, -20.0f);
            info.width = c == '.' ? 7.0f : c == '1' ? 9.0f : 10.0f;
            rects.push_back(info);
        }
        font->PostLoad(1);
        return font;
    }
    std::vector<Object*> made;
};
