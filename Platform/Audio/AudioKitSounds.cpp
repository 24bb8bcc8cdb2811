// The audio kit's sounds, and its recording: each record driver plays a WAV file as its microphone.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/Audio/AudioKitInternal.h"

namespace AudioKit
{

// ---------------------------------------------------------------------------
// Sounds

namespace
{
// A user-fed sound: the engine's read callback fills its PCM in blocks of at
// most 16384 bytes (what one script array takes).
class UserDecoder : public Decoder
{
public:
    // createSound sets this once the Sound exists, which is after the decoder is built. Nothing
    // may read or seek before then, because both callbacks receive this pointer.
    Sound* sound = nullptr;
    SoundPCMReadCallback read = nullptr;
    SoundPCMSetPosCallback setPos = nullptr;
    // The next frame to deliver, counted in frames and not in bytes.
    int64_t position = 0;
    // Native PCM on its way to float. It is a member so that repeated readFloat calls can reuse
    // its memory.
    std::vector<uint8_t> scratch;

    // Returns the frames delivered, or 0 at the end. The callback's result is not looked at, so
    // every frame asked for counts as delivered.
    int64_t readNative(void* dst, int64_t n) override
    {
        // A length of zero or more caps the request: with 1000 frames and position 900, a request
        // for 300 becomes 100. A negative length means no cap. After a seek past the end the
        // difference is negative, and the test below turns it into 0 frames.
        if (frames >= 0)
            n = std::min<int64_t>(n, frames - position);
        if (n <= 0)
            return 0;
        size_t frameBytes = (size_t)(BytesPerSample(format) * channels);
        // Blocks hold whole frames only: a 4-byte frame gives 4096 frames a block, a 6-byte frame
        // gives 2730 (16380 bytes). The floor of 1 keeps the loop advancing even if one frame were
        // larger than a block.
        size_t maxFrames = std::max<size_t>(1, 16384 / frameBytes);
        auto* out = static_cast<uint8_t*>(dst);
        int64_t done = 0;
        while (done < n)
        {
            size_t chunk = (size_t)std::min<int64_t>(n - done, (int64_t)maxFrames);
            uint8_t* target = out + (size_t)done * frameBytes;
            // A sound without a read callback still plays for its full length, as zero bytes.
            if (read)
                read(sound, target, (unsigned)(chunk * frameBytes));
            else
                memset(target, 0, chunk * frameBytes);
            done += (int64_t)chunk;
        }
        position += n;
        return n;
    }
    int64_t readFloat(float* dst, int64_t n) override
    {
        // Float PCM needs no conversion, so the callback writes straight into the caller's buffer.
        if (format == kFormatPCMFloat)
            return readNative(dst, n);
        scratch.resize((size_t)n * BytesPerSample(format) * channels);
        int64_t got = readNative(scratch.data(), n);
        // Converts only what was read, counted in samples: 100 stereo frames are 200 values.
        NativeToFloat(scratch.data(), format, (size_t)(got * channels), dst);
        return got;
    }
    // Moves the position and tells the callback, in PCM frames. There is no range check here: a
    // position past the end shows up as 0 frames from the next read.
    bool seek(int64_t frame) override
    {
        position = frame;
        if (setPos)
            setPos(sound, 0, (unsigned)frame, kTimeUnitPCM);
        return true;
    }
};

// This is 2 GiB of native PCM. The checks use a plain "greater than", so a sample of exactly this
// size still passes.
constexpr uint64_t kMaxSampleBytes = 1ull << 31; // a decoded sample larger than this is refused

// Expects zero-terminated UTF-16 in the machine's byte order; the char pointer is only how the API
// passes it.
std::string Utf16ToUtf8(const char* data)
{
    std::string out;
    const auto* p = reinterpret_cast<const uint16_t*>(data);
    for (; *p; ++p)
    {
        uint32_t c = *p;
        // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        // Looking at p[1] stays inside the text, since at worst it is the terminator. The ++p
        // consumes the low half, so the loop does not meet it again.
        if (c >= 0xd800 && c < 0xdc00 && p[1] >= 0xdc00 && p[1] < 0xe000)
            c = 0x10000 + ((c - 0xd800) << 10) + (*++p - 0xdc00);
        // The size of the code point picks one to four bytes; 0xE9, for example, takes two and
        // becomes C3 A9.
        if (c < 0x80)
            out += (char)c;
        else if (c < 0x800)
        {
            out += (char)(0xc0 | (c >> 6));
            out += (char)(0x80 | (c & 0x3f));
        }
        else if (c < 0x10000)
        {
            out += (char)(0xe0 | (c >> 12));
            out += (char)(0x80 | ((c >> 6) & 0x3f));
            out += (char)(0x80 | (c & 0x3f));
        }
        else
        {
            out += (char)(0xf0 | (c >> 18));
            out += (char)(0x80 | ((c >> 12) & 0x3f));
            out += (char)(0x80 | ((c >> 6) & 0x3f));
            out += (char)(0x80 | (c & 0x3f));
        }
    }
    return out;
}
} // namespace

// The Sound owns its Impl, and through it the decoder and both PCM copies. The failure paths in
// createSound rely on this when they delete a half-built sound.
Sound::~Sound()
{
    delete m;
}

// Takes the same path as createSound; the added bit makes it keep the decoder for playback instead
// of draining it.
Result System::createStream(const char* nameOrData, uint32_t mode, CreateSoundExInfo* exinfo, Sound** sound)
{
    return createSound(nameOrData, mode | kModeCreateStream, exinfo, sound);
}

// Works in two steps: choose a decoder (user callbacks, or a byte source with a raw or detected
// format), then either keep it for a stream or read it to the end for a sample. Once the output
// pointer has been checked, a failure leaves it null, because it is filled only at the very end.
Result System::createSound(const char* nameOrData, uint32_t mode, CreateSoundExInfo* exinfo, Sound** sound)
{
    AUDIOKIT_ENTER();
    if (!sound)
        return kErrInvalidParam;
    *sound = nullptr;
    LOCKED();
    if (!m->initialized)
        return kErrInitialization;
    // A zeroed copy lets the code below read each field without testing exinfo. A call that needs
    // some of them, such as a memory sound without a length, then fails its own check.
    CreateSoundExInfo info{};
    if (exinfo)
        info = *exinfo;

    Result error = kOK;
    std::unique_ptr<Decoder> decoder;
    bool memoryMode = (mode & (kModeOpenMemory | kModeOpenMemoryPoint)) != 0;
    if (mode & kModeOpenUser)
    {
        // A user sound has no header to read, so the caller must supply format, channels, rate and
        // length. A sample size of 0 marks a format that cannot be used as plain PCM, and the test
        // keeps it out of the division below.
        int bps = BytesPerSample(info.format);
        if (bps == 0 || info.numchannels <= 0 || info.numchannels > 16 || info.defaultfrequency <= 0 ||
            info.length == 0)
            return kErrInvalidParam;
        auto user = std::make_unique<UserDecoder>();
        user->type = kTypeUser;
        user->format = info.format;
        user->channels = info.numchannels;
        user->sampleRate = info.defaultfrequency;
        // The length is given in bytes: 176400 bytes of 16-bit stereo are 44100 frames. A partial
        // frame at the end is dropped.
        user->frames = info.length / (unsigned)(bps * info.numchannels);
        user->read = info.pcmreadcallback;
        user->setPos = info.pcmsetposcallback;
        decoder = std::move(user);
    }
    else
    {
        std::unique_ptr<ByteSource> source;
        // A caller's open callback takes precedence over the memory and file modes, and the name
        // is passed to it as it came.
        if (info.useropen)
            source = OpenCallbackSource(nameOrData, info, &error);
        else if (memoryMode)
        {
            if (!nameOrData || info.length == 0)
                return kErrInvalidParam;
            // Streams keep reading from the bytes as they play: the kit keeps
            // its own copy unless the caller promises to keep them. A sample
            // is decoded whole before this call returns, so it reads them
            // where they are.
            source = OpenMemorySource(nameOrData, info.length,
                                      (mode & kModeOpenMemoryPoint) == 0 && (mode & kModeCreateStream) != 0);
        }
        else
        {
            if (!nameOrData)
                return kErrInvalidParam;
            std::string path = (mode & kModeUnicode) ? Utf16ToUtf8(nameOrData) : std::string(nameOrData);
            source = OpenFileSource(path, info.fileoffset, info.length, &error);
        }
        if (!source)
            return error;
        if (mode & kModeOpenRaw)
        {
            // Raw data does not describe itself either, so the same fields are required. The
            // length is not, as the data comes from a source that exists already.
            if (BytesPerSample(info.format) == 0 || info.numchannels <= 0 || info.numchannels > 16 ||
                info.defaultfrequency <= 0)
                return kErrInvalidParam;
            decoder = OpenRawDecoder(std::move(source), info.format, info.numchannels, info.defaultfrequency);
        }
        else
            decoder = OpenDecoder(std::move(source), info.suggestedsoundtype, &error);
        if (!decoder)
            return error;
    }

    // This function owns s until it joins the system's list, so each failure return below has to
    // delete it first.
    auto* s = new Sound();
    s->m = new Sound::Impl();
    Sound::Impl& d = *s->m;
    d.system = this;
    d.mode = mode;
    d.type = decoder->type;
    d.format = decoder->format;
    d.channels = decoder->channels;
    d.bits = BytesPerSample(d.format) * 8;
    d.frequency = (float)decoder->sampleRate;
    d.userData = info.userdata;
    // The decoder is held by its base type now, so a cast finds out whether it is a user one. This
    // must come before the first read below, which already calls the callback with this pointer.
    if (auto* user = dynamic_cast<UserDecoder*>(decoder.get()))
        user->sound = s;

    if (mode & kModeCreateStream)
    {
        // A stream whose length is unknown is stored as 0 frames, so a negative count does not
        // turn into a huge unsigned one.
        d.lengthFrames = decoder->frames > 0 ? (uint64_t)decoder->frames : 0;
        d.decoder = std::move(decoder);
    }
    else
    {
        // A sample: decode everything now, in the native format.
        int frameBytes = BytesPerSample(d.format) * d.channels;
        // Negative when the decoder cannot tell its length; the loop below then runs until a read
        // returns nothing.
        int64_t known = decoder->frames;
        // Checked before memory is reserved, so that a file claiming a huge length fails here and
        // not in the allocation.
        if (known > 0 && (uint64_t)known * (uint64_t)frameBytes > kMaxSampleBytes)
        {
            delete s;
            return kErrMemory;
        }
        // Float samples are their own mix format: each chunk goes to both
        // copies as it is read, instead of the mix copy being cleared and
        // filled from the native one after.
        const bool floats = d.format == kFormatPCMFloat;
        if (known > 0)
        {
            d.native.reserve((size_t)known * (size_t)frameBytes);
            if (floats)
                d.pcm.reserve((size_t)known * (size_t)d.channels);
        }
        const int64_t chunk = 16384;
        // Sized in bytes but made of floats, so that float PCM read into it is properly aligned
        // and can be copied to the mix copy directly.
        std::vector<float> buffer(((size_t)chunk * (size_t)frameBytes + sizeof(float) - 1) / sizeof(float));
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(buffer.data());
        for (;;)
        {
            int64_t want = chunk;
            // Asks only for the frames still missing: a known length of 20000 reads 16384, then
            // 3616, and then stops at 0.
            if (known >= 0)
                want = std::min<int64_t>(chunk, known - (int64_t)(d.native.size() / (size_t)frameBytes));
            if (want <= 0)
                break;
            int64_t got = decoder->readNative(buffer.data(), want);
            if (got <= 0)
                break;
            d.native.insert(d.native.end(), bytes, bytes + (size_t)got * (size_t)frameBytes);
            if (floats)
                d.pcm.insert(d.pcm.end(), buffer.data(), buffer.data() + (size_t)got * (size_t)d.channels);
            // Catches sounds of unknown length, which the check before the loop lets through.
            if (d.native.size() > kMaxSampleBytes)
            {
                delete s;
                return kErrMemory;
            }
        }
        // The length is what was actually read, which can be less than the decoder announced.
        d.lengthFrames = d.native.size() / (size_t)frameBytes;
        // A user sound may be empty: a length of 2 bytes with 4-byte frames gives 0 frames and is
        // accepted. From any other source, no frames means failure.
        if (d.lengthFrames == 0 && !(mode & kModeOpenUser))
        {
            delete s;
            return kErrFileEOF;
        }
        if (!floats)
        {
            // One float for each sample, not for each frame, so the two copies share the same
            // sample index. Recording and unlock depend on that.
            d.pcm.resize(d.native.size() / (size_t)BytesPerSample(d.format));
            NativeToFloat(d.native.data(), d.format, d.pcm.size(), d.pcm.data());
        }
    }
    m->sounds.push_back(s);
    *sound = s;
    return kOK;
}

// Detaches the sound from voices, recordings and the system's list before deleting it, all under
// the lock, so that mixing cannot reach it afterwards.
Result Sound::release()
{
    AUDIOKIT_ENTER();
    // Fetched first because the guard still needs the system's lock after this object has been
    // deleted.
    System::Impl* sys = m->system->m;
    std::lock_guard<std::recursive_mutex> g(sys->lock);
    for (auto& v : sys->voices)
        if (v.inUse && v.sound == this)
            sys->stopVoice(v);
    // A fresh Recording also drops the capture input and the decoded source, so the slot is ready
    // for another recordStart.
    for (auto& r : sys->recordings)
        if (r.sound == this)
            r = Recording();
    sys->sounds.erase(std::remove(sys->sounds.begin(), sys->sounds.end(), this), sys->sounds.end());
    delete this;
    return kOK;
}

// Hands out the native bytes themselves, treating the sample as a ring. With 1000 bytes, offset
// 900 and length 300, the first piece is 100 bytes and the second is 200 from the start. Changes
// reach the mix copy only through unlock, and recording into the sound pauses in the meantime.
Result Sound::lock(unsigned offset, unsigned length, void** ptr1, void** ptr2, unsigned* len1, unsigned* len2)
{
    AUDIOKIT_ENTER();
    std::lock_guard<std::recursive_mutex> g(m->system->m->lock);
    if (!ptr1 || !len1)
        return kErrInvalidParam;
    if (m->isStream())
        return kErrBadCommand;
    if (m->locked)
        return kErrAlreadyLocked;
    size_t size = m->native.size();
    // An offset at or past the end is refused, except offset 0 of an empty sample, which gives a
    // piece of length 0.
    if (offset >= size && !(offset == 0 && size == 0))
        return kErrInvalidParam;
    size_t first = std::min<size_t>(length, size - offset);
    // The cap at offset stops the second piece where the first one begins, so the two cannot
    // overlap however long the request is.
    size_t second = std::min<size_t>(length - first, offset); // wraps around to the start
    *ptr1 = m->native.data() + offset;
    *len1 = (unsigned)first;
    PutIfAsked(ptr2, second ? m->native.data() : nullptr);
    PutIfAsked(len2, (unsigned)second);
    m->locked = true;
    return kOK;
}

// Converts the given pieces back to float so the mix hears what was written. The pointers must be
// the ones lock returned, and bytes outside the given lengths are not converted.
Result Sound::unlock(void* ptr1, void* ptr2, unsigned len1, unsigned len2)
{
    AUDIOKIT_ENTER();
    std::lock_guard<std::recursive_mutex> g(m->system->m->lock);
    if (!m->locked)
        return kErrInvalidParam;
    m->locked = false;
    int bps = BytesPerSample(m->format);
    auto refresh = [&](void* p, unsigned len)
    {
        if (!p || !len)
            return;
        // The distance from the start of the native copy locates the matching floats: byte 400 of
        // 16-bit PCM is sample 200.
        size_t start = (size_t)(static_cast<uint8_t*>(p) - m->native.data());
        // A piece that reaches past the end is ignored as a whole, and the call still succeeds.
        if (start + len > m->native.size())
            return;
        NativeToFloat(static_cast<uint8_t*>(p), m->format, len / (size_t)bps, m->pcm.data() + start / (size_t)bps);
    };
    refresh(ptr1, len1);
    refresh(ptr2, len2);
    return kOK;
}

Result Sound::getLength(unsigned* length, unsigned timeUnit)
{
    AUDIOKIT_ENTER();
    if (!length)
        return kErrInvalidParam;
    std::lock_guard<std::recursive_mutex> g(m->system->m->lock);
    switch (timeUnit)
    {
    // A stream of unknown length answers 0 here, and so in the other units too.
    case kTimeUnitPCM:
        *length = (unsigned)m->lengthFrames;
        break;
    // 66150 frames at 44100 Hz are 1500 ms. The product is 64-bit, so long sounds do not overflow
    // it, and the floor of 1 keeps a rate below 1 from becoming a division by zero after the cast.
    case kTimeUnitMS:
        *length = (unsigned)(m->lengthFrames * 1000ull / (uint64_t)std::max(1.0f, m->frequency));
        break;
    case kTimeUnitPCMBytes:
        *length = (unsigned)(m->lengthFrames * (uint64_t)(BytesPerSample(m->format) * m->channels));
        break;
    default:
        return kErrInvalidParam;
    }
    return kOK;
}

Result Sound::getFormat(int* type, int* format, int* channels, int* bits)
{
    AUDIOKIT_ENTER();
    PutIfAsked(type, m->type);
    PutIfAsked(format, m->format);
    PutIfAsked(channels, m->channels);
    PutIfAsked(bits, m->bits);
    return kOK;
}

// Only the frequency belongs to the sound; volume, pan and priority are the same constants for
// every sound.
Result Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    AUDIOKIT_ENTER();
    PutIfAsked(frequency, m->frequency);
    PutIfAsked(volume, 1.0f);
    PutIfAsked(pan, 0.0f);
    PutIfAsked(priority, 128);
    return kOK;
}

