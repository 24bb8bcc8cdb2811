/*
 * Turns audio from four kinds of source (bytes in memory, a range of a resource file, a script
 * callback or a download) into kit sounds and hands out channels that play them. LoadSound is the
 * common path: it drops the old sounds, lets CreateMainSound build one from the current source,
 * and reads the real format back. A sample needs one sound for all playbacks, while streams get a
 * list of instances that CreateChannel reuses and extends. m_LoadState is 0 while a sound is
 * loaded and 3 when there is none, which IsReadyToPlay uses to retry downloads.
 */
#include "Runtime/Audio/AudioClip.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/CacheReaderBase.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Player/Loading/WWW.h"
#include "Runtime/Player/Serialize/PersistentManager.h"

using namespace AudioKit;

IMPLEMENT_OBJECT_SERIALIZE(AudioClip)

namespace
{
// Both hooks are shared by all clips; each call passes the clip it is meant for.
AudioClip::PCMReadHook s_ReadHook = nullptr;
AudioClip::PCMSetPositionHook s_SetPositionHook = nullptr;

// For a memory clip with m_Stream 1, these types are created as compressed samples that many
// channels can share, and other types as streams.
bool IsCompressedSampleType(int type)
{
    switch (type)
    {
    case 2:
    case 9:
    case kTypeIT:
    case kTypeMOD:
    case kTypeMPEG:
    case kTypeS3M:
    case kTypeWAV:
    case kTypeXM:
    case 22:
        return true;
    default:
        return false;
    }
}

bool NeedsAccurateTime(int type)
{
    return type == kTypeIT || type == kTypeMOD || type == kTypeMPEG || type == kTypeS3M || type == kTypeXM;
}
} // namespace

void AudioClip::SetScriptReaderHooks(PCMReadHook read, PCMSetPositionHook setPosition)
{
    s_ReadHook = read;
    s_SetPositionHook = setPosition;
}

AudioClip::AudioClip(MemLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

AudioClip::~AudioClip()
{
    // The sounds go first: those made from the download read through it, so it has to be held
    // until they are released.
    ReleaseSounds();
    if (m_Download)
        m_Download->Release();
    m_Download = nullptr;
}

// Only the settings go back to their defaults. Sounds already created stay until ReleaseSounds.
void AudioClip::Reset()
{
    Super::Reset();
    m_Format = 0;
    m_Type = 0;
    m_3D = true;
    m_UseHardware = false;
    m_Stream = 0;
}

void AudioClip::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // With the bit of value 4 set in the mode, the clip is loaded without creating its sound.
    if (!(mode & 4))
        LoadSound();
}

// The first source that applies decides how the sound is opened, in the same order in which
// CreateMainSound looks for one. The two have to stay in step, because the open flags tell the kit
// how to take the name or data pointer it is given.
uint32_t AudioClip::GetSoundMode() const
{
    uint32_t mode =
        kMode3DCustomRolloff | kModeMPEGSearch | kModeSoftware | kModeLoopNormal | (m_3D ? kMode3D : kMode2D);
    if (m_FromDownload)
        mode |= kModeCreateStream;
    else if (m_ScriptReader)
        mode |= kModeOpenUser | (m_ScriptReaderStream ? (uint32_t)kModeCreateStream : 0u);
    else if (IsStreamedResource())
        mode |= kModeCreateStream;
    else if (m_Stream == 1)
        mode |= kModeOpenMemory | (IsCompressedSampleType(m_Type) ? kModeCreateCompressedSample : kModeCreateStream);
    else
        mode |= kModeOpenMemory;
    if (NeedsAccurateTime(m_Type))
        mode |= kModeAccurateTime;
    return mode;
}

