// Sounds the builder synthesises: the notes' samples, WAV and Vorbis bytes
// that libsndfile reads back, and clips built with them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <sndfile.h>
#include <unistd.h>

#include "Runtime/Audio/AudioClip.h"
#include "Tests/DataBuilder/DataBuilderTestSupport.h"
#include "Tools/DataBuilder/SoundSynthesis.h"

namespace
{
// Reads encoded bytes back through libsndfile's own file reader.
bool DecodeBack(const std::vector<uint8_t>& bytes, SF_INFO& info, std::vector<short>& samples)
{
    // mkstemp fills in the X's in place, so the name must be a writable array; afterwards it holds
    // the real path that sf_open and unlink use.
    char path[] = "/tmp/korva-sound-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return false;
    // A short write counts as a failure too, so libsndfile is not handed a truncated copy that
    // could look like an encoder's fault.
    const bool written = write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    close(fd);
    // libsndfile wants the format field zero when it opens a file for reading, and callers reuse
    // one SF_INFO for several sounds.
    info = SF_INFO();
    SNDFILE* file = written ? sf_open(path, SFM_READ, &info) : nullptr;
    if (file)
    {
        // One short is kept per frame, which holds the whole sound only when it has a single
        // channel.
        samples.resize(size_t(info.frames));
        sf_read_short(file, samples.data(), info.frames);
        sf_close(file);
    }
    // Reached whether or not libsndfile accepted the bytes, so a refused sound leaves no temporary
    // file behind either.
    unlink(path);
    return file != nullptr;
}

// Zero crossings upward in a stretch of samples: a tone's frequency times
// its length.
int RisingCrossings(const std::vector<short>& samples, size_t first, size_t last)
{
    // A step from below zero to zero or above counts. Silence, which stays at zero, gives none,
    // and a tone that starts at zero does not count its first rise, so a stretch can come out one
    // short of its periods.
    int count = 0;
    // Starting one past first keeps the sample before it inside the stretch, so a crossing on the
    // border between two notes is not counted for the later one.
    for (size_t i = first + 1; i < last && i < samples.size(); ++i)
        if (samples[i - 1] < 0 && samples[i] >= 0)
            ++count;
    return count;
}
} // namespace

TEST(SoundSynthesis, NotesShareTheLengthAndBothFormatsReadBack)
{
    // The words are the format, the length in seconds and then a frequency for each note, where 0
    // is a rest. The notes divide the length evenly.
    SoundSpec spec;
    std::string error;
    ASSERT_TRUE(ParseSoundSpec("wav 1 441 0 882", spec, error)) << error;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodeSound(spec, bytes, error)) << error;
    ASSERT_GT(bytes.size(), 44u);
    EXPECT_EQ(0, std::memcmp(bytes.data(), "RIFF", 4));
    SF_INFO info;
    std::vector<short> samples;
    ASSERT_TRUE(DecodeBack(bytes, info, samples));
    EXPECT_EQ(kSoundRate, info.samplerate);
    EXPECT_EQ(1, info.channels);
    ASSERT_EQ(size_t(kSoundRate), samples.size());
    // A third of a second each: 441 Hz (147 periods), silence, 882 Hz.
    const size_t third = kSoundRate / 3;
    // 441 Hz for a third of a second is 441 / 3 = 147 periods, and 882 / 3 = 294 for the last
    // note. The margin of 2 allows for crossings lost at a note's ends.
    EXPECT_NEAR(147, RisingCrossings(samples, 0, third), 2);
    EXPECT_EQ(0, RisingCrossings(samples, third, 2 * third));
    EXPECT_NEAR(294, RisingCrossings(samples, 2 * third, samples.size()), 2);
    EXPECT_EQ(0, samples[0]) << "notes rise from silence";

    ASSERT_TRUE(ParseSoundSpec("vorbis 2 440 660", spec, error)) << error;
    ASSERT_TRUE(EncodeSound(spec, bytes, error)) << error;
    // The vector still held the WAV before this call, so finding OggS at its start also shows that
    // EncodeSound replaces the old bytes.
    EXPECT_EQ(0, std::memcmp(bytes.data(), "OggS", 4));
    ASSERT_TRUE(DecodeBack(bytes, info, samples));
    EXPECT_EQ(SF_FORMAT_OGG, info.format & SF_FORMAT_TYPEMASK);
    EXPECT_NEAR(2.0 * kSoundRate, double(samples.size()), 0.01 * kSoundRate);
    // Two notes share two seconds, so the first second is the 440 Hz note alone. Vorbis is lossy,
    // hence the wider margin than for WAV.
    EXPECT_NEAR(440, RisingCrossings(samples, 0, kSoundRate), 6);
}

