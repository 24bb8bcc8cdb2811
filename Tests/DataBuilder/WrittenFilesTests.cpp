// A build that writes only some files of a description: each written file
// is the same bytes as the full build writes, nothing else is written, and
// a file to write that the description lacks, or a bundle only half
// written, is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Tests/DataBuilder/DataBuilderTestSupport.h"
#include "Tools/DataBuilder/DataFolderBuilder.h"

namespace
{
// A start scene whose objects refer into the shared file (a prefab by name,
// a component's object by path), and a shared file with a synthesised
// sound, a text read from the description's folder and a bundle of its own.
const char* const kTwoFiles = R"(file mainData
object 1 ResourceManager
  m_Container = [["board", prefab "Board"], ["tap", ref "sharedassets0.assets" 300]]
prefab Holder 500
  node Holder
    m_Layer = 3
    add BoxCollider
      m_Size = [1, 2, 3]
end
file sharedassets0.assets
prefab Board 100
  node Board
    m_Layer = 5
    add BoxCollider
end
object 300 AudioClip
  m_Name = "Tap"
  sound wav 0.1 880
object 301 TextAsset
  text notes.txt
file CAB-shared
object 1 AssetBundle
  m_Name = "shared"
bundle bundles/shared.bundle raw 3 CAB-shared
)";

class WrittenFiles : public BuiltFolderTest
{
protected:
    bool BuildInto(const std::string& text, const std::string& folder, const std::set<std::string>& written,
                   std::string& error)
    {
        CleanupPersistentManager();
        CreatePathNamePersistentManager();
        DataDescription description;
        if (!ParseDataDescription(text, "kit.txt", description, error))
            return false;
        description.sourceFolder = m_Folder + "/in";
        description.writtenFiles = written;
        return BuildDataFolder(description, "kit.txt", folder, error);
    }
    std::string Bytes(const std::string& path)
    {
        std::string bytes;
        ReadFileToString(path, bytes);
        return bytes;
    }
};

TEST_F(WrittenFiles, AWrittenFileIsTheFullBuildsAndNoOtherFileIsWritten)
{
    WriteInput("notes.txt", "some notes\n");
    std::string error;
    ASSERT_TRUE(BuildInto(kTwoFiles, m_Folder + "/full", {}, error)) << error;
    ASSERT_TRUE(BuildInto(kTwoFiles, m_Folder + "/start", {"maindata"}, error)) << error;
    const std::string full = Bytes(m_Folder + "/full/mainData");
    ASSERT_FALSE(full.empty());
    EXPECT_TRUE(full == Bytes(m_Folder + "/start/mainData")) << "the start scene differs from the full build's";
    std::set<std::string> written;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_Folder + "/start"))
        written.insert(entry.path().lexically_relative(m_Folder + "/start").string());
    EXPECT_EQ(std::set<std::string>{"mainData"}, written);
    EXPECT_TRUE(std::filesystem::exists(m_Folder + "/full/sharedassets0.assets"));
    EXPECT_TRUE(std::filesystem::exists(m_Folder + "/full/bundles/shared.bundle"));

    // The shared file alone, and its bundle, are the full build's too.
    ASSERT_TRUE(BuildInto(kTwoFiles, m_Folder + "/shared", {"sharedassets0.assets", "cab-shared"}, error)) << error;
    EXPECT_TRUE(Bytes(m_Folder + "/full/sharedassets0.assets") == Bytes(m_Folder + "/shared/sharedassets0.assets"));
    EXPECT_TRUE(Bytes(m_Folder + "/full/bundles/shared.bundle") == Bytes(m_Folder + "/shared/bundles/shared.bundle"));
    EXPECT_FALSE(std::filesystem::exists(m_Folder + "/shared/mainData"));
}

TEST_F(WrittenFiles, AFileTheDescriptionLacksOrAHalfWrittenBundleIsRefused)
{
    WriteInput("notes.txt", "some notes\n");
    std::string error;
    EXPECT_FALSE(BuildInto(kTwoFiles, m_Folder + "/out", {"level9"}, error));
    EXPECT_EQ("kit.txt: the file 'level9' to write is not described", error);

    const std::string twoFileBundle = std::string(kTwoFiles) + "file CAB-more\nobject 1 AssetBundle\n"
                                                               "bundle bundles/more.bundle raw 3 CAB-shared CAB-more\n";
    EXPECT_FALSE(BuildInto(twoFileBundle, m_Folder + "/out", {"cab-more"}, error));
    EXPECT_NE(std::string::npos, error.find("'CAB-shared' must be written too")) << error;

    // A file that is not written is still checked: its faults fail the build.
    const std::string badShared = std::string(kTwoFiles) + "object 302 TextAsset\n  text missing.txt\n";
    EXPECT_FALSE(BuildInto(badShared, m_Folder + "/out", {"maindata"}, error));
    EXPECT_NE(std::string::npos, error.find("missing.txt")) << error;
}
} // namespace
