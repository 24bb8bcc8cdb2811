#pragma once

#include <cstdint>
#include <map>
#include <string>

// Registers the legacy animation classes with the engine's module list; the
// Animation class's start-up callback starts the module (the clip state-list
// hook, the update lists in the player loop's legacy animation slot and the
// network views' state provider), its clean-up stops it.
void RegisterAnimationModule();
void RegisterAnimationModuleClasses();
void InitializeAnimationModule();
void CleanupAnimationModule();
// The player loop's legacy animation hook.
void LegacyAnimationUpdateHook();

// The CRC-32 of the text (as zlib computes it), entered into the table when
// it has no entry for that identifier yet.
uint32_t RegisterPathID(std::map<uint32_t, std::string>& table, const char* text);
