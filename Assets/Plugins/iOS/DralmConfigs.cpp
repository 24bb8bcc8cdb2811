/*
 * Keeps two kinds of payment state: the process-wide server selection in one locked structure, and
 * each object's own fields under that object's lock. SetDebug turns a base address into the
 * service and payment addresses, so it has to run before a platform call asks for them. The bases
 * come from the deployment file at the first selection, unless SetServerPairs has supplied them.
 * The selection outlives the object that made it, which is why LaunchPlatformServices can use a
 * local one.
 */
#include "Assets/Plugins/iOS/DralmConfigs.h"

#include <sys/stat.h>

#include "Assets/Plugins/iOS/InGameWebView.h"
#include "Classes/DeviceQueries.h"
#include "Generated/ProtocolNames.h"
#include "Platform/Foundation/DeploymentFile.h"
#include "Platform/Foundation/SystemLog.h"

namespace
{
struct DralmServerState
{
    std::mutex lock;
    bool pairsRead = false;
    DralmConfigs::ServerPairs pairs;
    std::string serviceAddress, payAddress;
    bool debug = false;
};

DralmServerState& DralmServers()
{
    // Made at the first call, so it is ready even for code that runs during static initialisation.
    static DralmServerState state;
    return state;
}

// The deployment's settings, read once; none without a deployment file (a
// bare sample run: the payment servers stay unset), or when it is unreadable.
bool DralmDeployment(FlatJsonObject* settings)
{
    static bool read = false, found = false;
    static FlatJsonObject kept;
    if (!read)
    {
        // Set before the attempt, so a failure is remembered too: a file that appears later is not
        // seen until the process starts again.
        read = true;
        const std::string path = DeploymentFile::DefaultPath();
        struct stat st;
        std::string error;
        if (path.empty() || stat(path.c_str(), &st) != 0)
            SystemLog("DralmConfigs: no deployment file; the payment servers are not set");
        else if (!DeploymentFile::Read(path, &kept, &error))
            SystemLog("DralmConfigs: %s", error.c_str());
        else
            found = true;
    }
    *settings = kept;
    return found;
}

// Drops every slash at the end, because SetDebug appends its paths directly: "base//" becomes
// "base", and "///" becomes empty, which SetDebug treats as no server.
std::string DralmTrimmedBase(std::string base)
{
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base;
}
} // namespace

// Marks the pairs as read, so SetDebug will not replace them from the deployment file. Addresses
// already selected stay as they are until SetDebug runs again.
void DralmConfigs::SetServerPairs(const ServerPairs& pairs)
{
    DralmServerState& s = DralmServers();
    std::lock_guard<std::mutex> hold(s.lock);
    s.pairs = pairs;
    s.pairsRead = true;
}

std::string DralmConfigs::DeploymentAppCode()
{
    FlatJsonObject settings;
    return DralmDeployment(&settings) ? settings.Text(ProtocolNames::Deployment::PlatformAppCode) : std::string();
}

// Returns a copy made under the lock. This and GetPaymentURL lock separately, so a selection
// between the two calls can give addresses of different pairs.
std::string DralmConfigs::GetServerURL()
{
    DralmServerState& s = DralmServers();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.serviceAddress;
}

std::string DralmConfigs::GetPaymentURL()
{
    DralmServerState& s = DralmServers();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.payAddress;
}

bool DralmConfigs::GetIsDebug()
{
    DralmServerState& s = DralmServers();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.debug;
}

// The language is kept as the locale and the application code as the game name. The host goes to
// InGameWebView for the whole process, not to this object.
DralmConfigs::DralmConfigs(const std::string& appCode, int language, PlatformView* viewController)
    : m_GameName(appCode), m_Locale(language)
{
    InGameWebView::SetViewController(viewController);
    m_Udid = QueryDeviceUniqueId();
}

DralmConfigs::DralmConfigs(const std::string& appCode, int clientType, int releaseChannel, int locale)
    : m_GameName(appCode), m_ClientType(clientType), m_ReleaseChannel(releaseChannel), m_Locale(locale)
{
    m_Udid = QueryDeviceUniqueId();
}

// The lock is held from the reading of the pairs to the last assignment, so no getter sees a
// half-made selection.
void DralmConfigs::SetDebug(bool debug, bool serverLocation)
{
    DralmServerState& s = DralmServers();
    std::lock_guard<std::mutex> hold(s.lock);
    if (!s.pairsRead)
    {
        FlatJsonObject settings;
        if (DralmDeployment(&settings))
        {
            namespace D = ProtocolNames::Deployment;
            s.pairs = {settings.Text(D::PaymentTestAddress), settings.Text(D::PaymentReleaseAddress),
                       settings.Text(D::PaymentOtherAddress)};
        }
        // Set even when no deployment was found: the pairs then stay empty, and later selections
        // do not ask again.
        s.pairsRead = true;
    }
    // (true, true) picks test, (false, true) release and (false, false) other.
    const std::string base = DralmTrimmedBase(debug ? s.pairs.test : serverLocation ? s.pairs.release : s.pairs.other);
    s.debug = debug;
    // An unset base clears both addresses; otherwise calls would go on to the pair selected
    // before, or to a bare path. The debug flag has changed by then all the same.
    if (base.empty())
    {
        s.serviceAddress.clear();
        s.payAddress.clear();
        return;
    }
    s.serviceAddress = base + ProtocolNames::PlatformService::CallPath;
    s.payAddress = base + ProtocolNames::PlatformService::PayPath;
}

// Defines a locked getter and setter for one field; the header must declare both. The value is
// copied out before the lock is released.
#define DRALM_FIELD(Type, Name, member)                                                                             \
    Type DralmConfigs::Name() const                                                                                 \
    {                                                                                                               \
        std::lock_guard<std::mutex> hold(m_Lock);                                                                   \
        return member;                                                                                              \
    }                                                                                                               \
    void DralmConfigs::Set##Name(Type value)                                                                        \
    {                                                                                                               \
        std::lock_guard<std::mutex> hold(m_Lock);                                                                   \
        member = value;                                                                                             \
    }

// This line, for example, defines ClientType() and SetClientType(int) over m_ClientType.
DRALM_FIELD(int, ClientType, m_ClientType)
DRALM_FIELD(int, ClientIp, m_ClientIp)
DRALM_FIELD(int, ReleaseChannel, m_ReleaseChannel)
DRALM_FIELD(int, Locale, m_Locale)
#undef DRALM_FIELD

std::string DralmConfigs::GameName() const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_GameName;
}
std::string DralmConfigs::Udid() const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Udid;
}
void DralmConfigs::SetGameName(const std::string& value)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_GameName = value;
}
void DralmConfigs::SetUdid(const std::string& value)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Udid = value;
}
