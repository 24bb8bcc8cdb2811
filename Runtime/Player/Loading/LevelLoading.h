#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"

class Object;
class PostLoadQueue;

// The record of the loaded level.
struct LevelState
{
    int32_t loadedLevelIndex = -1;
    dynamic_array<int32_t> dontDestroy;
    bool loadedByName = false;
    std::string loadedLevelName;
    std::string pendingLevelName;
};
LevelState& GetLevelState();

// Hide flag of objects that are not saved with the scene; during a replacing
// load the hierarchies kept across it carry it.
enum
{
    kHideFlagDontSave = 4
};

// The level list of the build settings, installed by the build settings.
struct LevelListAccess
{
    int (*getLevelIndexByName)(const char* name); // -1 when not listed
    std::string (*getLevelFileName)(int index);   // empty out of range
    std::string (*getLevelName)(int index);
    int (*getLevelCount)();
};
void SetLevelListAccess(const LevelListAccess* access);

// The steps of a level load that other subsystems own (the keyboard, audio,
// render callbacks, time, assets, caches, physics, delayed calls, quality,
// lightmaps). Each may be null; they run where the load reaches them.
struct LevelLoadCallbacks
{
    void (*beforeDestroyWorld)();                 // keyboard hidden, video textures prepared
    void (*afterDestroyWorld)();                  // the render module's level-unload callbacks
    void (*afterLevelLoad)(bool firstLevel);      // unused assets, caches, collection, physics, delayed calls, quality
    void (*levelWasLoaded)(int levelIndex);       // the render callbacks and the time manager after a replacing load
    void (*mergeLoadedLightmaps)(PostLoadQueue&); // additive loads
};
void SetLevelLoadCallbacks(const LevelLoadCallbacks* callbacks);
// Functions that run after a level's old objects are destroyed, after the
// installed callbacks' own step, in the order added; a function is added once.
void AddAfterDestroyWorldCallback(void (*callback)());
void RemoveAfterDestroyWorldCallback(void (*callback)());

bool GetLevelPaths(const std::string& name, int index, std::string& levelPath, std::string& sharedAssetsPath,
                   int& outIndex);
bool HasStreamedLevel(const std::string& name);
void DontDestroyOnLoad(Object& object);
void ResetLevelState(int index);

// The main-thread half of a level load, once the level's objects have been
// read into `queue`: replace the current level (mode 0), add to it (mode 1),
// or finish the first load at start-up (mode 2).
void LoadLevel(int levelIndex, const std::string& levelPath, PostLoadQueue& queue);
void AddLevel(const std::string& levelPath, PostLoadQueue& queue);
void FinishFirstLevelLoad(PostLoadQueue& queue);
// Destroys every game object that is neither kept nor persistent, and the
// level's managers.
void DestroyWorld();

int GetLoadedLevel();
std::string GetLoadedLevelName();
int GetLevelCount();