// Returns a new sound that the caller has to keep and release, or null. LoadSound uses it for the
// main sound and CreateChannel for extra stream instances, so it must leave the existing sounds
// alone.
Sound* AudioClip::CreateMainSound()
{
    AudioManager* manager = GetAudioManagerIfExists();
    if (!manager || !manager->HasSystem())
        return nullptr;
    if (m_FromDownload)
    {
        // A download clip whose download is gone gets no new sound; a
        // fully loaded one waits for the whole body.
        if (!m_Download || (!m_DownloadStream && m_Download->GetProgress() < 1.0f))
            return nullptr;
        return CreateSoundFromDownload();
    }
    uint32_t mode = GetSoundMode();
    CreateSoundExInfo info{};
    info.suggestedsoundtype = m_Type;
    info.format = m_Format;
    info.defaultfrequency = m_Frequency;
    info.numchannels = m_Channels;
    info.userdata = this;
    if (m_ScriptReader)
    {
        info.format = kFormatPCMFloat;
        // The length is in bytes, four for each float: 44100 samples of 2 channels make 352800.
        // InitPCMReader has already made sure that the product fits 32 bits.
        info.length = (unsigned)m_ScriptReaderLength * (unsigned)std::max(1, m_Channels) * 4u;
        info.pcmreadcallback = PCMReadCallback;
        info.pcmsetposcallback = PCMSetPosCallback;
        Sound* sound = manager->CreateSound(GetName(), mode, &info, m_UseHardware);
        if (sound)
            sound->setUserData(this);
        return sound;
    }
    if (IsStreamedResource())
    {
        // The kit reads the clip's bytes from the resource file as it plays.
        info.length = m_ResourceSize;
        info.fileoffset = m_ResourceOffset;
        Sound* sound = manager->CreateSound(m_ResourcePath.c_str(), mode, &info, m_UseHardware);
        if (sound)
            sound->setUserData(this);
        return sound;
    }
    if (m_AudioData.empty())
        return nullptr;
    // A stream clip keeps these bytes, since CreateChannel may need another sound from them. A
    // sample clip gives them up below, after which they can no longer serve to reload it.
    info.length = (unsigned)m_AudioData.size();
    Sound* sound = manager->CreateSound(reinterpret_cast<const char*>(m_AudioData.data()), mode, &info, m_UseHardware);
    if (!sound)
        return nullptr;
    sound->setUserData(this);
    // The kit has decoded or copied the bytes of a sample.
    if (!(mode & kModeCreateStream))
        std::vector<uint8_t>().swap(m_AudioData);
    return sound;
}

// Returns false when the reader has no streamed resource image, so the data has to come from
// elsewhere. True means that the reference was consumed, even if it was then refused and the clip
// stays silent. The image selection is cleared on both paths so that it does not outlast this
// call.
bool AudioClip::TransferStreamedResource(BinaryStreamReader& reader)
{
    CachedReader& cache = reader.GetCachedReader();
    if (!cache.SelectResourceImage(kResourceImageStreamed))
    {
        cache.ClearActiveResourceImage();
        return false;
    }
    uint32_t size = 0, offset = 0;
    // The size comes before the offset in the data.
    reader.ReadRaw(&size, sizeof size);
    reader.ReadRaw(&offset, sizeof offset);
    StreamingInfo info;
    cache.GetStreamingInfo(offset, size, info);
    cache.ClearActiveResourceImage();
    m_AudioData.clear();
    if (reader.HasFailed())
        return true;
    // A reference past the end of its file (or to no file) is refused here,
    // so the kit never reads outside it.
    const uint64_t fileSize = info.path.empty() ? 0 : FileSizeAtPath(info.path);
    // The sum is taken in 64 bits so that it cannot wrap. An offset of 900 with 200 bytes in a
    // file of 1000 reaches 1100 and is refused.
    if (size == 0 || (uint64_t)offset + size > fileSize)
    {
        ErrorStringObject(FormatString("The audio clip %s refers to %u bytes at offset %u of its resource file %s, "
                                       "which holds %llu bytes; the clip has no sound",
                                       GetName(), size, offset, info.path.c_str(), (unsigned long long)fileSize),
                          GetInstanceID());
        return true;
    }
    m_ResourcePath = info.path;
    m_ResourceOffset = offset;
    m_ResourceSize = size;
    return true;
}

// Worth asking before LoadSound, which releases the current sound before it tries to build the
// next and so would lose one that has no source left.
bool AudioClip::CanReloadSound() const
{
    return !m_AudioData.empty() || IsStreamedResource() || m_ScriptReader || m_FromDownload;
}

