#pragma once

#include <mutex>
#include <string>

class PlatformView;


// The payment platform client's configuration. The server addresses are
// process-wide: one selection (test, location 1 or the other location) serves
// every later platform call. The three pairs' base addresses and the platform
// application code are deployment settings; every address is https.
class DralmConfigs
{
public:
    // The pairs' base addresses, read from the deployment file at the first
    // selection (tests set them directly).
    struct ServerPairs
    {
        std::string test, release, other;
    };
    static void SetServerPairs(const ServerPairs& pairs);
    // The platform application code of the deployment ("" when unset).
    static std::string DeploymentAppCode();

    // The current service and pay page addresses ("" before the first
    // selection) and the debug flag.
    static std::string GetServerURL();
    static std::string GetPaymentURL();
    static bool GetIsDebug();

    // Hands the host of the in-game web view over, then the fields (client
    // type 0, release 0).
    DralmConfigs(const std::string& appCode, int language, PlatformView* viewController);
    DralmConfigs(const std::string& appCode, int clientType, int releaseChannel, int locale);

    // Selects the test pair when debug is true (debug wins), else location 1
    // or the other location; sets the class-level state.
    void SetDebug(bool debug, bool serverLocation);

    std::string GameName() const;
    std::string Udid() const;
    int ClientType() const;
    int ClientIp() const;
    int ReleaseChannel() const;
    int Locale() const;
    void SetGameName(const std::string& value);
    void SetUdid(const std::string& value);
    void SetClientType(int value);
    void SetClientIp(int value);
    void SetReleaseChannel(int value);
    void SetLocale(int value);

private:
    mutable std::mutex m_Lock; // the accessors are atomic
    std::string m_GameName;
    std::string m_Udid;
    int m_ClientType = 0;
    int m_ClientIp = 0;
    int m_ReleaseChannel = 0;
    int m_Locale = 0;
};
