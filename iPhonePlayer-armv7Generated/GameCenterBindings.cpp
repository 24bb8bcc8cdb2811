// The native halves of the managed game-centre platform over the shell's
// game-centre service. Results come back through static methods of the
// managed class, called by name on the main thread: at once for the answers
// the platform gives at once, otherwise when the shell's queue delivers the
// network's answer (one per frame).

#include <mono/metadata/object.h>

#include <string>
#include <vector>

#include "Classes/GameCenterService.h"
#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"
#include "iPhonePlayer-armv7Generated/ScriptOwnedRecords.h"

namespace
{
// The namespace in which the managed classes and records here are looked up. The registration
// macro at the end spells it out again, so the two must change together.
const char kNamespace[] = "KorvaEngine.SocialPlatforms.GameCenter";
// The local player's picture when the service has none to give.
const int kUserImageSize = 76;

// Gives null when there is no Mono manager, so callers test the class before using it.
MonoClass* GameCenterClass(const char* name)
{
    return HasMonoManager() ? GetMonoManager().FindClassInAssemblies(name, kNamespace) : nullptr;
}

// Calls a callback method of the managed game-centre code (static when
// `target` is null); an exception it raises is logged and goes no further.
void Invoke(MonoClass* klass, MonoObject* target, const char* method, int argumentCount, void** arguments)
{
    // The lookup goes by name and argument count, not by argument types, so two managed overloads
    // of equal length could not be told apart. A null class takes the same path as a missing
    // method and is logged as such.
    MonoMethod* callback = klass ? mono_class_get_method_from_name(klass, method, argumentCount) : nullptr;
    if (!callback)
    {
        ErrorString((std::string("The game-centre callback ") + method + " is missing.").c_str());
        return;
    }
    MonoObject* exception = nullptr;
    // With a slot for the exception the runtime stores it there and returns, instead of letting it
    // unwind through native frames.
    mono_runtime_invoke(callback, target, arguments, &exception);
    if (exception)
        LogScriptingException((ScriptingExceptionPtr)exception, 0, nullptr);
}

// Calls a static method of GameCenterPlatform. If the class itself is not found the call is
// dropped silently; a missing method on a found class is logged by Invoke.
void CallBack(const char* method, int argumentCount, void** arguments)
{
    if (MonoClass* klass = GameCenterClass("GameCenterPlatform"))
        Invoke(klass, nullptr, method, argumentCount, arguments);
}

void CallBackWithInt(const char* method, int value)
{
    // The runtime takes a value-type argument as a pointer to the value. The parameter outlives
    // the invocation, so its own address will do.
    void* arguments[1] = {&value};
    CallBack(method, 1, arguments);
}

void CallBackWithBool(const char* method, bool value)
{
    // Copied into the runtime's boolean type first, because the runtime reads the argument through
    // the pointer at that type's width, which C++ does not promise for bool.
    MonoBoolean flag = value;
    void* arguments[1] = {&flag};
    CallBack(method, 1, arguments);
}

// A managed record (a value type of the game-centre namespace), boxed while
// the native side fills it field by field; the runtime's field store keeps
// the collector's barriers.
class Record
{
public:
    // m_Boxed is built from m_Class, and members are initialised in the order of their
    // declaration, so m_Class must stay declared first. When the class is not found both are null
    // and the record stays inert: Set skips and Data gives null.
    explicit Record(const char* className)
        : m_Class(GameCenterClass(className)), m_Boxed(m_Class ? mono_object_new(mono_domain_get(), m_Class) : nullptr)
    {
    }
    // The value follows the runtime's convention: the address of the data for a value-type field,
    // the object pointer itself for a reference field. A field name the managed class lacks is
    // skipped without a message, so names here must match the managed ones exactly.
    void Set(const char* field, void* value)
    {
        MonoClassField* slot = m_Boxed ? mono_class_get_field_from_name(m_Class, field) : nullptr;
        if (slot)
            mono_field_set_value(m_Boxed, slot, value);
    }
    // Strings are references, so the new managed string is passed as it is, while SetInt passes
    // the address of its own parameter.
    void SetString(const char* field, const std::string& text) { Set(field, CreateScriptingStringFromStd(text)); }
    void SetInt(const char* field, int32_t value) { Set(field, &value); }
    // Points at the value inside the box, the form in which a value type is passed to a managed
    // method or copied into an array. The pointer is good only while the boxed object is alive.
    void* Data() const { return m_Boxed ? mono_object_unbox(m_Boxed) : nullptr; }
    MonoClass* Class() const { return m_Class; }

private:
    MonoClass* m_Class;
    MonoObject* m_Boxed;
};

// Items as records in a new managed array of the record class. Each record
// is copied in as soon as it is filled: a boxed record is held only by this
// frame's locals, which the collector sees, never by native heap memory.
template <class T>
MonoArray* RecordArray(const char* className, const std::vector<T>& items, Record (*makeRecord)(const T&))
{
    // Without the record class there is no array at all and the caller passes null on; an empty
    // list still gives an array, of length 0.
    MonoClass* klass = GameCenterClass(className);
    if (!klass)
        return nullptr;
    MonoArray* array = mono_array_new(mono_domain_get(), klass, items.size());
    for (size_t i = 0; i < items.size(); ++i)
    {
        Record record = makeRecord(items[i]);
        // Copies the value out of its box into element i through the runtime, which keeps the
        // collector informed of the strings inside. An element whose record has no data keeps the
        // zeroes of the new array.
        if (record.Data())
            mono_value_copy_array(array, int(i), record.Data(), 1);
    }
    return array;
}

Record PlayerRecord(const GameCenterPlayer& player)
{
    Record record("GcUserProfileData");
    record.SetString("userName", player.alias);
    record.SetString("userID", player.identifier);
    record.SetInt("isFriend", player.isFriend ? 1 : 0);
    return record;
}

Record DescriptionRecord(const GameCenterAchievementDescription& description)
{
    Record record("GcAchievementDescriptionData");
    record.SetString("identifier", description.identifier);
    record.SetString("title", description.title);
    record.SetString("achievedDescription", description.achievedDescription);
    record.SetString("unachievedDescription", description.unachievedDescription);
    record.SetInt("hidden", description.hidden ? 1 : 0);
    record.SetInt("points", description.points);
    return record;
}

Record AchievementRecord(const GameCenterAchievement& achievement)
{
    Record record("GcAchievementData");
    // This field takes a double, so it goes through Set with the address of a local double; SetInt
    // would hand over only 32 bits.
    double percent = achievement.percentCompleted;
    record.SetString("identifier", achievement.identifier);
    record.Set("percentCompleted", &percent);
    record.SetInt("completed", achievement.completed ? 1 : 0);
    record.SetInt("hidden", achievement.hidden ? 1 : 0);
    record.SetInt("lastReportedDate", int32_t(achievement.lastReportedDate));
    return record;
}

// The 64-bit value crosses as two 32-bit halves.
Record ScoreRecord(const GameCenterScore& score)
{
    Record record("GcScoreData");
    // Made unsigned first so that the shift brings in zeroes and both halves are plain bit
    // patterns. 4294967298 crosses as low 2 and high 1, and -1 crosses as -1 in both halves. The
    // managed side has to join them as bits, not add them as signed numbers.
    const uint64_t value = uint64_t(score.value);
    record.SetString("category", score.category);
    record.SetInt("valueLow", int32_t(uint32_t(value & 0xffffffffu)));
    record.SetInt("valueHigh", int32_t(uint32_t(value >> 32)));
    record.SetInt("date", int32_t(score.date));
    record.SetString("formattedValue", score.formattedValue);
    record.SetString("playerID", score.playerID);
    record.SetInt("rank", score.rank);
    return record;
}

MonoArray* ScoreArray(const std::vector<GameCenterScore>& scores)
{
    return RecordArray("GcScoreData", scores, &ScoreRecord);
}

// The list's size first, then each player's record with its index; the
// closing trigger waits for the next frame.
void DeliverPlayers(const char* clear, const char* set, const std::vector<GameCenterPlayer>& players)
{
    // The count goes out before any player, and goes out as 0 for an empty list, in which case the
    // loop sends nothing more.
    CallBackWithInt(clear, int(players.size()));
    for (size_t i = 0; i < players.size(); ++i)
    {
        Record record = PlayerRecord(players[i]);
        // The runtime reads a 32-bit integer through the pointer, so the index is copied out of
        // the size_t counter.
        int index = int(i);
        void* arguments[2] = {record.Data(), &index};
        CallBack(set, 2, arguments);
    }
}

// ---- Leaderboard requests ---------------------------------------------------

// One managed GcLeaderboard's native request: what it asks for, whether the
// answer is still out, and a weak handle back to the managed object (the
// object's finalizer frees the request, so the handle must not keep it).
struct LeaderboardRequest
{
    // The query is the request's own copy, since the caller's is a local that ends with the call.
    GameCenterScoreQuery query;
    bool loading = false;
    // 0 means that no handle is held, which FreeRequest tests before freeing it.
    uint32_t owner = 0;
};

ScriptOwnedRecords<LeaderboardRequest>& Requests()
{
    // One store shared by the leaderboard calls, built on first use. It ties each managed object
    // to its request and also answers whether a request pointer is still live.
    static ScriptOwnedRecords<LeaderboardRequest> requests;
    return requests;
}

void FreeRequest(LeaderboardRequest* request)
{
    // Taken off the live list before the memory goes, because an answer still under way asks that
    // list before it touches its request. Callers have already detached the request from its
    // managed object with Release.
    Requests().Forget(request);
    if (request->owner)
        mono_gchandle_free(request->owner);
    delete request;
}

void CallOnBoard(MonoObject* board, const char* method, int argumentCount, void** arguments)
{
    // The class is taken from the object itself, so the lookup runs on its actual class and the
    // method is called on that instance.
    Invoke(mono_object_get_class(board), board, method, argumentCount, arguments);
}

// The network's answer reaches the managed request through its setters;
// the script's callback follows on a later frame.
void DeliverBoardAnswer(LeaderboardRequest* request, const GameCenterScoreAnswer& answer)
{
    // The request may have been freed while the answer was out, so nothing is read through the
    // pointer before this check.
    if (!Requests().IsLive(request))
        return;
    // Cleared before any managed code runs, so a script that asks Loading from a setter or from
    // its callback sees false.
    request->loading = false;
    // The handle is weak: it gives null once the managed object has been collected. Then the
    // setters are skipped and the script's callback is told false.
    MonoObject* board = mono_gchandle_get_target(request->owner);
    if (board && answer.ok)
    {
        void* scores[1] = {ScoreArray(answer.scores)};
        CallOnBoard(board, "SetScores", 1, scores);
        // The local player's score is optional in an answer; without one SetLocalScore is not
        // called.
        if (answer.hasLocalScore)
        {
            Record local = ScoreRecord(answer.localScore);
            void* arguments[1] = {local.Data()};
            CallOnBoard(board, "SetLocalScore", 1, arguments);
        }
        // Copied to a local so that the runtime gets the address of an unsigned 32-bit value of
        // its own.
        uint32_t maxRange = answer.maxRange;
        void* range[1] = {&maxRange};
        CallOnBoard(board, "SetMaxRange", 1, range);
        void* title[1] = {CreateScriptingStringFromStd(answer.title)};
        CallOnBoard(board, "SetTitle", 1, title);
    }
    // Worked out now and captured by value, because neither the answer nor the board can be relied
    // on when the queue runs the callback.
    const bool ok = board && answer.ok;
    GameCenterCallbackQueue::Push([ok] { CallBackWithBool("LeaderboardCallbackWrapper", ok); });
}

void StartBoardRequest(ScriptingObjectPtr self, const GameCenterScoreQuery& query)
{
    RequireNonNull(self);
    // A managed leaderboard has at most one request: starting another load frees the one before
    // it.
    if (LeaderboardRequest* previous = Requests().Release(self))
        FreeRequest(previous);
    LeaderboardRequest* request = new LeaderboardRequest;
    request->query = query;
    // The false asks for a handle that does not follow the object through resurrection, so it
    // reads as null from the time the object is found dead.
    request->owner = mono_gchandle_new_weakref((MonoObject*)self, false);
    Requests().Adopt(self, request);
    // The request is already attached at this point, with loading still false, so without the
    // service the script sees a board that is not loading, and no callback comes.
    if (!IsGameCenterAvailable())
        return;
    // Set before the load starts: if the answer came back within the call, setting it afterwards
    // would leave the board loading for good.
    request->loading = true;
    LoadGameCenterScores(query, [request](const GameCenterScoreAnswer& answer) { DeliverBoardAnswer(request, answer); });
}

std::vector<std::string> StringsOf(ScriptingArrayPtr array)
{
    // A null array gives an empty list, since the loop's condition tests the array before asking
    // its length.
    std::vector<std::string> strings;
    for (int i = 0; array && i < GetScriptingArrayLength(array); ++i)
        strings.push_back(ScriptingStringToStdString((ScriptingStringPtr)GetScriptingArrayElementObject(array, i)));
    return strings;
}

void GcLeaderboard_Internal_LoadScores(ScriptingObjectPtr self, ScriptingStringPtr category, int from, int count,
                                       int playerScope, int timeScope)
{
    GameCenterScoreQuery query;
    query.category = ScriptingStringRefToStdString(category);
    query.firstRank = from;
    query.rankCount = count;
    query.playerScope = playerScope;
    query.timeScope = timeScope;
    StartBoardRequest(self, query);
}
void GcLeaderboard_Internal_LoadScoresWithUsers(ScriptingObjectPtr self, ScriptingStringPtr category, int timeScope,
                                                ScriptingArrayPtr userIDs)
{
    GameCenterScoreQuery query;
    query.category = ScriptingStringRefToStdString(category);
    query.timeScope = timeScope;
    // Loading by users has no range argument from the script, so the query asks for ten ranks
    // starting at 1.
    query.firstRank = 1;
    query.rankCount = 10;
    query.playerScope = 0;
    query.playerIDs = StringsOf(userIDs);
    StartBoardRequest(self, query);
}
MonoBoolean GcLeaderboard_Loading(ScriptingObjectPtr self)
{
    RequireNonNull(self);
    // A board that never started a load, or was disposed, has no request and reads as not loading.
    const LeaderboardRequest* request = Requests().Find(self);
    return request && request->loading;
}
void GcLeaderboard_Dispose(ScriptingObjectPtr self)
{
    RequireNonNull(self);
    // A board without a request is left alone. An answer still under way is then sorted out by the
    // liveness check in DeliverBoardAnswer.
    if (LeaderboardRequest* request = Requests().Release(self))
        FreeRequest(request);
}

// ---- The platform ----------------------------------------------------------

void GameCenterPlatform_Internal_Authenticate()
{
    // The first two answers are known at once, so the managed wrapper runs before this call
    // returns; only the third path waits for the service. The wrapper takes an integer here, 1 for
    // signed in and 0 for not.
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
    // The player is read only when the service is available and the player signed in; otherwise
    // the script gets an empty string.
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
// The service has no pictures here: the local player's image is one blank
// texture, made on first use and kept (by instance id, so a texture that a
// script destroyed is made again).
ScriptingObjectPtr GameCenterPlatform_Internal_UserImage()
{
    // 0 means that no texture has been made yet. The id is looked up again on each call, so a
    // destroyed texture is noticed as a null result and no stale pointer is kept.
    static int32_t s_ImageID = 0;
    Texture2D* texture = s_ImageID ? CastToClass<Texture2D>(ObjectFromInstanceID(s_ImageID)) : nullptr;
    if (!texture)
    {
        texture = static_cast<Texture2D*>(
            CreateObjectFromClassID(Texture2D::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        // Storage is set up before PostLoad, and the id is recorded only after both, so a later
        // call finds a finished texture of 76 by 76 pixels.
        texture->InitStorage(kUserImageSize, kUserImageSize, kTexFormatARGB32, 0, 1, 0);
        texture->PostLoad(4);
        s_ImageID = texture->GetInstanceID();
    }
    return GetOrCreateManagedWrapper(texture);
}
void GameCenterPlatform_Internal_LoadFriends()
{
    // Unlike the other loads, this one answers the script even on refusal: it prints a message and
    // calls the wrapper with 0 at once.
    if (!IsGameCenterAvailable() || !IsLocalPlayerAuthenticated())
    {
        ConsolePrint("Must authenticate first\n");
        return CallBackWithInt("FriendsCallbackWrapper", 0);
    }
    LoadFriendsOfLocalPlayer([](const std::vector<GameCenterPlayer>& friends) {
        DeliverPlayers("ClearFriends", "SetFriends", friends);
        // The list has been delivered by now; the trigger is queued so that the script's own
        // callback runs on a later turn of the queue, over a complete list.
        GameCenterCallbackQueue::Push([] { CallBackWithInt("TriggerFriendsCallbackWrapper", 1); });
    });
}
void GameCenterPlatform_Internal_LoadAchievementDescriptions()
{
    if (!IsGameCenterAvailable())
        return;
    // The success flag is ignored: the script is told only through the list. The sequence is that
    // of DeliverPlayers, the count, then each record with its index, then a queued trigger.
    LoadAchievementDescriptions([](bool, const std::vector<GameCenterAchievementDescription>& descriptions) {
        CallBackWithInt("ClearAchievementDescriptions", int(descriptions.size()));
        for (size_t i = 0; i < descriptions.size(); ++i)
        {
            Record record = DescriptionRecord(descriptions[i]);
            int index = int(i);
            void* arguments[2] = {record.Data(), &index};
            CallBack("SetAchievementDescription", 2, arguments);
        }
        GameCenterCallbackQueue::Push([] { CallBack("TriggerAchievementDescriptionCallback", 0, nullptr); });
    });
}
void GameCenterPlatform_Internal_LoadAchievements()
{
    if (!IsGameCenterAvailable())
        return;
    LoadAchievements([](bool, const std::vector<GameCenterAchievement>& achievements) {
        // Achievements go over as one array in a single call, so no count and no trigger are
        // needed.
        void* arguments[1] = {RecordArray("GcAchievementData", achievements, &AchievementRecord)};
        CallBack("AchievementCallbackWrapper", 1, arguments);
    });
}
void GameCenterPlatform_Internal_ReportProgress(ScriptingStringPtr id, double progress)
{
    if (!IsGameCenterAvailable())
        return;
    ReportAchievementProgress(ScriptingStringRefToStdString(id), progress,
                              [](bool ok) { CallBackWithBool("ProgressCallbackWrapper", ok); });
}
void GameCenterPlatform_Internal_ReportScore(int64_t score, ScriptingStringPtr category)
{
    if (!IsGameCenterAvailable())
        return;
    // The report is one line of text with spaces between its parts: category "boss" with 1200
    // gives "score boss 1200".
    ReportToGameCenter("score " + ScriptingStringRefToStdString(category) + " " + std::to_string(score),
                       [](bool ok) { CallBackWithBool("ScoreCallbackWrapper", ok); });
}
// The category's single top score over all time.
void GameCenterPlatform_Internal_LoadScores(ScriptingStringPtr category)
{
    if (!IsGameCenterAvailable())
        return;
    // No leaderboard object stands behind this load, so no request is kept and the answer goes
    // straight to a static method. The answer's ok flag is not passed on; the script sees only the
    // array.
    GameCenterScoreQuery query;
    query.category = ScriptingStringRefToStdString(category);
    query.timeScope = 2;
    query.firstRank = 1;
    query.rankCount = 1;
    LoadGameCenterScores(query, [](const GameCenterScoreAnswer& answer) {
        void* arguments[1] = {ScoreArray(answer.scores)};
        CallBack("ScoreLoaderCallbackWrapper", 1, arguments);
    });
}
void GameCenterPlatform_Internal_ShowAchievementsUI()
{
    if (IsGameCenterAvailable())
        RecordGameCenterRequest("achievements screen");
}
void GameCenterPlatform_Internal_ShowLeaderboardUI()
{
    // The same text that the specific call below builds for an empty category and time scope 2,
    // which is where the two spaces in a row come from.
    if (IsGameCenterAvailable())
        RecordGameCenterRequest("leaderboard screen  2");
}
void GameCenterPlatform_Internal_LoadUsers(ScriptingArrayPtr identifiers)
{
    if (!IsGameCenterAvailable())
        return;
    // The managed identifiers are copied to native strings before the load starts, so the load
    // does not depend on the script's array.
    LoadPlayersWithIdentifiers(StringsOf(identifiers), [](const std::vector<GameCenterPlayer>& players) {
        DeliverPlayers("ClearUsers", "SetUser", players);
        GameCenterCallbackQueue::Push([] { CallBack("TriggerUsersCallbackWrapper", 0, nullptr); });
    });
}
void GameCenterPlatform_Internal_ResetAllAchievements()
{
    if (IsGameCenterAvailable())
        ResetAchievements([](bool ok) { CallBackWithBool("TriggerResetAchievementCallback", ok); });
}
void GameCenterPlatform_Internal_ShowDefaultAchievementBanner(MonoBoolean show)
{
    // Set without asking whether the service is available, unlike the calls around it.
    SetShowDefaultAchievementBanner(show != 0);
}
void GameCenterPlatform_Internal_ShowSpecificLeaderboardUI(ScriptingStringPtr category, int timeScope)
{
    if (IsGameCenterAvailable())
        RecordGameCenterRequest("leaderboard screen " + ScriptingStringRefToStdString(category) + " " +
                                std::to_string(timeScope));
}
} // namespace

// One class and one method word give both the managed name and the function: (GcLeaderboard,
// Dispose) ties GcLeaderboard_Dispose to
// "KorvaEngine.SocialPlatforms.GameCenter.GcLeaderboard::Dispose".
#define KORVA_GAME_CENTER_CALL(klass, method)                                                                          \
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.SocialPlatforms.GameCenter." #klass "::" #method, klass##_##method)

void RegisterGameCenterInternalCalls()
{
    KORVA_GAME_CENTER_CALL(GameCenterPlatform, Internal_Authenticate);
    KORVA_GAME_CENTER_CALL(GameCenterPlatform, Internal_Authenticated);
    KORVA_GAME_CENTER_CALL(GameCenterPlatform, Internal_UserName);
    KORVA_GAME_CENTER_CALL(GameCenterPlatform, Internal_UserID);
    KORVA_GAME_CENTER_CALL(GameCenterPlatform, Internal_Underage);
    KORVA_GAME_CENTER_CALL(GameCenterPlatform, Internal_UserImage);
    KORVA_GAME_CENTER_CALL(GameCenterPlatform, Internal_LoadFriends);
    KORVA_GAME_CENTER_CALL(GameCenterPlatform, Internal_LoadAchievementDescriptions);
    KORVA_GAME_CENTER_CALL(GameCenterPlatform, Internal_LoadAchievements);
    KORVA_GAME_CENTER_CALL(GameCenterPlatform, Internal_ReportProgress);
    KORVA_GAME_CENTER_CALL(GameCenterPlatform, Internal_ReportScore);
    KORVA_GAME_CENTER_CALL(GameCenterPlatform, Internal_LoadScores);
    KORVA_GAME_CENTER_CALL(GameCenterPlatform, Internal_ShowAchievementsUI);
    KORVA_GAME_CENTER_CALL(GameCenterPlatform, Internal_ShowLeaderboardUI);
    KORVA_GAME_CENTER_CALL(GameCenterPlatform, Internal_LoadUsers);
    KORVA_GAME_CENTER_CALL(GameCenterPlatform, Internal_ResetAllAchievements);
    KORVA_GAME_CENTER_CALL(GameCenterPlatform, Internal_ShowDefaultAchievementBanner);
    KORVA_GAME_CENTER_CALL(GameCenterPlatform, Internal_ShowSpecificLeaderboardUI);
    KORVA_GAME_CENTER_CALL(GcLeaderboard, Internal_LoadScores);
    KORVA_GAME_CENTER_CALL(GcLeaderboard, Internal_LoadScoresWithUsers);
    KORVA_GAME_CENTER_CALL(GcLeaderboard, Loading);
    KORVA_GAME_CENTER_CALL(GcLeaderboard, Dispose);
}