size_t AudioClip::GetRuntimeMemorySize() const
{
    size_t size = Super::GetRuntimeMemorySize();
    AudioManager* manager = GetAudioManagerIfExists();
    unsigned soundBytes = 0;
    if (m_Sound)
        m_Sound->getMemoryUsed(&soundBytes);
    // A file stream is counted by the kit's stream buffer in place of the sound's own figure. For
    // memory clips with m_Stream 1, the bytes the clip still holds count too, by capacity because
    // that is what the vector has allocated.
    if (m_Stream == 2)
    {
        // A stream from its resource file holds the kit's stream file buffer.
        unsigned buffer = 0, unit = 0;
        if (manager && manager->HasSystem())
            manager->GetSystem()->getStreamBufferSize(&buffer, &unit);
        return size + buffer;
    }
    if (m_Stream == 1)
    {
        if (m_Type == 9 || m_Type == 22)
            return size + m_AudioData.capacity();
        if (m_Type == kTypeOggVorbis)
            return size + m_AudioData.capacity() + soundBytes;
    }
    return size + soundBytes;
}

// Returns false with no sound and m_LoadState at 3 when nothing could be created. On success, the
// channel count, bit depth, frequency and 3D flag come from the sound itself and replace what the
// clip was set up with.
bool AudioClip::LoadSound()
{
    ReleaseSounds();
    m_Sound = CreateMainSound();
    if (!m_Sound)
        return false;
    m_LoadState = 0;
    uint32_t mode = 0;
    m_Sound->getMode(&mode);
    // The main sound of a software stream enters the list with an empty channel, which
    // CreateChannel takes as free, so the first playback uses it.
    if ((mode & kModeCreateStream) && !m_UseHardware)
        m_StreamInstances.push_back({m_Sound, Channel()});
    int type = 0, format = 0;
    m_Sound->getFormat(&type, &format, &m_Channels, &m_BitsPerSample);
    // A type and format that are both known are kept. If either is zero, both are taken from the
    // kit so that they match each other.
    if (m_Type == 0 || m_Format == 0)
    {
        m_Type = type;
        m_Format = format;
    }
    float frequency = 0;
    m_Sound->getDefaults(&frequency, nullptr, nullptr, nullptr);
    m_Frequency = (int)frequency;
    m_3D = (mode & kMode3D) != 0;
    return true;
}

void AudioClip::ReleaseSounds()
{
    if (m_StreamInstances.empty())
    {
        if (m_Sound)
            m_Sound->release();
    }
    else
    {
        // A main sound that is in this list is released here; releasing it through m_Sound as well
        // would free it twice. Each channel is stopped before the sound it plays goes away.
        for (auto& instance : m_StreamInstances)
        {
            instance.channel.stop();
            instance.sound->release();
        }
        m_StreamInstances.clear();
    }
    m_Sound = nullptr;
    m_LoadState = 3;
}

bool AudioClip::InitFromMemory(const void* data, size_t size, bool threeD, bool useHardware, int streamMode,
                               bool fromDownload, int type, int format)
{
    m_3D = threeD;
    m_UseHardware = useHardware;
    m_Stream = streamMode;
    m_Type = type;
    m_Format = format;
    (void)fromDownload;
    // The bytes are copied, so the caller's buffer is no longer needed after the call.
    m_AudioData.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    return LoadSound();
}

bool AudioClip::InitPCMReader(const char* name, int lengthSamples, int channels, int frequency, bool threeD,
                              bool stream)
{
    Reset();
    // The old sounds go before the arguments are checked, so a refused call leaves the clip
    // without a sound.
    ReleaseSounds();
    if (lengthSamples <= 0 || channels <= 0 || channels > 16 || frequency <= 0)
    {
        ErrorString(FormatString("Cannot create the audio clip %s: its length, channels and frequency must be "
                                 "positive (%d, %d, %d)",
                                 name ? name : "", lengthSamples, channels, frequency));
        return false;
    }
    // The kit takes the clip's length in bytes as 32 bits.
    if ((uint64_t)lengthSamples * (uint64_t)channels * 4u > UINT32_MAX)
    {
        // Two channels reach the limit at 536870912 samples: times 2 channels and 4 bytes that is
        // 4294967296, one more than 32 bits hold.
        ErrorString(FormatString("Cannot create the audio clip %s: %d samples of %d channels do not fit in 4 GB",
                                 name ? name : "", lengthSamples, channels));
        return false;
    }
    // All of this has to be set before LoadSound, because the open mode, the byte length and the
    // sound's name are taken from these fields.
    m_ScriptReader = true;
    m_ScriptReaderLength = lengthSamples;
    m_ScriptReaderStream = stream;
    m_Channels = channels;
    m_Frequency = frequency;
    m_3D = threeD;
    m_Format = kFormatPCMFloat;
    m_BitsPerSample = 32;
    SetName(name ? name : "");
    return LoadSound();
}

