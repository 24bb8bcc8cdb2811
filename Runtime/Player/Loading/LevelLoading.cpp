/*
 * Replaces, extends or completes the set of live objects when a level has been read, and records
 * which level is current. The objects arrive in a PostLoadQueue. LoadLevel flags what must
 * survive, clears the old world through DestroyWorld, then makes managers live before the other
 * objects; AddLevel and FinishFirstLevelLoad use parts of the same path without the teardown.
 * GetLevelPaths runs earlier and leaves a streamed level's name in the shared LevelState, where
 * LoadLevel picks it up. That state and the installed callbacks are plain statics with no lock
 * here.
 */
#include "Runtime/Player/Loading/LevelLoading.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/PostLoadQueue.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/GameCode/TransformHierarchyAccess.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Serialize/SerializeUtility.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Runtime/Player/Serialize/PersistentManager.h"

// Borrowed, not copied: the installed table must stay alive while it is set. With null, lookups by
// name give -1, names are empty and the level count is 0.
static const LevelListAccess* s_LevelList = nullptr;
static const LevelLoadCallbacks* s_Callbacks = nullptr;
static std::vector<void (*)()> s_AfterDestroyWorld;

void AddAfterDestroyWorldCallback(void (*callback)())
{
    // Null is refused here because DestroyWorld calls the entries unchecked. Adding A, B, A leaves
    // A, B.
    if (callback &&
        std::find(s_AfterDestroyWorld.begin(), s_AfterDestroyWorld.end(), callback) == s_AfterDestroyWorld.end())
        s_AfterDestroyWorld.push_back(callback);
}

void RemoveAfterDestroyWorldCallback(void (*callback)())
{
    s_AfterDestroyWorld.erase(std::remove(s_AfterDestroyWorld.begin(), s_AfterDestroyWorld.end(), callback),
                              s_AfterDestroyWorld.end());
}

void SetLevelListAccess(const LevelListAccess* access)
{
    s_LevelList = access;
}
void SetLevelLoadCallbacks(const LevelLoadCallbacks* callbacks)
{
    s_Callbacks = callbacks;
}

LevelState& GetLevelState()
{
    static LevelState state;
    return state;
}

void ResetLevelState(int index)
{
    LevelState& state = GetLevelState();
    // Forgetting the ids destroys nothing; the objects just lose their protection at the next
    // replacing load.
    state.dontDestroy.clear();
    state.loadedByName = false;
    state.loadedLevelName.clear();
    state.pendingLevelName.clear();
    state.loadedLevelIndex = index;
}

void DontDestroyOnLoad(Object& object)
{
    // An id rather than a pointer is stored, so an object destroyed later is simply not found by
    // LoadLevel. Adding an object twice does no harm, as LoadLevel gathers into a set.
    GetLevelState().dontDestroy.push_back(object.GetInstanceID());
}

bool HasStreamedLevel(const std::string& name)
{
    PersistentManager* manager = GetPersistentManagerInstance();
    return manager && manager->IsStreamLoaded("BuildPlayer-" + name);
}

bool GetLevelPaths(const std::string& name, int index, std::string& levelPath, std::string& sharedAssetsPath,
                   int& outIndex)
{
    levelPath.clear();
    sharedAssetsPath.clear();
    outIndex = -1;
    // A streamed level is considered only for a lookup by name, and it wins over a build-settings
    // level of the same name. outIndex stays -1, the value that LoadLevel takes to mean a level
    // loaded by name.
    if (index == -1 && HasStreamedLevel(name))
    {
        levelPath = "BuildPlayer-" + name;
        sharedAssetsPath = "BuildPlayer-" + name + ".sharedAssets";
        // Kept apart from loadedLevelName, which must go on naming the current level until the
        // swap happens.
        GetLevelState().pendingLevelName = name;
        return true;
    }
    if (index == -1)
        index = s_LevelList ? s_LevelList->getLevelIndexByName(name.c_str()) : -1;
    std::string path = s_LevelList && index >= 0 ? s_LevelList->getLevelFileName(index) : std::string();
    // Being listed is not enough, the file must also exist. Index 3 then pairs with
    // "sharedassets3.assets".
    if (!path.empty() && IsRegularFile(MakeAbsolutePath(path)))
    {
        levelPath = path;
        outIndex = index;
        sharedAssetsPath = "sharedassets" + std::to_string(index) + ".assets";
        return true;
    }
    char message[512];
    std::snprintf(message, sizeof(message),
                  "Level '%s' (%d) couldn't be loaded because it has not been added to the build settings.\nTo add a "
                  "level to the build settings use the menu File->Build Settings...",
                  name.c_str(), index);
    ErrorString(message);
    return false;
}