Result Sound::getMode(uint32_t* mode)
{
    AUDIOKIT_ENTER();
    return PutRequired(mode, m->mode);
}

// Treats the loop bits and the 2D/3D bits as two separate groups. Naming a bit of a group replaces
// that whole group, so asking for a normal loop clears an earlier loop-off; a group not named
// keeps its setting.
Result Sound::setMode(uint32_t mode)
{
    AUDIOKIT_ENTER();
    std::lock_guard<std::recursive_mutex> g(m->system->m->lock);
    // Only the loop and the 2D/3D bits change after creation.
    if (mode & (kModeLoopOff | kModeLoopNormal | kModeLoopBidi))
        m->mode = (m->mode & ~(uint32_t)(kModeLoopOff | kModeLoopNormal | kModeLoopBidi)) |
                  (mode & (kModeLoopOff | kModeLoopNormal | kModeLoopBidi));
    if (mode & (kMode2D | kMode3D))
        m->mode = (m->mode & ~(uint32_t)(kMode2D | kMode3D)) | (mode & (kMode2D | kMode3D));
    return kOK;
}

Result Sound::setUserData(void* userData)
{
    AUDIOKIT_ENTER();
    m->userData = userData;
    return kOK;
}

Result Sound::getUserData(void** userData)
{
    AUDIOKIT_ENTER();
    return PutRequired(userData, m->userData);
}

