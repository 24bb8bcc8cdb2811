// Byte sources and decoders of the audio kit: libsndfile (WAV, AIFF, FLAC,
// Ogg Vorbis), libmpg123 (MPEG audio), libopenmpt (tracker modules), raw PCM.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mpg123.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <libopenmpt/libopenmpt.h>

#include "Platform/Audio/AudioKitInternal.h"

namespace AudioKit
{

namespace
{

// Serves bytes from memory. With copy set the bytes live in m_Copy and m_Data points into that
// vector; otherwise m_Data is the caller's own pointer, which must stay valid for as long as this
// source is read.
class MemorySource : public ByteSource
{
public:
    MemorySource(const void* data, size_t size, bool copy)
    {
        if (copy)
        {
            m_Copy.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
            m_Data = m_Copy.data();
        }
        else
            m_Data = static_cast<const uint8_t*>(data);
        m_Size = size;
    }
    int64_t size() const override { return (int64_t)m_Size; }
    size_t read(void* dst, size_t bytes, Result* result) override
    {
        // The inner min keeps the unsigned subtraction from wrapping. With a size of 10 and a
        // position of 8, a request for 4 bytes gives n = 2 and kErrFileEOF; a request for exactly
        // the 2 left gives kOK, and only the next read reports the end.
        size_t n = std::min(bytes, m_Size - std::min(m_Size, m_Pos));
        if (n)
            memcpy(dst, m_Data + m_Pos, n);
        m_Pos += n;
        *result = n < bytes ? kErrFileEOF : kOK;
        return n;
    }
    bool seek(int64_t position) override
    {
        // A position equal to the size is accepted, and the next read there returns 0 bytes with
        // kErrFileEOF.
        if (position < 0 || (uint64_t)position > m_Size)
            return false;
        m_Pos = (size_t)position;
        return true;
    }
    int64_t tell() const override { return (int64_t)m_Pos; }

private:
    std::vector<uint8_t> m_Copy;
    const uint8_t* m_Data = nullptr;
    size_t m_Size = 0, m_Pos = 0;
};

// Serves a window of an open file. It owns the FILE and closes it when destroyed. Positions seen
// by callers count from the window's start, so position 0 is byte m_Offset of the file.
class FileSource : public ByteSource
{
public:
    FileSource(FILE* f, uint64_t offset, uint64_t length) : m_File(f), m_Offset(offset), m_Length(length) {}
    ~FileSource() override { fclose(m_File); }
    int64_t size() const override { return (int64_t)m_Length; }
    size_t read(void* dst, size_t bytes, Result* result) override
    {
        uint64_t left = m_Length - std::min(m_Length, m_Pos);
        size_t want = (size_t)std::min<uint64_t>(bytes, left);
        size_t n = 0;
        // The file position is set again before each read, because seek() only changes m_Pos and
        // never touches the FILE.
        if (want && fseeko(m_File, (off_t)(m_Offset + m_Pos), SEEK_SET) == 0)
            n = fread(dst, 1, want, m_File);
        m_Pos += n;
        *result = n < bytes ? kErrFileEOF : kOK;
        return n;
    }
    bool seek(int64_t position) override
    {
        if (position < 0 || (uint64_t)position > m_Length)
            return false;
        m_Pos = (uint64_t)position;
        return true;
    }
    int64_t tell() const override { return (int64_t)m_Pos; }

private:
    FILE* m_File;
    uint64_t m_Offset, m_Length, m_Pos = 0;
};

// Forwards reads and seeks to the user's callbacks. The handle came from useropen, and the
// destructor gives it back through userclose when that callback is set.
class CallbackSource : public ByteSource
{
public:
    CallbackSource(const CreateSoundExInfo& info, void* handle, unsigned size)
        : m_Info(info), m_Handle(handle), m_Size(size)
    {
    }
    ~CallbackSource() override
    {
        if (m_Info.userclose)
            m_Info.userclose(m_Handle, m_Info.userdata);
    }
    int64_t size() const override { return m_Size; }
    size_t read(void* dst, size_t bytes, Result* result) override
    {
        unsigned got = 0;
        Result r = m_Info.userread(m_Handle, dst, (unsigned)bytes, &got, m_Info.userdata);
        // The count comes from user code, so it is capped at what was asked for; otherwise m_Pos
        // and the callers' buffer arithmetic could run past the request.
        got = std::min<unsigned>(got, (unsigned)bytes);
        m_Pos += got;
        *result = r != kOK ? r : (got < bytes ? kErrFileEOF : kOK);
        return got;
    }
    bool seek(int64_t position) override
    {
        // The seek callback takes an unsigned position, hence the upper limit. Without a userseek
        // callback every seek fails, even one to 0, which makes the source forward-only.
        if (position < 0 || position > 0xffffffffll || !m_Info.userseek)
            return false;
        if (m_Info.userseek(m_Handle, (unsigned)position, m_Info.userdata) != kOK)
            return false;
        // m_Pos moves only after the callback has accepted the seek, so a refused seek leaves
        // tell() as it was.
        m_Pos = position;
        return true;
    }
    int64_t tell() const override { return m_Pos; }

private:
    CreateSoundExInfo m_Info;
    void* m_Handle;
    int64_t m_Size;
    int64_t m_Pos = 0;
};

// libsndfile through its virtual I/O over a byte source.
sf_count_t SfLength(void* user)
{
    return static_cast<ByteSource*>(user)->size();
}
// Turns the three whence modes into an absolute position, as byte sources know no other. For a
// 1000-byte source, SEEK_END with offset -44 gives 956. A target the source refuses returns -1 and
// leaves its position alone.
sf_count_t SfSeek(sf_count_t offset, int whence, void* user)
{
    auto* s = static_cast<ByteSource*>(user);
    int64_t target = whence == SEEK_SET ? offset : whence == SEEK_CUR ? s->tell() + offset : s->size() + offset;
    if (!s->seek(target))
        return -1;
    return s->tell();
}
// The Result is dropped, so libsndfile sees an error or the end of data only as a short count.
sf_count_t SfRead(void* ptr, sf_count_t count, void* user)
{
    Result r;
    return (sf_count_t) static_cast<ByteSource*>(user)->read(ptr, (size_t)count, &r);
}
// Fills the write slot of the callback table; the file is opened with SFM_READ, so there is
// nothing to store.
sf_count_t SfWrite(const void*, sf_count_t, void*)
{
    return 0;
}
sf_count_t SfTell(void* user)
{
    return static_cast<ByteSource*>(user)->tell();
}

// Decodes through libsndfile, which pulls its bytes from m_Source by way of the Sf callbacks.
// open() must succeed before any read or seek, since those use m_File unchecked.
class SndfileDecoder : public Decoder
{
public:
    bool open(std::unique_ptr<ByteSource> source)
    {
        // The decoder takes the source over first, because the raw pointer passed to
        // sf_open_virtual is used by the callbacks for as long as m_File is open.
        m_Source = std::move(source);
        m_IO = {SfLength, SfSeek, SfRead, SfWrite, SfTell};
        // libsndfile expects the format field to be zero when opening for reading, and fills the
        // structure in from the file's header.
        memset(&m_Info, 0, sizeof(m_Info));
        m_File = sf_open_virtual(&m_IO, SFM_READ, &m_Info, m_Source.get());
        if (!m_File)
            return false;
        channels = m_Info.channels;
        sampleRate = m_Info.samplerate;
        frames = m_Info.frames;
        int major = m_Info.format & SF_FORMAT_TYPEMASK;
        int sub = m_Info.format & SF_FORMAT_SUBMASK;
        type = major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX ? kTypeWAV
               : major == SF_FORMAT_AIFF                          ? kTypeAIFF
               : major == SF_FORMAT_FLAC                          ? kTypeFLAC
               : major == SF_FORMAT_OGG                           ? kTypeOggVorbis
                                                                  : kTypeUnknown;
        // Picks the sample format that readNative() will deliver. Encodings without a case here,
        // such as Vorbis or ADPCM, are delivered as 16-bit. Both signed and unsigned 8-bit files
        // become kFormatPCM8, which holds signed samples.
        switch (sub)
        {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
            format = kFormatPCM8;
            break;
        case SF_FORMAT_PCM_24:
            format = kFormatPCM24;
            break;
        case SF_FORMAT_PCM_32:
            format = kFormatPCM32;
            break;
        case SF_FORMAT_FLOAT:
        case SF_FORMAT_DOUBLE:
            format = kFormatPCMFloat;
            break;
        default:
            format = kFormatPCM16;
            break;
        }
        // Integer reads of float files clip instead of wrapping.
        sf_command(m_File, SFC_SET_CLIPPING, nullptr, SF_TRUE);
        // A refusal here leaves m_File open; the destructor closes it when the caller drops the
        // decoder.
        return channels > 0 && channels <= 16 && sampleRate > 0;
    }
    // The destructor body runs before the members are destroyed, so sf_close can still use
    // m_Source through the callbacks.
    ~SndfileDecoder() override
    {
        if (m_File)
            sf_close(m_File);
    }
    int64_t readFloat(float* dst, int64_t n) override { return sf_readf_float(m_File, dst, n); }
    // Takes and returns counts of frames, not samples; dst must have room for n * channels samples
    // of the current format.
    int64_t readNative(void* dst, int64_t n) override
    {
        switch (format)
        {
        case kFormatPCM8:
        {
            // There is no 8-bit read call for items in libsndfile, so samples are read as 16-bit
            // and the high byte is kept: 0x7f00 becomes 127 and -32768 becomes -128.
            m_Scratch16.resize((size_t)(n * channels));
            int64_t got = sf_readf_short(m_File, m_Scratch16.data(), n);
            auto* out = static_cast<int8_t*>(dst);
            for (int64_t i = 0; i < got * channels; ++i)
                out[i] = (int8_t)(m_Scratch16[(size_t)i] >> 8);
            return got;
        }
        case kFormatPCM16:
            return sf_readf_short(m_File, static_cast<short*>(dst), n);
        case kFormatPCM24:
        {
            m_Scratch32.resize((size_t)(n * channels));
            int64_t got = sf_readf_int(m_File, m_Scratch32.data(), n);
            auto* out = static_cast<uint8_t*>(dst);
            for (int64_t i = 0; i < got * channels; ++i)
            {
                // Integer reads are scaled to the full 32 bits, so the 24-bit value sits in the
                // upper three bytes. 0x12345600 shifts to 0x123456 and is stored low byte first as
                // 56 34 12.
                int32_t v = m_Scratch32[(size_t)i] >> 8;
                out[i * 3 + 0] = (uint8_t)(v & 0xff);
                out[i * 3 + 1] = (uint8_t)((v >> 8) & 0xff);
                out[i * 3 + 2] = (uint8_t)((v >> 16) & 0xff);
            }
            return got;
        }
        case kFormatPCM32:
            return sf_readf_int(m_File, static_cast<int*>(dst), n);
        default:
            return sf_readf_float(m_File, static_cast<float*>(dst), n);
        }
    }
    bool seek(int64_t frame) override { return sf_seek(m_File, frame, SEEK_SET) >= 0; }

private:
    std::unique_ptr<ByteSource> m_Source;
    SF_VIRTUAL_IO m_IO{};
    SF_INFO m_Info{};
    SNDFILE* m_File = nullptr;
    std::vector<short> m_Scratch16;
    std::vector<int> m_Scratch32;
};

// libmpg123 reading through a byte source.
ssize_t MpgRead(void* handle, void* buffer, size_t bytes)
{
    Result r;
    return (ssize_t) static_cast<ByteSource*>(handle)->read(buffer, bytes, &r);
}
// Does for libmpg123 what SfSeek does for libsndfile, with the same three modes and -1 on refusal.
off_t MpgSeek(void* handle, off_t offset, int whence)
{
    auto* s = static_cast<ByteSource*>(handle);
    int64_t target = whence == SEEK_SET ? offset : whence == SEEK_CUR ? s->tell() + offset : s->size() + offset;
    if (!s->seek(target))
        return -1;
    return (off_t)s->tell();
}

// Decodes MPEG audio to 16-bit samples. The handle reads through m_Source, so the destructor
// closes and deletes it before the source goes away.
class MpegDecoder : public Decoder
{
public:
    bool open(std::unique_ptr<ByteSource> source)
    {
        // Library initialisation is global, so it runs once however many decoders are opened, also
        // when several threads open them together.
        static std::once_flag once;
        std::call_once(once, [] { mpg123_init(); });
        m_Source = std::move(source);
        int err = 0;
        m_Handle = mpg123_new(nullptr, &err);
        if (!m_Handle)
            return false;
        mpg123_param(m_Handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        // Clears the default output formats, so that the loop below leaves 16-bit as the only
        // encoding, at the listed rates, in mono or stereo. readNative() relies on two bytes per
        // sample.
        mpg123_format_none(m_Handle);
        for (long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L})
            mpg123_format(m_Handle, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        // No cleanup callback is passed, since m_Source owns the byte source and libmpg123 must
        // not release it.
        if (mpg123_replace_reader_handle(m_Handle, MpgRead, MpgSeek, nullptr) != MPG123_OK ||
            mpg123_open_handle(m_Handle, m_Source.get()) != MPG123_OK)
            return false;
        long rate = 0;
        int ch = 0, enc = 0;
        if (mpg123_getformat(m_Handle, &rate, &ch, &enc) != MPG123_OK)
            return false;
        // Narrows the output to the format just found. channels and sampleRate are published once,
        // and readNative() sizes its frames by them, so later output has to keep to the same
        // layout.
        mpg123_format_none(m_Handle);
        mpg123_format(m_Handle, rate, ch, MPG123_ENC_SIGNED_16);
        type = kTypeMPEG;
        format = kFormatPCM16;
        channels = ch;
        sampleRate = (int)rate;
        // Scanning walks all the frames so that the length below is exact rather than estimated.
        // Its result is ignored: when the scan fails, the length is whatever libmpg123 can tell,
        // and -1 stands for an unknown one.
        mpg123_scan(m_Handle);
        off_t len = mpg123_length(m_Handle);
        frames = len > 0 ? (int64_t)len : -1;
        return channels > 0;
    }
    ~MpegDecoder() override
    {
        if (m_Handle)
        {
            mpg123_close(m_Handle);
            mpg123_delete(m_Handle);
        }
    }
    int64_t readNative(void* dst, int64_t n) override
    {
        // Works in bytes, with two per sample: 1024 stereo frames need 4096 bytes.
        size_t bytes = (size_t)(n * channels * 2), done = 0;
        auto* out = static_cast<unsigned char*>(dst);
        while (done < bytes)
        {
            size_t got = 0;
            int r = mpg123_read(m_Handle, out + done, bytes - done, &got);
            done += got;
            // MPG123_NEW_FORMAT announces a format and is not an error, and it may come with no
            // data. It is tested before the got == 0 check, which would otherwise end the read at
            // the start of the stream.
            if (r == MPG123_NEW_FORMAT)
                continue;
            if (r != MPG123_OK || got == 0)
                break;
        }
        return (int64_t)(done / (size_t)(channels * 2));
    }
    // Decodes into the 16-bit scratch buffer, then converts only the samples that arrived, so dst
    // beyond the returned frames is untouched.
    int64_t readFloat(float* dst, int64_t n) override
    {
        m_Scratch.resize((size_t)(n * channels));
        int64_t got = readNative(m_Scratch.data(), n);
        NativeToFloat(m_Scratch.data(), kFormatPCM16, (size_t)(got * channels), dst);
        return got;
    }
    bool seek(int64_t frame) override { return mpg123_seek(m_Handle, (off_t)frame, SEEK_SET) >= 0; }

private:
    std::unique_ptr<ByteSource> m_Source;
    mpg123_handle* m_Handle = nullptr;
    std::vector<int16_t> m_Scratch;
};

// Tracker modules rendered by libopenmpt (stereo float at 44100 Hz).
class ModuleDecoder : public Decoder
{
public:
    // Loads the whole module into memory, so the source must know its size, and it is released
    // when this method returns. Empty sources and those above 256 MiB are refused, as is a read
    // that comes up short.
    bool open(std::unique_ptr<ByteSource> source)
    {
        int64_t size = source->size();
        if (size <= 0 || size > (256 << 20))
            return false;
        std::vector<uint8_t> bytes((size_t)size);
        Result r;
        if (source->read(bytes.data(), bytes.size(), &r) != bytes.size())
            return false;
        m_Module = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr, nullptr, nullptr,
                                                      nullptr, nullptr, nullptr);
        if (!m_Module)
            return false;
        // libopenmpt detects the actual tracker format itself, so type comes from its metadata and
        // may differ from the type suggested to OpenDecoder. Names other than it, xm and s3m are
        // reported as kTypeMOD. The string belongs to the library and is copied before being
        // freed.
        const char* t = openmpt_module_get_metadata(m_Module, "type");
        std::string ext = t ? t : "";
        openmpt_free_string(t);
        type = ext == "it" ? kTypeIT : ext == "xm" ? kTypeXM : ext == "s3m" ? kTypeS3M : kTypeMOD;
        // Naming float as the native format is what lets this class do without its own
        // readNative(): the base version passes the call on to readFloat().
        format = kFormatPCMFloat;
        channels = 2;
        sampleRate = 44100;
        // The length is the estimated playing time in frames, with the fraction cut off: 1.5
        // seconds gives 66150.
        frames = (int64_t)(openmpt_module_get_duration_seconds(m_Module) * sampleRate);
        return true;
    }
    ~ModuleDecoder() override
    {
        if (m_Module)
            openmpt_module_destroy(m_Module);
    }
    int64_t readFloat(float* dst, int64_t n) override
    {
        return (int64_t)openmpt_module_read_interleaved_float_stereo(m_Module, sampleRate, (size_t)n, dst);
    }
    bool seek(int64_t frame) override
    {
        // The library seeks by time, so the frame is divided by the rate; frame 66150 becomes 1.5
        // seconds.
        openmpt_module_set_position_seconds(m_Module, (double)frame / sampleRate);
        return true;
    }

private:
    openmpt_module* m_Module = nullptr;
};

// Passes headerless samples through unchanged. The stream says nothing about its layout, so format
// and channels must be set, as OpenRawDecoder does, before the first read or seek; a frame size of
// zero would divide by zero.
class RawDecoder : public Decoder
{
public:
    explicit RawDecoder(std::unique_ptr<ByteSource> source) : m_Source(std::move(source)) {}
    int64_t readNative(void* dst, int64_t n) override
    {
        size_t frameBytes = (size_t)(BytesPerSample(format) * channels);
        Result r;
        // Converts bytes back to whole frames, rounding down. For 16-bit stereo a frame is 4
        // bytes, so 10 bytes read count as 2 frames.
        return (int64_t)(m_Source->read(dst, (size_t)n * frameBytes, &r) / frameBytes);
    }
    int64_t readFloat(float* dst, int64_t n) override
    {
        m_Scratch.resize((size_t)n * BytesPerSample(format) * channels);
        int64_t got = readNative(m_Scratch.data(), n);
        NativeToFloat(m_Scratch.data(), format, (size_t)(got * channels), dst);
        return got;
    }
    // Frame numbers become byte offsets by multiplying with the frame size: frame 100 of 16-bit
    // stereo is byte 400.
    bool seek(int64_t frame) override { return m_Source->seek(frame * BytesPerSample(format) * channels); }

private:
    std::unique_ptr<ByteSource> m_Source;
    std::vector<uint8_t> m_Scratch;
};

// Accepts an ID3 tag or the eleven set bits that begin an MPEG frame header. The bytes ff fb pass,
// because fb & e0 is e0. The length tests come first so that a very short source is not misread.
bool LooksLikeMpeg(const uint8_t* b, size_t n)
{
    if (n >= 3 && memcmp(b, "ID3", 3) == 0)
        return true;
    return n >= 2 && b[0] == 0xff && (b[1] & 0xe0) == 0xe0;
}

} // namespace

// Fallback for decoders whose native format is float. A decoder with any other format must
// override it, or dst would receive floats where the caller expects smaller samples.
int64_t Decoder::readNative(void* dst, int64_t n)
{
    return readFloat(static_cast<float*>(dst), n);
}

std::unique_ptr<ByteSource> OpenMemorySource(const void* data, size_t size, bool copy)
{
    return std::make_unique<MemorySource>(data, size, copy);
}

// Opens a region of a file, where a length of 0 means up to the end of the file. On failure it
// returns null, sets *error and leaves no file open; on success *error is not touched.
std::unique_ptr<ByteSource> OpenFileSource(const std::string& path, uint64_t offset, uint64_t length, Result* error)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
    {
        *error = kErrFileNotFound;
        return nullptr;
    }
    struct stat st;
    if (fstat(fileno(f), &st) != 0)
    {
        fclose(f);
        *error = kErrFileBad;
        return nullptr;
    }
    // The size is needed for the check below, which subtracts rather than adds so that a huge
    // offset plus length cannot wrap. In a 1000-byte file with offset 200, a length of 900 exceeds
    // the remaining 800 and is refused.
    uint64_t fileSize = (uint64_t)st.st_size;
    // A region (a sound inside a resource file) must lie inside the file.
    if (offset > fileSize || (length != 0 && length > fileSize - offset))
    {
        fclose(f);
        *error = kErrFileBad;
        return nullptr;
    }
    return std::make_unique<FileSource>(f, offset, length ? length : fileSize - offset);
}

