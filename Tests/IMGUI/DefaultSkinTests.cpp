// The default GUI skin's description and what the data builder makes of it:
// the skin's images and its script record in the built-in resources.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "Runtime/Core/Files/File.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/IMGUI/IMGUIEngineFixture.h"
#include "Tools/DataBuilder/BuiltinSkin.h"
#include "Tools/DataBuilder/DataDescription.h"

namespace
{
std::string DefaultSkinText()
{
    std::string text;
    // A failed read is recorded without stopping, and the caller then goes on to parse whatever
    // text there is.
    EXPECT_TRUE(ReadFileToString(KORVA_DEFAULT_SKIN_DESCRIPTION, text));
    return text;
}

// The twenty styles with nothing set, after `head`.
std::string WithAllStyles(const std::string& head, const std::string& skip = "")
{
    std::string text = head;
    for (const SkinStyleField& field : kSkinStyleFields)
        if (field.field != skip)
            text += std::string("style ") + field.field + "\n";
    return text;
}
} // namespace

TEST(DefaultSkinDescription, TheSkinsOwnDescriptionGivesEveryStyleItsBuiltinName)
{
    SkinDescription skin;
    std::string error;
    // The loop below indexes kSkinStyleFields by the parsed styles, so a failed parse or a wrong
    // number of styles has to end the test here.
    ASSERT_TRUE(ParseSkinDescription(DefaultSkinText(), "DefaultSkin.txt", skin, error)) << error;
    ASSERT_EQ(20u, skin.styles.size());
    EXPECT_EQ(10102, skin.fontPathID);
    EXPECT_EQ(26u, skin.images.size());
    std::set<std::string> names;
    for (size_t i = 0; i < skin.styles.size(); ++i)
    {
        EXPECT_EQ(kSkinStyleFields[i].field, skin.styles[i].field) << "the skin's field order";
        EXPECT_EQ(kSkinStyleFields[i].builtinName, skin.styles[i].style.m_Name);
        names.insert(skin.styles[i].style.m_Name);
    }
    // The set drops repeated names, so a size of 20 means that no two styles share one.
    EXPECT_EQ(20u, names.size());
    // The scroll bars find their parts under the bar's name and a suffix.
    for (const char* part : {"horizontalscrollbarthumb", "horizontalscrollbarleftbutton",
                             "horizontalscrollbarrightbutton", "verticalscrollbarthumb", "verticalscrollbarupbutton",
                             "verticalscrollbardownbutton"})
        EXPECT_TRUE(names.count(part)) << part;

    // Every image border covers its frame, so stretching keeps the frame.
    const GUIStyle& button = skin.styles[1].style;
    EXPECT_EQ(11006, button.m_Normal.m_Background);
    EXPECT_EQ(11003, button.m_Hover.m_Background);
    EXPECT_EQ(11002, button.m_Active.m_Background);
    EXPECT_EQ(6, button.m_Border.m_Left);
    EXPECT_EQ(4, button.m_Alignment);
    EXPECT_FLOAT_EQ(0.4f, skin.selectionColour.r);
    EXPECT_FLOAT_EQ(-1.0f, skin.cursorFlashSpeed);
}

// Each text is wrong in one respect, and the expected message is a fragment searched for in the
// error, which leaves the rest of its wording free. Fragments beginning with "test.txt:" also pin
// the line; a missing style or font belongs to no line of its own.
TEST(DefaultSkinDescription, MistakesAreRefusedWithTheirLine)
{
    const std::string font = "font 10102\n";
    const std::string image = "image 11006 button 16 3 edge 0 0 0 1 fill 1 1 1 1\n";
    struct Case
    {
        const char* what;
        std::string text;
        const char* message;
    };
    // Indented lines appended after WithAllStyles belong to the last style described, which is how
    // the bad offset, the unknown field and the undescribed image reach the style parser.
    const Case cases[] = {
        {"a style left out", WithAllStyles(font, "scrollView"), "the style 'scrollView' is not described"},
        {"a style twice", WithAllStyles(font) + "style box\n", "test.txt:22: the style 'box' is described twice"},
        {"no such style field", WithAllStyles(font) + "style knob\n", "the skin has no style field 'knob'"},
        {"no font", WithAllStyles(""), "the skin names no font"},
        {"an image outside the skin's ids", "image 10401 x 16 3 edge 0 0 0 1 fill 1 1 1 1\n", "lies in 11001-11026"},
        {"an image's frame too wide", "image 11006 x 16 8 edge 0 0 0 1 fill 1 1 1 1\n", "less than half its size"},
        {"a colour out of range", "image 11006 x 16 3 edge 0 0 2 1 fill 1 1 1 1\n", "edge colour"},
        {"an image described twice", image + image, "test.txt:2: the image 11006 is described twice"},
        {"a style names an undescribed image", WithAllStyles(font) + "  normal 11007 1 1 1 1\n",
         "names the image 11007, which is not described"},
        {"a bad offset", WithAllStyles(font) + "  border 1 2 3\n", "test.txt:22: an offset is"},
        {"an unknown style field", WithAllStyles(font) + "  shine 3\n", "a style has no field 'shine'"},
        {"a bad setting", "settings\n  cursorFlashSpeed fast\n", "bad value for the setting 'cursorFlashSpeed'"},
        {"an indented line alone", "  normal 0 1 1 1 1\n", "belongs under 'settings' or 'style'"},
        {"an open quote", "image 11006 \"button 16\n", "a quoted name is not closed"},
    };
    for (const Case& c : cases)
    {
        SkinDescription skin;
        std::string error;
        EXPECT_FALSE(ParseSkinDescription(c.text, "test.txt", skin, error)) << c.what;
        EXPECT_NE(std::string::npos, error.find(c.message)) << c.what << ": " << error;
    }
}

