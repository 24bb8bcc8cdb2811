#include "Classes/GameCenterService.h"

#include <algorithm>
#include <deque>
#include <mutex>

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
std::mutex s_AnswersLock;
// The local player's progress as the network knows it.
std::vector<GameCenterAchievement> s_Achievements;

bool IsLocalPlayerOrFriend(const std::string& id)
{
    if (id == s_Configuration.localPlayer.identifier)
        return true;
    for (const GameCenterPlayer& f : s_Configuration.friends)
        if (f.identifier == id)
            return true;
    return false;
}

// The category's scores that the query selects, best rank first; the rank
// range is applied by the caller.
std::vector<GameCenterScore> SelectScores(const GameCenterScoreQuery& query)
{
    std::vector<GameCenterScore> selected;
    for (const GameCenterScore& score : s_Configuration.scores)
    {
        if (score.category != query.category)
            continue;
        if (query.playerScope == 1 && !IsLocalPlayerOrFriend(score.playerID))
            continue;
        if (!query.playerIDs.empty() &&
            std::find(query.playerIDs.begin(), query.playerIDs.end(), score.playerID) == query.playerIDs.end())
            continue;
        selected.push_back(score);
    }
    std::stable_sort(selected.begin(), selected.end(),
                     [](const GameCenterScore& a, const GameCenterScore& b) { return a.rank < b.rank; });
    return selected;
}
} // namespace

void SetGameCenterConfiguration(const GameCenterConfiguration& configuration)
{
    s_Configuration = configuration;
    s_Achievements = configuration.achievements;
}

void ResetGameCenterService()
{
    s_Configuration = GameCenterConfiguration();
    s_Authenticated = false;
    s_ShowBanner = false;
    s_Requests.clear();
    {
        std::lock_guard<std::mutex> lock(s_AnswersLock);
        s_Answers.clear();
    }
    s_Achievements.clear();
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
    GameCenterCallbackQueue::Push([done] {
        s_Authenticated = s_Configuration.acceptsSignIn;
        done(s_Authenticated);
    });
}

void LoadFriendsOfLocalPlayer(std::function<void(const std::vector<GameCenterPlayer>&)> done)
{
    GameCenterCallbackQueue::Push([done] {
        std::vector<GameCenterPlayer> friends = s_Configuration.friends;
        for (GameCenterPlayer& f : friends)
            f.isFriend = true;
        done(friends);
    });
}

void LoadPlayersWithIdentifiers(const std::vector<std::string>& identifiers,
                                std::function<void(const std::vector<GameCenterPlayer>&)> done)
{
    GameCenterCallbackQueue::Push([identifiers, done] {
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
    GameCenterCallbackQueue::Push([done] { done(s_Authenticated); });
}

void ReportAchievementProgress(const std::string& identifier, double progress, std::function<void(bool)> done)
{
    RecordGameCenterRequest("progress " + identifier + " " + std::to_string(progress));
    GameCenterCallbackQueue::Push([identifier, progress, done] {
        if (!s_Authenticated)
            return done(false);
        auto it = std::find_if(s_Achievements.begin(), s_Achievements.end(),
                               [&](const GameCenterAchievement& a) { return a.identifier == identifier; });
        if (it != s_Achievements.end() && (it->percentCompleted >= 100.0 || it->percentCompleted >= progress))
            return done(false);
        if (it == s_Achievements.end())
        {
            s_Achievements.push_back(GameCenterAchievement());
            it = s_Achievements.end() - 1;
            it->identifier = identifier;
        }
        it->percentCompleted = progress;
        it->completed = progress >= 100.0;
        done(true);
    });
}

void LoadAchievementDescriptions(
    std::function<void(bool ok, const std::vector<GameCenterAchievementDescription>&)> done)
{
    GameCenterCallbackQueue::Push([done] {
        if (s_Configuration.lookupsFail)
            return done(false, {});
        done(true, s_Configuration.achievementDescriptions);
    });
}

void LoadAchievements(std::function<void(bool ok, const std::vector<GameCenterAchievement>&)> done)
{
    GameCenterCallbackQueue::Push([done] {
        if (s_Configuration.lookupsFail)
            return done(false, {});
        done(true, s_Achievements);
    });
}

void LoadGameCenterScores(const GameCenterScoreQuery& query, std::function<void(const GameCenterScoreAnswer&)> done)
{
    RecordGameCenterRequest("scores " + query.category + " " + std::to_string(query.timeScope) + " " +
                            std::to_string(query.playerScope) + " " + std::to_string(query.firstRank) + " " +
                            std::to_string(query.rankCount));
    GameCenterCallbackQueue::Push([query, done] {
        GameCenterScoreAnswer answer;
        if (s_Configuration.lookupsFail)
            return done(answer);
        answer.ok = true;
        answer.title = query.category;
        const std::vector<GameCenterScore> selected = SelectScores(query);
        answer.maxRange = uint32_t(selected.size());
        for (const GameCenterScore& score : selected)
        {
            if (score.rank >= query.firstRank && score.rank < query.firstRank + query.rankCount)
                answer.scores.push_back(score);
            if (score.playerID == s_Configuration.localPlayer.identifier && !answer.hasLocalScore)
            {
                answer.hasLocalScore = true;
                answer.localScore = score;
            }
        }
        done(answer);
    });
}

void ResetAchievements(std::function<void(bool)> done)
{
    RecordGameCenterRequest("reset achievements");
    GameCenterCallbackQueue::Push([done] {
        if (s_Authenticated)
            s_Achievements.clear();
        done(s_Authenticated);
    });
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

void GameCenterCallbackQueue::Push(std::function<void()> answer)
{
    std::lock_guard<std::mutex> lock(s_AnswersLock);
    s_Answers.push_back(std::move(answer));
}

size_t GetPendingGameCenterAnswerCount()
{
    std::lock_guard<std::mutex> lock(s_AnswersLock);
    return s_Answers.size();
}

void GameCenterCallbackQueue::DispatchOne()
{
    std::function<void()> answer;
    {
        std::lock_guard<std::mutex> lock(s_AnswersLock);
        if (s_Answers.empty())
            return;
        answer = std::move(s_Answers.front());
        s_Answers.pop_front();
    }
    answer();
}
