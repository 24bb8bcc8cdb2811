#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class OperationQueue;

// The social-network SDK's native glue, in process: the scripts' entry
// calls become requests to the social network over verified https, and the
// answers come back as script messages to the game object
// "KorvaSocialnetSDKPlugin" ("OnInitComplete", "OnLogin", "OnLogout",
// "OnGetDeepLinkComplete", "OnRequestComplete" with "<id>,<answer>").
// Sign-in is the OAuth 2 authorisation-code grant: the authorisation page
// sends the browser on to the network's own landing page with the code,
// which the glue exchanges for the access token. The token is kept in memory
// only, never stored or logged. Requests run one after another on a queue
// thread of the glue's own; messages are queued for the main thread.
class SocialnetGlue
{
public:
    static const char* const kReceiver;

    // Where a message goes: the script message queue unless a test hooks it.
    typedef std::function<void(const std::string& method, const std::string& text)> Sender;

    struct Settings
    {
        std::string address;      // the network's https address
        std::string clientId;     // the game's client identifier
        std::string clientSecret; // its secret
    };

    // The glue the scripts' entry calls use: made at the first call and
    // destroyed with the engine at its shutdown.
    static SocialnetGlue& Shared();
    SocialnetGlue();
    ~SocialnetGlue();

    // The settings, from the deployment file (read at the first call that
    // needs them) unless given here.
    void SetSettings(const Settings& settings);
    void SetSender(Sender sender);
    // Blocks until every call made so far has sent its message.
    void WaitUntilIdle();

    void Init();
    void Login(const std::string& scope);
    void Logout();
    // The text posted is the description, else the caption, the link name or
    // the link (the first that is not empty).
    void FeedRequest(int requestId, const std::vector<std::string>& fields);
    // Requests the network does not offer: answered at once with an error.
    void Unsupported(int requestId, const std::string& what);
    void GetDeepLink();

    bool HasToken();

private:
    bool LoadSettings(Settings* settings, std::string* error);
    void Send(const std::string& method, const std::string& text);
    void RunLogin(const std::string& scope);
    void RunFeed(int requestId, const std::string& text);

    std::unique_ptr<OperationQueue> m_Queue;
    std::mutex m_Lock;
    Sender m_Sender;
    bool m_HaveSettings = false;
    Settings m_Settings;
    std::string m_Token;
};