// The clip takes the sound over and will release it later. It must not be null, nor the sound the
// clip already holds, since that one is released first. The type is read only because the call
// reports it; m_Type keeps its value.
void AudioClip::AttachSound(Sound* sound)
{
    ReleaseSounds();
    m_Sound = sound;
    m_LoadState = 0;
    int type = 0;
    sound->getFormat(&type, &m_Format, &m_Channels, &m_BitsPerSample);
    float frequency = 0;
    sound->getDefaults(&frequency, nullptr, nullptr, nullptr);
    m_Frequency = (int)frequency;
    sound->setUserData(this);
}

// Meant to be asked repeatedly: while a download clip has no sound, each call tries to load it
// again. Other clips answer true even without a sound, so CreateChannel can still return an empty
// channel.
bool AudioClip::IsReadyToPlay()
{
    if (!m_FromDownload || m_LoadState == 0)
        return true;
    if (LoadSound())
        return true;
    m_LoadState = 3;
    return false;
}

Channel AudioClip::CreateChannel()
{
    AudioManager* manager = GetAudioManagerIfExists();
    if (!manager || !m_Sound)
        return Channel();
    uint32_t mode = 0;
    m_Sound->getMode(&mode);
    Channel channel;
    // A sample can sound on several channels at once, so all playbacks share the main sound.
    if (!(mode & kModeCreateStream))
        channel = manager->PlaySound(m_Sound, true);
    else
    {
        // A stream plays once at a time: each playback takes a free instance
        // or a new sound of its own.
        StreamInstance* free = nullptr;
        for (auto& instance : m_StreamInstances)
        {
            bool playing = false;
            // An instance is free if it never had a channel, if its handle can no longer be
            // queried, or if it has stopped playing.
            if (instance.channel.isNull() || instance.channel.isPlaying(&playing) != kOK || !playing)
            {
                free = &instance;
                break;
            }
        }
        if (free)
        {
            // Replaying the instance ends its old channel; the source that
            // held it sees the handle gone.
            channel = manager->PlaySound(free->sound, true);
            free->channel = channel;
        }
        else if (Sound* sound = CreateMainSound())
        {
            // The new instance stays in the list for reuse until ReleaseSounds, so the list grows
            // to the largest number of simultaneous playbacks.
            channel = manager->PlaySound(sound, true);
            m_StreamInstances.push_back({sound, channel});
        }
    }
    if (!channel.isNull())
        channel.setMode(m_3D ? kMode3D : kMode2D);
    return channel;
}

// Counts samples per channel, so a stereo clip holds twice as many values. Without a sound the
// answer is 0.
unsigned AudioClip::GetSampleCount() const
{
    unsigned length = 0;
    if (m_Sound)
        m_Sound->getLength(&length, kTimeUnitPCM);
    return length;
}

float AudioClip::GetLengthSeconds() const
{
    // The length comes in whole milliseconds, which limits the precision of the result.
    unsigned length = 0;
    if (m_Sound)
        m_Sound->getLength(&length, kTimeUnitMS);
    return (float)length / 1000.0f;
}

// Asks the sound itself and not m_Stream, so it also holds for downloads and attached sounds.
bool AudioClip::IsStreamedSound() const
{
    uint32_t mode = 0;
    if (m_Sound)
        m_Sound->getMode(&mode);
    return (mode & kModeCreateStream) != 0;
}

