#include "Classes/DeviceQueries.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <openssl/evp.h>

#include "Classes/Korva/DisplayManager.h"
#include "Classes/OSVersion.h"
#include "Classes/PlayerStartup.h"
#include "Classes/ScreenManagerIPhone.h"
#include "Platform/Application/Application.h"
#include "Platform/Device/PlatformDevice.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/SystemLog.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Screen/PlatformScreen.h"
#include "Runtime/Core/Files/ApplicationFolders.h"

namespace
{
const unsigned kVibrateSystemSound = 4095;

// A cached text: filled by the loader on first use.
template <typename Loader> const std::string& CachedText(std::string& value, bool& done, Loader load)
{
    if (!done)
    {
        load(value);
        done = true;
    }
    return value;
}

const std::string& QueryDeviceStringProperty(const char* selector, std::string& cache, bool& done)
{
    return CachedText(cache, done, [selector](std::string& v) {
        if (!PlatformDeviceStringProperty(selector, &v))
            v.clear();
    });
}

std::string s_AdvertisingId;
bool s_AdvertisingTracking = false;
std::string s_VendorId;
bool s_VendorLoaded = false;
} // namespace

const std::string& QueryHardwareModel()
{
    static std::string s_Model;
    static bool s_Done = false;
    return CachedText(s_Model, s_Done, [](std::string& v) {
        if (!PlatformSysctlString("hw.machine", &v))
            v.clear();
    });
}

const std::string& GetHardwareModel()
{
    return QueryHardwareModel();
}

int DeviceGenerationFromModel(const std::string& model)
{
    struct Row
    {
        const char* key;
        bool exact;
        int code;
    };
    static const Row kRows[] = {
        {"iPhone2,1", true, 3}, {"iPhone3,", false, 8}, {"iPhone4,", false, 11}, {"iPhone6,", false, 18},
        {"iPod1,1", true, 4},   {"iPod2,1", true, 5},   {"iPod3,1", true, 6},    {"iPod4,1", true, 9},
        {"iPod5,", false, 14},  {"iPad1,1", true, 7},
    };
    for (const Row& row : kRows)
    {
        if (row.exact ? model == row.key : model.compare(0, std::strlen(row.key), row.key) == 0)
            return row.code;
    }
    // Families whose code depends on the number after the comma.
    struct Split
    {
        const char* key;
        int below;
        int low;
        int high;
    };
    static const Split kSplits[] = {{"iPhone5,", 3, 13, 17}, {"iPad2,", 5, 10, 15}, {"iPad3,", 4, 12, 16}};
    for (const Split& row : kSplits)
    {
        const size_t n = std::strlen(row.key);
        if (model.compare(0, n, row.key) == 0)
            return std::atoi(model.c_str() + n) < row.below ? row.low : row.high;
    }
    if (model.compare(0, 6, "iPhone") == 0)
        return 10001;
    if (model.compare(0, 4, "iPad") == 0)
        return 10002;
    if (model.compare(0, 4, "iPod") == 0)
        return 10003;
    return 0;
}

int QueryDeviceGeneration()
{
    static int s_Generation = 0;
    if (s_Generation == 0)
        s_Generation = DeviceGenerationFromModel(QueryHardwareModel());
    return s_Generation;
}

bool IsIPhoneModel()
{
    static const bool s_IsPhone = QueryHardwareModel().compare(0, 6, "iPhone") == 0;
    return s_IsPhone;
}

std::string UniqueIdFromHardwareAddress(const unsigned char address[6])
{
    char text[18];
    std::snprintf(text, sizeof(text), "%02X:%02X:%02X:%02X:%02X:%02X", address[0], address[1], address[2], address[3],
                  address[4], address[5]);
    return Md5Hex(std::string(text, 17));
}

