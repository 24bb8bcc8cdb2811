// The data builder with the managed runtime: script components' fields set by
// name from a description, written in the script class's own layout and read
// back through the persistent manager as the player loads them; the
// description's faults named with the object and field; PNG images as
// textures.
#include <png.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/CachedWriter.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Mono/Scripting/ScriptComponentFixture.h"
#include "Tools/DataBuilder/DataFolderBuilder.h"
#include "Tests/TempFolders.h"

using namespace ScriptComponentFixture;

namespace
{
const char kScriptHeader[] = "file fieldlevel\n"
                             "object 1 MonoScript\n"
                             "  m_Name = \"AllFieldKinds\"\n"
                             "  m_ClassName = \"AllFieldKinds\"\n"
                             "  m_Namespace = \"KorvaTests\"\n"
                             "  m_AssemblyName = \"ScriptingTestScripts.dll\"\n"
                             "object 2 GameObject\n"
                             "  m_Name = \"Holder\"\n"
                             "  component 3\n"
                             "object 3 MonoBehaviour\n"
                             "  m_Script = ref 1\n";

// A data folder of its own with a persistent manager for each build, and a
// fresh manager to read the result back as the player would.
class DataBuilderScripts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Made.Made());
        m_Folder = m_Made.Path();
        CreatePathNamePersistentManager();
        SetBaseFolder(m_Folder);
    }
    void TearDown() override
    {
        CleanupPersistentManager();
        MonoBehaviour::RegisterFieldRenames();
        ClearBaseFolder();
    }
    bool Build(const std::string& text, std::string& error)
    {
        DataDescription description;
        if (!ParseDataDescription(text, "fields.txt", description, error))
            return false;
        description.sourceFolder = m_Folder;
        return BuildDataFolder(description, "fields.txt", m_Folder, error);
    }
    Object* Load(const std::string& file, int pathID)
    {
        CleanupPersistentManager();
        CreatePathNamePersistentManager();
        return ObjectFromInstanceID(GetPersistentManagerInstance()->InstanceIDForPath(file, pathID));
    }
    // Removed with the fixture, however the test ends.
    const TempFolder m_Made{"korva-builder-"};
    std::string m_Folder;
};

std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t bar; (bar = text.find('|', start)) != std::string::npos; start = bar + 1)
        parts.push_back(text.substr(start, bar - start));
    parts.push_back(text.substr(start));
    return parts;
}

std::string Describe(MonoBehaviour* behaviour)
{
    return ScriptingStringToStdString((MonoString*)CallOn(behaviour, "Describe"));
}

// An RGBA image written by libpng, top row first.
void WritePNG(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgba.data() + size_t(y) * width * 4));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}
} // namespace