// Locks a range given in samples per channel and describes it as up to two blocks, the second used
// only when its pointer is set. On success the caller has to unlock with the same pointers and
// byte counts; on failure nothing is locked.
bool AudioClip::LockSamples(int count, int offsetSamples, bool reading, LockedSamples& locked)
{
    if (!m_Sound || count <= 0)
        return false;
    if (IsStreamedSound())
    {
        ErrorStringObject(reading ? "Cannot get data from streamed sample" : "Cannot set data on streamed sample",
                          GetInstanceID());
        return false;
    }
    unsigned samples = GetSampleCount();
    if ((unsigned)count > samples)
    {
        if (reading)
            WarningStringObject(
                FormatString("Data longer than the AudioClip: %s. %i sample(s) copied", GetName(), (int)samples),
                GetInstanceID());
        else
            WarningStringObject(FormatString("Data too long to fit the audioclip: %s. %i sample(s) discarded",
                                             GetName(), count - (int)samples),
                                GetInstanceID());
        // The limit is the whole clip's length and does not depend on the offset. Asking for 150
        // samples of a clip of 100 goes on with 100.
        count = (int)samples;
    }
    int bytesPerSample = BytesPerSample(m_Format);
    // A format without a fixed sample size has no byte positions to compute, and the zero would
    // also be a divisor below.
    if (bytesPerSample == 0)
    {
        ErrorStringObject("Conversion from this format NOT supported", GetInstanceID());
        return false;
    }
    // One sample for every channel: 16-bit stereo takes 2 * 2 = 4 bytes, so an offset of 10
    // samples is byte 40.
    unsigned frameBytes = (unsigned)(bytesPerSample * m_Channels);
    // An offset whose byte position passes 32 bits lies past any clip (it
    // must not wrap around to the clip's start); a negative one before it.
    uint64_t offsetBytes = offsetSamples < 0 ? UINT64_MAX : (uint64_t)offsetSamples * frameBytes;
    Result r = offsetBytes > UINT32_MAX
                   ? kErrInvalidParam
                   : m_Sound->lock((unsigned)offsetBytes, (unsigned)count * frameBytes, &locked.first, &locked.second,
                                   &locked.firstBytes, &locked.secondBytes);
    if (r != kOK)
    {
        ErrorStringObject(AudioKit::ResultText(r), GetInstanceID());
        return false;
    }
    // These count single channel values: 400 bytes of 16-bit stereo are 100 samples but 200
    // floats.
    locked.firstFloats = locked.firstBytes / (unsigned)bytesPerSample;
    locked.secondFloats = locked.secondBytes / (unsigned)bytesPerSample;
    return true;
}

// The buffer needs room for count times the channel count. When the count is cut to the clip's
// length, the rest of the buffer is left untouched.
bool AudioClip::GetData(float* data, int count, int offsetSamples)
{
    LockedSamples locked;
    if (!LockSamples(count, offsetSamples, true, locked))
        return false;
    NativeToFloatSamples(locked.first, m_Format, locked.firstFloats, data);
    if (locked.second)
        NativeToFloatSamples(locked.second, m_Format, locked.secondFloats, data + locked.firstFloats);
    m_Sound->unlock(locked.first, locked.second, locked.firstBytes, locked.secondBytes);
    return true;
}

bool AudioClip::SetData(const float* data, int count, int offsetSamples)
{
    LockedSamples locked;
    if (!LockSamples(count, offsetSamples, false, locked))
        return false;
    // The source is read on from where the first block ended, so the two blocks together take one
    // unbroken run of floats.
    FloatToNativeSamples(data, m_Format, locked.firstFloats, locked.first);
    if (locked.second)
        FloatToNativeSamples(data + locked.firstFloats, m_Format, locked.secondFloats, locked.second);
    m_Sound->unlock(locked.first, locked.second, locked.firstBytes, locked.secondBytes);
    return true;
}

// Fills the kit's buffer from the script hook. The hook gets the number of floats over all
// channels, so 4096 bytes are 1024 floats or 512 stereo samples. Without a hook or a clip the
// buffer is zeroed, because the kit would otherwise play whatever it contained.
Result AudioClip::PCMReadCallback(Sound* sound, void* data, unsigned bytes)
{
    void* user = nullptr;
    sound->getUserData(&user);
    auto* clip = static_cast<AudioClip*>(user);
    if (clip && s_ReadHook)
        s_ReadHook(*clip, static_cast<float*>(data), (int)(bytes / 4));
    else
        memset(data, 0, bytes);
    return kOK;
}

Result AudioClip::PCMSetPosCallback(Sound* sound, int, unsigned position, unsigned)
{
    void* user = nullptr;
    sound->getUserData(&user);
    auto* clip = static_cast<AudioClip*>(user);
    // There is no buffer to fill here, so a missing hook just means that the move goes unreported.
    if (clip && s_SetPositionHook)
        s_SetPositionHook(*clip, (int)position);
    return kOK;
}