std::unique_ptr<ByteSource> OpenCallbackSource(const char* name, const CreateSoundExInfo& info, Result* error)
{
    if (!info.useropen || !info.userread)
    {
        *error = kErrInvalidParam;
        return nullptr;
    }
    unsigned size = 0;
    void* handle = nullptr;
    // useropen receives the address of this copy and may replace the pointer. Whatever it leaves
    // there is passed to the read, seek and close callbacks, while the caller's info stays
    // unchanged.
    void* user = info.userdata;
    Result r = info.useropen(name, 0, &size, &handle, &user);
    if (r != kOK)
    {
        *error = r;
        return nullptr;
    }
    // From here the source owns the handle and will close it. When useropen fails, no source is
    // made and userclose is not called.
    CreateSoundExInfo copy = info;
    copy.userdata = user;
    return std::make_unique<CallbackSource>(copy, handle, size);
}

// Performs no check of its own on the layout and cannot fail; the values given here decide how
// RawDecoder splits the bytes into frames.
std::unique_ptr<Decoder> OpenRawDecoder(std::unique_ptr<ByteSource> source, int format, int channels, int rate)
{
    auto d = std::make_unique<RawDecoder>(std::move(source));
    d->type = kTypeRaw;
    d->format = format;
    d->channels = channels;
    d->sampleRate = rate;
    return d;
}