Result Sound::getMemoryUsed(unsigned* bytes)
{
    AUDIOKIT_ENTER();
    if (!bytes)
        return kErrInvalidParam;
    // Counts reserved capacity rather than used size. What a stream's decoder holds is not
    // included.
    std::lock_guard<std::recursive_mutex> g(m->system->m->lock);
    *bytes = (unsigned)(sizeof(Impl) + m->native.capacity() + m->pcm.capacity() * sizeof(float) +
                        m->streamBuffer.capacity() * sizeof(float));
    return kOK;
}


// ---------------------------------------------------------------------------
// Recording: each record driver plays a WAV file as its microphone.

Result System::getRecordNumDrivers(int* count)
{
    AUDIOKIT_ENTER();
    if (!count)
        return kErrInvalidParam;
    // The driver list is configuration and not part of one System, so it has its own mutex instead
    // of the system's lock.
    std::lock_guard<std::mutex> g(g_ConfigMutex);
    *count = (int)RecordDrivers().size();
    return kOK;
}

Result System::getRecordDriverInfo(int driver, char* name, int nameLength)
{
    AUDIOKIT_ENTER();
    std::lock_guard<std::mutex> g(g_ConfigMutex);
    if (driver < 0 || driver >= (int)RecordDrivers().size() || !name || nameLength <= 0)
        return kErrInvalidParam;
    // A long name is cut to fit: a nameLength of 8 keeps at most 7 bytes and the terminator.
    snprintf(name, (size_t)nameLength, "%s", g_RecordDrivers[(size_t)driver].name.c_str());
    return kOK;
}