int AudioClip::GetTypeFromURL(const std::string& url)
{
    // The query and fragment are cut first so that a dot or slash in them is not taken for part of
    // the path: "song.MP3?x=1.ogg" is MPEG.
    std::string path = url.substr(0, url.find_first_of("?#"));
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of('/');
    // A dot before the last slash belongs to a folder, so "v1.2/track" has no extension and gives
    // 0.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return 0;
    std::string ext = path.substr(dot + 1);
    // The cast matters because tolower is undefined for negative values other than EOF, which a
    // plain char can hold.
    for (char& c : ext)
        c = (char)std::tolower((unsigned char)c);
    if (ext == "ogg")
        return kTypeOggVorbis;
    if (ext == "mp2" || ext == "mp3")
        return kTypeMPEG;
    if (ext == "wav")
        return kTypeWAV;
    if (ext == "it")
        return kTypeIT;
    if (ext == "xm")
        return kTypeXM;
    if (ext == "s3m")
        return kTypeS3M;
    if (ext == "mod")
        return kTypeMOD;
    return 0;
}

bool AudioClip::IsSupportedAudioURL(const std::string& url)
{
    int type = GetTypeFromURL(url);
    // Ogg Vorbis is recognized but counts as unsupported, in line with InitFromDownload, which
    // refuses it.
    return type != 0 && type != kTypeOggVorbis;
}

namespace
{
// A read cursor over a download's bytes.
struct DownloadCursor
{
    AudioClip* clip;
    // The cursor takes no reference of its own and relies on the one the clip holds in m_Download.
    WWW* download;
    uint64_t position;
    // Set once at opening; an estimate if the transfer was still running then.
    uint64_t size;
};

// Serves only the text of an error message; the type itself is decided by GetTypeFromURL.
std::string LowerExtension(const std::string& url)
{
    std::string path = url.substr(0, url.find_first_of("?#"));
    size_t dot = path.find_last_of('.');
    std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
    for (char& c : ext)
        c = (char)std::tolower((unsigned char)c);
    return ext;
}
} // namespace

// True means that the download was accepted, not that a sound exists yet. A refused download
// leaves the clip as it was, since all checks come before the first change.
bool AudioClip::InitFromDownload(WWW* download, bool stream, int type)
{
    if (!download)
        return false;
    std::string url = download->GetUrl() ? download->GetUrl() : "";
    // A type given by the caller wins over the extension.
    if (type == 0)
        type = GetTypeFromURL(url);
    if (type == 0)
    {
        ErrorStringObject(
            FormatString("Unable to determine the audio type from the URL (%s) . Please specify the type.",
                         url.c_str()),
            GetInstanceID());
        return false;
    }
    if (stream && (type == kTypeIT || type == kTypeMOD || type == kTypeS3M || type == kTypeXM))
    {
        ErrorStringObject("Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded "
                          "before they can play.",
                          GetInstanceID());
        return false;
    }
    if (type == kTypeOggVorbis)
    {
        ErrorStringObject(
            FormatString("Streaming of '%s' on this platform is not supported", LowerExtension(url).c_str()),
            GetInstanceID());
        return false;
    }
    // The new reference is taken before the old one is dropped, so passing the download the clip
    // already holds cannot free it in between.
    download->Retain();
    if (m_Download)
        m_Download->Release();
    m_Download = download;
    m_FromDownload = true;
    m_DownloadStream = stream;
    m_Type = type;
    m_LoadState = 3;
    LoadSound(); // succeeds later through IsReadyToPlay when the body is not there yet
    return true;
}

