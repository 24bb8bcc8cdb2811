// The native halves of the managed game-centre platform over the shell's
// game-centre service. Results come back through static methods of the
// managed class, called by name on the main thread: at once for the answers
// the platform gives at once, otherwise when the shell's queue delivers the
// network's answer (one per frame).

#include <mono/metadata/object.h>

#include <string>
#include <vector>

#include "Classes/GameCenterService.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

namespace
{
const char kNamespace[] = "KorvaEngine.SocialPlatforms.GameCenter";

// Calls a static callback of the managed platform class; an exception it
// raises is logged and goes no further.
void CallBack(const char* method, int argumentCount, void** arguments)
{
    if (!HasMonoManager())
        return;
    MonoClass* klass = GetMonoManager().FindClassInAssemblies("GameCenterPlatform", kNamespace);
    MonoMethod* callback = klass ? mono_class_get_method_from_name(klass, method, argumentCount) : nullptr;
    if (!callback)
    {
        ErrorString((std::string("The game-centre callback ") + method + " is missing.").c_str());
        return;
    }
    MonoObject* exception = nullptr;
    mono_runtime_invoke(callback, nullptr, arguments, &exception);
    if (exception)
        LogScriptingException((ScriptingExceptionPtr)exception, 0, nullptr);
}

void CallBackWithInt(const char* method, int value)
{
    void* arguments[1] = {&value};
    CallBack(method, 1, arguments);
}

void CallBackWithBool(const char* method, bool value)
{
    MonoBoolean flag = value;
    void* arguments[1] = {&flag};
    CallBack(method, 1, arguments);
}

// The list's size first, then each player with its index.
void DeliverPlayers(const char* clear, const char* set, const std::vector<GameCenterPlayer>& players)
{
    CallBackWithInt(clear, int(players.size()));
    for (size_t i = 0; i < players.size(); ++i)
    {
        int isFriend = players[i].isFriend ? 1 : 0;
        int index = int(i);
        void* arguments[4] = {CreateScriptingStringFromStd(players[i].alias),
                              CreateScriptingStringFromStd(players[i].identifier), &isFriend, &index};
        CallBack(set, 4, arguments);
    }
}

void GameCenterPlatform_Internal_Authenticate()
{
    if (!IsGameCenterAvailable())
        return CallBackWithInt("AuthenticateCallbackWrapper", 0);
    if (IsLocalPlayerAuthenticated())
        return CallBackWithInt("AuthenticateCallbackWrapper", 1);
    AuthenticateLocalPlayer([](bool ok) { CallBackWithInt("AuthenticateCallbackWrapper", ok ? 1 : 0); });
}
MonoBoolean GameCenterPlatform_Internal_Authenticated()
{
    return IsGameCenterAvailable() && IsLocalPlayerAuthenticated();
}
ScriptingStringPtr GameCenterPlatform_Internal_UserName()
{
    const bool present = IsGameCenterAvailable() && IsLocalPlayerAuthenticated();
    return CreateScriptingStringFromStd(present ? GetLocalPlayer().alias : std::string());
}
ScriptingStringPtr GameCenterPlatform_Internal_UserID()
{
    const bool present = IsGameCenterAvailable() && IsLocalPlayerAuthenticated();
    return CreateScriptingStringFromStd(present ? GetLocalPlayer().identifier : std::string());
}
MonoBoolean GameCenterPlatform_Internal_Underage()
{
    return IsGameCenterAvailable() && IsLocalPlayerAuthenticated() && GetLocalPlayer().underage;
}
void GameCenterPlatform_Internal_LoadFriends()
{
    if (!IsGameCenterAvailable() || !IsLocalPlayerAuthenticated())
    {
        ConsolePrint("Must authenticate first\n");
        return CallBackWithInt("FriendsCallbackWrapper", 0);
    }
    LoadFriendsOfLocalPlayer([](const std::vector<GameCenterPlayer>& friends) {
        DeliverPlayers("ClearFriends", "SetFriends", friends);
        CallBackWithInt("FriendsCallbackWrapper", 1);
    });
}
void GameCenterPlatform_Internal_ReportProgress(ScriptingStringPtr id, double progress)
{
    if (!IsGameCenterAvailable())
        return;
    ReportToGameCenter("progress " + ScriptingStringRefToStdString(id) + " " + std::to_string(progress),
                       [](bool ok) { CallBackWithBool("ProgressCallbackWrapper", ok); });
}
void GameCenterPlatform_Internal_ReportScore(int64_t score, ScriptingStringPtr category)
{
    if (!IsGameCenterAvailable())
        return;
    ReportToGameCenter("score " + ScriptingStringRefToStdString(category) + " " + std::to_string(score),
                       [](bool ok) { CallBackWithBool("ScoreCallbackWrapper", ok); });
}
void GameCenterPlatform_Internal_ShowAchievementsUI()
{
    if (IsGameCenterAvailable())
        RecordGameCenterRequest("achievements screen");
}
void GameCenterPlatform_Internal_ShowLeaderboardUI()
{
    if (IsGameCenterAvailable())
        RecordGameCenterRequest("leaderboard screen  2");
}
void GameCenterPlatform_Internal_LoadUsers(ScriptingArrayPtr identifiers)
{
    if (!IsGameCenterAvailable())
        return;
    std::vector<std::string> ids;
    for (int i = 0; i < GetScriptingArrayLength(identifiers); ++i)
        ids.push_back(ScriptingStringToStdString((ScriptingStringPtr)GetScriptingArrayElementObject(identifiers, i)));
    LoadPlayersWithIdentifiers(ids, [](const std::vector<GameCenterPlayer>& players) {
        DeliverPlayers("ClearUsers", "SetUser", players);
        CallBack("UsersCallbackWrapper", 0, nullptr);
    });
}
void GameCenterPlatform_Internal_ResetAllAchievements()
{
    if (IsGameCenterAvailable())
        RecordGameCenterRequest("reset achievements");
}
void GameCenterPlatform_Internal_ShowDefaultAchievementBanner(MonoBoolean show)
{
    SetShowDefaultAchievementBanner(show != 0);
}
void GameCenterPlatform_Internal_ShowSpecificLeaderboardUI(ScriptingStringPtr category, int timeScope)
{
    if (IsGameCenterAvailable())
        RecordGameCenterRequest("leaderboard screen " + ScriptingStringRefToStdString(category) + " " +
                                std::to_string(timeScope));
}
} // namespace

