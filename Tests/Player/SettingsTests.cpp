/*
 * Checks how build, graphics, player and quality settings behave after reset, load, clamping and
 * lookup, and pins the layout in which they are stored. Settings objects are made by class id,
 * filled by hand or through a FieldTransfer, taken through steps such as Transfer,
 * CheckConsistency and PostLoad, and then queried. Layout tests compare recorded field paths,
 * alignment points, type tree nodes or raw bytes with fixed lists, so a reordered field shows up
 * as a failure. Engine services such as the graphics device, preferences and screen resolution are
 * replaced by function hooks that are shared state, so tests install them before use and clear
 * them afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Core/Cursor/CursorRegistry.h"
#include "Runtime/Core/Serialize/SerializeUtility.h"
#include "Runtime/Core/Serialize/TypeTree.h"
#include "Runtime/Core/Utilities/VersionNumber.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Tests/Player/FieldTransfer.h"
#include "Tests/Player/PlayerObjectTest.h"

namespace
{
// Fixture for settings objects that need no replaced quality services; the quality tests further
// down use their own fixture.
class SettingsTest : public PlayerObjectTest
{
protected:
    // Creates the object through the class registry by its class id and then resets it, so a test
    // starts from the default values. The cast is unchecked and relies on GetClassIDStatic naming
    // exactly T. Each call gives a new object, which lets one test hold a written and a freshly
    // read copy side by side.
    template <class T> T& Make()
    {
        T* t = static_cast<T*>(CreateObjectFromClassID(T::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
        t->Reset();
        return *t;
    }
};
} // namespace

// ---- build settings

TEST_F(SettingsTest, BuildLevelFilesNamesAndLookups)
{
    BuildSettings& empty = Make<BuildSettings>();
    EXPECT_EQ(empty.m_Version, "1.6.0");
    // With no levels listed, PostLoad still leaves one level, whose name is empty and whose file
    // is mainData.
    empty.PostLoad(1);
    EXPECT_EQ(empty.GetLevelCount(), 1);
    EXPECT_EQ(empty.GetLevelFileName(0), "mainData");
    EXPECT_EQ(empty.GetLevelName(0), "");

    BuildSettings& b = Make<BuildSettings>();
    // The three paths cover a folder, no folder, and dots in both folder and file name. A level
    // name is what follows the last slash, less the final extension, so the third gives "Deck.v2"
    // and not "Deck".
    b.levels = {"Levels/Menu.korvalevel", "Battle.korvalevel", "Levels/a.b/Deck.v2.korvalevel"};
    b.m_Version = "4.3.1f1";
    b.PostLoad(1);
    // File names are shifted by one against the index: level 0 is stored as mainData, and level n
    // as "level" followed by n - 1, so index 2 gives level1.
    EXPECT_EQ(b.GetLevelFileName(0), "mainData");
    EXPECT_EQ(b.GetLevelFileName(1), "level0");
    EXPECT_EQ(b.GetLevelFileName(2), "level1");
    // An index one past the end and a negative one both give an empty string rather than a
    // failure.
    EXPECT_EQ(b.GetLevelFileName(3), "");
    EXPECT_EQ(b.GetLevelFileName(-1), "");
    EXPECT_EQ(b.GetLevelName(0), "Menu");
    EXPECT_EQ(b.GetLevelName(2), "Deck.v2");
    EXPECT_EQ(b.GetLevelName(7), "");
    // The lookup by name ignores case, so "bATTLE" finds "Battle" at index 1.
    EXPECT_EQ(b.GetLevelIndexByName("bATTLE"), 1);
    EXPECT_EQ(b.GetLevelIndexByName("Deck.v2"), 2);
    EXPECT_EQ(b.GetLevelIndexByName("Shop"), -1);
    // A null name is answered like an unknown one, with -1.
    EXPECT_EQ(b.GetLevelIndexByName(nullptr), -1);
    // The numeric version follows the loaded text, not the built-in default.
    EXPECT_EQ(b.GetNumericVersion(), VersionStringToNumber("4.3.1f1"));
    EXPECT_NE(b.GetNumericVersion(), VersionStringToNumber("1.6.0"));
    // Shifting out the low 20 bits leaves the leading parts of 4.3.1f1 as hex digits: 4 above 3,
    // which reads 0x043.
    EXPECT_EQ(b.GetNumericVersion() >> 20, 0x043u);
}

TEST_F(SettingsTest, BuildRuntimeClassHashLookup)
{
    BuildSettings& b = Make<BuildSettings>();
    // The ids are listed out of order on purpose: lookups after PostLoad must not depend on the
    // order in which the pairs were given.
    b.runtimeClassHashes = {{114, 0xBEEF}, {1, 0x11}, {4, 0x44}};
    b.PostLoad(1);
    EXPECT_EQ(b.GetRuntimeClassHash(1), 0x11u);
    EXPECT_EQ(b.GetRuntimeClassHash(4), 0x44u);
    EXPECT_EQ(b.GetRuntimeClassHash(114), 0xBEEFu);
    // Id 2 falls between two present ids and 500 lies beyond the last. Both give 0, so a caller
    // cannot tell a missing class from a stored hash of 0.
    EXPECT_EQ(b.GetRuntimeClassHash(2), 0u);
    EXPECT_EQ(b.GetRuntimeClassHash(500), 0u);
}

TEST_F(SettingsTest, BuildStoredFieldOrder)
{
    BuildSettings& b = Make<BuildSettings>();
    // A FieldTransfer built with false records what Transfer writes: paths, values, flags and
    // alignment points. Built with true, it feeds prepared numbers and sizes into the object
    // instead.
    FieldTransfer w(false);
    b.Transfer(w);
    // The order is part of the stored format. Moving one of these fields in Transfer would still
    // compile, but data stored earlier would then be read into the wrong members.
    const std::vector<std::string> expected = {"levels.size",        "hasRenderTexture",
                                               "isPrototypingBuild", "isEducationalBuild",
                                               "isEmbedded",         "hasShadows",
                                               "hasSoftShadows",     "hasLocalLightShadows",
                                               "hasAdvancedVersion", "enableDynamicBatching",
                                               "isDebugBuild",       "usesOnMouseEvents",
                                               "m_Version",          "runtimeClassHashes.size"};
    EXPECT_EQ(w.Paths(), expected);
    // Each entry names the field after which the stream is aligned: here the last of the run of
    // flags, and the version text.
    EXPECT_EQ(w.alignments, (std::vector<std::string>{"usesOnMouseEvents", "m_Version"}));
}

TEST_F(SettingsTest, BuildClassHashesAreDescribedAsAMapAndStoredAsPairs)
{
    BuildSettings& b = Make<BuildSettings>();
    b.runtimeClassHashes = {{114, 0xBEEF}, {1, 0x11}, {4, 0x44}};
    b.PostLoad(1);
    TypeTree tree;
    // The tree describes the layout by node name and type, so the next checks look at the
    // description, while the byte comparison further down looks at the stored data.
    GenerateTypeTree(b, tree, 0);
    const TypeTree* hashes = FindTypeTreeNode(tree, "runtimeClassHashes");
    ASSERT_NE(hashes, nullptr);
    EXPECT_STREQ(hashes->m_Type.c_str(), "map");
    // A container's node has an Array child, whose data child describes one element; for a map
    // that element is a pair.
    const TypeTree* pair = FindTypeTreeNode(tree, "runtimeClassHashes.Array.data");
    ASSERT_NE(pair, nullptr);
    EXPECT_STREQ(pair->m_Type.c_str(), "pair");
    std::vector<std::string> children;
    for (const TypeTree& child : pair->m_Children)
        children.push_back(std::string(child.m_Name.c_str()) + ":" + child.m_Type.c_str());
    EXPECT_EQ(children, (std::vector<std::string>{"first:int", "second:unsigned int"}));

    // The stream ends with the count and the pairs in class-id order, as a
    // vector of pairs is stored.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToVector(b, bytes, 0);
    // Seven 32-bit words, 28 bytes: the count 3, then 1/0x11, 4/0x44 and 114/0xBEEF. The pairs
    // were given with 114 first, so this also shows that they have been sorted by the time they
    // are written.
    const uint32_t expected[] = {3, 1, 0x11, 4, 0x44, 114, 0xBEEF};
    // Must stop the test on a shorter buffer, because the next line subtracts this size from the
    // end and would otherwise point before the data.
    ASSERT_GE(bytes.size(), sizeof(expected));
    // Comparing from the end works because the hashes are the last field, so the length of the
    // version text and the fields before it does not matter.
    EXPECT_EQ(std::memcmp(bytes.data() + bytes.size() - sizeof(expected), expected, sizeof(expected)), 0);

    // Reads into a second object, so the values found can only have come from the bytes and not
    // from what was set up above.
    BuildSettings& read = Make<BuildSettings>();
    ASSERT_TRUE(ReadObjectFromVector(read, bytes, 0));
    read.PostLoad(1);
    EXPECT_EQ(read.GetRuntimeClassHash(114), 0xBEEFu);
    EXPECT_EQ(read.runtimeClassHashes.size(), 3u);
}

// ---- graphics settings

TEST_F(SettingsTest, GraphicsAlwaysIncludedShadersAreStoredAsReferences)
{
    GraphicsSettings& g = Make<GraphicsSettings>();
    TypeTree tree;
    GenerateTypeTree(g, tree, 0);
    EXPECT_STREQ(tree.m_Type.c_str(), "GraphicsSettings");
    const TypeTree* list = FindTypeTreeNode(tree, "m_AlwaysIncludedShaders");
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->m_Type.c_str(), "vector");
    const TypeTree* element = FindTypeTreeNode(tree, "m_AlwaysIncludedShaders.Array.data");
    ASSERT_NE(element, nullptr);
    // The element is a typed reference, not the shader itself, and its m_PathID child confirms
    // that a reference record is what gets stored.
    EXPECT_STREQ(element->m_Type.c_str(), "PPtr<Shader>");
    EXPECT_NE(FindTypeTreeNode(tree, "m_AlwaysIncludedShaders.Array.data.m_PathID"), nullptr);

    // An empty list is a count of 0 and nothing else.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToVector(g, bytes, 0);
    // A total of four bytes also proves that the object stores no other field beside the list.
    ASSERT_EQ(bytes.size(), 4u);
    // The OR of the four bytes is 0 only when each of them is 0, so the check does not depend on
    // byte order.
    EXPECT_EQ(bytes[0] | bytes[1] | bytes[2] | bytes[3], 0);

    // References survive a round trip; reset leaves the list alone.
    GraphicsSettings& shaders = Make<GraphicsSettings>();
    // A game object takes the place of a shader. That is enough here, because the test compares
    // instance ids and never asks for the Shader behind the reference.
    Object* shaderStandIn = MakeGameObject("shader");
    // Entry 0 is left as resize makes it, a null reference with id 0, so the round trip covers an
    // empty slot as well as a filled one.
    shaders.GetAlwaysIncludedShaders().resize(2);
    shaders.GetAlwaysIncludedShaders()[1].m_InstanceID = shaderStandIn->GetInstanceID();
    // The buffer still holds the four zero bytes of the empty list. The count of 2 read back below
    // needs this write to replace them; appended data would begin with a count of 0.
    WriteObjectToVector(shaders, bytes, 0);
    GraphicsSettings& read = Make<GraphicsSettings>();
    ASSERT_TRUE(ReadObjectFromVector(read, bytes, 0));
    read.Reset();
    ASSERT_EQ(read.GetAlwaysIncludedShaders().size(), 2u);
    EXPECT_EQ(read.GetAlwaysIncludedShaders()[0].m_InstanceID, 0);
    EXPECT_EQ(read.GetAlwaysIncludedShaders()[1].m_InstanceID, shaderStandIn->GetInstanceID());
    // The list must keep its renderer memory label after being read, not take on the label of the
    // temporary buffer.
    EXPECT_EQ(read.GetAlwaysIncludedShaders().label(), kMemRenderer);
}

// ---- player settings

TEST_F(SettingsTest, PlayerLegacyTargetResolutionIsConvertedOnRead)
{
    // Pairs of stored and expected value: 1 becomes 6 and 2 becomes 0, while 3 and 0 pass through
    // unchanged.
    const std::pair<int, int> cases[] = {{1, 6}, {2, 0}, {3, 3}, {0, 0}};
    for (const auto& c : cases)
    {
        PlayerSettings& p = Make<PlayerSettings>();
        FieldTransfer r(true);
        r.numbers["targetResolution"] = c.first;
        p.Transfer(r);
        EXPECT_EQ(p.targetResolution, c.second) << c.first;
    }
    // Writing stores the value as it was when written.
    PlayerSettings& p = Make<PlayerSettings>();
    p.targetResolution = 1;
    FieldTransfer w(false);
    p.Transfer(w);
    // The conversion belongs to reading alone. If writing converted too, this would be 6.
    EXPECT_EQ(w.Find("targetResolution")->number, 1.0);
}

TEST_F(SettingsTest, PlayerConsistencyClampsPathAndColourSpace)
{
    const struct
    {
        // The path is held to 0..2 and the colour space to 0..1. The first row gives -1 -> 0 and 7
        // -> 1, the second 5 -> 2 and -3 -> 0, and the last is already valid and stays as it is.
        int path, space, expectedPath, expectedSpace;
    } cases[] = {{-1, 7, 0, 1}, {5, -3, 2, 0}, {1, 1, 1, 1}};
    for (const auto& c : cases)
    {
        PlayerSettings& p = Make<PlayerSettings>();
        p.m_RenderingPath = c.path;
        p.m_ActiveColorSpace = c.space;
        p.CheckConsistency();
        EXPECT_EQ(p.m_RenderingPath, c.expectedPath);
        EXPECT_EQ(p.m_ActiveColorSpace, c.expectedSpace);
    }
}

TEST_F(SettingsTest, PlayerOrientationQueries)
{
    PlayerSettings& p = Make<PlayerSettings>();
    // With this one flag off, orientation 1 is refused while 0 stays allowed by the defaults,
    // which ties the index 1 to the upside-down portrait flag.
    p.allowedAutorotateToPortraitUpsideDown = false;
    EXPECT_TRUE(p.IsOrientationAllowed(0));
    EXPECT_FALSE(p.IsOrientationAllowed(1));
    ::testing::internal::CaptureStdout();
    // 4 is past the last orientation: the answer is false and a message is printed, which is why
    // output is being captured around this call.
    EXPECT_FALSE(p.IsOrientationAllowed(4));
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("orientation out of range"), std::string::npos);
}

TEST_F(SettingsTest, PlayerLinearColourSpaceNeedsSRGB)
{
    PlayerSettings& p = Make<PlayerSettings>();
    p.m_ActiveColorSpace = 1;
    // The unary plus turns the captureless lambda into a plain function pointer, the form in which
    // these queries are installed.
    SetGfxSupportsSRGBQuery(+[] { return false; });
    EXPECT_EQ(p.GetActiveColorSpace(), 0);
    // The getter falls back to 0 when sRGB is unsupported but leaves the stored choice alone, so
    // the same settings give 1 again once the query reports support.
    EXPECT_EQ(p.m_ActiveColorSpace, 1);
    SetGfxSupportsSRGBQuery(+[] { return true; });
    EXPECT_EQ(p.GetActiveColorSpace(), 1);
    // The query is installed through a free function and not on the object, so it would outlive
    // this test and affect later ones if it were not cleared.
    SetGfxSupportsSRGBQuery(nullptr);
}

TEST_F(SettingsTest, PlayerStoredLayoutKeyPoints)
{
    PlayerSettings& p = Make<PlayerSettings>();
    FieldTransfer w(false);
    p.Transfer(w);
    const std::vector<std::string> paths = w.Paths();
    ASSERT_EQ(paths.front(), "AndroidProfiler");
    EXPECT_EQ(paths.back(), "iPhoneBundleIdentifier");
    EXPECT_EQ(w.Find("iPhoneBundleIdentifier")->text, "com.Company.ProductName");
    // Aspect ratios in file order, "Others" last.
    auto at = std::find(paths.begin(), paths.end(), "m_SupportedAspectRatios.4:3");
    // Has to be an assertion that ends the test: with the entry missing, at + 5 below would run
    // past the end of the list.
    ASSERT_NE(at, paths.end());
    EXPECT_EQ(std::vector<std::string>(at, at + 5),
              (std::vector<std::string>{"m_SupportedAspectRatios.4:3", "m_SupportedAspectRatios.5:4",
                                        "m_SupportedAspectRatios.16:10", "m_SupportedAspectRatios.16:9",
                                        "m_SupportedAspectRatios.Others"}));
    ASSERT_NE(w.Find("defaultCursor"), nullptr);
    // A reference is recorded as a number, and 0 stands for no cursor set.
    EXPECT_EQ(w.Find("defaultCursor")->number, 0.0);
    // Stored names are plain text and may contain spaces, so this one must be kept letter for
    // letter.
    EXPECT_NE(w.Find("Override IPod Music"), nullptr);
    EXPECT_EQ(w.alignments,
              (std::vector<std::string>{"AndroidProfiler", "accelerometerFrequency", "m_UseDX11", "use24BitDepthBuffer",
                                        "xboxEnableFitness", "xboxEnableGuest", "m_SupportedAspectRatios.Others"}));
}

TEST_F(SettingsTest, PlayerDefaultCursorAppliesOnlyAResolvedTextureWithADevice)
{
    PlayerSettings& p = Make<PlayerSettings>();
    Object* texture = CreateObjectFromClassID(28, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(texture, nullptr);
    // The registry is shared between tests, so it is replaced by a fresh one; otherwise a default
    // set earlier could make the checks on defaultSet meaningless.
    GetCursorRegistry() = CursorRegistry();
    p.cursorHotspot.x = 3;
    p.cursorHotspot.y = 4;

    p.defaultCursor.m_InstanceID = -999998; // resolves to nothing
    SetGfxDeviceAvailableQuery(+[] { return true; });
    // Device and load argument are in order here, so the unresolved reference alone must hold the
    // cursor back. The calls that follow take away one other condition at a time.
    p.PostLoad(1);
    EXPECT_FALSE(GetCursorRegistry().defaultSet);

    p.defaultCursor.m_InstanceID = texture->GetInstanceID();
    p.PostLoad(0); // not a read
    EXPECT_FALSE(GetCursorRegistry().defaultSet);
    SetGfxDeviceAvailableQuery(nullptr);
    p.PostLoad(1); // no device
    EXPECT_FALSE(GetCursorRegistry().defaultSet);
    SetGfxDeviceAvailableQuery(+[] { return true; });
    // Now the texture resolves, a device is present and the argument is not 0, so the cursor is
    // applied. The value 2 counts as a read just as 1 is meant to.
    p.PostLoad(2);
    SetGfxDeviceAvailableQuery(nullptr);
    EXPECT_TRUE(GetCursorRegistry().defaultSet);
    EXPECT_EQ(GetCursorRegistry().defaultCursor.texture, texture->GetInstanceID());
    // Applying the default also reaches the current cursor, with the hotspot converted from the
    // settings to a float.
    EXPECT_EQ(GetCursorRegistry().currentCursor.hotspotY, 4.0f);
}

// ---- quality settings

namespace
{
// Stands in for the stored preferences. It is a global because the hooks are plain function
// pointers and cannot capture the fixture.
std::map<std::string, int> g_Prefs;
// Log of the calls made through the hooks, one line of text each, in call order. Tests compare it
// whole or count entries by their beginning.
std::vector<std::string> g_Applied;

// Fixture that gives each test a reset QualitySettings whose engine services are replaced by hooks
// reading g_Prefs and writing to g_Applied.
class QualityTest : public PlayerObjectTest
{
protected:
    QualitySettings* quality = nullptr;
    QualitySettings& Q() { return *quality; }
    void SetUp() override
    {
        PlayerObjectTest::SetUp();
        quality = static_cast<QualitySettings*>(
            CreateObjectFromClassID(QualitySettings::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
        g_Prefs.clear();
        g_Applied.clear();
        QualitySettingsServices& s = GetQualitySettingsServices();
        // Starts from default services, so a hook set by one test, such as isPlayMode, does not
        // carry over into the next.
        s = QualitySettingsServices{};
        // Looks for the key before indexing, since operator[] on a map would insert a 0 and hide
        // the default passed in.
        s.prefsGetInt = +[](const char* key, int def) { return g_Prefs.count(key) ? g_Prefs[key] : def; };
        s.prefsSetInt = +[](const char* key, int v) { g_Prefs[key] = v; };
        s.setAnisotropicFilteringMode = +[](int m) { g_Applied.push_back("aniso " + std::to_string(m)); };
        s.lodGroupManagerExists = +[] { return true; };
        s.setMaximumLODLevel = +[](int l) { g_Applied.push_back("maxlod " + std::to_string(l)); };
        // The width and refresh rate of -1 are filled in from the current resolution, while the
        // height of 480 is kept. Together with the hook below, a request comes out as 320x480 at
        // 60, windowed because the flag is 7.
        s.getResolutionRequest = +[](int* w, int* h, int* f, int* r)
        {
            *w = -1;
            *h = 480;
            *f = 7; // a stored flag other than 1 is not full screen
            *r = -1;
        };
        // Reports full screen on purpose: the expected request is windowed, which shows that the
        // flag comes from the stored request and not from here.
        s.getCurrentResolution = +[](int* w, int* h, bool* f, int* r)
        {
            *w = 320;
            *h = 240;
            *f = true;
            *r = 60;
        };
        s.requestResolution = +[](int w, int h, bool f, int r)
        {
            g_Applied.push_back("resolution " + std::to_string(w) + "x" + std::to_string(h) + (f ? " full " : " ") +
                                std::to_string(r));
        };
        // Runs with the hooks already in place, yet tests expect g_Applied to be empty afterwards,
        // so a reset must not apply any settings by itself.
        Q().Reset();
    }
    void TearDown() override
    {
        GetQualitySettingsServices() = QualitySettingsServices{};
        PlayerObjectTest::TearDown();
    }
    // Counts the log entries that begin with the prefix, so "resolution" matches a request of any
    // size. An entry shorter than the prefix compares unequal and is not counted.
    int Count(const std::string& prefix)
    {
        int n = 0;
        for (const std::string& a : g_Applied)
            n += a.compare(0, prefix.size(), prefix) == 0;
        return n;
    }
};
} // namespace

TEST_F(QualityTest, DefaultsAreTheSixLevelsAtGood)
{
    EXPECT_EQ(Q().GetQualitySettingsNames(),
              (std::vector<EngineString>{"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"}));
    EXPECT_EQ(Q().GetCurrentIndex(), 3);
    EXPECT_EQ(Q().GetLevel(5).particleRaycastBudget, 4096);
    EXPECT_FLOAT_EQ(Q().GetLevel(4).lodBias, 1.5f);
    EXPECT_EQ(Q().GetLevel(3).vSyncCount, 1);
    // This getter takes no index and answers for the current level, which is "Good" after a reset.
    EXPECT_FLOAT_EQ(Q().GetShadowDistance(), 40.0f);
}

TEST_F(QualityTest, SetCurrentIndexClampsAndRemembersTheLevel)
{
    Q().SetCurrentIndex(-5, false);
    EXPECT_EQ(Q().GetCurrentIndex(), 0);
    EXPECT_EQ(g_Prefs["KorvaGraphicsQuality"], 0);
    Q().SetCurrentIndex(99, false);
    EXPECT_EQ(Q().GetCurrentIndex(), 5);
    // What is remembered is the clamped index 5, not the requested 99.
    EXPECT_EQ(g_Prefs["KorvaGraphicsQuality"], 5);
}

TEST_F(QualityTest, ConsistencyClampsEveryLevel)
{
    const struct
    {
        // One stored number is fed to both fields. Anti-aliasing goes down to the nearest of 0, 2,
        // 4 and 8, so 3 gives 2 and 9 gives 8; cascades go down to 1, 2 or 4 but never below 1, so
        // 0 gives 1 and 16 gives 4.
        int stored, antiAliasing, cascades;
    } cases[] = {{3, 2, 2}, {5, 4, 4}, {16, 8, 4}, {1, 0, 1}, {0, 0, 1}, {9, 8, 4}};
    for (const auto& c : cases)
    {
        FieldTransfer r(true);
        // Sets the length of the list to read, and the numbers below address its elements by path.
        // Fields without a prepared number are not of interest here.
        r.sizes["m_QualitySettings"] = 1;
        r.numbers["m_QualitySettings[0].antiAliasing"] = c.stored;
        r.numbers["m_QualitySettings[0].shadowCascades"] = c.stored;
        r.numbers["m_QualitySettings[0].lodBias"] = -1;
        r.numbers["m_QualitySettings[0].vSyncCount"] = 9;
        // Index 4 is valid for the default six levels but not for the single level read here, so
        // it must come back as 0.
        r.numbers["m_CurrentQuality"] = 4;
        Q().Transfer(r);
        Q().CheckConsistency();
        ASSERT_EQ(Q().GetQualitySettingsCount(), 1);
        EXPECT_EQ(Q().GetLevel(0).antiAliasing, c.antiAliasing) << c.stored;
        EXPECT_EQ(Q().GetLevel(0).shadowCascades, c.cascades) << c.stored;
        EXPECT_EQ(Q().GetLevel(0).lodBias, 0.0f);
        EXPECT_EQ(Q().GetLevel(0).vSyncCount, 2);
        EXPECT_EQ(Q().GetCurrentIndex(), 0);
    }
}

TEST_F(QualityTest, EmptyListLoadsAsOneGoodLevel)
{
    FieldTransfer r(true);
    // A stored list without levels would leave no current level to refer to, so loading has to end
    // with one usable level and index 0.
    r.sizes["m_QualitySettings"] = 0;
    r.numbers["m_CurrentQuality"] = 3;
    Q().Transfer(r);
    Q().CheckConsistency();
    Q().PostLoad(1);
    EXPECT_EQ(Q().GetQualitySettingsNames(), std::vector<EngineString>{"Good"});
    EXPECT_EQ(Q().GetCurrentIndex(), 0);
}

TEST_F(QualityTest, PostLoadTakesTheRememberedLevelAndApplies)
{
    g_Prefs["KorvaGraphicsQuality"] = 77;
    Q().PostLoad(1);
    EXPECT_EQ(Q().GetCurrentIndex(), 5);
    // The remembered 77 is first clamped to 5, and that level is then applied. The log holds
    // exactly these two entries, so loading does not request a resolution.
    EXPECT_EQ(g_Applied, (std::vector<std::string>{"aniso 2", "maxlod 0"}));
}

TEST_F(QualityTest, ApplySettersChangeOnlyOnANewValue)
{
    Q().SetVSyncCount(1); // "Good" already has 1
    EXPECT_TRUE(g_Applied.empty());
    Q().SetVSyncCount(0);
    // A changed vSync count takes effect through a new resolution request, whose numbers come from
    // the two resolution hooks in SetUp.
    EXPECT_EQ(g_Applied, (std::vector<std::string>{"resolution 320x480 60"}));
    g_Applied.clear();
    Q().SetAnisotropicFiltering(9);
    EXPECT_EQ(Q().GetCurrent().anisotropicTextures, 3); // consistency check runs
    // The hook receives the corrected 3 and not the 9 passed in, so the value is clamped before it
    // is applied.
    EXPECT_EQ(Count("aniso 3"), 1);
}

TEST_F(QualityTest, LevelChangeReappliesResolutionOnlyWhenAskedAndNeeded)
{
    Q().SetCurrentIndex(4, false); // Good -> Beautiful, not expensive
    EXPECT_EQ(Count("resolution"), 0);
    // Goes back to "Good" so that the next call again sees antiAliasing change. Starting from
    // "Beautiful", it would find nothing to reapply.
    Q().SetCurrentIndex(3, false);
    Q().SetCurrentIndex(4, true); // antiAliasing 0 -> 2
    EXPECT_EQ(Count("resolution"), 1);
    // The flag permits a new request but does not force one: with both values unchanged the count
    // stays at 1.
    Q().SetCurrentIndex(5, true); // same antiAliasing and vSync
    EXPECT_EQ(Count("resolution"), 1);
}

TEST_F(QualityTest, StrippedLODLevelRaisesTheMaximumWhilePlaying)
{
    Q().m_StrippedMaximumLODLevel = 2;
    Q().ApplySettings(-1, false);
    // The level's own maximum is 0 and is raised to the stripped level 2. The fixture installs no
    // isPlayMode hook, and without one the game counts as playing.
    EXPECT_EQ(Count("maxlod 2"), 1);
    GetQualitySettingsServices().isPlayMode = +[] { return false; };
    Q().ApplySettings(-1, false);
    // Outside play mode the stripped level is ignored and the level's own 0 is applied.
    EXPECT_EQ(Count("maxlod 0"), 1);
}

TEST_F(QualityTest, RecordLayout)
{
    // The record is transferred on its own, so its paths carry no list prefix such as
    // m_QualitySettings[0].
    QualitySetting level;
    FieldTransfer w(false);
    level.Transfer(w);
    const std::vector<std::string> expected = {"name",
                                               "pixelLightCount",
                                               "shadows",
                                               "shadowResolution",
                                               "shadowProjection",
                                               "shadowCascades",
                                               "shadowDistance",
                                               "blendWeights",
                                               "textureQuality",
                                               "anisotropicTextures",
                                               "antiAliasing",
                                               "softParticles",
                                               "softVegetation",
                                               "vSyncCount",
                                               "lodBias",
                                               "maximumLODLevel",
                                               "particleRaycastBudget"};
    EXPECT_EQ(w.Paths(), expected);
    EXPECT_EQ(w.Find("softVegetation")->flags, 0x801u);
    // Aligning after the last field means that the next record in a list starts on an aligned
    // position.
    EXPECT_EQ(w.alignments, (std::vector<std::string>{"name", "softVegetation", "particleRaycastBudget"}));
}

TEST_F(SettingsTest, StoredLayoutsCarryTheirVersions)
{
    struct Case
    {
        Object* object;
        // Selects which node's version is compared. QualitySettings appears twice, because the
        // owner has version 5 and each element of its list has its own version 2.
        const char* node; // "" for the root
        int version;
    } cases[] = {
        {&Make<BuildSettings>(), "", 2},
        {&Make<PlayerSettings>(), "", 2},
        {&Make<QualitySettings>(), "", 5},
        {&Make<QualitySettings>(), "m_QualitySettings.Array.data", 2},
    };
    for (const Case& c : cases)
    {
        if (QualitySettings* q = CastToClass<QualitySettings>(c.object))
            q->Reset(); // the default levels, so the element node exists
        TypeTree tree;
        GenerateTypeTree(*c.object, tree, 0);
        // An empty name takes the root directly; any other name is searched for and may come back
        // null, which the assertion catches before the node is used.
        const TypeTree* node = *c.node ? FindTypeTreeNode(tree, c.node) : &tree;
        ASSERT_NE(node, nullptr) << c.object->GetClassName() << " " << c.node;
        EXPECT_EQ(node->m_Version, c.version) << c.object->GetClassName() << " " << c.node;
    }
}