Result System::getRecordDriverCaps(int driver, uint32_t* caps, int* minFrequency, int* maxFrequency)
{
    AUDIOKIT_ENTER();
    std::lock_guard<std::mutex> g(g_ConfigMutex);
    if (driver < 0 || driver >= (int)RecordDrivers().size())
        return kErrInvalidParam;
    const RecordDriverConfig& c = g_RecordDrivers[(size_t)driver].config;
    PutIfAsked(caps, c.caps);
    PutIfAsked(minFrequency, c.minFrequency);
    PutIfAsked(maxFrequency, c.maxFrequency);
    return kOK;
}

// Builds the new Recording in a local and moves it into its slot last, so a failed start leaves
// the driver's earlier recording as it was. Streams are refused because recording writes into the
// PCM copies that only a sample has.
Result System::recordStart(int driver, Sound* sound, bool loop)
{
    AUDIOKIT_ENTER();
    LOCKED();
    if (!m->initialized)
        return kErrInitialization;
    std::string path, device;
    {
        // The paths are copied out so that the configuration mutex is not held while a device or
        // file is opened.
        std::lock_guard<std::mutex> g(g_ConfigMutex);
        if (driver < 0 || driver >= (int)RecordDrivers().size() || !sound || sound->m->isStream())
            return kErrInvalidParam;
        path = g_RecordDrivers[(size_t)driver].wavPath;
        device = g_RecordDrivers[(size_t)driver].devicePath;
    }
    // Slots appear on demand: starting driver 2 first makes three slots, with 0 and 1 left in
    // their default state.
    if ((size_t)driver >= m->recordings.size())
        m->recordings.resize((size_t)driver + 1);
    if (!device.empty())
    {
        // A capture device delivers at the sound's own rate.
        std::string reason;
        Recording r;
        r.input = DeviceInput::Open(device, (int)sound->m->frequency, &reason);
        if (!r.input)
            return kErrRecord;
        r.active = true;
        r.sound = sound;
        r.loop = loop;
        r.sourceRate = (int)sound->m->frequency;
        m->recordings[(size_t)driver] = std::move(r);
        return kOK;
    }
    // Filled by the calls below but not passed on; the caller sees kErrRecord whatever went wrong.
    Result error = kOK;
    auto source = OpenFileSource(path, 0, 0, &error);
    if (!source)
        return kErrRecord;
    auto decoder = OpenDecoder(std::move(source), kTypeUnknown, &error);
    if (!decoder)
        return kErrRecord;
    Recording r;
    r.active = true;
    r.sound = sound;
    r.loop = loop;
    r.sourceRate = decoder->sampleRate;
    // The whole file is decoded now, 4096 frames at a time, so that advanceRecordings does no file
    // reading.
    std::vector<float> frames(4096 * (size_t)decoder->channels);
    for (;;)
    {
        int64_t got = decoder->readFloat(frames.data(), 4096);
        if (got <= 0)
            break;
        // Keeps only the first channel: of stereo data the values at 0, 2, 4 and so on.
        // advanceRecordings expects this one-channel source.
        for (int64_t i = 0; i < got; ++i)
            r.source.push_back(frames[(size_t)(i * decoder->channels)]);
    }
    m->recordings[(size_t)driver] = std::move(r);
    return kOK;
}