// Chooses one decoder and gives it the source. The source is consumed whether or not opening
// succeeds, so there is no second attempt with another decoder, and a caller who wants to retry
// must open a new source. *error is written only on failure.
std::unique_ptr<Decoder> OpenDecoder(std::unique_ptr<ByteSource> source, int suggestedType, Result* error)
{
    // This kit has no hardware decoder: the engine falls back to MPEG.
    if (suggestedType == kTypeHardwareMPEG)
    {
        *error = kErrFormat;
        return nullptr;
    }
    int kind = suggestedType;
    if (kind == kTypeUnknown)
    {
        // Only an unnamed type is sniffed, so a source that cannot seek
        // back (a download streamed as it arrives) is read once.
        uint8_t head[16] = {};
        Result r;
        // A source shorter than 16 bytes is not an error here: n tells the tests below how much of
        // head is real. Only kErrNotReady stops the sniffing, so that the caller can tell data
        // that is late from data of a wrong format.
        size_t n = source->read(head, sizeof head, &r);
        if (r == kErrNotReady)
        {
            *error = kErrNotReady;
            return nullptr;
        }
        // The decoder must see the stream from its first byte, so the bytes just read have to be
        // given back.
        if (!source->seek(0))
        {
            *error = kErrFileCouldNotSeek;
            return nullptr;
        }
        // kTypeWAV here only leads to the libsndfile branch; SndfileDecoder then sets the real
        // type from the header. Data matching no signature is tried as a module, and libopenmpt
        // decides whether it is one.
        if (n >= 4 && (!memcmp(head, "RIFF", 4) || !memcmp(head, "FORM", 4) || !memcmp(head, "fLaC", 4) ||
                       !memcmp(head, "OggS", 4) || !memcmp(head, "RF64", 4)))
            kind = kTypeWAV;
        else if (LooksLikeMpeg(head, n))
            kind = kTypeMPEG;
        else
            kind = kTypeMOD;
    }
    switch (kind)
    {
    case kTypeMPEG:
    {
        auto d = std::make_unique<MpegDecoder>();
        if (d->open(std::move(source)))
            return d;
        break;
    }
    case kTypeIT:
    case kTypeMOD:
    case kTypeS3M:
    case kTypeXM:
    {
        auto d = std::make_unique<ModuleDecoder>();
        if (d->open(std::move(source)))
            return d;
        break;
    }
    // Takes every type without its own case, including the WAV kind chosen by the sniffing.
    default:
    {
        auto d = std::make_unique<SndfileDecoder>();
        if (d->open(std::move(source)))
            return d;
        break;
    }
    }
    *error = kErrFormat;
    return nullptr;
}