TEST(DefaultSkinDescription, ImagesAreAFrameRoundAFillWithAnOptionalMark)
{
    // With size 8 and a frame of 2, the fill covers pixels 2 to 5 each way. A mark of half that
    // size is 2 wide and centred, so it covers 3 and 4: (3, 4) is mark while (2, 4) is still fill.
    SkinImageDescription image;
    image.size = 8;
    image.edgeWidth = 2;
    image.edge = ColorRGBAf(1, 0, 0, 1);
    image.fill = ColorRGBAf(0, 0, 1, 0.5f);
    image.mark = ColorRGBAf(0, 1, 0, 1);
    // Pixels are stored row by row, four bytes each, so (4, 7) starts at byte (7 * 8 + 4) * 4 =
    // 240. Widening to int makes a failure print plain numbers.
    auto at = [&](const std::vector<uint8_t>& p, int x, int y)
    {
        const uint8_t* q = &p[size_t(y * 8 + x) * 4];
        return std::vector<int>{q[0], q[1], q[2], q[3]};
    };
    // The mark colour is already set here, but hasMark is not, so these pixels also show that the
    // colour alone draws nothing.
    std::vector<uint8_t> plain = DrawSkinImage(image);
    ASSERT_EQ(8u * 8u * 4u, plain.size());
    EXPECT_EQ((std::vector<int>{255, 0, 0, 255}), at(plain, 1, 4)) << "frame";
    EXPECT_EQ((std::vector<int>{255, 0, 0, 255}), at(plain, 4, 7)) << "frame";
    // The alpha of 0.5 becomes 127.5 on the byte scale and is expected to round up to 128.
    EXPECT_EQ((std::vector<int>{0, 0, 255, 128}), at(plain, 2, 2)) << "fill just inside the frame";
    EXPECT_EQ((std::vector<int>{0, 0, 255, 128}), at(plain, 4, 4)) << "fill";
    image.hasMark = true;
    std::vector<uint8_t> marked = DrawSkinImage(image);
    EXPECT_EQ((std::vector<int>{0, 255, 0, 255}), at(marked, 3, 4)) << "mark, half the fill's size";
    EXPECT_EQ((std::vector<int>{0, 0, 255, 128}), at(marked, 2, 4)) << "fill round the mark";
}

// The built-in resources get the skin's images, point-sampled and clamped,
// and the skin class's script record, beside the rest of the file.
TEST_F(IMGUIEngineTest, TheBuiltinResourcesCarryTheSkinsImagesAndScriptRecord)
{
    // mkdtemp writes the folder's real name over the X characters, so this has to be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/korva-skin-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    const std::string folder = pattern;
    SetBaseFolder(folder);
    DataDescription description;
    std::string error;
    ASSERT_TRUE(ParseDataDescription("file library/korva default resources\n", "skin.txt", description, error));
    ASSERT_TRUE(BuildDataFolder(description, "skin.txt", folder, error)) << error;

    // The fixture's manager gives way to a new one that finds files by path name, so what is read
    // next comes from the file just built.
    CleanupPersistentManager();
    CreatePathNamePersistentManager();
    PersistentManager& pm = *GetPersistentManagerInstance();
    const std::string file = kDefaultResourcesPath;
    // Lookups go on using the standard resource path, while the remap sends them to the copy in
    // the temporary folder. It has to be in place before the first lookup.
    pm.SetPathRemap(file, folder + "/korva default resources");
    EXPECT_EQ(MonoBehaviour::GetClassIDStatic(), pm.ClassIDForPath(file, 11000)) << "the skin";
    // The path and the ID within the file give an instance ID, and asking for that object loads
    // it. The cast yields null for another class, which the assertion catches before the texture
    // is used.
    Texture2D* button = CastToClass<Texture2D>(ObjectFromInstanceID(pm.InstanceIDForPath(file, 11006)));
    ASSERT_NE(nullptr, button);
    EXPECT_EQ(16, button->GetPixelWidth());
    EXPECT_EQ(0, button->GetSettings().m_FilterMode);
    EXPECT_EQ(1, button->GetSettings().m_WrapMode);
    const uint8_t* pixels = button->GetRawImageData();
    ASSERT_NE(nullptr, pixels);
    // The first pixel is a corner and so shows the frame colour.
    EXPECT_EQ((std::vector<int>{38, 43, 56, 255}), (std::vector<int>{pixels[0], pixels[1], pixels[2], pixels[3]}));
    // Row 8, column 8 of an image 16 wide, at four bytes a pixel, is byte 544, well inside the
    // frame, so it shows the fill.
    const uint8_t* middle = pixels + (8 * 16 + 8) * 4;
    EXPECT_EQ((std::vector<int>{77, 92, 122, 255}), (std::vector<int>{middle[0], middle[1], middle[2], middle[3]}));
    MonoScript* script = CastToClass<MonoScript>(ObjectFromInstanceID(pm.InstanceIDForPath(file, 12001)));
    ASSERT_NE(nullptr, script);
    EXPECT_EQ("GUISkin", script->GetScriptClassName());
    EXPECT_EQ("KorvaEngine", script->GetNamespace());
    EXPECT_EQ("KorvaEngine.dll", script->GetAssemblyName());
    // The base folder setting is dropped before the directory it names is deleted.
    ClearBaseFolder();
    std::filesystem::remove_all(folder);
}
