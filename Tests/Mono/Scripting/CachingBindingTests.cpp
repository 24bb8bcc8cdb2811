// The managed Caching over a real cache folder: entry lookups, settings,
// the index of named caches, and cleaning by name with refused names and
// locked files.
#include <gtest/gtest.h>
#include <sys/file.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "Runtime/Core/Files/ApplicationFolders.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Player/Bundles/BundleDiskCache.h"
#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"
#include "Tests/TempFolders.h"

namespace
{
const char kUrl[] = "http://bundles.test/v1/stones.bundle";

// A cached bundle folder with one file and its information record.
void FakeBundle(const std::string& folder)
{
    CreateFolderChain(folder);
    std::string data(100, 'b');
    StoreBytesAsFile(data.data(), data.size(), folder + "/CAB-fake");
    ASSERT_NE(0u, WriteBundleInfo(folder, {"CAB-fake"}, time(nullptr)));
}

class CachingBindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(made.Made());
        SetApplicationHomeFolder(made.Path());
        DestroyBundleDiskCache();
        FakeBundle(GetBundleFolderPath(kUrl, 3));
        FakeBundle(GetBundleCacheRoot() + "/Other/b1");
        // A folder beside the cache root that no cache name may reach.
        CreateFolderChain(GetApplicationLibraryFolder() + "/Outside");
        GetBundleDiskCache().GetState().WaitForScan();
    }
    void TearDown() override
    {
        DestroyBundleDiskCache();
        SetApplicationHomeFolder("");
    }
    std::string Call(const char* method, const std::string& argument)
    {
        ScriptingArgumentList arguments;
        arguments.AddString(argument.c_str());
        return CallStaticString("CachingProbes", method, &arguments);
    }
    // The application's home, removed with the fixture.
    const TempFolder made{"korva-caching-"};
};
} // namespace

TEST_F(CachingBindings, EntriesAreFoundByAddressAndVersion)
{
    // Cached, marked used; the other version is neither; deleting and the
    // version query are inert.
    EXPECT_EQ("True|False|True|False|False|-1", Call("Lookups", kUrl));
}

TEST_F(CachingBindings, SettingsClampTheDelayAndTruncateTheOlderSizes)
{
    std::string result;
    {
        LogCapture log;
        result = CallStaticString("CachingProbes", "Settings");
        EXPECT_NE(std::string::npos, log.Text().find("Cache expiration may not be higher then 12960000")) << log.Text();
    }
    // 5 GiB free reads as 1 GiB through the 32-bit entry point.
    EXPECT_EQ("12960000|3600|True|1073741824|True|True", result);
}

TEST_F(CachingBindings, TheIndexListsEveryNamedCacheAndCleaningByNameRefreshesIt)
{
    EXPECT_EQ("Other:125:dated Shared:125:dated", CallStaticString("CachingProbes", "Index"));
    EXPECT_EQ("True", Call("Clean", "Other"));
    EXPECT_FALSE(IsDirectory(GetBundleCacheRoot() + "/Other"));
    EXPECT_EQ("Shared:125:dated", CallStaticString("CachingProbes", "Index"));
}

TEST_F(CachingBindings, NamesThatAreNotOneFolderOfTheRootAreRefused)
{
    for (const char* name : {"", ".", "..", "../Outside", "Other/b1", "/tmp", "Other/..", "__info"})
        EXPECT_EQ("False", Call("Clean", name)) << "'" << name << "'";
    EXPECT_TRUE(IsDirectory(GetApplicationLibraryFolder() + "/Outside"));
    EXPECT_TRUE(IsDirectory(GetBundleCacheRoot() + "/Other/b1"));
    EXPECT_TRUE(IsDirectory(GetBundleCacheRoot()));
}

TEST_F(CachingBindings, ALockedFileKeepsTheWholeCache)
{
    const std::string locked = GetBundleCacheRoot() + "/Other/b1/CAB-fake";
    int descriptor = open(locked.c_str(), O_RDONLY);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(0, flock(descriptor, LOCK_EX));
    EXPECT_EQ("False", Call("Clean", "Other"));
    EXPECT_TRUE(IsRegularFile(locked));
    close(descriptor);
    EXPECT_EQ("True", Call("Clean", "Other"));
}

TEST_F(CachingBindings, CleaningTheCurrentCacheEmptiesIt)
{
    EXPECT_EQ("True|0", CallStaticString("CachingProbes", "CleanCurrent"));
    EXPECT_EQ("False|False|False|False|False|-1", Call("Lookups", kUrl));
}
