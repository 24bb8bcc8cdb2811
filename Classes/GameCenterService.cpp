#include "Classes/GameCenterService.h"

#include <deque>

#include "Classes/DeviceQueries.h"
#include "Classes/OSVersion.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
GameCenterConfiguration s_Configuration;
bool s_Authenticated = false;
bool s_Warned = false;
bool s_ShowBanner = false;
std::vector<std::string> s_Requests;
std::deque<std::function<void()>> s_Answers;
} // namespace

void SetGameCenterConfiguration(const GameCenterConfiguration& configuration)
{
    s_Configuration = configuration;
}

void ResetGameCenterService()
{
    s_Configuration = GameCenterConfiguration();
    s_Authenticated = false;
    s_ShowBanner = false;
    s_Requests.clear();
    s_Answers.clear();
}

bool IsGameCenterAvailable()
{
    const bool available =
        s_Configuration.available && CompareVersionStrings(QuerySystemVersion().c_str(), "4.1") >= 0;
    if (!available && !s_Warned)
    {
        s_Warned = true;
        ConsolePrint("Warning, GameCenter is not supported on this device\n");
    }
    return available;
}

bool IsLocalPlayerAuthenticated()
{
    return s_Authenticated;
}

const GameCenterPlayer& GetLocalPlayer()
{
    return s_Configuration.localPlayer;
}

void AuthenticateLocalPlayer(std::function<void(bool)> done)
{
    QueueGameCenterAnswer([done] {
        s_Authenticated = s_Configuration.acceptsSignIn;
        done(s_Authenticated);
    });
}

void LoadFriendsOfLocalPlayer(std::function<void(const std::vector<GameCenterPlayer>&)> done)
{
    QueueGameCenterAnswer([done] {
        std::vector<GameCenterPlayer> friends = s_Configuration.friends;
        for (GameCenterPlayer& f : friends)
            f.isFriend = true;
        done(friends);
    });
}

void LoadPlayersWithIdentifiers(const std::vector<std::string>& identifiers,
                                std::function<void(const std::vector<GameCenterPlayer>&)> done)
{
    QueueGameCenterAnswer([identifiers, done] {
        std::vector<GameCenterPlayer> found;
        for (const std::string& id : identifiers)
            for (const GameCenterPlayer& p : s_Configuration.players)
                if (p.identifier == id)
                    found.push_back(p);
        done(found);
    });
}

void ReportToGameCenter(const std::string& what, std::function<void(bool)> done)
{
    RecordGameCenterRequest(what);
    QueueGameCenterAnswer([done] { done(s_Authenticated); });
}

void SetShowDefaultAchievementBanner(bool show)
{
    s_ShowBanner = show;
}

bool GetShowDefaultAchievementBanner()
{
    return s_ShowBanner;
}

void RecordGameCenterRequest(const std::string& request)
{
    s_Requests.push_back(request);
}

const std::vector<std::string>& GetGameCenterRequests()
{
    return s_Requests;
}

void QueueGameCenterAnswer(std::function<void()> answer)
{
    s_Answers.push_back(std::move(answer));
}

size_t GetPendingGameCenterAnswerCount()
{
    return s_Answers.size();
}

void DeliverGameCenterAnswer()
{
    if (s_Answers.empty())
        return;
    std::function<void()> answer = std::move(s_Answers.front());
    s_Answers.pop_front();
    answer();
}