// Every kind of script field from its description: the loaded component
// reads what a filled instance holds (its own references aside, which point
// at the loaded objects), and the field left out keeps its default.
TEST_F(DataBuilderScripts, EveryFieldKindLoadsBackAsDescribed)
{
    const std::string text = std::string(kScriptHeader) +
                             "  flag = true\n"
                             "  small = 200\n"
                             "  number = -5\n"
                             "  single = 1.5\n"
                             "  precise = 2.25\n"
                             "  text = \"h\xc3\xa9llo\"\n"
                             "  byteKind = 7\n"
                             "  intKind = 70000\n"
                             "  v2 = [1, 2]\n"
                             "  v3 = [3, 4, 5]\n"
                             "  v4 = [6, 7, 8, 9]\n"
                             "  area = [1, 2, 3, 4]\n"
                             "  rotation = [0.5, 0.5, 0.5, 0.5]\n"
                             "  bounds = [[1, 2, 3], [1, 1, 1]]\n"
                             "  color = [0.25, 0.5, 0.75, 1]\n"
                             "  color32 = [1, 2, 3, 4]\n"
                             "  mask.m_Bits = 85\n"
                             "  owner = ref 2\n"
                             "  other = ref 3\n"
                             "  inner = [42, \"in\"]\n"
                             "  ints = [1, 2, 3]\n"
                             "  flags = [true, false, true]\n"
                             "  texts = [\"a\", \"\", \"ccc\"]\n"
                             "  points = [[1, 1, 1], [2, 2, 2]]\n"
                             "  tints = [[9, 8, 7, 6]]\n"
                             "  kinds = [70000, 0]\n"
                             "  objects = [ref 2, null]\n"
                             "  inners = [[1], [11]]\n"
                             "  floats = [0.5, 1.5]\n"
                             "  names = [\"x\", \"yy\"]\n"
                             "  innerList = [[5, \"five\"]]\n"
                             "  deep = [[[4, 5], [11]]]\n";
    std::string error;
    ASSERT_TRUE(Build(text, error)) << error;

    // What the same fields hold in an instance filled at run time (written
    // once, which fills its null nested elements), and in a fresh one.
    std::vector<std::string> filled, fresh;
    {
        TestGameObject object;
        MonoBehaviour* source = object.AddScript("AllFieldKinds");
        MonoBehaviour* blank = object.AddScript("AllFieldKinds");
        fresh = Split(Describe(blank));
        CallOn(source, "Fill");
        CachedWriter cache;
        BinaryStreamWriter writer(cache, 0);
        source->WriteBinary(writer);
        filled = Split(Describe(source));
    }

    Korva::GameObject* holder = CastToClass<Korva::GameObject>(Load("fieldlevel", 2));
    ASSERT_NE(nullptr, holder);
    ASSERT_EQ(1, holder->GetComponentCount());
    MonoBehaviour* behaviour = CastToClass<MonoBehaviour>(holder->GetComponentPtrAtIndex(0));
    ASSERT_NE(nullptr, behaviour);
    ASSERT_TRUE(behaviour->IsInstanceLinked());
    const std::vector<std::string> loaded = Split(Describe(behaviour));
    ASSERT_EQ(filled.size(), loaded.size());
    // 13 is the matrix (not described), 18, 19 and 28 the references.
    for (size_t i = 0; i < loaded.size(); ++i)
        if (i != 13 && i != 18 && i != 19 && i != 28)
            EXPECT_EQ(filled[i], loaded[i]) << "field " << i;
    EXPECT_EQ(fresh[13], loaded[13]) << "the field not described keeps its default";
    EXPECT_EQ("GameObject#" + std::to_string(holder->GetInstanceID()), loaded[18]);
    EXPECT_EQ("AllFieldKinds#" + std::to_string(behaviour->GetInstanceID()), loaded[19]);
    EXPECT_EQ("[GameObject#" + std::to_string(holder->GetInstanceID()) + " null ]", loaded[28]);
    EXPECT_EQ("h\xc3\xa9llo", loaded[5].substr(1, loaded[5].size() - 2));

    MonoScript* script = behaviour->GetScript();
    DestroyObjectChecked(holder, false);
    DestroyTestObject(script);
}

// A field may refer to a script component stored later in the same file:
// loading the first one reads the later one on demand, and the field holds
// its instance rather than null; a reference back to the first works too.
TEST_F(DataBuilderScripts, AReferenceToALaterScriptComponentLoadsItsInstance)
{
    const std::string text = std::string(kScriptHeader) + "  other = ref 5\n" +
                             "object 4 GameObject\n  m_Name = \"Later\"\n  component 5\n"
                             "object 5 MonoBehaviour\n  m_Script = ref 1\n  number = 9\n  other = ref 3\n";
    std::string error;
    ASSERT_TRUE(Build(text, error)) << error;

    Korva::GameObject* holder = CastToClass<Korva::GameObject>(Load("fieldlevel", 2));
    ASSERT_NE(nullptr, holder);
    MonoBehaviour* first = CastToClass<MonoBehaviour>(holder->GetComponentPtrAtIndex(0));
    ASSERT_NE(nullptr, first);
    MonoBehaviour* later = CastToClass<MonoBehaviour>(
        FindObjectLocked(GetPersistentManagerInstance()->InstanceIDForPath("fieldlevel", 5)));
    ASSERT_NE(nullptr, later) << "the later component was read on demand";
    EXPECT_EQ("AllFieldKinds#" + std::to_string(later->GetInstanceID()), Split(Describe(first))[19]);
    EXPECT_EQ("AllFieldKinds#" + std::to_string(first->GetInstanceID()), Split(Describe(later))[19]);

    MonoScript* script = first->GetScript();
    DestroyObjectChecked(later->GetGameObjectPtr(), false);
    DestroyObjectChecked(holder, false);
    DestroyTestObject(script);
}