// Closes the device but leaves the sound and the write position, so getRecordPosition can still
// tell how far the recording got.
Result System::recordStop(int driver)
{
    AUDIOKIT_ENTER();
    LOCKED();
    if (driver < 0 || driver >= (int)m->recordings.size())
        return kErrInvalidParam;
    m->recordings[(size_t)driver].active = false;
    m->recordings[(size_t)driver].input.reset();
    return kOK;
}

Result System::isRecording(int driver, bool* recording)
{
    AUDIOKIT_ENTER();
    if (!recording)
        return kErrInvalidParam;
    // A driver number out of range, or one with no slot yet, is answered with false and not with
    // an error.
    LOCKED();
    *recording = driver >= 0 && driver < (int)m->recordings.size() && m->recordings[(size_t)driver].active;
    return kOK;
}

Result System::getRecordPosition(int driver, unsigned* position)
{
    AUDIOKIT_ENTER();
    if (!position)
        return kErrInvalidParam;
    LOCKED();
    if (driver < 0 || driver >= (int)m->recordings.size())
        return kErrInvalidParam;
    // The write position counts up without wrapping, and the remainder gives the place in the
    // sound: 50000 in a sound of 44100 frames is 5900. A one-shot recording that has just filled
    // its sound therefore reads 0.
    const Recording& r = m->recordings[(size_t)driver];
    *position = r.sound && r.sound->m->lengthFrames ? (unsigned)(r.writePos % r.sound->m->lengthFrames) : 0u;
    return kOK;
}