void DestroyWorld()
{
    // Objects are collected as ids and looked up again before each use, because destroying one can
    // take others with it and would leave stored pointers dangling.
    auto begin = std::chrono::steady_clock::now();
    dynamic_array<int32_t> ids(kMemTempAlloc);
    FindObjectIDsOfClass(Korva::GameObject::GetClassIDStatic(), &ids, false);
    dynamic_array<int32_t> doomed(kMemTempAlloc);
    for (int32_t id : ids)
        if (Object* object = FindObjectLocked(id))
            if (!(object->GetHideFlags() & kHideFlagDontSave) && !object->IsPersistent())
                doomed.push_back(id);
    const TransformHierarchyAccess* hierarchy = GetTransformHierarchyAccess();
    for (int32_t id : doomed)
    {
        Korva::GameObject* go = CastToClass<Korva::GameObject>(FindObjectLocked(id));
        if (!go)
            continue;
        Korva::Component* transform = go->FindComponentExact(kTransformClassID);
        // An object without a transform, or any object when no hierarchy access is installed,
        // counts as a root and is destroyed directly.
        bool isRoot = !transform || !hierarchy || !hierarchy->getFatherGameObject(transform);
        if (isRoot)
            DestroyObjectChecked(go, false);
    }
    // Children moved out of a destroyed hierarchy meanwhile.
    for (int32_t id : doomed)
        if (Object* object = FindObjectLocked(id))
            DestroyObjectChecked(object, false);
    // Hide flags are not tested for level managers, so being reachable from a kept object does not
    // save one.
    dynamic_array<int32_t> managers(kMemTempAlloc);
    FindObjectIDsOfClass(LevelGameManager::GetClassIDStatic(), &managers, false);
    for (int32_t id : managers)
        if (Object* manager = FindObjectLocked(id))
            DestroyObjectChecked(manager, false);
    if (s_Callbacks && s_Callbacks->afterDestroyWorld)
        s_Callbacks->afterDestroyWorld();
    // Iterates over a copy, so a callback may add or remove entries without invalidating the loop;
    // such changes count from the next call on.
    for (void (*callback)() : std::vector<void (*)()>(s_AfterDestroyWorld))
        callback();
    std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - begin;
    // Nanoseconds become seconds, then milliseconds: 2500000 ns prints as 2.5.
    ConsolePrint("UnloadTime: %f ms\n", double(float(elapsed.count()) * 1e-9f * 1000.0f));
}

// Every manager slot takes the loaded manager of its class.
static void ReregisterManagersFromQueue(PostLoadQueue& queue)
{
    ManagerTable& table = GetManagerTable();
    for (int index = 0; index < kManagerCount; ++index)
    {
        int classID = table.m_ManagerClassIDs[index];
        if (classID <= 0)
            continue;
        Object* found = nullptr;
        for (const PostLoadQueue::PostLoadEntry& entry : queue.GetQueue(0))
        {
            // The class must match exactly; a manager of a derived class does not fill the slot.
            if (entry.classID != classID)
                continue;
            Object* object = FindObjectLocked(entry.instanceID);
            if (!object)
                continue;
            // On a second live manager of the class the error is logged and the first one found
            // still takes the slot.
            if (found)
            {
                ErrorString(std::string("Multiple managers are loaded of type: ") + ClassIDToName(classID).c_str());
                break;
            }
            found = object;
        }
        // A slot whose class is absent from the queue keeps the manager it has.
        if (found)
            SetGameManagerAtIndex(index, found);
    }
}

static void PostLoadManagers(PostLoadQueue& queue)
{
    // Has to come first, since the lookups by id below depend on the object table. It enters the
    // objects of all queues, not just the managers.
    queue.RegisterObjects();
    // Managers first, then the slots take them; the list is not run again.
    std::vector<PostLoadQueue::PostLoadEntry> managers(queue.GetQueue(0).begin(), queue.GetQueue(0).end());
    queue.RunQueueSortedByInstanceID(0, 3);
    // Filled from a fresh lookup, so a manager that vanished during its own post-load is not
    // offered to a slot.
    PostLoadQueue registered(kMemTempAlloc);
    for (const auto& entry : managers)
        if (Object* object = FindObjectLocked(entry.instanceID))
            registered.Add(*object);
    queue.Clear(0);
    ReregisterManagersFromQueue(registered);
}

static void RunLevelPostLoad(const std::string& levelPath, PostLoadQueue& queue)
{
    PersistentManager* manager = GetPersistentManagerInstance();
    if (manager)
    {
        // The level's objects are already in the queue, so its file can be let go; a loaded stream
        // such as "BuildPlayer-Forest" is left open.
        if (!manager->IsStreamLoaded(levelPath))
            manager->UnloadStream(levelPath);
        manager->RunPostLoadQueue(queue);
    }
    else
    {
        queue.RegisterObjects();
        queue.RunSortedByInstanceID(3);
    }
}

