#pragma once

#include "Platform/Audio/AudioKit.h"
#include "Runtime/Mono/ScriptBehaviourModules.h"

class MonoBehaviour;
class AudioSource;

// The kit unit of a script behaviour with OnAudioFilterRead: each block the
// kit's mixer hands its samples to the script through one pinned managed
// float array per block size, and takes the script's result back.
class AudioScriptFilter : public AudioCustomFilter
{
public:
    explicit AudioScriptFilter(MonoBehaviour& owner);
    ~AudioScriptFilter() override;
    AudioKit::DSP* GetOrCreateDSP();
    AudioKit::DSP* GetDSP() const { return m_DSP; }
    void ReleaseDSP();
    MonoBehaviour& GetOwner() const { return m_Owner; }
    // The source that plays this unit as its sound (stopped when the unit
    // goes).
    void SetPlayer(AudioSource* source) { m_Player = source; }
    // The script filter whose kit unit `dsp` is, or null for any other unit.
    static AudioScriptFilter* FromDSP(AudioKit::DSP* dsp);

    // Installs the script-filter services and the pinned-array maker.
    static void Install();
    // Every live unit lets go of its kit unit (the kit is closing).
    static void ReleaseAllDSPs();

private:
    static AudioKit::Result Read(AudioKit::DSPState* state, float* in, float* out, unsigned frames, int inChannels,
                                 int outChannels);
    MonoBehaviour& m_Owner;
    AudioKit::DSP* m_DSP = nullptr;
    bool m_InCallback = false;
    AudioSource* m_Player = nullptr;
};
