#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Audio/AudioKit.h"
#include "Runtime/Audio/AudioTransferHelpers.h"
#include "Runtime/Core/TagManager/NamedObject.h"

// The sound asset: encoded sound bytes (or a script-fed sample generator)
// turned into a kit sound, handing out paused kit channels for sources.
class WWW;

class AudioClip : public NamedObject
{
    DECLARE_OBJECT_CLASS(AudioClip, NamedObject, 83, "AudioClip", false)
public:
    AudioClip(MemLabel label, ObjectCreationMode mode);
    ~AudioClip() override;

    void Reset() override;
    void PostLoad(int mode) override;
    // The object's size plus the kit memory its sound holds.
    size_t GetRuntimeMemorySize() const override;
    DECLARE_OBJECT_SERIALIZE()

    bool LoadSound();
    void ReleaseSounds();
    bool InitFromMemory(const void* data, size_t size, bool threeD, bool useHardware, int streamMode, bool fromDownload,
                        int type, int format);
    // Binds the clip to a download (the audio type 0 takes the type from the
    // URL); false with the error logged when the type cannot be used.
    bool InitFromDownload(WWW* download, bool stream, int type);
    WWW* GetDownload() const { return m_Download; }
    bool InitPCMReader(const char* name, int lengthSamples, int channels, int frequency, bool threeD, bool stream);
    void AttachSound(AudioKit::Sound* sound);
    bool IsReadyToPlay();
    AudioKit::Channel CreateChannel();

    unsigned GetSampleCount() const;
    float GetLengthSeconds() const;
    int GetChannels() const { return m_Channels; }
    int GetFrequency() const { return m_Frequency; }
    int GetBitsPerSample() const { return m_BitsPerSample; }
    bool IsStreamedSound() const;
    bool Is3D() const { return m_3D; }
    void Set3D(bool threeD) { m_3D = threeD; }
    AudioKit::Sound* GetSound() const { return m_Sound; }
    // A clip whose bytes lie in a streamed resource file: that file, and the
    // bytes' offset and size in it.
    bool IsStreamedResource() const { return !m_ResourcePath.empty(); }
    const std::string& GetResourcePath() const { return m_ResourcePath; }
    uint32_t GetResourceOffset() const { return m_ResourceOffset; }
    uint32_t GetResourceSize() const { return m_ResourceSize; }
    // Whether the clip can make its sound again by itself (its bytes, its
    // resource file, its reader or its download); a clip without becomes
    // whole again only by reading it from its file.
    bool CanReloadSound() const;
    int GetLoadState() const { return m_LoadState; }

    // Samples per channel `count` from `offsetSamples`, interleaved floats.
    bool GetData(float* data, int count, int offsetSamples);
    bool SetData(const float* data, int count, int offsetSamples);

    // A script-reader clip's callbacks (set by the scripting layer):
    // fill `data` with `count` floats, or move to `position`.
    typedef void (*PCMReadHook)(AudioClip& clip, float* data, int count);
    typedef void (*PCMSetPositionHook)(AudioClip& clip, int position);
    static void SetScriptReaderHooks(PCMReadHook read, PCMSetPositionHook setPosition);

    // Sound type from a URL's extension (0 when unknown).
    static int GetTypeFromURL(const std::string& url);
    static bool IsSupportedAudioURL(const std::string& url);

    int m_Format = 0;
    int m_Type = 0;
    bool m_3D = true;
    bool m_UseHardware = false;
    int m_Stream = 0;
    std::vector<uint8_t> m_AudioData;

private:
    // The read pass of a clip streamed from a resource file: (size, offset)
    // in the reader's streamed resource image in place of the bytes. False
    // when the reader has no such image (the bytes follow in the stream).
    template <class TransferFunction> bool TransferStreamedResource(TransferFunction&) { return false; }
    bool TransferStreamedResource(BinaryStreamReader& reader);
    AudioKit::Sound* CreateMainSound();
    AudioKit::Sound* CreateSoundFromDownload();
    static AudioKit::Result DownloadOpen(const char* name, int unicode, unsigned* fileSize, void** handle,
                                         void** userData);
    static AudioKit::Result DownloadClose(void* handle, void* userData);
    static AudioKit::Result DownloadRead(void* handle, void* buffer, unsigned sizeBytes, unsigned* bytesRead,
                                         void* userData);
    static AudioKit::Result DownloadSeek(void* handle, unsigned position, void* userData);
    uint32_t GetSoundMode() const;
    static AudioKit::Result PCMReadCallback(AudioKit::Sound* sound, void* data, unsigned bytes);
    static AudioKit::Result PCMSetPosCallback(AudioKit::Sound* sound, int, unsigned position, unsigned);

    // The clip's PCM data locked for GetData (reading) or SetData: `count`
    // samples per channel from `offsetSamples`, clamped to the clip with a
    // warning. The lock's two parts, their bytes and their floats.
    struct LockedSamples
    {
        void* first = nullptr;
        void* second = nullptr;
        unsigned firstBytes = 0, secondBytes = 0;
        unsigned firstFloats = 0, secondFloats = 0;
    };
    // False, after an error, when the clip cannot be locked so.
    bool LockSamples(int count, int offsetSamples, bool reading, LockedSamples& locked);

    struct StreamInstance
    {
        AudioKit::Sound* sound;
        AudioKit::Channel channel;
    };
    int m_Frequency = 0;
    int m_Channels = 0;
    int m_BitsPerSample = 0;
    AudioKit::Sound* m_Sound = nullptr;
    int m_LoadState = 3;
    bool m_ScriptReader = false;
    int m_ScriptReaderLength = 0;
    bool m_ScriptReaderStream = true;
    std::vector<StreamInstance> m_StreamInstances;
    WWW* m_Download = nullptr;
    bool m_FromDownload = false;
    bool m_DownloadStream = false;
    std::string m_ResourcePath;
    uint32_t m_ResourceOffset = 0;
    uint32_t m_ResourceSize = 0;
};

enum
{
    kAudioClipMetaFlags = 0x10
};

template <class TransferFunction> void AudioClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    const int32_t target = AudioTransferTarget(transfer);
    if (IsAudioCompactTarget(target))
    {
        // The compact targets' layout: sample count, 3D flag, the bytes.
        int32_t samples = (int32_t)GetSampleCount();
        transfer.Transfer(samples, "m_SampleCount");
        transfer.Transfer(m_3D, "m_3D");
        if (target == kAudioCompactTargetB)
            transfer.Align();
        transfer.Transfer(m_AudioData, "m_AudioData");
        transfer.Align();
        return;
    }
    transfer.Transfer(m_Format, "m_Format", kAudioClipMetaFlags);
    transfer.Transfer(m_Type, "m_Type", kAudioClipMetaFlags);
    transfer.Transfer(m_3D, "m_3D", kAudioClipMetaFlags);
    transfer.Transfer(m_UseHardware, "m_UseHardware", kAudioClipMetaFlags);
    transfer.Align();
    transfer.Transfer(m_Stream, "m_Stream", kAudioClipMetaFlags);
    if (transfer.IsReading())
        m_ResourcePath.clear();
    if (!(m_Stream == 2 && TransferStreamedResource(transfer)))
        transfer.Transfer(m_AudioData, "m_AudioData");
    transfer.Align();
}
