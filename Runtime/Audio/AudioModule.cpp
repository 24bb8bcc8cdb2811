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
#include "Runtime/Player/Loading/WWW.h"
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
    Object* CreateAudioClipFromDownload(void* download, bool threeD, bool stream, int audioType) override
    {
        auto* clip = static_cast<AudioClip*>(
            CreateObjectFromClassID(AudioClip::GetClassIDStatic(), 0, kMemAudio, kCreateObjectDefault));
        clip->Reset();
        clip->Set3D(threeD);
        if (!clip->InitFromDownload(static_cast<WWW*>(download), stream, audioType))
        {
            DeleteObject(clip);
            return nullptr;
        }
        return clip;
    }
    Object* CreateAudioClipFromMovieDownload(void* download) override
    {
        auto* www = static_cast<WWW*>(download);
        if (!www || !www->IsDataReady())
            return nullptr;
        auto* clip = static_cast<AudioClip*>(
            CreateObjectFromClassID(AudioClip::GetClassIDStatic(), 0, kMemAudio, kCreateObjectDefault));
        clip->Reset();
        std::string url = www->GetUrl() ? www->GetUrl() : "";
        clip->SetName(url.substr(url.find_last_of('/') + 1).c_str());
        if (!clip->InitFromMemory(www->GetData(), www->GetSize(), false, false, 1, false, AudioKit::kTypeOggVorbis,
                                  AudioKit::kFormatPCM16))
        {
            DeleteObject(clip);
            return nullptr;
        }
        return clip;
    }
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
    RegisterClassCallbacks(AudioListener::GetClassIDStatic(), &AudioListener::RegisterClassInfo,
                           &AudioListener::InitializeClass, nullptr, nullptr);
    RegisterClassCallbacks(AudioSource::GetClassIDStatic(), &AudioSource::RegisterClassInfo,
                           &AudioSource::InitializeClass, nullptr, nullptr);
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
