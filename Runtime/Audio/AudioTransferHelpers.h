#pragma once

#include <cstdint>

class BinaryStreamWriter;
class BinaryStreamReader;

// The build target a pass writes for: the writer's, -1 for every other pass.
// Two targets store the audio classes in a shorter layout.
template <class TransferFunction> int32_t AudioTransferTarget(TransferFunction&)
{
    return -1;
}
int32_t AudioTransferTarget(BinaryStreamWriter& writer);

enum
{
    kAudioCompactTargetA = 18,
    kAudioCompactTargetB = 20
};
inline bool IsAudioCompactTarget(int32_t target)
{
    return target == kAudioCompactTargetA || target == kAudioCompactTargetB;
}
