#pragma once

#include <string>

// Player run states.
enum PlayerRunState
{
    kPlayerRunning = 0,
    kPlayerPaused = 2
};

// Process start and end: main thread, memory, the start-up table.
void RuntimeInitialize();
void RuntimeCleanup();

// Engine start-up from the bundle's "Data" folder.
bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& applicationFolder);
bool InitializeEngine();
void RegisterBuiltinResourcePaths(const std::string& applicationFolder);
bool PlayerInitEngineGraphics();
bool InitializeEngineGraphics();
void PlayerLoadFirstLevel();

void SetPlayerPause(int state);
int GetPlayerPause();

void NotifyPlayerQuit();
void PlayerCleanup();
void CleanupEngine();
// Destroys every object: scene objects with their messages first, then
// the rest directly, the game managers last.
void CleanupAllObjects();

int GetTargetFrameRate();
void SetTargetFrameRate(int rate);
bool GetRunInBackground();
void SetRunInBackground(bool run);

// The engine version text printed at graphics start-up.
const char* GetEngineVersionText();
