#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Sounds the data builder makes itself: a run of notes, each a sine with a
// short rise and fall, 16-bit mono at 22050 Hz, encoded by libsndfile as WAV
// or as Ogg Vorbis. The description line (on an AudioClip object):
//
//   sound wav|vorbis <seconds> <note Hz> [<note Hz> ...]
//
// The notes share the length evenly; a note of 0 Hz is a rest.
constexpr int kSoundRate = 22050;
constexpr int kSoundMaxNotes = 256;

struct SoundSpec
{
    bool vorbis = false;
    double seconds = 0;
    std::vector<double> notes;
};

// Parses the words after "sound"; false with the reason in `error`.
bool ParseSoundSpec(const std::string& words, SoundSpec& spec, std::string& error);
// The samples of a sound, then its encoded file bytes.
std::vector<int16_t> SynthesiseSamples(const SoundSpec& spec);
bool EncodeSound(const SoundSpec& spec, std::vector<uint8_t>& bytes, std::string& error);
