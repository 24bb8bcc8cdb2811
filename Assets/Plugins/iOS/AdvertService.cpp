/*
 * Gathers the device's parameters once, at Init, and turns each later event into one signed form
 * post. ReportEvent copies the kept parameters, adds the event's own members and passes the list
 * through PlainText, EncryptUseDES and FormBody before DoAction sends it. The current service is
 * owned here: Init replaces it, Reset destroys it, and callers only borrow the pointer. The
 * refusals are logged and come before DoAction.
 */
#include "Assets/Plugins/iOS/AdvertService.h"

#include <chrono>
#include <cstdio>
#include <memory>

#include "Assets/Plugins/iOS/PlatformServiceCall.h"
#include "Assets/Plugins/iOS/PluginSupport.h"
#include "Assets/Plugins/iOS/TextCoding.h"
#include "Classes/DeviceQueries.h"
#include "Generated/ProtocolNames.h"
#include "Platform/Device/PlatformDevice.h"
#include "Platform/Foundation/DeploymentFile.h"
#include "Platform/Foundation/SystemLog.h"

namespace
{
std::unique_ptr<AdvertService> s_CurrentAdvert;

// A missing or unreadable file does not stop Init: the reason is logged and the settings come back
// with their members empty.
AdvertService::Settings AdvertDeploymentSettings()
{
    AdvertService::Settings settings;
    FlatJsonObject file;
    std::string error;
    const std::string path = DeploymentFile::DefaultPath();
    if (path.empty() || !DeploymentFile::Read(path, &file, &error))
    {
        SystemLog("AdvertService: no deployment settings: %s", error.empty() ? "no file" : error.c_str());
        return settings;
    }
    namespace D = ProtocolNames::Deployment;
    settings.address = file.Text(D::AdEventAddress);
    settings.key = file.Text(D::AdKey);
    settings.iv = file.Text(D::AdIv);
    return settings;
}
} // namespace

AdvertService* AdvertService::Init(const std::string& gameId)
{
    return Init(gameId, AdvertDeploymentSettings());
}

AdvertService* AdvertService::Init(const std::string& gameId, const Settings& settings)
{
    SystemLog("init gameid:%s", gameId.c_str());
    std::unique_ptr<AdvertService> service(new AdvertService());
    service->m_Settings = settings;
    Members& p = service->m_Parameters;
    // The order of these members is the order of the signed text, since PlainText walks the list
    // as it stands. Members without a value, such as "mac", still appear in it, as "mac=&".
    p.push_back({"os", "ios"});
    p.push_back({"brand", "apple"});
    const std::string model = QueryHardwareModel();
    SystemLog("get model:%s", model.c_str());
    p.push_back({"model", model});
    const std::string version = QuerySystemVersion();
    SystemLog("get systemVersion:%s", version.c_str());
    p.push_back({"osversion", version});
    p.push_back({"mac", ""});
    SystemLog("try to get idfa");
    const PlatformAdvertisingManager* manager = PlatformAdvertisingSharedManager();
    std::string idfa = manager ? manager->advertisingIdentifier : std::string();
    SystemLog("get idfa:%s", idfa.empty() ? "(none)" : "(present)");
    // Without an advertising identifier the device's unique id is sent, still under the name
    // "idfa".
    if (idfa.empty())
        idfa = QueryDeviceUniqueId();
    p.push_back({"idfa", idfa});
    p.push_back({"udid", ""});
    p.push_back({"androidid", ""});
    p.push_back({"gameid", gameId});
    // This destroys the service before it, so a pointer from an earlier Init or GetCurrent must
    // not be used afterwards.
    s_CurrentAdvert = std::move(service);
    return s_CurrentAdvert.get();
}

AdvertService* AdvertService::GetCurrent()
{
    return s_CurrentAdvert.get();
}

void AdvertService::Reset()
{
    s_CurrentAdvert.reset();
}

// Each member ends with "&", the last one too: os=ios and brand=apple give "os=ios&brand=apple&".
std::string AdvertService::PlainText(const Members& members)
{
    std::string plain;
    for (const auto& m : members)
        plain += m.first + "=" + m.second + "&";
    return plain;
}

std::string AdvertService::EncryptUseDES(const std::string& plain, const std::string& key, const std::string& iv)
{
    if (plain.size() > kMaxPlainBytes)
        return std::string();
    CodingBytes cipher;
    if (!TripleDesCbcEncrypt(plain, key, iv, &cipher))
        return std::string();
    return Base64Encoding(cipher);
}

std::string AdvertService::FormBody(const std::string& signature)
{
    // Base64 text can hold "+", "/" and "=", which a form body would read differently, so the
    // signature is percent-encoded.
    return std::string(ProtocolNames::AdEvent::BodyPrefix) + PluginPercentEncode(signature);
}

bool AdvertService::ReportEvent(const std::string& eventName, const std::string& uid)
{
    SystemLog("reportEvent eventName:%s", eventName.c_str());
    // A copy, so that the event's members do not pile up in m_Parameters from one report to the
    // next.
    Members report = m_Parameters;
    report.push_back({"eventName", eventName});
    report.push_back({"uid", uid});
    const double ms = std::chrono::duration<double, std::milli>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
    char time[64];
    // Milliseconds since the epoch with six decimals: 1700000000000.5 becomes
    // "1700000000000.500000".
    std::snprintf(time, sizeof time, "%.6f", ms);
    report.push_back({"time", time});
    for (const auto& m : report)
        if (m.second.find_first_of("&=") != std::string::npos)
        {
            SystemLog("reportEvent refused: the member %s holds '&' or '='", m.first.c_str());
            return false;
        }
    const std::string plain = PlainText(report);
    // EncryptUseDES has the same limit but answers "" for any failure; checking here lets the log
    // tell a long report from bad cipher settings.
    if (plain.size() > kMaxPlainBytes)
    {
        SystemLog("reportEvent refused: the report is %zu bytes, more than can be signed", plain.size());
        return false;
    }
    const std::string signature = EncryptUseDES(plain, m_Settings.key, m_Settings.iv);
    if (signature.empty())
    {
        SystemLog("reportEvent refused: the ad cipher settings are missing or malformed");
        return false;
    }
    AdServerAction::DoAction(m_Settings.address, FormBody(signature));
    return true;
}