static void SendLevelWasLoaded(int levelIndex)
{
    Korva::ActiveGameObjectLists lists = Korva::GetActiveGameObjectLists();
    // Ids are gathered before the first message goes out, because a handler may create, destroy or
    // deactivate objects and so change the linked lists during the walk. Objects activated by a
    // handler are not added to this round.
    std::vector<int32_t> ids;
    for (Korva::GameObjectList* list : {lists.tagged, lists.untagged})
    {
        if (!list)
            continue;
        // The list is circular, so the walk ends on returning to the head, which is no entry
        // itself.
        for (Korva::GameObjectListNode* node = list->head.next; node != &list->head; node = node->next)
            if (node->owner)
                ids.push_back(node->owner->GetInstanceID());
    }
    for (int32_t id : ids)
        if (Korva::GameObject* go = CastToClass<Korva::GameObject>(FindObjectLocked(id)))
        {
            MessageArgument data = MessageArgument::FromInt(levelIndex);
            go->SendMessageToComponents(kLevelWasLoaded, data);
        }
}

void LoadLevel(int levelIndex, const std::string& levelPath, PostLoadQueue& queue)
{
    LevelState& state = GetLevelState();
    if (s_Callbacks && s_Callbacks->beforeDestroyWorld)
        s_Callbacks->beforeDestroyWorld();

    // Everything reachable from a kept object is kept with it.
    std::set<int32_t> kept;
    for (size_t i = 0; i < state.dontDestroy.size();)
    {
        Object* object = FindObjectLocked(state.dontDestroy[i]);
        if (!object)
        {
            // The last id fills the gap and i stays put, so the moved id is examined too: with 5
            // gone, {5, 8, 9} becomes {9, 8} and 9 is checked next.
            state.dontDestroy[i] = state.dontDestroy[state.dontDestroy.size() - 1];
            state.dontDestroy.pop_back();
            continue;
        }
        CollectReferencedObjects(*object, kept);
        ++i;
    }
    // Remembers only objects that lacked the flag, so that clearing it afterwards leaves alone
    // those that carried it on their own account.
    std::vector<int32_t> flagged;
    for (int32_t id : kept)
        if (Object* object = FindObjectLocked(id))
            if (!(object->GetHideFlags() & kHideFlagDontSave))
            {
                object->SetHideFlags(object->GetHideFlags() | kHideFlagDontSave);
                flagged.push_back(id);
            }

    // Relies on the flags set above; without them the kept objects would go with the rest.
    DestroyWorld();

    for (int32_t id : flagged)
        if (Object* object = FindObjectLocked(id))
            object->SetHideFlags(object->GetHideFlags() & ~kHideFlagDontSave);

    // Updated before any post-load runs, so code reached from there already sees the new level.
    state.loadedLevelIndex = levelIndex;
    state.loadedByName = false;
    if (levelIndex < 0)
    {
        state.loadedByName = true;
        state.loadedLevelName = state.pendingLevelName;
        state.pendingLevelName.clear();
    }

    PostLoadManagers(queue);
    RunLevelPostLoad(levelPath, queue);
    if (s_Callbacks && s_Callbacks->afterLevelLoad)
        s_Callbacks->afterLevelLoad(false);
    // Sent once everything is live. It goes through the active-object lists, so kept objects from
    // the previous level receive it as well.
    SendLevelWasLoaded(levelIndex);
    if (s_Callbacks && s_Callbacks->levelWasLoaded)
        s_Callbacks->levelWasLoaded(levelIndex);
}

void AddLevel(const std::string& levelPath, PostLoadQueue& queue)
{
    // No manager slot is reassigned and the LevelState is untouched, so GetLoadedLevel still
    // reports the level loaded before.
    queue.RegisterObjects();
    RunLevelPostLoad(levelPath, queue);
    if (s_Callbacks && s_Callbacks->mergeLoadedLightmaps)
        s_Callbacks->mergeLoadedLightmaps(queue);
}

void FinishFirstLevelLoad(PostLoadQueue& queue)
{
    // At start-up nothing is torn down and no level-loaded message is sent. The loaded index is
    // not set here either; it stays as ResetLevelState or the default left it.
    PostLoadManagers(queue);
    RunLevelPostLoad("mainData", queue);
    if (s_Callbacks && s_Callbacks->afterLevelLoad)
        s_Callbacks->afterLevelLoad(true);
}

int GetLoadedLevel()
{
    return GetLevelState().loadedLevelIndex;
}

std::string GetLoadedLevelName()
{
    const LevelState& state = GetLevelState();
    // An index takes precedence over a stored name. Before any load the index is -1 and
    // loadedByName is false, which gives an empty string.
    if (state.loadedLevelIndex >= 0)
        return s_LevelList && s_LevelList->getLevelName ? s_LevelList->getLevelName(state.loadedLevelIndex)
                                                        : std::string();
    return state.loadedByName ? state.loadedLevelName : std::string();
}

int GetLevelCount()
{
    return s_LevelList && s_LevelList->getLevelCount ? s_LevelList->getLevelCount() : 0;
}
