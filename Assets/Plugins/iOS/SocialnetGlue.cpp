#include "Assets/Plugins/iOS/SocialnetGlue.h"

#include <condition_variable>
#include <ctime>

#include "Classes/PluginEntryPoints.h"
#include "Generated/ProtocolNames.h"
#include "Classes/ScriptMessageQueue.h"
#include "Platform/Foundation/DeploymentFile.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/URLLoading/URLConnection.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/StartupShutdownTable.h"

const char* const SocialnetGlue::kReceiver = "KorvaSocialnetSDKPlugin";

namespace
{
namespace Social = ProtocolNames::Social;
namespace Deployment = ProtocolNames::Deployment;

std::string SocialnetEscape(const std::string& text)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text)
    {
        if (isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~')
            out.push_back(static_cast<char>(c));
        else
        {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

std::string SocialnetForm(const std::vector<std::pair<std::string, std::string>>& fields)
{
    std::string body;
    for (const auto& f : fields)
        body += (body.empty() ? "" : "&") + SocialnetEscape(f.first) + "=" + SocialnetEscape(f.second);
    return body;
}

// The value of a query member of an address ("" when absent), undoing %xx.
std::string SocialnetQueryValue(const std::string& url, const std::string& name)
{
    const size_t query = url.find('?');
    if (query == std::string::npos)
        return std::string();
    const std::string part = url.substr(query + 1, url.find('#', query) - query - 1);
    size_t at = 0;
    while (at <= part.size())
    {
        size_t end = part.find('&', at);
        if (end == std::string::npos)
            end = part.size();
        const std::string pair = part.substr(at, end - at);
        if (pair.compare(0, name.size() + 1, name + "=") == 0)
        {
            std::string value;
            const std::string raw = pair.substr(name.size() + 1);
            for (size_t i = 0; i < raw.size(); ++i)
            {
                if (raw[i] == '%' && i + 2 < raw.size() + 0 && isxdigit(static_cast<unsigned char>(raw[i + 1])) &&
                    isxdigit(static_cast<unsigned char>(raw[i + 2])))
                {
                    value.push_back(static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16)));
                    i += 2;
                }
                else
                    value.push_back(raw[i] == '+' ? ' ' : raw[i]);
            }
            return value;
        }
        at = end + 1;
    }
    return std::string();
}

struct SocialnetAnswer
{
    URLResponse response;
    std::string body;
    std::string error;
};

SocialnetAnswer SocialnetCall(const std::string& url, const std::string& form)
{
    URLRequest request;
    request.url = url;
    if (!form.empty())
    {
        request.method = "POST";
        request.headers.push_back({"Content-Type", "application/x-www-form-urlencoded"});
        request.body.assign(form.begin(), form.end());
    }
    SocialnetAnswer answer;
    std::vector<uint8_t> data;
    URLConnection::SendSynchronousRequest(request, &answer.response, &data, &answer.error);
    answer.body.assign(data.begin(), data.end());
    return answer;
}
} // namespace

namespace
{
SocialnetGlue* s_SharedSocialnetGlue = nullptr;

// The shared glue (its queue's thread, the operations still queued and the
// token) goes with the engine's other process-wide state at shutdown: its
// queue runs what is queued and its thread ends while the engine still
// runs, and its memory goes back while the memory system that handed it out
// still takes it (a static destroyed at the process exit would end the
// thread and free that memory after the memory system went down, and the
// memory would be lost).
void DestroySharedGlue()
{
    delete s_SharedSocialnetGlue;
    s_SharedSocialnetGlue = nullptr;
}

struct SharedGlueShutdown
{
    SharedGlueShutdown() { RegisterStartupShutdownPair(nullptr, &DestroySharedGlue, 0); }
} s_SharedGlueShutdown;
} // namespace

SocialnetGlue& SocialnetGlue::Shared()
{
    // Made at the first call from a script (main thread).
    if (!s_SharedSocialnetGlue)
        s_SharedSocialnetGlue = new SocialnetGlue;
    return *s_SharedSocialnetGlue;
}

SocialnetGlue::SocialnetGlue() : m_Queue(new OperationQueue) {}

SocialnetGlue::~SocialnetGlue()
{
    // Runs what is queued, then ends the thread.
    m_Queue.reset();
}

