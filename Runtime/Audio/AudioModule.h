#pragma once

// Registers the audio classes with the engine and the audio module as the
// engine's audio interface; puts the manager's per-frame calls into the
// player loop.
void RegisterAudioModule();
void RecordAudioClasses();