std::string Md5Hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    std::string hex;
    char pair[3];
    for (unsigned i = 0; i < length; ++i)
    {
        std::snprintf(pair, sizeof(pair), "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

const std::string& QueryDeviceUniqueId()
{
    static std::string s_Id;
    static bool s_Done = false;
    return CachedText(s_Id, s_Done, [](std::string& v) {
        unsigned char address[6];
        if (!OSVersion().atLeast70 && PlatformInterfaceHardwareAddress("en0", address))
            v = UniqueIdFromHardwareAddress(address);
        if (v.empty())
            v = QueryVendorIdentifier();
        if (v.empty())
            v = QueryAdvertisingId();
    });
}

void LoadVendorIdentifier()
{
    if (s_VendorLoaded)
        return;
    std::string id;
    if (PlatformVendorIdentifier(&id))
    {
        s_VendorId = id;
        s_VendorLoaded = true;
    }
}

const std::string& QueryVendorIdentifier()
{
    LoadVendorIdentifier();
    return s_VendorId;
}

const std::string& QueryAdvertisingId()
{
    if (const PlatformAdvertisingManager* manager = PlatformAdvertisingSharedManager())
        s_AdvertisingId = manager->advertisingIdentifier;
    return s_AdvertisingId;
}

const std::string& GetAdvertisingIdText()
{
    return QueryAdvertisingId();
}

bool QueryAdvertisingTrackingEnabled()
{
    if (const PlatformAdvertisingManager* manager = PlatformAdvertisingSharedManager())
        s_AdvertisingTracking = manager->advertisingTrackingEnabled;
    return s_AdvertisingTracking;
}

const std::string& QueryDeviceName()
{
    static std::string s_Value;
    static bool s_Done = false;
    return QueryDeviceStringProperty("name", s_Value, s_Done);
}

const std::string& QuerySystemName()
{
    static std::string s_Value;
    static bool s_Done = false;
    return QueryDeviceStringProperty("systemName", s_Value, s_Done);
}

const std::string& QuerySystemVersion()
{
    static std::string s_Value;
    static bool s_Done = false;
    return QueryDeviceStringProperty("systemVersion", s_Value, s_Done);
}

float ScreenDpiForModel(const std::string& model, int generation, float scale)
{
    float base = 160.0f;
    if (model.compare(0, 4, "iPad") == 0)
        base = generation == 15 ? 167.0f : 130.0f;
    return base * scale;
}

float QueryScreenDpi()
{
    static float s_Dpi = -1.0f;
    if (s_Dpi < 0)
    {
        const PlatformScreen* screen = MainScreen();
        s_Dpi = ScreenDpiForModel(QueryHardwareModel(), QueryDeviceGeneration(), screen ? screen->scale : 1.0f);
    }
    return s_Dpi;
}

void TargetRenderSizeFor(int targetResolution, int generation, unsigned screenW, unsigned screenH, unsigned* width,
                         unsigned* height)
{
    float scale = 1.0f;
    switch (targetResolution)
    {
    case 3:
        scale = generation == 8 ? 0.6f : generation == 7 ? 0.5f : 0.75f;
        break;
    case 4:
        scale = generation == 8 ? 0.8f : generation == 7 ? 0.75f : 1.0f;
        break;
    case 5:
        *width = 320;
        *height = 480;
        return;
    case 6:
        *width = 640;
        *height = 960;
        return;
    case 7:
        *width = 768;
        *height = 1024;
        return;
    default:
        break;
    }
    *width = unsigned(screenW * scale);
    *height = unsigned(screenH * scale);
}

void QueryTargetRenderSize(unsigned* width, unsigned* height)
{
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    const unsigned screenW = main ? unsigned(main->screenSize[0]) : 0;
    const unsigned screenH = main ? unsigned(main->screenSize[1]) : 0;
    TargetRenderSizeFor(GetTargetResolution(), QueryDeviceGeneration(), screenW, screenH, width, height);
}

void SetScreenSize(int width, int height)
{
    if (ScreenManagerIPhone* manager = GetScreenManagerPtr())
        manager->SetSystemScreenSize(width, height);
}

int QuerySystemLanguage()
{
    static int s_Language = -1;
    if (s_Language < 0)
    {
        // The user's language list, as scripts or the system stored it, else
        // the environment's preferred language.
        UserDefaults::Value value;
        std::string first;
        if (UserDefaults::Standard().ValueForKey("AppleLanguages", &value) && value.kind == UserDefaults::Value::kString)
            first = value.text.substr(0, value.text.find(','));
        else
            first = PlatformPreferredLanguage();
        s_Language = SystemLanguageFromName(first);
    }
    return s_Language;
}

int ReachabilityFromFlags(bool flagsRead, unsigned flags)
{
    if (!flagsRead || !(flags & kReachabilityReachable))
        return 0;
    if ((flags & kReachabilityConnectionRequired) && !(flags & kReachabilityIsWWAN))
        return 0;
    return (flags & kReachabilityIsWWAN) ? 1 : 2;
}

int QueryNetworkReachability()
{
    uint32_t flags = 0;
    const bool read = PlatformReachabilityFlags(&flags);
    return ReachabilityFromFlags(read, flags);
}

int ApplyNoBackupFlag(const char* path)
{
    const unsigned char one = 1;
    return PlatformSetFileAttribute(path, "com.apple.MobileBackup", &one, 1);
}

int RemoveNoBackupFlag(const char* path)
{
    return PlatformRemoveFileAttribute(path, "com.apple.MobileBackup");
}

std::string GetSearchPathDirectory(int directory)
{
    switch (directory)
    {
    case 9:
        return GetApplicationDocumentsFolder();
    case 5:
        return GetApplicationLibraryFolder();
    case 13:
        return GetApplicationCachesFolder();
    default:
        return std::string();
    }
}

std::string GetDocumentsPath()
{
    return GetSearchPathDirectory(9);
}

std::string GetLibraryPath()
{
    return GetSearchPathDirectory(5);
}

std::string GetCachesPath()
{
    return GetSearchPathDirectory(13);
}

const std::string& GetAppBundlePath()
{
    static std::string s_Path;
    static bool s_Done = false;
    return CachedText(s_Path, s_Done, [](std::string& v) { v = MainBundlePath(); });
}

int SysctlProcessorCount()
{
    return PlatformSysctlProcessorCount();
}

bool VersionInRange(const char* version, const char* low, const char* high)
{
    return CompareVersionStrings(version, low) >= 0 && CompareVersionStrings(version, high) < 0;
}

bool IsSystemVersionInRange(const char* low, const char* high)
{
    return VersionInRange(QuerySystemVersion().c_str(), low, high);
}

bool GetScreenCanDarken()
{
    return !SharedApplicationState().idleTimerDisabled;
}

void SetScreenCanDarken(bool flag)
{
    SharedApplicationState().idleTimerDisabled = !flag;
}

void Vibrate()
{
    PlatformPlaySystemSound(kVibrateSystemSound);
}