// Moves the active recordings forward by the time that the given number of mixer frames lasts. It
// takes no lock itself, so the caller must hold the system's lock, which guards this state
// elsewhere.
void System::Impl::advanceRecordings(unsigned frames)
{
    for (auto& r : recordings)
    {
        if (!r.active || !r.sound)
            continue;
        Sound::Impl& s = *r.sound->m;
        // A locked sound is skipped because the script may be working on its bytes. Neither
        // position moves, so a file source later goes on from where it paused.
        if (s.lengthFrames == 0 || s.locked)
            continue;
        // Source samples to advance for each frame written: a 48000 Hz file into a 16000 Hz sound
        // gives 3.0.
        double step = (double)r.sourceRate / s.frequency;
        // Converts mixer frames to the sound's rate: 1024 frames at 48000 Hz are 341 frames at
        // 16000 Hz.
        uint64_t count = (uint64_t)std::llround((double)frames * s.frequency / sampleRate);
        int bps = BytesPerSample(s.format);
        if (r.input)
        {
            // What the device has captured since the last block.
            r.inputScratch.resize((size_t)count);
            // The device may have less than was asked for; count shrinks to what arrived, so old
            // scratch values are not written.
            count = r.input->read(r.inputScratch.data(), (size_t)count);
        }
        for (uint64_t i = 0; i < count; ++i)
        {
            // Tested before each write, so a one-shot recording fills the sound exactly once. If a
            // block ends right at the last frame, the recording turns inactive in the next block.
            if (!r.loop && r.writePos >= s.lengthFrames)
            {
                r.active = false;
                break;
            }
            float x;
            // A file source starts over when it runs out, and an empty one gives silence. The
            // fractional position is cut to a whole index, with no interpolation.
            if (r.input)
                x = r.inputScratch[(size_t)i];
            else
                x = r.source.empty() ? 0.0f : r.source[(size_t)r.sourcePos % r.source.size()];
            size_t frame = (size_t)(r.writePos % s.lengthFrames);
            // The one microphone value goes to each channel and into both copies, so playback and
            // lock agree. Frame 10, channel 1 of a stereo sound is sample 21, at byte 42 when
            // samples have 16 bits.
            for (int c = 0; c < s.channels; ++c)
            {
                size_t k = frame * (size_t)s.channels + (size_t)c;
                s.pcm[k] = x;
                FloatToNative(&x, s.format, 1, s.native.data() + k * (size_t)bps);
            }
            // The fraction is kept between frames and blocks, so a step such as 0.91875 (44100
            // into 48000) stays in time.
            r.sourcePos += step;
            ++r.writePos;
        }
    }
}

} // namespace AudioKit