// Scales integer samples to the range from -1 up to about 1. The count is in samples, so callers
// multiply frames by channels first.
void NativeToFloat(const void* src, int format, size_t count, float* dst)
{
    switch (format)
    {
    case kFormatPCM8:
    {
        auto* s = static_cast<const int8_t*>(src);
        for (size_t i = 0; i < count; ++i)
            dst[i] = s[i] * (1.0f / 128.0f);
        break;
    }
    case kFormatPCM16:
    {
        auto* s = static_cast<const int16_t*>(src);
        for (size_t i = 0; i < count; ++i)
            dst[i] = s[i] * (1.0f / 32768.0f);
        break;
    }
    case kFormatPCM24:
    {
        auto* s = static_cast<const uint8_t*>(src);
        for (size_t i = 0; i < count; ++i)
        {
            // The three bytes go into the top of the word so that the later shift by 8 carries the
            // sign down. The bytes ff ff ff give -256 and then -1; placed at the bottom they would
            // read as 16777215.
            int32_t v =
                (int32_t)((uint32_t)s[i * 3] << 8 | (uint32_t)s[i * 3 + 1] << 16 | (uint32_t)s[i * 3 + 2] << 24);
            dst[i] = (float)(v >> 8) * (1.0f / 8388608.0f);
        }
        break;
    }
    case kFormatPCM32:
    {
        auto* s = static_cast<const int32_t*>(src);
        for (size_t i = 0; i < count; ++i)
            dst[i] = (float)((double)s[i] * (1.0 / 2147483648.0));
        break;
    }
    // Any other format is taken to be float already and copied bit for bit.
    default:
        memcpy(dst, src, count * sizeof(float));
        break;
    }
}