#define KORVA_GAME_CENTER_CALL(method)                                                                                 \
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.SocialPlatforms.GameCenter.GameCenterPlatform::" #method,            \
                                     GameCenterPlatform_##method)

void RegisterGameCenterInternalCalls()
{
    KORVA_GAME_CENTER_CALL(Internal_Authenticate);
    KORVA_GAME_CENTER_CALL(Internal_Authenticated);
    KORVA_GAME_CENTER_CALL(Internal_UserName);
    KORVA_GAME_CENTER_CALL(Internal_UserID);
    KORVA_GAME_CENTER_CALL(Internal_Underage);
    KORVA_GAME_CENTER_CALL(Internal_LoadFriends);
    KORVA_GAME_CENTER_CALL(Internal_ReportProgress);
    KORVA_GAME_CENTER_CALL(Internal_ReportScore);
    KORVA_GAME_CENTER_CALL(Internal_ShowAchievementsUI);
    KORVA_GAME_CENTER_CALL(Internal_ShowLeaderboardUI);
    KORVA_GAME_CENTER_CALL(Internal_LoadUsers);
    KORVA_GAME_CENTER_CALL(Internal_ResetAllAchievements);
    KORVA_GAME_CENTER_CALL(Internal_ShowDefaultAchievementBanner);
    KORVA_GAME_CENTER_CALL(Internal_ShowSpecificLeaderboardUI);
}
