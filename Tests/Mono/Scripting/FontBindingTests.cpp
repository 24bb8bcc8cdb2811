#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <mono/metadata/class.h>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Geometry/Text/Font.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"

// Fonts as scripts use them (glyph tables, requests, the rebuild callback)
// and the GUI's class state, on the real runtime.
namespace
{
const char* const kSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

class ScriptedFontTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedMaxTextureSize = gGraphicsCaps.maxTextureSize;
        gGraphicsCaps.maxTextureSize = 8192;
    }
    void TearDown() override
    {
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            DestroyTestObject(*it);
        gGraphicsCaps.maxTextureSize = savedMaxTextureSize;
    }

    // A dynamic font over the sans face at the given size, loaded as after
    // reading, with its own glyph texture.
    Font* MakeDynamicFont(int size)
    {
        std::ifstream in(kSans, std::ios::binary);
        Font* font = static_cast<Font*>(NewObject(Font::GetClassIDStatic()));
        Texture2D* texture = static_cast<Texture2D*>(NewObject(Texture2D::GetClassIDStatic()));
        made.push_back(font);
        made.push_back(texture);
        font->SetConvertCase(Font::kDynamicFont);
        font->SetFontSize(size);
        font->GetFontData().assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        font->SetTexture(PPtr<Texture>(texture->GetInstanceID()));
        font->PostLoad(1);
        return font;
    }

    std::string Call(const char* method, Font* font)
    {
        ScriptingArgumentList arguments;
        arguments.AddObject(GetOrCreateManagedWrapper(font));
        return CallStaticString("FontProbes", method, &arguments);
    }

    std::vector<Object*> made;
    int savedMaxTextureSize = 0;
};

// The engine assembly's CharacterInfo is the record the glyph calls read and
// write in place: the runtime's layout is checked against it at load, and
// the missing-type and missing-callback lines of earlier start-ups are gone.
TEST_F(ScriptedFontTest, TheGlyphRecordAndTheRebuildCallbackAreFoundAtStartUp)
{
    const CommonScriptingClasses& common = World().manager->GetCommonClasses();
    ASSERT_NE(nullptr, common.characterInfo);
    EXPECT_NE(nullptr, common.invokeFontTextureRebuildCallback);
    uint32_t alignment = 0;
    EXPECT_EQ(52, mono_class_value_size(common.characterInfo, &alignment));
    EXPECT_EQ(std::string::npos, World().startupLog.find("CharacterInfo")) << World().startupLog;
    EXPECT_EQ(std::string::npos, World().startupLog.find("InvokeFontTextureRebuildCallback_Internal"));
}

// A script subscribed to the rebuild event sees one call for a request that
// refills the texture, none for one that fits, and none once unsubscribed.
TEST_F(ScriptedFontTest, ARefillReachesTheSubscribedScriptOnce)
{
    Font* font = MakeDynamicFont(16);
    std::string many;
    for (char c = '!'; c <= '~'; ++c)
        many += c;
    ScriptingArgumentList arguments;
    arguments.AddObject(GetOrCreateManagedWrapper(font));
    arguments.AddString("ab");
    arguments.AddString(many.c_str());
    arguments.AddInt(120);
    EXPECT_EQ("none=none combined=True fit=0 refill=1 cleared=True after=1",
              CallStaticString("FontProbes", "RebuildCallbacks", &arguments));
}

// GetCharacterInfo answers false and leaves the record alone until the
// character is in the texture; then it gives the code, the asked-for size
// and style and the font's own placement and advance.
TEST_F(ScriptedFontTest, CharacterInfoFollowsTheGlyphCache)
{
    Font* font = MakeDynamicFont(24);
    ScriptingArgumentList arguments;
    arguments.AddObject(GetOrCreateManagedWrapper(font));
    arguments.AddInt('H');
    arguments.AddInt(31);
    std::string result = CallStaticString("FontProbes", "CharacterInfoOf", &arguments);

    Rectf vert, uv;
    bool flipped = true;
    ASSERT_TRUE(font->IsCharacterCached('H', 0, 0));
    font->GetCharacterInfo('H', 0, 0, &vert, &uv, &flipped);
    auto r = [](float v)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%g", std::round(v * 1000.0f) / 1000.0f + 0.0f);
        return std::string(text);
    };
    auto rect = [&](const Rectf& x) { return "(" + r(x.x) + "," + r(x.y) + "," + r(x.width) + "," + r(x.height) + ")"; };
    std::string expected = "False [0 (0,0,0,0) (0,0,0,0) 0 0 0 False] True [72 " + rect(uv) + " " + rect(vert) + " " +
                           r(font->GetCharacterAdvance('H', 0, 0)) + " 0 0 " + (flipped ? "True" : "False") +
                           "] False";
    EXPECT_EQ(expected, result);
    EXPECT_GT(font->GetCharacterAdvance('H', 0, 0), 0.0f);
}