// Faults of script fields fail the build with the line, the object, the
// field and the reason, and leave no object behind.
TEST_F(DataBuilderScripts, FieldFaultsNameTheObjectAndField)
{
    const std::string object = "(object 3 MonoBehaviour (script AllFieldKinds)";
    struct Case
    {
        std::string fields;
        std::string error;
    } cases[] = {
        {"  nosuch = 1\n", "fields.txt:12: the class AllFieldKinds has no field 'nosuch' " + object + ")"},
        {"  text = 5\n", "field 'text' needs a \"text\" " + object + ", field text)"},
        {"  number = \"five\"\n", "field 'number' (int) needs a number or true/false " + object + ", field number)"},
        {"  ints = 5\n", "field 'ints' needs a [list] " + object + ", field ints)"},
        {"  v2 = 1\n", "field 'v2' (Vector2f) needs a [list] of its fields or v2.<name>"},
        {"  v2 = [1, 2, 3]\n", "field 'v2' (Vector2f) has 2 fields, the list gives 3 " + object + ", field v2)"},
        {"  inners = [[1, \"a\", 3]]\n", "has 2 fields, the list gives 3 " + object + ", field inners)"},
        {"  small = 300\n", "'300' does not fit field 'small' (UInt8) " + object + ", field small)"},
        {"  owner = ref 9\n", "field 'owner' refers to object 9, which is not described in 'fieldlevel'"},
        {"  owner = 2\n", "needs ref or null " + object + ", field owner)"},
    };
    for (const Case& c : cases)
    {
        std::string error;
        EXPECT_FALSE(Build(kScriptHeader + c.fields, error)) << c.fields;
        EXPECT_NE(std::string::npos, error.find(c.error)) << c.fields << "\ngot: " << error;
        EXPECT_EQ(nullptr, FindObjectLocked(GetPersistentManagerInstance()->InstanceIDForPath("fieldlevel", 3)))
            << "the builder destroys what it made\n"
            << c.fields;
    }

    // A script whose class is not in the loaded assemblies, and a component
    // with fields but no script.
    std::string error;
    EXPECT_FALSE(Build("file f\nobject 1 MonoScript\n  m_Name = \"Nowhere\"\n  m_ClassName = \"Nowhere\"\n"
                       "  m_AssemblyName = \"ScriptingTestScripts.dll\"\n"
                       "object 2 MonoBehaviour\n  m_Script = ref 1\n  number = 1\n",
                       error));
    EXPECT_NE(std::string::npos, error.find("fields.txt:7: the script Nowhere names no class of the loaded assemblies"))
        << error;
    EXPECT_FALSE(Build("file f\nobject 2 MonoBehaviour\n  number = 1\n", error));
    EXPECT_NE(std::string::npos,
              error.find("fields.txt:3: the script field 'number' belongs to no script: the component needs m_Script"))
        << error;
}

// A PNG beside the description becomes the texture's pixels (rows bottom-up,
// as textures store them) and its name; the texture's own fields apply on
// top. Images that cannot be used fail with the reason.
TEST_F(DataBuilderScripts, PNGImagesBecomeTextures)
{
    std::filesystem::create_directories(m_Folder + "/art");
    // Two rows: red, green on top; blue, white below.
    WritePNG(m_Folder + "/art/tiny swatch.png", 2, 2,
             {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 255, 255, 255, 255});
    std::string error;
    ASSERT_TRUE(Build("file images\nobject 1 Texture2D\n  image \"art/tiny swatch.png\"\n"
                      "  m_TextureSettings.m_FilterMode = 0\n",
                      error))
        << error;
    Texture2D* texture = CastToClass<Texture2D>(Load("images", 1));
    ASSERT_NE(nullptr, texture);
    EXPECT_STREQ("tiny swatch", texture->GetName());
    ASSERT_EQ(2, texture->GetPixelWidth());
    ASSERT_EQ(2, texture->GetPixelHeight());
    ASSERT_EQ(kTexFormatARGB32, texture->GetTextureFormat());
    EXPECT_EQ(0, texture->GetSettings().m_FilterMode);
    // ARGB, the bottom row first.
    const std::vector<uint8_t> expected = {255, 0, 0, 255, 255, 255, 255, 255, 255, 255, 0, 0, 128, 0, 255, 0};
    EXPECT_EQ(expected, std::vector<uint8_t>(texture->GetRawImageData(), texture->GetRawImageData() + 16));
    DestroyTestObject(texture);

    std::ofstream(m_Folder + "/art/not.png") << "not an image";
    struct Case
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"file i\nobject 1 Texture2D\n  image art/missing.png\n", "fields.txt:3: the image "},
        {"file i\nobject 1 Texture2D\n  image art/not.png\n", "is not a PNG image a texture can hold"},
        {"file i\nobject 1 Texture2D\n  image ../outside.png\n", "must lie below the description's folder"},
        {"file i\nobject 1 Texture2D\n  image /etc/passwd\n", "must lie below the description's folder"},
        {"file i\nobject 1 Material\n  image art/not.png\n", "fields.txt:3: the class Material takes no image"},
        {"file i\nobject 1 Texture2D\n  image a.png\n  image b.png\n", "fields.txt:4: the object has an image already"},
    };
    for (const Case& c : cases)
    {
        EXPECT_FALSE(Build(c.text, error)) << c.text;
        EXPECT_NE(std::string::npos, error.find(c.error)) << c.text << "\ngot: " << error;
    }
}