void SocialnetGlue::SetSettings(const Settings& settings)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Settings = settings;
    m_HaveSettings = true;
}

void SocialnetGlue::SetSender(Sender sender)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Sender = std::move(sender);
}

void SocialnetGlue::WaitUntilIdle()
{
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    m_Queue->AddOperation([&] {
        std::lock_guard<std::mutex> hold(lock);
        finished = true;
        done.notify_all();
    });
    std::unique_lock<std::mutex> wait(lock);
    done.wait(wait, [&] { return finished; });
}

bool SocialnetGlue::HasToken()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return !m_Token.empty();
}

bool SocialnetGlue::LoadSettings(Settings* settings, std::string* error)
{
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        if (m_HaveSettings)
        {
            *settings = m_Settings;
            return true;
        }
    }
    FlatJsonObject file;
    if (!DeploymentFile::Read(DeploymentFile::DefaultPath(), &file, error))
        return false;
    settings->address = file.Text(Deployment::SocialAddress);
    settings->clientId = file.Text(Deployment::AppKey);
    settings->clientSecret = file.Text(Deployment::AppSecret);
    if (settings->address.compare(0, 8, "https://") != 0 || settings->clientId.empty() ||
        settings->clientSecret.empty())
    {
        *error = "the deployment file lacks the social network's https address, app key or app secret";
        return false;
    }
    SetSettings(*settings);
    return true;
}

void SocialnetGlue::Send(const std::string& method, const std::string& text)
{
    Sender sender;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        sender = m_Sender;
    }
    if (sender)
        sender(method, text);
    else
        QueueScriptMessage(kReceiver, method.c_str(), text.c_str());
}

void SocialnetGlue::Init()
{
    // No sign-in survives a restart (the token is never stored).
    m_Queue->AddOperation([this] { Send("OnInitComplete", ""); });
}

void SocialnetGlue::Login(const std::string& scope)
{
    m_Queue->AddOperation([this, scope] { RunLogin(scope); });
}

void SocialnetGlue::RunLogin(const std::string& scope)
{
    Settings settings;
    std::string error;
    if (!LoadSettings(&settings, &error))
    {
        ErrorString("Socialnet: sign-in failed: " + error);
        Send("OnLogin", "");
        return;
    }
    const std::string landing = settings.address + Social::LandingPath;
    // The authorisation page answers with the landing page and the code (or
    // the refusal) in its query.
    const SocialnetAnswer page = SocialnetCall(
        settings.address + Social::AuthorisePath + "?" +
            SocialnetForm({{Social::ResponseType, "code"}, {Social::ClientId, settings.clientId}, {Social::RedirectUri, landing},
                           {Social::Scope, scope}}),
        "");
    const std::string code = SocialnetQueryValue(page.response.url, Social::CodeMember);
    if (!page.error.empty() || page.response.url.compare(0, landing.size(), landing) != 0 || code.empty())
    {
        if (!SocialnetQueryValue(page.response.url, Social::Error).empty())
            LogString("Socialnet: the player did not sign in");
        else
            ErrorString("Socialnet: the authorisation page failed: " +
                        (page.error.empty() ? "no code came back" : page.error));
        Send("OnLogin", "");
        return;
    }
    const SocialnetAnswer token = SocialnetCall(
        settings.address + Social::TokenPath,
        SocialnetForm({{Social::ClientId, settings.clientId}, {Social::ClientSecret, settings.clientSecret},
                       {Social::GrantType, Social::CodeGrant}, {Social::CodeMember, code}, {Social::RedirectUri, landing}}));
    FlatJsonObject grant;
    const bool parsed = token.error.empty() && grant.Parse(token.body);
    const std::string accessToken = parsed ? grant.Text(Social::AccessToken) : std::string();
    const std::string user = parsed ? grant.Text(Social::UserId) : std::string();
    if (token.response.statusCode != 200 || accessToken.empty() || user.empty())
    {
        ErrorString("Socialnet: the token request failed: " +
                    (!token.error.empty() ? token.error : "status " + std::to_string(token.response.statusCode)));
        Send("OnLogin", "");
        return;
    }
    long lifetime = 0;
    const std::string lifetimeText = grant.Text(Social::Lifetime);
    for (char c : lifetimeText)
        lifetime = isdigit(static_cast<unsigned char>(c)) && lifetime < 100000000 ? lifetime * 10 + (c - '0') : lifetime;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        m_Token = accessToken;
    }
    Send("OnLogin", "{\"user_id\":" + JsonQuote(user) + ",\"access_token\":" + JsonQuote(accessToken) +
                        ",\"expiration_timestamp\":\"" +
                        std::to_string(static_cast<long long>(std::time(nullptr)) + lifetime) + "\"}");
}

