/*
 * Checks where the application's bundle, data and user folders are found and which getters create
 * them. A folder set in code wins over the environment variable, which wins over the built-in
 * fallback. Environment variables and the folder overrides belong to the whole process, so
 * ScopedEnvironment puts back the former at the end of a scope and the fixture's TearDown clears
 * the latter.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Runtime/Core/Files/ApplicationFolders.h"
#include "Tests/Core/Files/TemporaryFolder.h"

namespace
{
// Sets or removes an environment variable for one test and restores it.
class ScopedEnvironment
{
public:
    // A null value removes the variable for the scope, which is different from setting it to an
    // empty string.
    ScopedEnvironment(const char* name, const char* value) : m_Name(name)
    {
        const char* old = std::getenv(name);
        // Kept apart from the old text, so that a variable that was set but empty comes back as
        // empty and one that was missing is removed again.
        m_Had = old != nullptr;
        // The text is copied, since the pointer from getenv may no longer be valid once setenv or
        // unsetenv has run.
        if (m_Had)
            m_Old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (m_Had)
            setenv(m_Name.c_str(), m_Old.c_str(), 1);
        else
            unsetenv(m_Name.c_str());
    }

private:
    std::string m_Name;
    std::string m_Old;
    bool m_Had;
};

class ApplicationFolders : public TemporaryFolderTest
{
protected:
    void TearDown() override
    {
        // An empty path means no override, so the next test starts again from the environment.
        SetApplicationBundleFolder("");
        SetApplicationHomeFolder("");
        TemporaryFolderTest::TearDown();
    }
};

// Gives the empty string when getcwd fails, for instance because the path does not fit the buffer.
std::string CurrentFolder()
{
    char buffer[4096];
    return getcwd(buffer, sizeof(buffer)) ? buffer : "";
}
} // namespace

TEST_F(ApplicationFolders, BundleComesFromTheOverrideTheEnvironmentOrTheExecutable)
{
    {
        ScopedEnvironment bundle("KORVA_BUNDLE_PATH", nullptr);
        // The executable's own folder, with links resolved as the system
        // reports it.
        char* testFolder = realpath((std::string(KORVA_BUILD_DIR) + "/Tests/Core").c_str(), nullptr);
        // Called with a null buffer, realpath allocates the result, so it is released with free
        // below.
        ASSERT_NE(nullptr, testFolder);
        EXPECT_EQ(std::string(testFolder), GetApplicationBundleFolder());
        std::free(testFolder);
    }
    {
        ScopedEnvironment bundle("KORVA_BUNDLE_PATH", "/opt/bundle");
        EXPECT_EQ("/opt/bundle", GetApplicationBundleFolder());
        EXPECT_EQ("/opt/bundle/Data", GetDataFolder());
        EXPECT_EQ("/opt/bundle/Data/Raw", GetStreamingAssetsFolder());

        // The variable is still set here, which shows that the override comes first; clearing it
        // brings the variable's value back.
        SetApplicationBundleFolder(m_Folder);
        EXPECT_EQ(m_Folder, GetApplicationBundleFolder());
        EXPECT_EQ(m_Folder + "/Data", GetDataFolder());
        SetApplicationBundleFolder("");
        EXPECT_EQ("/opt/bundle", GetApplicationBundleFolder());
    }
    {
        ScopedEnvironment bundle("KORVA_BUNDLE_PATH", "relative/bundle");
        EXPECT_EQ(CurrentFolder() + "/relative/bundle", GetApplicationBundleFolder());
    }
}

TEST_F(ApplicationFolders, UserFoldersLieUnderOneHomeAndAreCreatedOnDemand)
{
    ScopedEnvironment korvaHome("KORVA_HOME", PathOf("home").c_str());
    EXPECT_EQ(PathOf("home/Documents"), GetApplicationDocumentsFolder());
    EXPECT_EQ(PathOf("home/Library"), GetApplicationLibraryFolder());
    EXPECT_EQ(PathOf("home/Library/Caches"), GetApplicationCachesFolder());
    // The three getters above work out paths without touching the disk; the two below create the
    // folder, with its missing parents, before they return it.
    EXPECT_FALSE(IsDirectory(PathOf("home")));

    EXPECT_EQ(PathOf("home/Documents"), GetPersistentDataFolder());
    EXPECT_TRUE(IsDirectory(PathOf("home/Documents")));
    EXPECT_EQ(PathOf("home/Library/Caches"), GetTemporaryCacheFolder());
    EXPECT_TRUE(IsDirectory(PathOf("home/Library/Caches")));

    // The override also wins over KORVA_HOME, which is still set.
    SetApplicationHomeFolder(PathOf("other"));
    EXPECT_EQ(PathOf("other/Documents"), GetPersistentDataFolder());

    // A folder that cannot be made gives the empty path.
    WriteText("blocked", "a file, not a folder");
    SetApplicationHomeFolder(PathOf("blocked"));
    EXPECT_EQ("", GetPersistentDataFolder());
    EXPECT_EQ("", GetTemporaryCacheFolder());
}

TEST_F(ApplicationFolders, HomeFallsBackToTheUsersHomeAndIsEmptyWithoutOne)
{
    ScopedEnvironment korvaHome("KORVA_HOME", nullptr);
    {
        ScopedEnvironment home("HOME", m_Folder.c_str());
        EXPECT_EQ(PathOf(".local/share/KorvaPlayer/Documents"), GetApplicationDocumentsFolder());
    }
    // The inner scope has already restored HOME by now. With both variables gone there is no home,
    // and the folders built on it are empty too, not paths starting at the root.
    ScopedEnvironment home("HOME", nullptr);
    EXPECT_EQ("", GetApplicationHomeFolder());
    EXPECT_EQ("", GetApplicationDocumentsFolder());
    EXPECT_EQ("", GetPersistentDataFolder());
    EXPECT_EQ("", GetTemporaryCacheFolder());
}
