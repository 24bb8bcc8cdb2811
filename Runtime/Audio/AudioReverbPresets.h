#pragma once

#include "Platform/Audio/AudioKit.h"

// The reverb presets shared by reverb zones and the reverb filter: 0 to 26
// are table rows, 27 is the user's own settings.
enum
{
    kAudioReverbPresetCount = 27,
    kAudioReverbPresetUser = 27
};

// The preset's record, or null for a number outside 0..26.
const AudioKit::ReverbProperties* GetAudioReverbPreset(int preset);
