#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The shell's game-centre service. This machine has no game-centre network:
// the local player, the friends and the other players come from a
// configuration that tests (and a run's defaults) set, and every answer the
// network would give later is queued and delivered on the main thread, one
// answer per frame, in the frame's deferred platform events. Answers the
// platform gives at once (no service, already signed in, not signed in)
// are given at once by the callers.

struct GameCenterPlayer
{
    std::string alias;
    std::string identifier;
    bool underage = false;
    bool isFriend = false;
};

struct GameCenterAchievementDescription
{
    std::string identifier;
    std::string title;
    std::string achievedDescription;
    std::string unachievedDescription;
    bool hidden = false;
    int points = 0;
};

struct GameCenterAchievement
{
    std::string identifier;
    double percentCompleted = 0;
    bool completed = false;
    bool hidden = false;
    int64_t lastReportedDate = 0; // seconds since 1970-01-01 00:00 UTC
};

struct GameCenterScore
{
    std::string category;
    int64_t value = 0;
    int64_t date = 0; // seconds since 1970-01-01 00:00 UTC
    std::string formattedValue;
    std::string playerID;
    int rank = 0;
};

struct GameCenterConfiguration
{
    // The platform has the service (it also needs system version 4.1).
    bool available = true;
    // Whether the network accepts the local player's sign-in.
    bool acceptsSignIn = true;
    GameCenterPlayer localPlayer{"Player", "G:1000", false, false};
    std::vector<GameCenterPlayer> friends;
    // Other players that loading users by identifier can find.
    std::vector<GameCenterPlayer> players;
    // What the network knows of this game: its achievements, the local
    // player's progress on them and every leaderboard's scores (by category).
    std::vector<GameCenterAchievementDescription> achievementDescriptions;
    std::vector<GameCenterAchievement> achievements;
    std::vector<GameCenterScore> scores;
    // The network fails every lookup (descriptions, achievements, scores).
    bool lookupsFail = false;
};

// One leaderboard request: which scores, and what the network answered.
struct GameCenterScoreQuery
{
    std::string category;
    int timeScope = 2;
    int playerScope = 0; // 0 everyone, 1 friends only
    int firstRank = 1;
    int rankCount = 10;
    std::vector<std::string> playerIDs; // when not empty, only these players
};

struct GameCenterScoreAnswer
{
    bool ok = false;
    std::vector<GameCenterScore> scores;
    bool hasLocalScore = false;
    GameCenterScore localScore;
    uint32_t maxRange = 0;
    std::string title;
};

void SetGameCenterConfiguration(const GameCenterConfiguration& configuration);
// Back to the defaults: signed out, nothing queued.
void ResetGameCenterService();

// The service is available; when it is not, the warning line is printed
// once per process.
bool IsGameCenterAvailable();
bool IsLocalPlayerAuthenticated();
const GameCenterPlayer& GetLocalPlayer();

// Starts the local player's sign-in; `done` runs with the network's answer
// on a later frame.
void AuthenticateLocalPlayer(std::function<void(bool)> done);
// The network's answers on a later frame.
void LoadFriendsOfLocalPlayer(std::function<void(const std::vector<GameCenterPlayer>&)> done);
void LoadPlayersWithIdentifiers(const std::vector<std::string>& identifiers,
                                std::function<void(const std::vector<GameCenterPlayer>&)> done);
// Queued work the network reports back; `done` runs with success.
void ReportToGameCenter(const std::string& what, std::function<void(bool)> done);
// The achievement cache: a report whose progress is not above the cached
// one (or whose achievement is already complete) is answered false.
void ReportAchievementProgress(const std::string& identifier, double progress, std::function<void(bool)> done);
// Answers on a later frame; `ok` false when the network fails the lookup.
void LoadAchievementDescriptions(
    std::function<void(bool ok, const std::vector<GameCenterAchievementDescription>&)> done);
void LoadAchievements(std::function<void(bool ok, const std::vector<GameCenterAchievement>&)> done);
void LoadGameCenterScores(const GameCenterScoreQuery& query, std::function<void(const GameCenterScoreAnswer&)> done);
// Clears the local player's progress; `done` runs with success.
void ResetAchievements(std::function<void(bool)> done);

// The flag for the platform's banner on a completed achievement.
void SetShowDefaultAchievementBanner(bool show);
bool GetShowDefaultAchievementBanner();
// Screens and reports the network takes without an answer; recorded for
// queries ("achievements", "leaderboard <category> <scope>", "reset", ...).
void RecordGameCenterRequest(const std::string& request);
const std::vector<std::string>& GetGameCenterRequests();

// The queue of answers for the scripts: they wait for the frame, and each
// frame delivers the oldest. Any thread may push; the queue is guarded by a
// lock, and an answer runs outside it, so it may push another.
struct GameCenterCallbackQueue
{
    static void Push(std::function<void()> answer);
    // Runs the oldest queued answer, if any (the frame's deferred events).
    static void DispatchOne();
};
size_t GetPendingGameCenterAnswerCount();