void SocialnetGlue::Logout()
{
    m_Queue->AddOperation([this] {
        {
            std::lock_guard<std::mutex> hold(m_Lock);
            m_Token.clear();
        }
        Send("OnLogout", "");
    });
}

void SocialnetGlue::FeedRequest(int requestId, const std::vector<std::string>& fields)
{
    // Fields: recipient, link, link name, caption, description, picture,
    // media source, action name, action link, reference.
    std::string text;
    for (int index : {4, 3, 2, 1})
        if (text.empty() && index < static_cast<int>(fields.size()))
            text = fields[index];
    m_Queue->AddOperation([this, requestId, text] { RunFeed(requestId, text); });
}

void SocialnetGlue::RunFeed(int requestId, const std::string& text)
{
    const std::string id = std::to_string(requestId) + ",";
    Settings settings;
    std::string error, token;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        token = m_Token;
    }
    if (token.empty() || !LoadSettings(&settings, &error))
    {
        Send("OnRequestComplete", id + "{\"error\":" + JsonQuote(token.empty() ? "not signed in" : error) + "}");
        return;
    }
    const SocialnetAnswer answer =
        SocialnetCall(settings.address + Social::SharePath, SocialnetForm({{Social::AccessToken, token}, {Social::Text, text}}));
    if (!answer.error.empty())
        Send("OnRequestComplete", id + "{\"error\":" + JsonQuote(answer.error) + "}");
    else
        Send("OnRequestComplete", id + answer.body);
}

void SocialnetGlue::Unsupported(int requestId, const std::string& what)
{
    m_Queue->AddOperation([this, requestId, what] {
        Send("OnRequestComplete",
             std::to_string(requestId) + ",{\"error\":" + JsonQuote("the social network offers no " + what) + "}");
    });
}

void SocialnetGlue::GetDeepLink()
{
    // The game was not started from a link.
    m_Queue->AddOperation([this] { Send("OnGetDeepLinkComplete", "{\"deep_link\":\"\"}"); });
}

namespace
{
std::string SocialnetText(const char* text)
{
    return text ? text : "";
}
} // namespace

extern "C"
{
    void iosInit(bool, bool, bool, bool, const char*)
    {
        SocialnetGlue::Shared().Init();
    }
    void iosLogin(const char* scope)
    {
        SocialnetGlue::Shared().Login(SocialnetText(scope));
    }
    void iosLogout()
    {
        SocialnetGlue::Shared().Logout();
    }
    void iosSetShareDialogMode(int)
    {
        // The in-process glue has no share dialog to choose.
    }
    void iosFeedRequest(int requestId, const char* to, const char* link, const char* linkName, const char* caption,
                        const char* description, const char* picture, const char* mediaSource,
                        const char* actionName, const char* actionLink, const char* reference)
    {
        SocialnetGlue::Shared().FeedRequest(
            requestId, {SocialnetText(to), SocialnetText(link), SocialnetText(linkName), SocialnetText(caption),
                        SocialnetText(description), SocialnetText(picture), SocialnetText(mediaSource),
                        SocialnetText(actionName), SocialnetText(actionLink), SocialnetText(reference)});
    }
    void iosAppRequest(int requestId, const char*, const char*, const char*, const char**, int, const char*,
                       const char**, int, bool, int, const char*, const char*)
    {
        SocialnetGlue::Shared().Unsupported(requestId, "app requests");
    }
    void iosSNSettingsPublishInstall(int requestId, const char*)
    {
        SocialnetGlue::Shared().Unsupported(requestId, "install reports");
    }
    void iosSNAppEventsLogEvent(const char*, double, int, const char**, const char**)
    {
        // App events are not reported to the network by this build.
    }
    void iosSNAppEventsLogPurchase(double, const char*, int, const char**, const char**) {}
    void iosSNAppEventsSetLimitEventUsage(bool) {}
    void iosGetDeepLink()
    {
        SocialnetGlue::Shared().GetDeepLink();
    }
}
