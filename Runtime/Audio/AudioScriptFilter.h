#pragma once

#include <atomic>
#include <mutex>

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
    // Follows the behaviour joining (true) or leaving its update lists: the
    // unit's bypass, and what the mixer thread calls, taken here on the main
    // thread (the method and a pinned handle on the instance).
    void SetActive(bool active);
    bool InCallback() const { return m_InCallback.load(); }

    // Installs the script-filter services and the pinned-array maker.
    static void Install();
    // Every live unit lets go of its kit unit (the kit is closing).
    static void ReleaseAllDSPs();

private:
    static AudioKit::Result Read(AudioKit::DSPState* state, float* in, float* out, unsigned frames, int inChannels,
                                 int outChannels);
    void ReleaseScriptState();
    void* m_Domain = nullptr; // the managed domain the mixer thread is attached to
    MonoBehaviour& m_Owner;
    AudioKit::DSP* m_DSP = nullptr;
    std::atomic<bool> m_InCallback{false};
    AudioSource* m_Player = nullptr;

    // What the mixer thread reads of the behaviour, never the behaviour
    // itself: written on the main thread, read in the callback, both under
    // m_ScriptStateMutex. The handle keeps the instance alive and in place
    // until the unit is released.
    std::mutex m_ScriptStateMutex;
    bool m_Active = false;
    void* m_Method = nullptr;
    unsigned m_InstanceHandle = 0;
    int m_OwnerInstanceID = 0;
    std::atomic<bool> m_AttachFailureLogged{false};
};