// Expects m_Download to be set, which CreateMainSound has checked. The kit gets the bytes through
// the four callbacks below, and DownloadOpen finds the clip through the user data.
Sound* AudioClip::CreateSoundFromDownload()
{
    AudioManager* manager = GetAudioManagerIfExists();
    if (!manager || !manager->HasSystem())
        return nullptr;
    uint32_t mode = kMode3DCustomRolloff | kModeLoopNormal;
    if (m_Type == kTypeRaw)
        mode |= kModeOpenRaw;
    mode |= m_3D ? (kMode3D | kModeSoftware) : (kMode2D | kModeSoftware);
    mode |= m_Type == kTypeMPEG ? kModeMPEGSearch : kModeIgnoreTags;
    mode |= m_DownloadStream ? kModeCreateStream : kModeCreateSample;
    CreateSoundExInfo info{};
    info.suggestedsoundtype = m_Type;
    info.format = m_Format;
    info.defaultfrequency = m_Frequency;
    info.numchannels = m_Channels;
    info.decodebuffersize = 16384;
    info.userdata = this;
    info.useropen = DownloadOpen;
    info.userclose = DownloadClose;
    info.userread = DownloadRead;
    info.userseek = DownloadSeek;
    Sound* sound = manager->CreateSound(m_Download->GetUrl(), mode, &info, false);
    if (sound)
        sound->setUserData(this);
    return sound;
}

// A not-ready answer makes the creation fail for now, and IsReadyToPlay tries again later. On
// success the kit owns a cursor that DownloadClose deletes.
Result AudioClip::DownloadOpen(const char*, int, unsigned* fileSize, void** handle, void** userData)
{
    auto* clip = static_cast<AudioClip*>(*userData);
    WWW* download = clip ? clip->m_Download : nullptr;
    if (!download)
        return kErrInvalidParam;
    // The four figures are read under one lock so that they describe the same moment of a running
    // transfer.
    download->LockPartialData();
    const uint64_t downloaded = download->GetPartialSize();
    const float progress = download->GetProgress();
    const bool done = download->IsTransferDone();
    const uint64_t announced = download->GetExpectedSize();
    download->UnlockPartialData();
    // Nothing yet, or no progress to estimate the size from: not ready.
    if (downloaded == 0 || !(progress > 0.0f))
        return kErrNotReady;
    // A finished download that lies about its length is refused.
    if (done && announced != 0 && announced != downloaded)
    {
        ErrorStringObject(FormatString("The download of %s ended with %llu of the %llu bytes it announced; its audio "
                                       "clip is refused",
                                       download->GetUrl(), (unsigned long long)downloaded,
                                       (unsigned long long)announced),
                          clip->GetInstanceID());
        return kErrFileBad;
    }
    // An unfinished body is sized from its progress: 300000 bytes at 0.25 give 1200000. Capping
    // the progress at 1 keeps the estimate from falling below what has already arrived.
    uint64_t size = done ? downloaded : (uint64_t)((double)downloaded / (double)std::min(progress, 1.0f));
    if (size > 0xffffffffull)
        return kErrFileBad;
    *fileSize = (unsigned)size;
    *handle = new DownloadCursor{clip, download, 0, size};
    return kOK;
}

Result AudioClip::DownloadClose(void* handle, void*)
{
    delete static_cast<DownloadCursor*>(handle);
    return kOK;
}

Result AudioClip::DownloadRead(void* handle, void* buffer, unsigned sizeBytes, unsigned* bytesRead, void*)
{
    auto* cursor = static_cast<DownloadCursor*>(handle);
    *bytesRead = 0;
    WWW* download = cursor->download;
    // The lock is held through the copy, since the data may still be growing.
    download->LockPartialData();
    const uint64_t downloaded = download->GetPartialSize();
    const bool done = download->IsTransferDone();
    Result result = kOK;
    if (cursor->position >= downloaded)
        // Past the bytes that came: the end once the transfer is over.
        result = done ? kErrFileEOF : kErrNotReady;
    else
    {
        // Never copies beyond what has arrived: at position 1000 of 1500 bytes, a request for 1024
        // gets 500.
        uint64_t n = std::min<uint64_t>(sizeBytes, downloaded - cursor->position);
        memcpy(buffer, download->GetPartialData() + cursor->position, (size_t)n);
        cursor->position += n;
        *bytesRead = (unsigned)n;
        if (n < sizeBytes)
            result = kErrFileEOF;
    }
    download->UnlockPartialData();
    return result;
}

Result AudioClip::DownloadSeek(void* handle, unsigned position, void*)
{
    auto* cursor = static_cast<DownloadCursor*>(handle);
    // Streamed downloads refuse every seek. For the others, the position just behind the last byte
    // is allowed, and a read from there copies nothing.
    if (cursor->clip->m_DownloadStream || position > cursor->size)
        return kErrFileCouldNotSeek;
    cursor->position = position;
    return kOK;
}
