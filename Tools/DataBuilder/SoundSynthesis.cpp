/*
 * Turns a line of words into a short tune and encodes it as a sound file in memory. ParseSoundSpec
 * checks the words and fills a SoundSpec, SynthesiseSamples renders its notes as 16-bit mono
 * samples, and EncodeSound hands those to libsndfile. The library writes through the SoundBuffer
 * callbacks, which act as a file over a byte vector, so no file on disk is involved.
 */
#include "Tools/DataBuilder/SoundSynthesis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <sndfile.h>

namespace
{
// libsndfile writes through these calls into a growing byte buffer.
struct SoundBuffer
{
    std::vector<uint8_t> bytes;
    sf_count_t position = 0;
};

sf_count_t SoundBufferLength(void* user)
{
    return sf_count_t(static_cast<SoundBuffer*>(user)->bytes.size());
}

// A position past the end is allowed: a read there gives 0 bytes and a write fills the gap with
// zeros. A position before the start returns -1 and leaves the old one in place.
sf_count_t SoundBufferSeek(sf_count_t offset, int whence, void* user)
{
    SoundBuffer& b = *static_cast<SoundBuffer*>(user);
    const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? b.position : sf_count_t(b.bytes.size());
    if (base + offset < 0)
        return -1;
    b.position = base + offset;
    return b.position;
}

sf_count_t SoundBufferRead(void* out, sf_count_t count, void* user)
{
    SoundBuffer& b = *static_cast<SoundBuffer*>(user);
    const sf_count_t left = std::max<sf_count_t>(0, sf_count_t(b.bytes.size()) - b.position);
    const sf_count_t n = std::min(count, left);
    if (n > 0)
        std::memcpy(out, b.bytes.data() + b.position, size_t(n));
    b.position += n;
    return n;
}

// Writes over existing bytes and grows the buffer only past its end, so a header can be rewritten
// in place. With 100 bytes and position 40, writing 80 makes the size 120.
sf_count_t SoundBufferWrite(const void* in, sf_count_t count, void* user)
{
    SoundBuffer& b = *static_cast<SoundBuffer*>(user);
    if (size_t(b.position + count) > b.bytes.size())
        b.bytes.resize(size_t(b.position + count));
    std::memcpy(b.bytes.data() + b.position, in, size_t(count));
    b.position += count;
    return count;
}

sf_count_t SoundBufferTell(void* user)
{
    return static_cast<SoundBuffer*>(user)->position;
}
} // namespace

bool ParseSoundSpec(const std::string& words, SoundSpec& spec, std::string& error)
{
    std::istringstream in(words);
    std::string format, seconds, note;
    const std::string usage = "expected 'sound wav|vorbis <seconds 0.01 to 60> <note Hz 0 or 20 to 10000> ...' "
                              "(1 to " +
                              std::to_string(kSoundMaxNotes) + " notes)";
    if (!(in >> format >> seconds) || (format != "wav" && format != "vorbis"))
    {
        error = usage;
        return false;
    }
    spec = SoundSpec();
    spec.vorbis = format == "vorbis";
    char* end = nullptr;
    spec.seconds = std::strtod(seconds.c_str(), &end);
    // A character left after the number, as in 2s, is refused. The range is tested in negated form
    // so that a NaN, which fails every comparison, is refused too.
    if (*end || !(spec.seconds >= 0.01 && spec.seconds <= 60))
    {
        error = usage;
        return false;
    }
    while (in >> note)
    {
        const double hz = std::strtod(note.c_str(), &end);
        // The count is tested before the note is added, so the list never exceeds kSoundMaxNotes.
        // A note of 0 is a rest.
        if (*end || !(hz == 0 || (hz >= 20 && hz <= 10000)) || spec.notes.size() >= size_t(kSoundMaxNotes))
        {
            error = usage;
            return false;
        }
        spec.notes.push_back(hz);
    }
    if (spec.notes.empty())
    {
        error = usage;
        return false;
    }
    return true;
}

// Needs at least one note, which ParseSoundSpec ensures, because the length is divided by their
// number.
std::vector<int16_t> SynthesiseSamples(const SoundSpec& spec)
{
    const size_t total = size_t(std::lround(spec.seconds * kSoundRate));
    std::vector<int16_t> samples(total, 0);
    const size_t perNote = std::max<size_t>(1, total / spec.notes.size());
    // A 5 ms rise and fall keeps the notes from clicking.
    const double ramp = 0.005 * kSoundRate;
    for (size_t n = 0; n < spec.notes.size(); ++n)
    {
        // The last note takes the remainder of the division: 100 samples over 3 notes give 0 to
        // 33, 33 to 66 and 66 to 100, each end exclusive.
        const size_t first = n * perNote, last = n + 1 == spec.notes.size() ? total : std::min(total, first + perNote);
        // A rest needs no work, since the samples start at zero.
        if (spec.notes[n] == 0)
            continue;
        for (size_t i = first; i < last; ++i)
        {
            const double t = double(i - first);
            // The smallest of the three wins: full level, the rise from the note's start, or the
            // fall to its end. A note shorter than both ramps together never reaches full level.
            const double envelope = std::min({1.0, t / ramp, double(last - i) / ramp});
            // Half of full scale keeps the peak near 16384, well inside the 16-bit range.
            samples[i] =
                int16_t(std::lround(0.5 * 32767 * envelope * std::sin(2 * M_PI * spec.notes[n] * t / kSoundRate)));
        }
    }
    return samples;
}

bool EncodeSound(const SoundSpec& spec, std::vector<uint8_t>& bytes, std::string& error)
{
    const std::vector<int16_t> samples = SynthesiseSamples(spec);
    SoundBuffer buffer;
    SF_VIRTUAL_IO io = {&SoundBufferLength, &SoundBufferSeek, &SoundBufferRead, &SoundBufferWrite, &SoundBufferTell};
    SF_INFO info = {};
    info.samplerate = kSoundRate;
    info.channels = 1;
    info.format = spec.vorbis ? (SF_FORMAT_OGG | SF_FORMAT_VORBIS) : (SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &buffer);
    if (!file)
    {
        error = std::string("libsndfile cannot write the sound: ") + sf_strerror(nullptr);
        return false;
    }
    const sf_count_t written = sf_write_short(file, samples.data(), sf_count_t(samples.size()));
    // Closing lets libsndfile finish the file through the callbacks, so the buffer is complete
    // only after this. It comes before the count check so that the handle is released on failure
    // too.
    sf_close(file);
    if (written != sf_count_t(samples.size()))
    {
        error = "libsndfile wrote " + std::to_string(written) + " of " + std::to_string(samples.size()) + " samples";
        return false;
    }
    // The caller's bytes are replaced only on success.
    bytes = std::move(buffer.bytes);
    return true;
}