// A table written from a script replaces the font's glyphs field by field
// and reads back the same; the font's lookup follows the new table.
TEST_F(ScriptedFontTest, AGlyphTableWrittenFromAScriptReadsBackTheSame)
{
    Font* font = static_cast<Font*>(NewObject(Font::GetClassIDStatic()));
    made.push_back(font);
    font->Reset();
    font->PostLoad(0);
    EXPECT_EQ("", Call("Table", font));
    EXPECT_EQ("7 (0.25,0.5,0.125,-0.062) (1,-2,10,-12) 11.5 0 0 True\n"
              "9 (0.25,0.5,0.125,-0.062) (1,-2,10,-12) 3 0 0 False",
              Call("ReplaceTable", font));
    ASSERT_EQ(2u, font->GetCharacterRects().size());
    EXPECT_TRUE(font->GetCharacterRects()[0].flipped);
    EXPECT_FALSE(font->GetCharacterRects()[1].flipped);
    EXPECT_TRUE(font->HasCharacter(7, 0, 0));
    EXPECT_FLOAT_EQ(3.0f, font->GetCharacterAdvance(9, 0, 0));
    EXPECT_FALSE(font->HasCharacter(8, 0, 0));
}

// A font made by a script is a plain static font with the given name; its
// material reference follows the material, names are refused for it, and
// after Destroy every call raises the null-reference exception.
TEST_F(ScriptedFontTest, FontsMadeByScriptsAndDestroyed)
{
    LogCapture log;
    ScriptingArgumentList named;
    named.AddString("Made");
    named.AddBoolean(true);
    EXPECT_EQ("'Made' material=True names=0 table=0 has=False set=True kept=0 gone=True | "
              "NullReferenceException NullReferenceException: NullReferenceException",
              CallStaticString("FontProbes", "Created", &named));
    EXPECT_EQ(1, CountOccurrences(log.Text(), "Font.names can only be set for dynamic fonts."));
    ScriptingArgumentList unnamed;
    unnamed.AddString("ignored");
    unnamed.AddBoolean(false);
    EXPECT_EQ(0u, CallStaticString("FontProbes", "Created", &unnamed).find("'' material=True"));
}

// Each control-id hint is the seedless 31-multiplier hash of its text.
int HintHash(const std::u16string& text)
{
    uint32_t h = 0;
    for (char16_t c : text)
        h = 31u * h + c;
    return int32_t(h);
}

TEST(ScriptedGUIState, ControlHintsAreTheHashesOfTheirTexts)
{
    struct Hint
    {
        const char* field;
        const char16_t* text;
    };
    const Hint hints[] = {
        {"boxControlHint", u"GUI.Box"},
        {"repeatButtonControlHint", u"GUI.RepeatButton"},
        {"toggleControlHint", u"GUI.Toggle"},
        {"buttonGridControlHint", u"GUI.ButtonGrid"},
        {"sliderControlHint", u"GUI.Slider"},
        {"groupControlHint", u"GUI.Group"},
        {"scrollViewControlHint", u"GUI.ScrollView"},
    };
    std::vector<std::string> seen;
    for (const Hint& hint : hints)
    {
        ScriptingArgumentList arguments;
        arguments.AddString(hint.field);
        std::string value = CallStaticString("FontProbes", "GuiValue", &arguments);
        EXPECT_EQ(std::to_string(HintHash(hint.text)), value) << hint.field;
        for (const std::string& other : seen)
            EXPECT_NE(other, value) << hint.field << " repeats another hint";
        seen.push_back(value);
    }
    for (const auto& text : {std::make_pair("abc", 96354), std::make_pair("", 0),
                             std::make_pair("GUI.ScrollView", HintHash(u"GUI.ScrollView"))})
    {
        ScriptingArgumentList arguments;
        arguments.AddString(text.first);
        EXPECT_EQ(text.second, UnboxInt(CallStatic("FontProbes", "HintOf", &arguments))) << text.first;
    }
}

// Right after initialisation: step 10, no keyboard field, no held
// scrollbar, no page scroll, an empty scroll-view stack and a due time of
// now in local time; the object stack grows past its first room and
// refuses to pop or peek when empty.
TEST(ScriptedGUIState, TheClassStartsWithItsInitialValues)
{
    EXPECT_EQ("10 -1 0 0 0 now Local", CallStaticString("FontProbes", "GuiInitialState"));
    EXPECT_EQ("InvalidOperationException InvalidOperationException 40 39", CallStaticString("FontProbes", "ObjectStack"));
}
} // namespace
