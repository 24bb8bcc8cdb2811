#include "Classes/HardwareStatistics.h"

#include "Classes/DeviceQueries.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstring>

#include "Classes/PlayerStartup.h"
#include "Classes/ScreenManagerIPhone.h"
#include "Platform/Foundation/InfoPlist.h"
#include "Runtime/Core/Utilities/BoolPreferences.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Player/Loading/WWW.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/PlayerSettings.h"


namespace
{
const char kStatsDone[] = "StatsDone";
const char kPath[] = "/HWStats.cgi";
const char kEngineVersion[] = "4.3.1f1";
WWW* s_Request = nullptr;

// Capability bits 8-10, 12-17, 24 and 25 of the report's flags.
unsigned CapabilityFlags(const GfxDeviceCaps& caps)
{
    const struct
    {
        int bit;
        bool value;
    } bits[] = {
        {8, caps.supportsRenderTextures},   {9, caps.supportsDepthTextures},
        {10, caps.supportsStencil},         {12, caps.supportsShadowSamplers},
        {13, caps.supportsMultisample},     {14, caps.supportsSeparateAlphaBlend},
        {15, caps.supportsBlendMinMax},     {16, caps.supportsRenderToCubemap},
        {17, caps.supportsAnisotropicFilter}, {24, caps.supportsSRGB},
        {25, caps.supportsInstancing},
    };
    unsigned flags = 0;
    for (const auto& b : bits)
        if (b.value)
            flags |= 1u << b.bit;
    return flags;
}
} // namespace

HardwareStatisticsSettings ReadHardwareStatisticsSettings()
{
    const InfoPlist& plist = InfoPlist::Main();
    HardwareStatisticsSettings settings;
    settings.endpoint = plist.GetString("KorvaStatisticsEndpoint");
    settings.hashText = plist.GetString("KorvaStatisticsHashText");
    return settings;
}

std::string StripDriverFromVersion(const std::string& version, const std::string& driver)
{
    if (driver.empty())
        return version;
    const size_t at = version.find(driver);
    if (at == std::string::npos || at < 2)
        return version;
    return version.substr(0, at - 1) + version.substr(at + driver.size());
}

std::string URLEncodeStatsValue(const std::string& text)
{
    static const char kEscaped[] = "@&;:<=>?\"'/\\!#%+";
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char c : text)
    {
        if (c == ' ')
            out += '+';
        else if (c < 0x20 || c > 0x7E || std::strchr(kEscaped, c))
        {
            char hex[4];
            std::snprintf(hex, sizeof(hex), "%%%02x", c);
            out += hex;
        }
        else
            out += (char)c;
    }
    return out;
}

HardwareStatisticsValues CollectHardwareStatisticsValues()
{
    HardwareStatisticsValues v;
    const GfxDeviceCaps& caps = gGraphicsCaps;
    v.os = GetOperatingSystemName();
    v.cpu = GetProcessorType();
    v.gfxname = caps.rendererString;
    v.gfxvendor = caps.vendorString;
    v.gfxdriver = caps.driverVersionString;
    v.gfxversion = StripDriverFromVersion(caps.versionString, caps.driverVersionString);
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
        v.appId = settings->iPhoneBundleIdentifier.c_str();
    v.cpucount = QueryProcessorCount();
    v.ram = QueryPhysicalMemoryMB();
    v.vram = (int)caps.videoMemoryMB;
    unsigned width = 0, height = 0;
    GetScreenManagerSize(&width, &height);
    char screen[64];
    std::snprintf(screen, sizeof(screen), "%u x %u", width, height);
    v.screen = screen;
    v.uuid = QueryDeviceUniqueId();
    v.model = QueryHardwareModel();
    v.adid = QueryAdvertisingId();
    v.adtrack = QueryAdvertisingTrackingEnabled() ? "1" : "0";
    v.korva = kEngineVersion;
    BuildSettings* build = GetBuildSettingsPtr();
    v.build = build ? build->m_Version.c_str() : "0.0.0";
    v.flags = (1u << 6) | (1u << 7) | (1u << 11) | (build ? 1u << 1 : 0u) | CapabilityFlags(caps);
    return v;
}

std::string HardwareStatisticsHash(const std::string& hashText, const HardwareStatisticsValues& v)
{
    const std::string text = hashText + v.uuid + v.os + v.cpu + v.gfxname + v.gfxvendor + v.gfxversion;
    return Md5Hex(text);
}

std::string HardwareStatisticsForm(const HardwareStatisticsValues& v, const std::string& hash)
{
    // Every value is form-encoded, identifiers and versions too, so none can
    // add a field of its own.
    auto enc = URLEncodeStatsValue;
    std::string body = "os=" + enc(v.os) + "&cpu=" + enc(v.cpu) + "&gfxname=" + enc(v.gfxname) +
                       "&gfxvendor=" + enc(v.gfxvendor) + "&gfxversion=" + enc(v.gfxversion) +
                       "&gfxdriver=" + enc(v.gfxdriver) + "&cpucount=" + std::to_string(v.cpucount) +
                       "&ram=" + std::to_string(v.ram) + "&vram=" + std::to_string(v.vram) +
                       "&screen=" + enc(v.screen) + "&platform=8" + "&flags=" + std::to_string(v.flags) +
                       "&hash=" + hash + "&appId=" + enc(v.appId) + "&uuid=" + enc(v.uuid) +
                       "&model=" + enc(v.model);
    if (!v.adid.empty())
        body += "&adid=" + enc(v.adid);
    body += "&adtrack=" + enc(v.adtrack) + "&korva=" + enc(v.korva) + "&build=" + enc(v.build);
    return body;
}

void SendHardwareStatistics(WWW** holder, const HardwareStatisticsSettings& settings)
{
    if (!IsInteractiveSession())
        return;
    PlayerSettings* player = GetPlayerSettingsPtr();
    if (player && !player->enableHWStatistics)
        return;
    if (GetBoolPreference(kStatsDone, false))
        return;
    if (settings.endpoint.empty() || settings.hashText.empty())
        return;
    SetBoolPreference(kStatsDone, true);
    const HardwareStatisticsValues values = CollectHardwareStatisticsValues();
    const std::string body = HardwareStatisticsForm(values, HardwareStatisticsHash(settings.hashText, values));
    WWWHeaders headers;
    headers["Content-Type"] = "application/x-www-form-urlencoded";
    const std::string url = settings.endpoint + kPath;
    WWW* request = WWW::Create(url.c_str(), (const uint8_t*)body.data(), (int)body.size(), headers);
    if (*holder)
        (*holder)->Release();
    *holder = request;
}

void StartHardwareStatistics()
{
    SendHardwareStatistics(&s_Request, ReadHardwareStatisticsSettings());
}

void ReleaseHardwareStatistics()
{
    if (s_Request)
        s_Request->Release();
    s_Request = nullptr;
}