TEST(SoundSynthesis, SpecsOutsideTheirRangesAreRefused)
{
    // Each spec breaks one rule: the format, a length too short or too long, no notes, a frequency
    // too low, a letter after a number, a length that is no number, and a frequency too high. The
    // nan matters because it compares false with both ends of a range.
    for (const char* words : {"mp3 1 440", "wav 0 440", "wav 61 440", "wav 1", "wav 1 10", "wav 1 440x", "wav nan 440",
                              "vorbis 1 20001"})
    {
        SCOPED_TRACE(words);
        SoundSpec spec;
        std::string error;
        EXPECT_FALSE(ParseSoundSpec(words, spec, error));
        EXPECT_NE(std::string::npos, error.find("expected 'sound wav|vorbis")) << error;
    }
    std::string many = "wav 1";
    // The <= adds one note more than kSoundMaxNotes, the smallest count that must be refused.
    for (int i = 0; i <= kSoundMaxNotes; ++i)
        many += " 440";
    SoundSpec spec;
    std::string error;
    EXPECT_FALSE(ParseSoundSpec(many, spec, error));
}

using SoundBuild = BuiltFolderTest;

TEST_F(SoundBuild, AClipTakesItsSynthesisedSoundAndType)
{
    std::string error;
    ASSERT_TRUE(Build("file sharedassets0.assets\nobject 1 AudioClip\n  m_Name = \"Tap\"\n  sound wav 0.1 880\n"
                      "object 2 AudioClip\n  sound vorbis 0.5 440 550\n",
                      error))
        << error;
    // This refused build comes before the folder is opened, so the clips loaded below must still
    // be those of the first build.
    EXPECT_FALSE(Build("file a\nobject 1 Texture2D\n  sound wav 0.1 880\n", error));
    EXPECT_EQ("kit.txt:3: the class Texture2D takes no sound (object 1 Texture2D)", error);
    OpenBuiltFolder();
    auto* tap = CastToClass<AudioClip>(Loaded("sharedassets0.assets", 1));
    auto* tune = CastToClass<AudioClip>(Loaded("sharedassets0.assets", 2));
    ASSERT_TRUE(tap && tune);
    StoredFields tapFields, tuneFields;
    ASSERT_TRUE(tapFields.Read(*tap));
    ASSERT_TRUE(tuneFields.Read(*tune));
    EXPECT_EQ(20, tapFields.Int("m_Type")) << "WAV";
    EXPECT_EQ(14, tuneFields.Int("m_Type")) << "Ogg Vorbis";
    const std::vector<uint8_t> wav = tapFields.Bytes("m_AudioData");
    const std::vector<uint8_t> ogg = tuneFields.Bytes("m_AudioData");
    // At 22050 samples a second, 0.1 s is 2205 samples of two bytes: 44 + 4410 = 4454 bytes.
    ASSERT_EQ(44u + 2 * 2205, wav.size()) << "a 44-byte header and 0.1 s of 16-bit samples";
    ASSERT_GT(ogg.size(), 4u);
    EXPECT_EQ(0, std::memcmp(wav.data(), "RIFF", 4));
    EXPECT_EQ(0, std::memcmp(ogg.data(), "OggS", 4));
    // The clips' sounds are heard: both decode to samples near half scale.
    for (const std::vector<uint8_t>* bytes : {&wav, &ogg})
    {
        SF_INFO info;
        std::vector<short> samples;
        ASSERT_TRUE(DecodeBack(*bytes, info, samples));
        int peak = 0;
        for (short v : samples)
            peak = std::max(peak, std::abs(int(v)));
        // Half of the largest 16-bit sample, 32767, is 16383 rounded down. The margin leaves room
        // for Vorbis, which does not keep peaks exactly.
        EXPECT_NEAR(16383, peak, 1200);
    }
}
