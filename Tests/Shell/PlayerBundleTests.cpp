// The player on a level whose script opens asset bundles the data builder
// packed into files of the data folder (files open uncompressed bundles).
#include <gtest/gtest.h>

#include <string>

#include "Tests/Shell/ShellTestSupport.h"

namespace
{
// One bundle's serialized file: its main asset and a second named entry,
// recorded against the level script's serialization hash `scriptHash`.
std::string BundleFile(const std::string& file, const std::string& name, const std::string& scriptHash)
{
    return "file " + file + "\nobject 1 AssetBundle\n  m_Name = \"" + name +
           "\"\n  m_PreloadTable = [ref 2, ref 3, ref 4]\n"
           "  m_Container = [[\"stone\", [0, 2, ref 2]], [\"pebble\", [2, 1, ref 4]]]\n"
           "  m_MainAsset = [0, 2, ref 2]\n  m_RuntimeCompatibility = 1\n"
           "  m_ScriptCompatibility = [[\"BundleLoader\", \"\", \"SampleScripts.dll\", " + scriptHash + "]]\n"
           "object 2 GameObject\n  m_Name = \"Stone\"\n  component 3\nobject 3 Transform\n"
           "object 4 GameObject\n  m_Name = \"Pebble\"\n  component 5\nobject 5 Transform\n";
}
} // namespace

TEST(PlayerBundles, ALevelScriptLoadsABundleFromTheDataFolderAndAStaleOneIsRefused)
{
    std::string description = SampleDescriptionWithScript("BundleLoader");
    // The level's script carries the serialization hash the first bundle was
    // built against; the second was built against another one.
    ReplaceAll(description, "  m_ClassName = \"BundleLoader\"\n",
               "  m_ClassName = \"BundleLoader\"\n  m_PropertiesHash = 4660\n");
    description += "\n" + BundleFile("CAB-stones", "stones", "4660") + BundleFile("CAB-stale", "stale", "4661") +
                   "bundle stones.bundle raw 3 CAB-stones\nbundle stale.bundle raw 3 CAB-stale\n";
    std::string error;
    const std::string bundle = MakeBundleFromDescription(description, &error);
    ASSERT_FALSE(bundle.empty()) << error;
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle, "-frames 5 -screenshot " + bundle + "/last.png", &output))
        << output;
    EXPECT_NE(std::string::npos, output.find("BundleLoader stones.bundle main Stone, pebble Pebble\n")) << output;
    EXPECT_NE(std::string::npos, output.find("AssetBundle loading failed because the BundleLoader script "
                                             "serialization hash does not match. Supported: 00001234, loading: "
                                             "00001235"))
        << output;
    EXPECT_NE(std::string::npos, output.find("BundleLoader stale.bundle refused\n")) << output;
}
