#pragma once

#include <string>
#include <utility>
#include <vector>

// Reports advertising events to the publisher's ad-event service: the
// device's parameters plus the event, its user and the time, enciphered
// (triple DES, the deployment's key and vector), Base64, posted as the form
// field "signature". A value holding "&" or "=" would change the report's
// members, and an event too long to encipher cannot be signed: both are
// refused, never sent. Main thread only.
class AdvertService
{
public:
    typedef std::vector<std::pair<std::string, std::string>> Members;
    static const size_t kMaxPlainBytes = 1015; // 1,024 bytes of cipher text

    struct Settings
    {
        std::string address; // https
        std::string key;     // 24 ASCII characters
        std::string iv;      // 8 ASCII characters
    };

    // A new current service for the game id; the settings come from the
    // deployment file unless given.
    static AdvertService* Init(const std::string& gameId);
    static AdvertService* Init(const std::string& gameId, const Settings& settings);
    static AdvertService* GetCurrent();
    static void Reset();

    const Members& Parameters() const { return m_Parameters; }
    // Sends one report; false (nothing sent) when it is refused.
    bool ReportEvent(const std::string& eventName, const std::string& uid);
    // The report's plain text and its form body (tests compare them).
    static std::string PlainText(const Members& members);
    // The signature of a plain text, or "" when the cipher step fails or the
    // text is too long.
    static std::string EncryptUseDES(const std::string& plain, const std::string& key, const std::string& iv);
    static std::string FormBody(const std::string& signature);

private:
    Members m_Parameters;
    Settings m_Settings;
};
