#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

#include "Classes/DeviceQueries.h"
#include "Platform/Application/Application.h"
#include "Platform/Device/PlatformDevice.h"

TEST(DeviceQueries, GenerationTableFirstMatchWins)
{
    // A narrow entry has to win over a wider one: "iPad2,5" gives 15, while "iPad2,4" and even
    // "iPad2,x" give 10. Unlisted models fall back by family, 10001 for iPhone, 10002 for iPad and
    // 10003 for iPod; other names and the empty one give 0.
    const struct
    {
        const char* model;
        int code;
    } kCases[] = {
        {"iPhone2,1", 3},  {"iPhone2,2", 10001}, {"iPhone3,3", 8},   {"iPhone4,1", 11},  {"iPhone6,2", 18},
        {"iPod1,1", 4},    {"iPod4,1", 9},       {"iPod4,2", 10003}, {"iPod5,1", 14},    {"iPad1,1", 7},
        {"iPhone5,2", 13}, {"iPhone5,3", 17},    {"iPad2,4", 10},    {"iPad2,5", 15},    {"iPad3,3", 12},
        {"iPad3,4", 16},   {"iPhone7,2", 10001}, {"iPad4,1", 10002}, {"iPad2,x", 10},    {"x86_64", 0},
        {"", 0},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(c.code, DeviceGenerationFromModel(c.model)) << c.model;
}

TEST(DeviceQueries, ScreenDensityByModelAndScale)
{
    // The codes passed are those the table test expects for the same models. At the same scale of
    // 2 the density still differs by model: 334, 260 or 320.
    EXPECT_FLOAT_EQ(334.0f, ScreenDpiForModel("iPad2,5", 15, 2.0f));
    EXPECT_FLOAT_EQ(260.0f, ScreenDpiForModel("iPad3,4", 16, 2.0f));
    EXPECT_FLOAT_EQ(320.0f, ScreenDpiForModel("iPhone5,2", 13, 2.0f));
    EXPECT_FLOAT_EQ(160.0f, ScreenDpiForModel("x86_64", 0, 1.0f));
}

TEST(DeviceQueries, TargetRenderSizeFollowsSettingAndGeneration)
{
    // On a 640 x 960 screen, setting 3 scales both sides by 0.6, 0.5 or 0.75 for generations 8, 7
    // and 0, so 640 * 0.6 = 384. Setting 4 uses 0.8, 0.75 and 1. Setting 7 gives 768 x 1024, which
    // is larger than the screen and not in its proportions.
    const struct
    {
        int setting, generation;
        unsigned w, h;
    } kCases[] = {
        {3, 8, 384, 576}, {3, 7, 320, 480}, {3, 0, 480, 720}, {4, 8, 512, 768}, {4, 7, 480, 720},
        {4, 0, 640, 960}, {5, 8, 320, 480}, {6, 0, 640, 960}, {7, 0, 768, 1024}, {0, 8, 640, 960},
    };
    for (const auto& c : kCases)
    {
        // Zeroed for each case, so a size that is never written cannot pass with the values of the
        // case before.
        unsigned w = 0, h = 0;
        TargetRenderSizeFor(c.setting, c.generation, 640, 960, &w, &h);
        EXPECT_EQ(c.w, w) << c.setting << "/" << c.generation;
        EXPECT_EQ(c.h, h) << c.setting << "/" << c.generation;
    }
}

TEST(DeviceQueries, ReachabilityFromFlags)
{
    // The result is 0 for unreachable, 1 for reachable over WWAN and 2 for reachable otherwise. A
    // required connection turns reachable into 0 unless the WWAN flag is set too, and a failed
    // flags query gives 0 whatever the flags say.
    EXPECT_EQ(2, ReachabilityFromFlags(true, kReachabilityReachable));
    EXPECT_EQ(1, ReachabilityFromFlags(true, kReachabilityReachable | kReachabilityIsWWAN));
    EXPECT_EQ(1, ReachabilityFromFlags(true, kReachabilityReachable | kReachabilityConnectionRequired | kReachabilityIsWWAN));
    EXPECT_EQ(0, ReachabilityFromFlags(true, kReachabilityReachable | kReachabilityConnectionRequired));
    EXPECT_EQ(0, ReachabilityFromFlags(true, 0));
    EXPECT_EQ(0, ReachabilityFromFlags(false, kReachabilityReachable));
    // The machine's own answer is one of the three.
    const int live = QueryNetworkReachability();
    EXPECT_TRUE(live >= 0 && live <= 2) << live;
}

TEST(DeviceQueries, SystemVersionRange)
{
    // The lower bound is included and the upper one is not. Parts compare as numbers: 5.10 lies
    // above 5.2, although as text it would sort below it.
    EXPECT_TRUE(VersionInRange("5.1.1", "5.0", "6.0"));
    EXPECT_TRUE(VersionInRange("5.0", "5.0", "6.0"));
    EXPECT_FALSE(VersionInRange("6.0", "5.0", "6.0"));
    EXPECT_FALSE(VersionInRange("4.3.5", "5.0", "6.0"));
    EXPECT_TRUE(VersionInRange("5.10", "5.2", "6.0"));
}

TEST(DeviceQueries, UniqueIdIsTheDigestOfTheUpperCaseAddressText)
{
    // md5("0A:1B:2C:3D:4E:5F"), worked out by the system's md5sum.
    const unsigned char address[6] = {0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f};
    const std::string id = UniqueIdFromHardwareAddress(address);
    // printf adds no newline; one more byte would change the digest.
    FILE* pipe = popen("printf '0A:1B:2C:3D:4E:5F' | md5sum", "r");
    ASSERT_NE(nullptr, pipe);
    // Room for 32 hex digits and a terminator. Reading only 32 bytes leaves out the file name
    // column that md5sum prints after them.
    char expected[33] = {};
    ASSERT_EQ(32u, fread(expected, 1, 32, pipe));
    pclose(pipe);
    EXPECT_EQ(std::string(expected), id);
    // This machine has no "en0": the id falls back to the vendor id.
    EXPECT_FALSE(QueryDeviceUniqueId().empty());
    EXPECT_EQ(QueryDeviceUniqueId(), QueryVendorIdentifier());
}

TEST(DeviceQueries, AdvertisingAnswersComeFromTheManagerOrTheLastAnswer)
{
    PlatformAdvertisingManager manager;
    manager.advertisingIdentifier = "8C1F2E0B-0000-4000-8000-00000000000A";
    manager.advertisingTrackingEnabled = true;
    // The manager is a local registered by address, so it is unregistered below before it goes out
    // of scope.
    SetPlatformAdvertisingManager(&manager);
    EXPECT_EQ(manager.advertisingIdentifier, GetAdvertisingIdText());
    EXPECT_TRUE(QueryAdvertisingTrackingEnabled());
    // Without the framework the stored answers stay.
    SetPlatformAdvertisingManager(nullptr);
    EXPECT_TRUE(QueryAdvertisingTrackingEnabled());
    EXPECT_EQ(manager.advertisingIdentifier, QueryAdvertisingId());
}

TEST(DeviceQueries, NoBackupFlagIsSetAndRemoved)
{
    // A writable array, because mkstemp replaces the X characters in place with the name it chose.
    char path[] = "device-queries-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_EQ(0, ApplyNoBackupFlag(path));
    unsigned char value = 0;
    // The return value is the number of bytes read, 1 here, and -1 once the attribute is gone.
    EXPECT_EQ(1, PlatformGetFileAttribute(path, "com.apple.MobileBackup", &value, 1));
    EXPECT_EQ(1, value);
    EXPECT_EQ(0, RemoveNoBackupFlag(path));
    EXPECT_EQ(-1, PlatformGetFileAttribute(path, "com.apple.MobileBackup", &value, 1));
    EXPECT_EQ(-1, RemoveNoBackupFlag(path));
    std::remove(path);
    // With the file itself deleted, setting the flag fails.
    EXPECT_EQ(-1, ApplyNoBackupFlag(path));
}

TEST(DeviceQueries, IdleTimerVibrationFoldersAndNames)
{
    SetScreenCanDarken(false);
    EXPECT_FALSE(GetScreenCanDarken());
    // The two flags are opposites: a screen that may not darken means a disabled idle timer.
    EXPECT_TRUE(SharedApplicationState().idleTimerDisabled);
    SetScreenCanDarken(true);
    EXPECT_TRUE(GetScreenCanDarken());

    // The counter runs for the whole process, so only the increase is compared.
    const unsigned long before = PlatformSystemSoundCount(4095);
    Vibrate();
    EXPECT_EQ(before + 1, PlatformSystemSoundCount(4095));

    EXPECT_EQ("", GetSearchPathDirectory(1));
    EXPECT_FALSE(GetDocumentsPath().empty());
    EXPECT_EQ(GetLibraryPath() + "/Caches", GetCachesPath());
    EXPECT_EQ("Linux", QuerySystemName());
    EXPECT_FALSE(QuerySystemVersion().empty());
    EXPECT_GE(SysctlProcessorCount(), 1);
}
