#pragma once

// The player's own global managers, by their manager-table index. The
// accessors answer null while a manager does not exist; each manager is
// installed when it is created and removed when it is destroyed.
class TimeManager;
class DelayedCallManager;
class BuildSettings;
class PlayerSettings;
class QualitySettings;

enum PlayerManagerIndex
{
    kPlayerSettingsIndex = 0,
    kTimeManagerIndex = 7,
    kDelayedCallManagerIndex = 8,
    kBuildSettingsIndex = 10,
    kQualitySettingsIndex = 11
};

void SetPlayerManager(int index, void* manager);
void* GetPlayerManager(int index);