void NativeToFloatSamples(const void* src, int format, size_t count, float* dst)
{
    NativeToFloat(src, format, count, dst);
}

void FloatToNativeSamples(const float* src, int format, size_t count, void* dst)
{
    FloatToNative(src, format, count, dst);
}

void FloatToNative(const float* src, int format, size_t count, void* dst)
{
    // Works in double because 2147483647, the upper limit for 32 bits, has no exact float value
    // and would round up out of range.
    auto sat = [](double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; };
    for (size_t i = 0; i < count; ++i)
    {
        // A NaN fails both comparisons in sat and would reach the integer rounding, where its
        // result is unspecified, so it becomes silence instead.
        double v = std::isnan(src[i]) ? 0.0 : (double)src[i];
        switch (format)
        {
        case kFormatPCM8:
            static_cast<int8_t*>(dst)[i] = (int8_t)std::lrint(sat(v * 128.0, -128.0, 127.0));
            break;
        case kFormatPCM16:
            static_cast<int16_t*>(dst)[i] = (int16_t)std::lrint(sat(v * 32768.0, -32768.0, 32767.0));
            break;
        case kFormatPCM24:
        {
            // Stored low byte first, matching what NativeToFloat reads: 0.5 becomes 4194304, or
            // 0x400000, and is written as 00 00 40.
            int32_t s = (int32_t)std::lrint(sat(v * 8388608.0, -8388608.0, 8388607.0));
            auto* d = static_cast<uint8_t*>(dst) + i * 3;
            d[0] = (uint8_t)(s & 0xff);
            d[1] = (uint8_t)((s >> 8) & 0xff);
            d[2] = (uint8_t)((s >> 16) & 0xff);
            break;
        }
        case kFormatPCM32:
            static_cast<int32_t*>(dst)[i] = (int32_t)std::llrint(sat(v * 2147483648.0, -2147483648.0, 2147483647.0));
            break;
        default:
            // Copies src[i] rather than v, so float output keeps NaN and values beyond 1.0 as they
            // are.
            static_cast<float*>(dst)[i] = src[i];
            break;
        }
    }
}

} // namespace AudioKit
