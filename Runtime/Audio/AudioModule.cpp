#include "Runtime/Audio/AudioModule.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilters.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioScriptFilter.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/IAudio.h"
#include "Runtime/Core/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Player/Loop/PlayerLoopHooks.h"
#include "Runtime/Player/Startup/PlayerRuntimeServices.h"
#include "Runtime/Textures/VideoTexture.h"

namespace
{
class AudioModule : public IAudio
{
public:
    void SetPause(bool paused) override
    {
        if (AudioManager* m = GetAudioManagerIfExists())
            m->SetPause(paused);
    }
    void FixedUpdate() override
    {
        if (AudioManager* m = GetAudioManagerIfExists())
            m->FixedUpdate();
    }
    void Update() override
    {
        if (AudioManager* m = GetAudioManagerIfExists())
            m->Update();
    }
    void StopVideoTextures() override { BaseVideoTexture::StopVideoTextures(); }
    void UpdateVideoTextures() override { BaseVideoTexture::UpdateVideoTextures(); }
    void PauseVideoTextures() override { BaseVideoTexture::PauseVideoTextures(); }
    Object* CreateAudioClipFromDownload(void*, const char*, bool, bool, int) override { return nullptr; }
    bool IsFormatSupported(const char* url) override { return url && AudioClip::IsSupportedAudioURL(url); }
    void AudioManagerPostLoad(int mode) override
    {
        if (AudioManager* m = GetAudioManagerIfExists())
            m->PostLoad(mode);
    }
};

AudioModule* s_Module = nullptr;

template <class T> void Record()
{
    RegisterClassCallbacks(T::GetClassIDStatic(), &T::RegisterClassInfo, nullptr, nullptr, nullptr);
}
} // namespace

void RecordAudioClasses()
{
    Record<AudioManager>();
    Record<AudioListener>();
    Record<AudioSource>();
    Record<AudioClip>();
    Record<AudioBehaviour>();
    Record<AudioReverbFilter>();
    Record<AudioHighPassFilter>();
    Record<AudioChorusFilter>();
    Record<AudioReverbZone>();
    Record<AudioEchoFilter>();
    Record<AudioLowPassFilter>();
    Record<AudioDistortionFilter>();
    Record<AudioFilter>();
}

void RegisterAudioModule()
{
    if (s_Module)
        return;
    RegisterModuleCallbacks(&RecordAudioClasses, nullptr);
    s_Module = new AudioModule();
    AudioScriptFilter::Install();
    SetAudioInterface(s_Module);
    PlayerFrameServices& s = GetPlayerFrameServices();
    s.audioFixedUpdate = [] { s_Module->FixedUpdate(); };
    s.audioUpdate = [] { s_Module->Update(); };
    PlayerRuntimeServices& r = GetPlayerRuntimeServices();
    r.audioExists = [] { return GetAudioManagerIfExists() != nullptr; };
    r.audioSetPaused = [](bool paused) { s_Module->SetPause(paused); };
}
