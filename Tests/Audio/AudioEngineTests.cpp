// The audio engine module on the object model: the manager's start-up and
// pause, clips, listeners and sources, rendered offline by the kit.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Platform/Audio/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilters.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Core/BaseClasses/IAudio.h"
#include "Runtime/Core/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Player/GameObjects/ComponentRequirements.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Runtime/Player/Loop/PlayerLoopHooks.h"
#include "Runtime/Player/Startup/PlayerClassRegistration.h"
#include <fstream>

#include "Tests/Audio/AudioTestSupport.h"
#include "Tests/Core/Objects/ObjectTestSupport.h"

using namespace AudioKit;

namespace
{

// Serves as the extra class recorder that SetUp installs, adding the audio and physics classes to
// the player's own. Physics is among them because one test below puts a Rigidbody beside an
// AudioSource, and CreateObjectFromClassID and AddComponentByName can only make what has been
// recorded.
void RecordAudioTestClasses()
{
    RecordPlayerClassEntries();
    RecordAudioClasses();
    RecordPhysicsClasses();
}

// A WAV file's bytes: PCM of 8 (unsigned), 16 or 24 bits.
std::vector<uint8_t> WavBytes(const std::vector<int32_t>& samples, int bits, int channels = 1, int rate = 44100)
{
    // The samples are interleaved, so their count covers all channels together. Four 16-bit stereo
    // samples give 8 bytes of data and come back from the clip as 2 frames.
    int bytes = bits / 8;
    uint32_t data = (uint32_t)(samples.size() * (size_t)bytes);
    std::vector<uint8_t> out;
    auto u32 = [&](uint32_t v)
    {
        // Lowest byte first, as RIFF requires, whatever the byte order of the machine running the
        // test.
        for (int i = 0; i < 4; ++i)
            out.push_back((uint8_t)(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v)
    {
        out.push_back((uint8_t)v);
        out.push_back((uint8_t)(v >> 8));
    };
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts what follows this field: 4 bytes of "WAVE", 24 of the format chunk with
    // its header and 8 of the data header make 36, then the samples. Two 16-bit mono samples give
    // 40 here and a 48-byte file.
    u32(36 + data);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // The format chunk is 16 bytes long and starts with format tag 1, plain PCM. Byte rate and
    // block size must agree with the channels and bits: 16-bit mono at 44100 gives 88200 bytes a
    // second in blocks of 2.
    u32(16);
    u16(1);
    u16((uint16_t)channels);
    u32((uint32_t)rate);
    u32((uint32_t)(rate * channels * bytes));
    u16((uint16_t)(channels * bytes));
    u16((uint16_t)bits);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    u32(data);
    for (int32_t s : samples)
    {
        // WAV keeps 8-bit samples unsigned around 128, so -128 is stored as 0 and 0 as 128. The
        // wider formats are signed and written as the low bytes of the two's complement value,
        // which keeps the sign as long as the sample fits its width.
        if (bits == 8)
            out.push_back((uint8_t)(s + 128));
        else
            for (int i = 0; i < bytes; ++i)
                out.push_back((uint8_t)(s >> (8 * i)));
    }
    return out;
}

// Fixture that gives each test an AudioManager which is registered but not yet started. A test
// first adjusts the output config or the manager's settings, then calls Start, drives the mix with
// manager->Update() and reads what was mixed through Output. Clips come from MakeClip and
// components from AddTo.
class AudioEngineTest : public ObjectModelTest
{
protected:
    AudioManager* manager = nullptr;
    void SetUp() override
    {
        // Clears any injected fault before the first kit call, so that a count left armed
        // elsewhere cannot fail this test's start-up.
        SetFaultAfter(0, 0);
        OutputDriverConfig config;
        SetOutputDriverConfig(&config);
        // The recorder goes in before the base class sets up, and the manager is created after it,
        // because creating an object by class ID needs its class to be registered.
        SetExtraClassRecorder(&RecordAudioTestClasses);
        ObjectModelTest::SetUp();
        manager = static_cast<AudioManager*>(
            CreateObjectFromClassID(AudioManager::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
        manager->Reset();
        SetGameManagerAtIndex(kAudioManager, manager);
    }
    void TearDown() override
    {
        // The base class tears down first, while the output config still stands. The fault counter
        // and the config are process-wide, so both are reset afterwards to keep them from reaching
        // the next test.
        ObjectModelTest::TearDown();
        SetFaultAfter(0, 0);
        SetOutputDriverConfig(nullptr);
    }
    // Starting is kept out of SetUp so that a test can still choose a driver, a speaker mode or
    // stored settings beforehand: PostLoad is where the manager creates its system. A failed
    // ASSERT in here leaves this helper but not the calling test.
    void Start()
    {
        manager->PostLoad(0);
        ASSERT_TRUE(manager->HasSystem());
        // Room for 882000 frames, 20 seconds at 44100 Hz, which the tests below stay within or
        // reset with clearOfflineBuffer.
        manager->GetSystem()->setOfflineCapacity(44100 * 20);
    }
    // Starts on an output that does not open: the log says so with `said`
    // and no start-up fault, and the game mixes offline instead.
    void StartOnAnOutputThatDoesNotOpen(const OutputDriverConfig& config, const std::string& said)
    {
        // The config must be replaced before Start, which picks the output, and the log capture
        // must already be open then, since the refusal is logged during start-up. `said` may end
        // in an open bracket: the next check looks for the text that closes the reason and names
        // the offline fallback.
        SetOutputDriverConfig(&config);
        LogCapture log;
        Start();
        EXPECT_TRUE(log.Contains(said)) << log.Text();
        EXPECT_TRUE(log.Contains("); audio is mixed offline instead")) << log.Text();
        EXPECT_FALSE(log.Contains("FMOD failed")) << log.Text();
        int output = 0;
        manager->GetSystem()->getOutput(&output);
        EXPECT_EQ(kOutputOffline, output);
    }
    // Copies one channel out of the interleaved mix gathered since the buffer was last cleared; in
    // stereo, frame 3 of channel 1 is data[7]. Because it is a copy, the result outlives a later
    // clearOfflineBuffer or Update. The channel must be below the mix's channel count, as nothing
    // here checks it.
    std::vector<float> Output(int channel)
    {
        const float* data;
        size_t frames;
        int channels;
        manager->GetSystem()->getOfflineBuffer(&data, &frames, &channels);
        std::vector<float> out(frames);
        for (size_t i = 0; i < frames; ++i)
            out[i] = data[i * (size_t)channels + (size_t)channel];
        return out;
    }
    // Wraps the samples in a WAV and loads them with the stream argument at 0, so the clip is
    // decoded rather than streamed. The sample count must be a multiple of the channels to give
    // whole frames. EXPECT is used because ASSERT cannot return from a function with a value, so a
    // failed load still hands back a clip.
    AudioClip* MakeClip(const std::vector<int32_t>& samples, int bits, bool threeD, int channels = 1)
    {
        auto* clip = static_cast<AudioClip*>(
            CreateObjectFromClassID(AudioClip::GetClassIDStatic(), 0, kMemAudio, kCreateObjectDefault));
        clip->Reset();
        clip->SetName("tone");
        std::vector<uint8_t> bytes = WavBytes(samples, bits, channels);
        EXPECT_TRUE(clip->InitFromMemory(bytes.data(), bytes.size(), threeD, false, 0, false, kTypeWAV, 0));
        return clip;
    }
    // Adds a component by its class name, the way a script would. The cast is unchecked, so T must
    // match the name. The error text is dropped and a refusal shows as a null pointer, which
    // callers assert on where adding is in question.
    template <class T> T* AddTo(Korva::GameObject& go, const char* name)
    {
        EngineString error;
        return static_cast<T*>(AddComponentByName(go, name, &error));
    }
};

// Arms a fault on the n-th kit call of the start-up and walks n through all of them. The steps
// table holds the expected answer for the first 12 calls, the next 9 are the channel group calls,
// and the last pass, n = 22, lies beyond the start-up and must succeed without a fault.
TEST_F(AudioEngineTest, EachStartUpFaultLogsItsTextStoresTheCodeAndLeavesTheGameSilent)
{
    struct Step
    {
        bool fails;
        const char* message; // the logged line begins with it
    };
    // The rows stand in the order in which InitAudioSystem makes its kit calls, row 1 for n = 1. A
    // call added, removed or moved there shifts all rows after it, so the table and kGroupCalls
    // must change with it.
    const Step steps[] = {
        {false, nullptr}, // debug level: its answer is ignored
        {false, nullptr}, // memory callbacks: ignored
        {true, "FMOD failed to initialize ... "},
        {true, "FMOD failed to get number of drivers ... "},
        {false, nullptr}, // current driver: ignored
        {true, "FMOD failed to get driver capabilities ... "},
        {false,
         "FMOD could not set speaker mode to the one specified in the project settings. Falling back to stereo."},
        {true, "FMOD failed to initialize ... "}, // init
        {true, "FMOD failed to initialize ... "}, // stream buffer
        {true, "FMOD failed to setup system callbacks ... "},
        {true, "FMOD failed to setup channel callbacks ... "}, // rolloff
        {true, "FMOD failed to setup channel callbacks ... "}, // channel end
    };
    const int kGroupCalls = 9; // master, four groups, four links
    int n = 1;
    // With 12 rows and 9 group calls the loop runs from 1 to 22: 1 to 12 read the table, 13 to 21
    // expect the channel group message, and 22 expects a clean start.
    for (; n <= (int)(sizeof steps / sizeof steps[0]) + kGroupCalls + 1; ++n)
    {
        const Step& step = n <= (int)(sizeof steps / sizeof steps[0])
                               ? steps[n - 1]
                               : (n <= (int)(sizeof steps / sizeof steps[0]) + kGroupCalls
                                      ? Step{true, "FMOD failed to setup channel groups ... "}
                                      : Step{false, nullptr});
        // Each pass uses a manager of its own, because a failed start-up leaves its error code and
        // its silence behind in the object.
        AudioManager* m = static_cast<AudioManager*>(
            CreateObjectFromClassID(AudioManager::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
        m->Reset();
        SetGameManagerAtIndex(kAudioManager, m);
        LogCapture log;
        // Armed right before the start-up and disarmed right after, so that the count covers the
        // start-up's calls alone and the silent operations further down meet no injected fault.
        SetFaultAfter(n, kErrFaultInjected);
        bool started = m->InitAudioSystem();
        SetFaultAfter(0, 0);
        EXPECT_EQ(!step.fails, started) << n;
        // A fatal step logs its message followed by the kit's error text. The speaker mode step is
        // the one that logs a message and still starts, so there the message is checked without
        // the injected text.
        if (step.message)
            EXPECT_TRUE(
                log.Contains(std::string(step.message) + (step.fails ? "A failure was injected for testing." : "")))
                << n << ": " << log.Text();
        if (step.fails)
        {
            EXPECT_EQ(kErrFaultInjected, m->GetLastErrorCode()) << n;
            EXPECT_EQ("A failure was injected for testing.", m->GetLastErrorText()) << n;
            // Silent from here on: later operations do nothing.
            m->Update();
            m->FixedUpdate();
            m->SetPause(true);
            m->SetPause(false);
            // Asked after a failed start the clock answers zero instead of reaching for a system
            // that is not there.
            EXPECT_EQ(0.0, m->GetDSPTime());
        }
        else
            EXPECT_TRUE(log.Text().find("FMOD failed") == std::string::npos) << n << log.Text();
        DeleteObject(m);
    }
    // The slot still points at the last pass's deleted manager, so the fixture's own goes back
    // before tear-down.
    SetGameManagerAtIndex(kAudioManager, manager);
}

TEST_F(AudioEngineTest, NoDriversOrDisabledAudioRunTheNoSoundOutput)
{
    OutputDriverConfig none;
    // With no driver to play on the manager still gets a system, on the no-sound output. Its clock
    // has to advance with the updates all the same, or anything timed by the DSP clock would stand
    // still on a machine without audio.
    none.driverCount = 0;
    SetOutputDriverConfig(&none);
    Start();
    int output = 0;
    manager->GetSystem()->getOutput(&output);
    EXPECT_EQ(kOutputNoSound, output);
    for (int i = 0; i < 3; ++i)
        manager->Update();
    EXPECT_GT(manager->GetDSPTime(), 0.0);
}

TEST_F(AudioEngineTest, DSPTimeStandsStillWhilePausedAndGoesOnAfter)
{
    Start();
    // Makes each Update mix exactly 1024 frames, independent of real time, which is what allows
    // the exact comparisons below: four updates are 4096 frames, about 0.0929 seconds.
    manager->GetSystem()->setUpdateSeconds(1024.0 / 44100.0);
    for (int i = 0; i < 4; ++i)
        manager->Update();
    double before = manager->GetDSPTime();
    EXPECT_DOUBLE_EQ(4 * 1024 / 44100.0, before);
    manager->SetPause(true);
    manager->SetPause(true); // twice is once
    for (int i = 0; i < 5; ++i)
        manager->Update();
    // Five updates while paused leave the reported time where it was. The kit's clock does run on
    // during them, by 5 * 1024 = 5120 frames, which is the difference the scheduled times further
    // down must add.
    EXPECT_DOUBLE_EQ(before, manager->GetDSPTime());
    manager->SetPause(false);
    // The end of the pause must not make the time jump; it moves again with the next update.
    EXPECT_DOUBLE_EQ(before, manager->GetDSPTime());
    manager->Update();
    EXPECT_DOUBLE_EQ(before + 1024 / 44100.0, manager->GetDSPTime());
    // Scheduled times on that clock count the pause it leaves out.
    Korva::GameObject* go = MakeGameObject("Scheduled");
    auto* source = AddTo<AudioSource>(*go, "AudioSource");
    source->SetAudioClip(MakeClip(std::vector<int32_t>(4410, 100), 16, false));
    source->Play();
    source->SetScheduledStartTime(1.0);
    source->SetScheduledEndTime(2.0);
    uint64_t start = 0, end = 0;
    // The delays are on the kit's clock, which counts the pause. Time 1.0 becomes 44100 + 5120 =
    // 49220 and time 2.0 becomes 88200 + 5120 = 93320. Without the added ticks the sound would
    // start and end 5120 frames early.
    ASSERT_EQ(kOK, source->GetChannel().getDelay(&start, &end));
    EXPECT_EQ(44100u + 5u * 1024u, start);
    EXPECT_EQ(88200u + 5u * 1024u, end);
}

TEST_F(AudioEngineTest, GetAndSetDataConvertEachSampleFormat)
{
    Start();
    // The lowest 16-bit value and half of full scale divide by 32768 exactly, to -1 and 0.5, so
    // the floats can be compared for equality.
    AudioClip* clip16 = MakeClip({-32768, 16384}, 16, false);
    ASSERT_EQ(2u, clip16->GetSampleCount());
    EXPECT_EQ(16, clip16->GetBitsPerSample());
    float got[2] = {};
    ASSERT_TRUE(clip16->GetData(got, 2, 0));
    EXPECT_EQ(-1.0f, got[0]);
    EXPECT_EQ(0.5f, got[1]);
    {
        LogCapture log;
        // Three values for a clip of two samples: the call still succeeds, writes the two that fit
        // and names the one it discards.
        const float three[3] = {0.25f, -0.25f, 0.75f};
        ASSERT_TRUE(clip16->SetData(three, 3, 0));
        EXPECT_TRUE(log.Contains("Data too long to fit the audioclip: tone. 1 sample(s) discarded")) << log.Text();
    }
    clip16->GetData(got, 2, 0);
    EXPECT_EQ(0.25f, got[0]);
    EXPECT_EQ(-0.25f, got[1]);
    {
        // Asking for four samples of a two-sample clip logs how many were copied. The buffer has
        // room for all four, so the request itself stays inside it.
        LogCapture log;
        float four[4] = {};
        clip16->GetData(four, 4, 0);
        EXPECT_TRUE(log.Contains("Data longer than the AudioClip: tone. 2 sample(s) copied"));
    }

    // Full scale never wraps; each width has its own scale.
    struct
    {
        // The scale is 2^(bits - 1): 128, 32768 and 8388608. Minus one is stored exactly, but plus
        // one would be one step past the largest value, so it is held at the largest, such as
        // 127/128 for 8 bits, instead of turning into the most negative sample.
        int bits;
        float in;
        float back;
    } cases[] = {
        {8, 0.5f, 0.5f},      {8, 1.0f, 127.0f / 128.0f}, {16, 1.0f, 32767.0f / 32768.0f},
        {16, -1.0f, -1.0f},   {24, 0.5f, 0.5f},           {24, 1.0f, 8388607.0f / 8388608.0f},
        {24, -0.25f, -0.25f}, {8, -1.0f, -1.0f},
    };
    for (auto& c : cases)
    {
        AudioClip* clip = MakeClip({0, 0}, c.bits, false);
        // Writes one sample at offset 1 of two, so the read below also shows that the offset was
        // honoured and sample 0 is still zero. The nines in the output would show up if GetData
        // wrote nothing.
        ASSERT_TRUE(clip->SetData(&c.in, 1, 1)) << c.bits;
        float out[2] = {9, 9};
        ASSERT_TRUE(clip->GetData(out, 2, 0));
        EXPECT_EQ(0.0f, out[0]) << c.bits << " " << c.in;
        EXPECT_EQ(c.back, out[1]) << c.bits << " " << c.in;
    }
    // 0.5 into 8 bits is the stored value 64.
    AudioClip* clip8 = MakeClip({0}, 8, false);
    float half = 0.5f;
    clip8->SetData(&half, 1, 0);
    void *p1, *p2;
    unsigned l1, l2;
    // Locks the first byte of the decoded sound to see what is stored. It is read as signed, 0.5 *
    // 128 = 64, although a WAV file holds 8-bit samples unsigned. Each lock is paired with an
    // unlock of the same pointers and lengths.
    ASSERT_EQ(kOK, clip8->GetSound()->lock(0, 1, &p1, &p2, &l1, &l2));
    EXPECT_EQ(64, *static_cast<int8_t*>(p1));
    clip8->GetSound()->unlock(p1, p2, l1, l2);
}

TEST_F(AudioEngineTest, TypesComeFromTheURLExtension)
{
    // The rows cover an upper-case extension, a query after the extension, a URL without one, and
    // a dot in the host name that must not be taken for one. Ogg has a type yet counts as
    // unsupported, so recognising a type and accepting the URL are separate answers.
    struct
    {
        const char* url;
        int type;
        bool supported;
    } cases[] = {
        {"http://host/a/SONG.MP3", kTypeMPEG, true}, {"http://host/a.ogg?x=1", kTypeOggVorbis, false},
        {"file:///x.wav", kTypeWAV, true},           {"http://host/tune.xm", kTypeXM, true},
        {"http://host/a.mp2", kTypeMPEG, true},      {"http://host/noext", 0, false},
        {"http://host.mp3/dir/file", 0, false},
    };
    for (auto& c : cases)
    {
        EXPECT_EQ(c.type, AudioClip::GetTypeFromURL(c.url)) << c.url;
        EXPECT_EQ(c.supported, AudioClip::IsSupportedAudioURL(c.url)) << c.url;
    }
}

TEST_F(AudioEngineTest, RolloffGainsByMode)
{
    // Two keys falling from 1 to 0. The custom rolloff rows read it at distance over maximum, so
    // 50 of 100 lands halfway between the keys and gives 0.5.
    AnimationCurve falling;
    falling.AddKey(Keyframe(0.0f, 1.0f));
    falling.AddKey(Keyframe(1.0f, 0.0f));
    struct
    {
        int mode;
        float minDistance, maxDistance, rolloffScale, distance, gain;
    } cases[] = {
        {0, 1.0f, 500.0f, 1.0f, 0.5f, 1.0f},        // inside the minimum: clamped to full
        {0, 1.0f, 500.0f, 1.0f, 4.0f, 0.25f},       // min / d
        {0, 1.0f, 500.0f, 2.0f, 4.0f, 1.0f / 7.0f}, // d scaled to 1 + 2 * 3
        {0, 0.0f, 500.0f, 1.0f, 0.0f, 0.0f},        // no minimum distance is silent, even at the source
        {1, 10.0f, 20.0f, 1.0f, 5.0f, 1.0f},        // (max - d) / (max - min), clamped
        {1, 10.0f, 20.0f, 1.0f, 15.0f, 0.5f},
        {1, 10.0f, 20.0f, 1.0f, 25.0f, 0.0f},
        {1, 10.0f, 10.0f, 1.0f, 25.0f, 1.0f},       // no range: full gain at every distance
        {2, 1.0f, 100.0f, 1.0f, 50.0f, 0.5f},       // the curve at d / max
        {2, 1.0f, 0.0f, 1.0f, 50.0f, 1.0f},         // no maximum: full gain
        {3, 1.0f, 500.0f, 1.0f, 400.0f, 1.0f},      // an unknown mode attenuates nothing
        {-1, 1.0f, 500.0f, 1.0f, 400.0f, 1.0f},
        {0, 1.0f, 500.0f, 1.0f, NAN, 0.0f},         // a distance that is no number is silent
    };
    for (auto& c : cases)
    {
        // The curve is handed over for mode 2 alone; the other modes get an empty one and must
        // find their gain without it. CalculateRolloff works from these inputs, so the test needs
        // neither a started manager nor a source.
        AudioSource::RolloffInputs in{c.mode, c.minDistance, c.maxDistance, c.rolloffScale,
                                      c.mode == 2 ? falling : AnimationCurve()};
        EXPECT_NEAR(c.gain, AudioSource::CalculateRolloff(in, c.distance), 0.01f)
            << "mode " << c.mode << " min " << c.minDistance << " max " << c.maxDistance << " d " << c.distance;
    }
    // A channel that names no source is silent.
    EXPECT_EQ(nullptr, AudioSource::GetSourceFromChannelUserData(nullptr));
}

TEST_F(AudioEngineTest, ASourceFourUnitsFromTheListenerPlaysAtAQuarter)
{
    Start();
    Korva::GameObject* ears = MakeGameObject("Ears");
    ASSERT_NE(nullptr, AddTo<AudioListener>(*ears, "AudioListener"));
    Korva::GameObject* speaker = MakeGameObject("Speaker");
    // Straight ahead of a listener at the origin, so both ears get the same level and distance is
    // the one thing that changes it. With a minimum distance of 1, a distance of 4 gives a gain of
    // 1/4.
    static_cast<Transform*>(speaker->GetTransformPtr())->SetPosition(Vector3f(0, 0, 4));
    auto* source = AddTo<AudioSource>(*speaker, "AudioSource");
    ASSERT_NE(nullptr, source);
    // A constant 16384 is 0.5 of full scale. With a flat signal a single frame of the output shows
    // the gain directly, whatever the exact position in the clip.
    AudioClip* clip = MakeClip(std::vector<int32_t>(44100, 16384), 16, true);
    source->SetAudioClip(clip);
    source->Play();
    EXPECT_TRUE(source->IsPlaying());
    for (int i = 0; i < 6; ++i)
        manager->Update();
    std::vector<float> left = Output(0), right = Output(1);
    ASSERT_GT(left.size(), 2048u);
    // 0.5 from the clip times 0.25 from the distance is 0.125, read well after the start of the
    // sound.
    EXPECT_FLOAT_EQ(0.5f * 0.25f, left[2000]);
    EXPECT_FLOAT_EQ(0.5f * 0.25f, right[2000]);
    // The listener volume scales the volume-following groups.
    manager->SetVolume(0.5f);
    // Empties the buffer after the volume change, so that frame 500 below belongs to the new
    // volume: 0.125 * 0.5 = 0.0625.
    manager->GetSystem()->clearOfflineBuffer();
    manager->Update();
    manager->Update();
    std::vector<float> after = Output(0);
    ASSERT_GE(after.size(), 1024u);
    EXPECT_FLOAT_EQ(0.5f * 0.25f * 0.5f, after[500]);
}

TEST_F(AudioEngineTest, PlayStates)
{
    Start();
    Korva::GameObject* go = MakeGameObject("Player");
    auto* source = AddTo<AudioSource>(*go, "AudioSource");
    // Two seconds long, so that it does not run out during the updates below and each stop seen is
    // one the test asked for.
    AudioClip* clip = MakeClip(std::vector<int32_t>(44100 * 2, 1000), 16, false);
    // Nothing to play: no message.
    {
        LogCapture log;
        source->Play();
        EXPECT_FALSE(source->IsPlaying());
        EXPECT_EQ("", log.Text());
    }
    source->SetAudioClip(clip);
    source->Play();
    manager->Update();
    EXPECT_TRUE(source->IsPlaying());
    ASSERT_EQ(1u, manager->GetPlayingSources().size());
    for (int i = 0; i < 10; ++i)
        manager->Update();
    source->Pause();
    EXPECT_FALSE(source->IsPlaying());
    unsigned at = source->GetSamplePosition();
    EXPECT_GT(at, 0u);
    // The handle is kept so that the next Play can be shown to resume this very channel; a restart
    // would get another one and begin at zero.
    AudioKit::Channel channel = source->GetChannel();
    manager->Update();
    // An update passes while the source is paused and the position must not move, which shows that
    // the channel itself is held and not just the source's flag.
    EXPECT_EQ(at, source->GetSamplePosition());
    // Play on a paused channel resumes it in place.
    source->Play();
    EXPECT_TRUE(channel == source->GetChannel());
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(at, source->GetSamplePosition());
    source->Stop(true);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_TRUE(manager->GetPlayingSources().empty());
    // The listener pause holds a new start unless the source ignores it.
    manager->SetPause(true);
    // Started during the listener's pause, the source gets a channel that is held, and it is filed
    // under the paused sources. After SetIgnoreListenerPause the same start runs at once. The flag
    // is set between Stop and Play, so that the new channel begins with it.
    source->Play();
    manager->Update();
    bool paused = false;
    source->GetChannel().getPaused(&paused);
    EXPECT_TRUE(paused);
    EXPECT_EQ(1u, manager->GetPausedSources().size());
    source->Stop(true);
    source->SetIgnoreListenerPause(true);
    source->Play();
    manager->Update();
    source->GetChannel().getPaused(&paused);
    EXPECT_FALSE(paused);
    manager->SetPause(false);
    // A one-shot during the listener pause leaves a held main channel in
    // the paused list, so the end of the pause resumes both.
    source->Stop(true);
    // The source obeys the listener's pause again, so that the pause below holds its main channel.
    source->SetIgnoreListenerPause(false);
    source->Play();
    manager->Update();
    manager->SetPause(true);
    ASSERT_EQ(1u, manager->GetPausedSources().size());
    // The one-shot must not move the source over to the playing list while its main channel is
    // held. If it did, the end of the pause, which works through the paused list, would leave the
    // main channel silent.
    source->PlayOneShot(*clip, 1.0f);
    EXPECT_EQ(1u, manager->GetPausedSources().size());
    EXPECT_TRUE(manager->GetPlayingSources().empty());
    manager->SetPause(false);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(1u, source->GetOneShotCount());
    source->Stop(true);
    // A disabled source warns.
    source->SetEnabled(false);
    LogCapture log;
    source->Play();
    EXPECT_TRUE(log.Contains("Can not play a disabled audio source"));
}

TEST_F(AudioEngineTest, AOneShotsChannelIsReleasedWhenItStopsAndTheSourceLeavesThePlayingListWithItsLast)
{
    Start();
    Korva::GameObject* go = MakeGameObject("Player");
    auto* source = AddTo<AudioSource>(*go, "AudioSource");
    AudioClip* shot = MakeClip(std::vector<int32_t>(2205, 1000), 16, false); // 50 ms
    AudioClip* music = MakeClip(std::vector<int32_t>(44100 * 2, 1000), 16, false);
    // Updates until the source has no one-shots left, 30 times at most. The limit turns a channel
    // that is not released into a failed check instead of a test that hangs.
    auto playOutTheShot = [&]
    {
        for (int i = 0; i < 30 && source->GetOneShotCount() > 0; ++i)
            manager->Update();
    };
    // Beside a playing main channel: the record goes, the source stays.
    source->SetAudioClip(music);
    source->Play();
    source->PlayOneShot(*shot, 1.0f);
    ASSERT_EQ(1u, source->GetOneShotCount());
    playOutTheShot();
    EXPECT_EQ(0u, source->GetOneShotCount());
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(1u, manager->GetPlayingSources().size());
    // Alone: the source leaves the playing list with its last channel.
    source->Stop(true);
    source->PlayOneShot(*shot, 0.5f);
    source->PlayOneShot(*shot, 0.5f);
    // Two one-shots are two records of the source but a single entry in the playing list, which is
    // why the source may leave the list only when the second has ended as well.
    ASSERT_EQ(2u, source->GetOneShotCount());
    ASSERT_EQ(1u, manager->GetPlayingSources().size());
    playOutTheShot();
    EXPECT_EQ(0u, source->GetOneShotCount());
    EXPECT_TRUE(manager->GetPlayingSources().empty());
    // A main channel that ends is forgotten the same way.
    source->SetAudioClip(shot);
    source->Play();
    ASSERT_FALSE(source->GetChannel().isNull());
    // Waits for the main channel's handle to become null, with the same limit of 30 updates.
    for (int i = 0; i < 30 && !source->GetChannel().isNull(); ++i)
        manager->Update();
    EXPECT_TRUE(source->GetChannel().isNull());
    EXPECT_TRUE(manager->GetPlayingSources().empty());
    // A one-shot that ends inside the mix and whose source is destroyed
    // before the next update is not reported to the freed record.
    source->PlayOneShot(*shot, 1.0f);
    // Mixes a whole second without a manager update, so the 50 ms one-shot ends inside the mix
    // before the source has been told. The object is then destroyed, and the update after it must
    // not call back into the dead source.
    manager->GetSystem()->render(44100);
    DestroyGameObjectHierarchy(*go);
    manager->Update();
    EXPECT_TRUE(manager->GetPlayingSources().empty());
}

TEST_F(AudioEngineTest, PitchRefusesNonFiniteValuesAndSetsTheFrequency)
{
    Start();
    Korva::GameObject* go = MakeGameObject("Pitch");
    auto* source = AddTo<AudioSource>(*go, "AudioSource");
    source->SetAudioClip(MakeClip(std::vector<int32_t>(44100, 1000), 16, false));
    source->Play();
    // The pitch multiplies the clip's own rate: 44100 * 1.5 = 66150 Hz on the channel.
    source->SetPitch(1.5f);
    float frequency = 0;
    source->GetChannel().getFrequency(&frequency);
    EXPECT_EQ(44100.0f * 1.5f, frequency);
    LogCapture log;
    // Values that are not finite are refused with a message each, and the 1.5 set before stays in
    // force.
    source->SetPitch(INFINITY);
    source->SetPitch(NAN);
    EXPECT_EQ(1.5f, source->GetPitch());
    EXPECT_TRUE(log.Contains("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!"));
    EXPECT_TRUE(log.Contains("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!"));
    // These two setters correct the value instead of refusing it: a maximum distance of 0.5
    // becomes 1, and a spread of 720 degrees becomes 360.
    source->SetMaxDistance(0.5f);
    EXPECT_EQ(1.0f, source->GetMaxDistance());
    source->SetSpread(720.0f);
    EXPECT_EQ(360.0f, source->GetSpread());
}

TEST_F(AudioEngineTest, ReverbZoneDefaultsClampsAndPresets)
{
    // The zone is tested without Start: its defaults, limits and presets have to work while there
    // is no sound system.
    Korva::GameObject* go = MakeGameObject("Room");
    auto* zone = AddTo<AudioReverbZone>(*go, "AudioReverbZone");
    ASSERT_NE(nullptr, zone);
    EXPECT_EQ(10.0f, zone->m_MinDistance);
    EXPECT_EQ(15.0f, zone->m_MaxDistance);
    EXPECT_EQ(-1000, zone->m_Room);
    // The maximum distance cannot fall below the minimum, so 5 is raised to the 10 of the minimum
    // distance.
    zone->SetMaxDistance(5.0f);
    EXPECT_EQ(10.0f, zone->m_MaxDistance);
    // Both values lie above their ranges and CheckConsistency brings each to its upper limit, 0
    // for the room level and 1000 for the reflections.
    zone->m_Room = 500;
    zone->m_Reflections = 5000;
    zone->CheckConsistency();
    EXPECT_EQ(0, zone->m_Room);
    EXPECT_EQ(1000, zone->m_Reflections);
    zone->m_DecayTime = 3.0f;
    zone->m_RoomRolloffFactor = 4.0f;
    // Preset 27 stands for the zone's own settings, so the decay time of 3 survives it, yet the
    // rolloff factor goes from 4 back to 0. Another preset, such as 3 below, overwrites the decay
    // time too.
    zone->SetReverbPreset(27);
    EXPECT_EQ(3.0f, zone->m_DecayTime);
    EXPECT_EQ(0.0f, zone->m_RoomRolloffFactor);
    zone->SetReverbPreset(3);
    EXPECT_EQ(0.4f, zone->m_DecayTime);
    EXPECT_EQ(-454, zone->m_RoomHF);
}

TEST_F(AudioEngineTest, TheModuleIsTheAudioInterfaceAndFillsTheLoopsSlots)
{
    // Registration installs the audio interface and fills the frame loop's audio slots, before any
    // manager has started. The test then drives the mix through those slots, and the growing DSP
    // clock shows that they reach this manager.
    RegisterAudioModule();
    ASSERT_NE(nullptr, GetAudioInterface());
    EXPECT_NE(nullptr, GetPlayerFrameServices().audioUpdate);
    EXPECT_NE(nullptr, GetPlayerFrameServices().audioFixedUpdate);
    Start();
    uint64_t before = manager->GetDSPClock();
    for (int i = 0; i < 3; ++i)
        GetPlayerFrameServices().audioUpdate();
    EXPECT_GT(manager->GetDSPClock(), before);
    // Goes through the interface and reads the result on the manager, so the two must share one
    // pause state.
    GetAudioInterface()->SetPause(true);
    EXPECT_TRUE(manager->GetPause());
    GetAudioInterface()->SetPause(false);
    EXPECT_TRUE(GetAudioInterface()->IsFormatSupported("a.mp3"));
}

} // namespace

namespace
{
// Reads a unit's parameter back from the kit. The value starts at -1, so a read that fails does
// not pass for one of the settings expected below.
float Parameter(AudioKit::DSP* dsp, int index)
{
    float value = -1;
    dsp->getParameter(index, &value);
    return value;
}

TEST_F(AudioEngineTest, FiltersPushTheirSettingsAndClampInTheirCheck)
{
    Start();
    Korva::GameObject* go = MakeGameObject("Filters");
    ASSERT_NE(nullptr, AddTo<AudioSource>(*go, "AudioSource")); // filters need an audio behaviour
    auto* echo = AddTo<AudioEchoFilter>(*go, "AudioEchoFilter");
    ASSERT_NE(nullptr, echo);
    ASSERT_NE(nullptr, echo->GetDSP());
    // The unit carries the echo's settings as soon as the component has been added, without an
    // Update from the test: a delay of 500, a decay of 0.5 and both mixes at 1.
    EXPECT_EQ(500.0f, Parameter(echo->GetDSP(), 0));
    EXPECT_EQ(0.5f, Parameter(echo->GetDSP(), 1));
    EXPECT_EQ(1.0f, Parameter(echo->GetDSP(), 3));
    EXPECT_EQ(1.0f, Parameter(echo->GetDSP(), 4));

    auto* lowPass = AddTo<AudioLowPassFilter>(*go, "AudioLowPassFilter");
    lowPass->Reset();
    // A reset filter has a curve of one key. A single key does not steer the cutoff, as a later
    // test shows, so m_CutoffFrequency stays in charge until a second key is added.
    ASSERT_EQ(1, lowPass->m_LowpassLevelCustomCurve.GetKeyCount());
    EXPECT_NEAR(0.7727f, lowPass->m_LowpassLevelCustomCurve.GetKey(0).value, 0.0001f);
    struct
    {
        // The cutoff is held between 10 and 22000 by CheckConsistency. The field itself is public
        // and takes whatever is written until that check runs.
        float in, out;
    } cutoffs[] = {{5.0f, 10.0f}, {30000.0f, 22000.0f}, {800.0f, 800.0f}};
    for (auto& c : cutoffs)
    {
        lowPass->m_CutoffFrequency = c.in;
        lowPass->CheckConsistency();
        EXPECT_EQ(c.out, lowPass->m_CutoffFrequency) << c.in;
    }

    auto* reverb = AddTo<AudioReverbFilter>(*go, "AudioReverbFilter");
    reverb->m_ReflectionsDelay = 5.0f;
    reverb->CheckConsistency();
    EXPECT_EQ(0.0f, reverb->m_RoomRolloff); // its default lies outside its range
    EXPECT_EQ(5.0f, reverb->m_ReflectionsDelay);
    reverb->m_Room = -50.0f;
    // Writing a field changes the component alone; Update is what pushes it to the unit.
    reverb->Update();
    EXPECT_EQ(-50.0f, Parameter(reverb->GetDSP(), 1)); // preset 27: own settings
    // SetReverbPreset replaces the fields and pushes them at once, as the unit shows -1000 without
    // another Update. The reflections delay is not part of what a preset sets, so the 5 from above
    // is still there afterwards.
    reverb->SetReverbPreset(1);
    EXPECT_EQ(-1000.0f, reverb->m_Room);
    EXPECT_EQ(1.49f, reverb->m_DecayTime);
    EXPECT_EQ(-1000.0f, Parameter(reverb->GetDSP(), 1));
    EXPECT_EQ(5.0f, reverb->m_ReflectionsDelay);

    // A disabled filter keeps its unit, bypassed; enabling un-bypasses it.
    echo->SetEnabled(false);
    bool bypass = false;
    echo->GetDSP()->getBypass(&bypass);
    EXPECT_TRUE(bypass);
    echo->SetEnabled(true);
    echo->GetDSP()->getBypass(&bypass);
    EXPECT_FALSE(bypass);
}

TEST_F(AudioEngineTest, ALowPassFilterOnTheSourcesObjectDampsAHighTone)
{
    Start();
    // Plays the same 8000 Hz tone on a new object, with or without a filter, and returns its
    // level. The offline buffer is cleared before Play and the source stopped after the mix, so
    // the second measurement contains nothing of the first.
    auto levelOf = [&](bool filtered)
    {
        Korva::GameObject* go = MakeGameObject("Hiss");
        auto* source = AddTo<AudioSource>(*go, "AudioSource");
        if (filtered)
        {
            auto* lowPass = AddTo<AudioLowPassFilter>(*go, "AudioLowPassFilter");
            lowPass->m_CutoffFrequency = 500.0f;
            // The cutoff was written straight into the field, so it has to be pushed to the unit
            // before the tone plays.
            lowPass->Update();
        }
        std::vector<int32_t> tone(44100);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = (int32_t)std::lrint(16000.0 * std::sin(2 * M_PI * 8000.0 * (double)i / 44100.0));
        source->SetAudioClip(MakeClip(tone, 16, false));
        manager->GetSystem()->clearOfflineBuffer();
        source->Play();
        for (int i = 0; i < 8; ++i)
            manager->Update();
        source->Stop(true);
        // The first 1024 frames are left out of the level, to keep the start of the sound and the
        // filter's settling from changing it.
        return Rms(Output(0), 1024, 4096);
    };
    double open = levelOf(false), damped = levelOf(true);
    // The level of a sine is its amplitude over the square root of two: 16000 / 32768 is about
    // 0.488, which gives about 0.345. This check makes sure the unfiltered tone is really heard;
    // otherwise silence would pass as a well damped tone.
    EXPECT_NEAR(16000.0 / 32768.0 / std::sqrt(2.0), open, 0.01);
    EXPECT_LT(damped, open * 0.05); // more than 26 dB down, four octaves above the cutoff
}
} // namespace

#include "Runtime/Player/Loading/WWW.h"

namespace
{
// A download whose bytes, progress and end the test sets.
class ScriptedDownload : public WWW
{
public:
    // The URL is kept as a copy because GetUrl hands out a pointer into it, which must live as
    // long as the download does.
    explicit ScriptedDownload(const std::string& url) : WWW(false, 0, 0), m_Url(url) {}
    std::vector<uint8_t> bytes;
    // Both size getters report this count, while the data getters return the start of `bytes` in
    // any case. A test can therefore put the whole body in at once and let it arrive by raising
    // this number, which must not exceed bytes.size().
    size_t arrived = 0;
    // The length that the server promised. It stays 0 unless a test sets it, and a download that
    // announces nothing still loads.
    size_t announced = 0;
    float progress = 0.0f;
    bool done = false;
    const uint8_t* GetData() override { return bytes.data(); }
    const uint8_t* GetPartialData() override { return bytes.data(); }
    size_t GetSize() override { return arrived; }
    size_t GetPartialSize() override { return arrived; }
    double GetETA() override { return 0.0; }
    // Locking does nothing, because the bytes change only when the test itself writes them between
    // calls.
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override {}
    float GetProgress() override { return progress; }
    float GetUploadProgress() override { return 1.0f; }
    const char* GetError() override { return nullptr; }
    const char* GetUrl() override { return m_Url.c_str(); }
    // This, IsDataReady and IsTransferDone all answer from the one flag, so a test ends the
    // download for all of them at the same moment.
    bool HasDownloadedOrMayBlock() override { return done; }
    void BlockUntilDone() override {}
    bool IsDataReady() override { return done; }
    int GetType() override { return kPlatformDownload; }
    bool IsTransferDone() override { return done; }
    size_t GetExpectedSize() override { return announced; }

private:
    std::string m_Url;
};

TEST_F(AudioEngineTest, DownloadClipsTakeTheirTypeFromTheURLAndWaitForTheirBytes)
{
    Start();
    RegisterAudioModule();
    IAudio* audio = GetAudioInterface();
    // Type 0 leaves the type to the URL. The rows fail for different reasons: no extension to go
    // by, a tracker format asked to stream, and a format that is recognised but not supported
    // here, written in upper case to show that case does not matter.
    struct
    {
        const char* url;
        bool stream;
        int type;
        const char* error;
    } refused[] = {
        {"http://host/sound", false, 0,
         "Unable to determine the audio type from the URL (http://host/sound) . Please "
         "specify the type."},
        {"http://host/tune.xm", true, 0,
         "Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be "
         "fully downloaded before they can play."},
        {"http://host/Song.OGG", false, 0, "Streaming of 'ogg' on this platform is not supported"},
    };
    for (auto& c : refused)
    {
        auto* download = new ScriptedDownload(c.url);
        LogCapture log;
        EXPECT_EQ(nullptr, audio->CreateAudioClipFromDownload(download, false, c.stream, c.type)) << c.url;
        EXPECT_TRUE(log.Contains(c.error)) << c.url << ": " << log.Text();
        // A refused download must not keep a reference. The count is still the creator's 1, which
        // the Release below gives back.
        EXPECT_EQ(1, download->GetReferenceCount());
        download->Release();
    }

    // A WAV download: nothing until the body is there, at progress 0 or
    // partway, then the tone.
    std::vector<uint8_t> wav = WavBytes({1000, -2000, 3000, -4000}, 16);
    auto* download = new ScriptedDownload("http://host/a/TONE.WAV");
    download->bytes = wav;
    auto* clip = static_cast<AudioClip*>(audio->CreateAudioClipFromDownload(download, false, false, 0));
    ASSERT_NE(nullptr, clip);
    // The clip holds a reference of its own beside the test's, so it can go on reading while the
    // download runs. Deleting the clip further down returns the count to 1.
    EXPECT_EQ(2, download->GetReferenceCount());
    EXPECT_FALSE(clip->IsReadyToPlay());
    // Twenty bytes do not even complete the 44 bytes of header that WavBytes writes, and the full
    // body is 52 bytes long.
    download->arrived = 20;
    download->progress = 0.0f; // bytes but no progress yet: no size to estimate
    EXPECT_FALSE(clip->IsReadyToPlay());
    // Now there is progress to reckon with, 20 bytes at one half, but the body is still incomplete
    // and the clip must go on waiting.
    download->progress = 0.5f;
    EXPECT_FALSE(clip->IsReadyToPlay());
    download->arrived = wav.size();
    download->announced = wav.size();
    download->progress = 1.0f;
    download->done = true;
    ASSERT_TRUE(clip->IsReadyToPlay());
    // Asking again after the sound has been made must give the same answer and not depend on
    // loading it a second time.
    EXPECT_TRUE(clip->IsReadyToPlay()); // and again
    ASSERT_EQ(4u, clip->GetSampleCount());
    float got[4];
    ASSERT_TRUE(clip->GetData(got, 4, 0));
    EXPECT_EQ(1000.0f / 32768.0f, got[0]);
    EXPECT_EQ(-4000.0f / 32768.0f, got[3]);
    DeleteObject(clip);
    EXPECT_EQ(1, download->GetReferenceCount());
    download->Release();

    // A download that ends short of the length it announced is refused,
    // naming it.
    auto* liar = new ScriptedDownload("http://host/short.wav");
    // All 52 bytes are there and form a valid WAV, but 520 were announced. The refusal therefore
    // rests on the length alone, not on bytes that cannot be decoded.
    liar->bytes = wav;
    liar->arrived = wav.size();
    liar->announced = wav.size() * 10;
    liar->progress = 1.0f;
    liar->done = true;
    LogCapture log;
    // The creation itself succeeds, since nothing is known about the length yet. The mismatch
    // comes out when the clip is asked whether it is ready, and the answer stays no.
    auto* refusedClip = static_cast<AudioClip*>(audio->CreateAudioClipFromDownload(liar, false, false, 0));
    ASSERT_NE(nullptr, refusedClip);
    EXPECT_FALSE(refusedClip->IsReadyToPlay());
    EXPECT_TRUE(log.Contains("The download of http://host/short.wav ended with")) << log.Text();
    DeleteObject(refusedClip);
    liar->Release();
}

TEST_F(AudioEngineTest, AnOggDownloadDecodesInMemory)
{
    Start();
    RegisterAudioModule();
    TempDir dir;
    // Half a second of a 440 Hz sine at half volume, without dither. The test needs sox and oggenc
    // on the machine and stops here if either is missing or fails.
    ASSERT_TRUE(RunTool("sox -D -n -r 44100 -c 1 -b 16 '" + dir.path + "/t.wav' synth 0.5 sine 440 vol 0.5"));
    ASSERT_TRUE(RunTool("oggenc -Q '" + dir.path + "/t.wav' -o '" + dir.path + "/t.ogg'"));
    std::ifstream in(dir.path + "/t.ogg", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto* download = new ScriptedDownload("http://host/music/t.ogg");
    download->bytes = bytes;
    download->arrived = bytes.size();
    download->progress = 1.0f;
    download->done = true;
    // The movie route accepts Ogg data, which CreateAudioClipFromDownload refuses for the same
    // extension. The clip takes its name from the last part of the URL and decodes while it plays,
    // as the streamed flag below shows.
    auto* clip = static_cast<AudioClip*>(GetAudioInterface()->CreateAudioClipFromMovieDownload(download));
    ASSERT_NE(nullptr, clip);
    EXPECT_STREQ("t.ogg", clip->GetName());
    EXPECT_TRUE(clip->IsStreamedSound());
    EXPECT_NEAR(0.5f, clip->GetLengthSeconds(), 0.02f);
    Korva::GameObject* go = MakeGameObject("Radio");
    auto* source = AddTo<AudioSource>(*go, "AudioSource");
    source->SetAudioClip(clip);
    source->Play();
    for (int i = 0; i < 8; ++i)
        manager->Update();
    // Finding 440 Hz within one hertz shows that the bytes were decoded at the right rate; a wrong
    // rate or channel count would move the pitch. The first 1024 frames are skipped.
    EXPECT_NEAR(440.0, MeasureFrequency(Output(0), 1024, 44100), 1.0);
    download->Release();
}
} // namespace

namespace
{
TEST_F(AudioEngineTest, AFilterAddedWhileTheSourcePlaysJoinsItsChainAtOnce)
{
    Start();
    Korva::GameObject* go = MakeGameObject("Live");
    auto* source = AddTo<AudioSource>(*go, "AudioSource");
    source->SetAudioClip(MakeClip(std::vector<int32_t>(44100, 16384), 16, false));
    source->Play();
    // The source is already in the mix before the filter exists, so the filter has to be put into
    // a running chain and cannot rely on the next Play.
    manager->Update();
    // Attached as a loaded object's component is, with the engine message.
    auto* distortion = static_cast<AudioDistortionFilter*>(
        CreateObjectFromClassID(AudioDistortionFilter::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    distortion->Reset();
    go->AttachComponent(*distortion);
    distortion->m_DistortionLevel = 0.5f; // k = 2: 0.5 becomes 3 * 0.5 / 2 = 0.75
    distortion->Update();
    // Drops what was mixed before the filter joined, so that frame 500 below was mixed with it.
    manager->GetSystem()->clearOfflineBuffer();
    manager->Update();
    manager->Update();
    std::vector<float> out = Output(0);
    ASSERT_GE(out.size(), 1024u);
    EXPECT_NEAR(0.75f, out[500], 1e-5f);
}
} // namespace

#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/CacheReaderBase.h"
#include "Runtime/Core/Serialize/CachedReader.h"
#include "Runtime/Core/Serialize/CachedWriter.h"

namespace
{
// Writes an object the way a build for `target` would and returns the bytes. The target picks the
// layout, so the same object can give different lengths. The bytes are copied out before the
// writer's cache goes away.
std::vector<uint8_t> StoredBytes(Object& object, int32_t target)
{
    CachedWriter cache;
    BinaryStreamWriter writer(cache, 0, target);
    object.WriteBinary(writer);
    return std::vector<uint8_t>(cache.GetData(), cache.GetData() + cache.GetPosition());
}

// Reads a little-endian value at any offset, aligned or not, which the packed layout below needs.
// The bytes are widened to unsigned first, since shifting a high byte into the sign of an int is
// not a valid way to build the number. The caller makes sure that four bytes follow `at`.
int32_t Int32At(const std::vector<uint8_t>& b, size_t at)
{
    return (int32_t)((uint32_t)b[at] | (uint32_t)b[at + 1] << 8 | (uint32_t)b[at + 2] << 16 |
                     (uint32_t)b[at + 3] << 24);
}

// The counterpart of Int32At: appends four bytes, lowest first, without any alignment.
void PutInt32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back((uint8_t)(v >> (8 * i)));
}

TEST_F(AudioEngineTest, TheCompactTargetsStoreTheShortLayoutsAndReadsTakeEverySetting)
{
    // The manager leaves out four settings for the two compact targets.
    manager->m_SpeedOfSound = 300.0f;
    // The four settings get values of their own here, so that the comparison on the copy further
    // down shows that they were really read from the full layout.
    manager->m_DopplerFactor = 2.0f;
    manager->m_RequestedSpeakerMode = kSpeakerQuad;
    manager->m_DSPBufferSize = 512;
    std::vector<uint8_t> full = StoredBytes(*manager, BinaryStreamWriter::kBuildTargetMemory);
    // Four settings of four bytes each are missing, hence 16 bytes less than the full layout for
    // both targets.
    for (int32_t target : {18, 20})
        EXPECT_EQ(full.size() - 16, StoredBytes(*manager, target).size()) << target;
    auto* copy = static_cast<AudioManager*>(
        CreateObjectFromClassID(AudioManager::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
    CachedReader cache(full.data(), full.size());
    BinaryStreamReader reader(cache, 0);
    copy->ReadBinary(reader);
    EXPECT_EQ(300.0f, copy->m_SpeedOfSound);
    EXPECT_EQ(2.0f, copy->m_DopplerFactor);
    EXPECT_EQ(kSpeakerQuad, copy->m_RequestedSpeakerMode);
    EXPECT_EQ(512, copy->m_DSPBufferSize);
    // The reader must end exactly at the end of the bytes. Reading one field too few or too many
    // would otherwise go unnoticed here and shift whatever object is stored next.
    EXPECT_EQ(cache.GetPosition(), full.size());
    DeleteObject(copy);

    // A clip for those targets: its name, then sample count, 3D flag (then
    // an alignment for one of them) and its bytes.
    Start();
    std::vector<uint8_t> wav = WavBytes({100, 200, 300, 400, 500}, 16);
    auto* clip = static_cast<AudioClip*>(
        CreateObjectFromClassID(AudioClip::GetClassIDStatic(), 0, kMemAudio, kCreateObjectDefault));
    clip->Reset();
    clip->SetName("tone");
    // Streamed from memory, so the clip keeps its bytes.
    ASSERT_TRUE(clip->InitFromMemory(wav.data(), wav.size(), true, false, 1, false, 0, 0));
    ASSERT_EQ(5u, clip->GetSampleCount());
    // The name takes 4 bytes of length and the 4 letters of "tone", so the fields start at 8. A
    // different name must change this offset, and one whose length is not a multiple of 4 may
    // bring padding.
    const size_t name = 8; // count 4, "tone"
    std::vector<uint8_t> a = StoredBytes(*clip, 18), b = StoredBytes(*clip, 20);
    // Target 18 packs tightly: the sample count at 8, the one-byte 3D flag at 12, the byte length
    // straight after it at 13 and the data from 17 on.
    EXPECT_EQ(5, Int32At(a, name));
    EXPECT_EQ(1, a[name + 4]);
    EXPECT_EQ((int32_t)wav.size(), Int32At(a, name + 5));
    EXPECT_EQ(0, memcmp(wav.data(), a.data() + name + 9, wav.size()));
    // Target 20 pads the flag to a multiple of four, so the byte length stands at 16 and the data
    // starts at 20. The WAV has 44 + 10 = 54 bytes and would end at 74, so the total is padded as
    // well, to 76.
    EXPECT_EQ(5, Int32At(b, name));
    EXPECT_EQ((int32_t)wav.size(), Int32At(b, name + 8));
    EXPECT_EQ(0, memcmp(wav.data(), b.data() + name + 12, wav.size()));
    EXPECT_EQ(0u, b.size() % 4);
}

TEST_F(AudioEngineTest, AClipStreamedFromItsResourceFileReadsItsBytesThereAndARangePastItsEndIsRefused)
{
    Start();
    TempDir dir;
    const std::string image = dir.path + "/level.resS";
    std::vector<int32_t> samples(4000);
    // A rising ramp from -10000 in steps of 7 that starts again after 20000, so neighbouring
    // samples differ and a read from a slightly wrong offset gives other values.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (int32_t)(i * 7 % 20000) - 10000;
    std::vector<uint8_t> wav = WavBytes(samples, 16);
    {
        std::ofstream out(image, std::ios::binary);
        // A thousand bytes of something else come first, so that ignoring the stored offset would
        // find no WAV. The WAV is 44 + 8000 = 8044 bytes long and the file 9044.
        std::vector<char> padding(1000, 'x');
        out.write(padding.data(), (std::streamsize)padding.size());
        out.write((const char*)wav.data(), (std::streamsize)wav.size());
    }
    // The stored clip: the bytes' size and offset stand where the array
    // would be.
    auto stored = [&](uint32_t size, uint32_t offset)
    {
        auto* model = static_cast<AudioClip*>(
            CreateObjectFromClassID(AudioClip::GetClassIDStatic(), 0, kMemAudio, kCreateObjectDefault));
        model->Reset();
        model->SetName("music");
        // Stream mode 2 marks a clip whose bytes lie in the resource file, so that the reader
        // takes a size and an offset instead of an array.
        model->m_Stream = 2;
        model->m_3D = false;
        std::vector<uint8_t> bytes = StoredBytes(*model, BinaryStreamWriter::kBuildTargetMemory);
        DeleteObject(model);
        // A model without audio data ends in an array count of zero. Cutting off these four bytes
        // and appending size and offset gives the layout of a clip in a resource file, as long as
        // the array is the last thing the clip writes.
        bytes.resize(bytes.size() - 4); // the empty array's count
        PutInt32(bytes, size);
        PutInt32(bytes, offset);
        return bytes;
    };
    auto load = [&](const std::vector<uint8_t>& bytes)
    {
        auto* clip = static_cast<AudioClip*>(
            CreateObjectFromClassID(AudioClip::GetClassIDStatic(), 0, kMemAudio, kCreateObjectDefault));
        // The reader finds its images by index, and the audio one is the third. The other two stay
        // null, so a clip that asked for the wrong image would not get this file.
        ResourceImage* images[3] = {nullptr, nullptr, new ResourceImage(image, true)};
        CachedReader cache(bytes.data(), bytes.size());
        cache.SetResourceImages(images);
        BinaryStreamReader reader(cache, 0);
        clip->ReadBinary(reader);
        EXPECT_EQ(bytes.size(), cache.GetPosition());
        EXPECT_FALSE(cache.IsResourceImagePending());
        // The image is deleted before PostLoad makes the sound. By then the clip must have taken
        // the path and the range it needs, because the reader and its images do not outlive
        // loading.
        delete images[2];
        clip->PostLoad(0);
        return clip;
    };
    AudioClip* clip = load(stored((uint32_t)wav.size(), 1000));
    EXPECT_TRUE(clip->IsStreamedResource());
    EXPECT_EQ(image, clip->GetResourcePath());
    EXPECT_TRUE(clip->m_AudioData.empty());
    ASSERT_NE(nullptr, clip->GetSound());
    EXPECT_TRUE(clip->IsStreamedSound());
    EXPECT_EQ(4000u, clip->GetSampleCount());
    // It holds the kit's stream file buffer.
    EXPECT_EQ(64000u, clip->GetRuntimeMemorySize());
    Korva::GameObject* go = MakeGameObject("Jukebox");
    auto* source = AddTo<AudioSource>(*go, "AudioSource");
    source->SetAudioClip(clip);
    source->Play();
    for (int i = 0; i < 3; ++i)
        manager->Update();
    std::vector<float> out = Output(0);
    ASSERT_GE(out.size(), 500u);
    // Clip and output run at the same rate and the clip is not positioned in space, so clip sample
    // i is output frame i at full level. Samples 0 and 1 would expose a wrong offset, and 499 a
    // fault further into the stream.
    for (size_t i : {0, 1, 499})
        EXPECT_EQ((float)samples[i] / 32768.0f, out[i]) << i;

    // The first range has the right size but starts one byte late and ends at 9045, one past the
    // 9044 bytes of the file. The second is 10 bytes at an offset close to 2^32. Both must be
    // refused by name, without a sound.
    for (auto range : {std::pair<uint32_t, uint32_t>{(uint32_t)wav.size(), 1001}, {10, 0xfffffff0u}})
    {
        LogCapture log;
        AudioClip* refused = load(stored(range.first, range.second));
        EXPECT_FALSE(refused->IsStreamedResource());
        EXPECT_EQ(nullptr, refused->GetSound());
        EXPECT_TRUE(log.Contains("The audio clip music refers to")) << log.Text();
    }
}

TEST_F(AudioEngineTest, ASourcePlaysOnlyScriptFiltersWithoutAClipAndItsLowPassFollowsTheListenersDistance)
{
    Start();
    Korva::GameObject* go = MakeGameObject("Hum");
    auto* source = AddTo<AudioSource>(*go, "AudioSource");
    auto* lowPass = AddTo<AudioLowPassFilter>(*go, "AudioLowPassFilter");
    {
        LogCapture log;
        // A built-in filter such as the low-pass does not count as a custom one, so with no clip
        // either there is nothing to play. The source says so, naming its object, and takes no
        // channel.
        source->Play();
        EXPECT_TRUE(log.Contains("Only custom filters can be played. Please add a custom filter or an audioclip to "
                                 "the audiosource (Hum)."))
            << log.Text();
        EXPECT_TRUE(source->GetChannel().isNull());
    }
    // A distance curve of two keys sets the cutoff from the listener's
    // distance over the maximum distance.
    Korva::GameObject* ears = MakeGameObject("Ears");
    ASSERT_NE(nullptr, AddTo<AudioListener>(*ears, "AudioListener"));
    // Five units from the listener with a maximum distance of 10 puts the source at 0.5 on the
    // filter's curve.
    static_cast<Transform*>(go->GetTransformPtr())->SetPosition(Vector3f(0, 0, 5));
    source->SetMaxDistance(10.0f);
    lowPass->m_LowpassLevelCustomCurve.GetKeys().clear();
    // A straight line from (0, 0) to (1, 1).
    Keyframe first(0.0f, 0.0f), last(1.0f, 1.0f);
    // Slopes of 1 on both inner sides make the segment a straight line, so that the curve at 0.5
    // is exactly 0.5.
    first.outSlope = last.inSlope = 1.0f;
    lowPass->m_LowpassLevelCustomCurve.AddKey(first);
    lowPass->m_LowpassLevelCustomCurve.AddKey(last);
    // The keys were changed through GetKeys, behind the curve's back, so its caches must be reset
    // before it is evaluated again. The same holds after the resize further down.
    lowPass->m_LowpassLevelCustomCurve.ResetCaches();
    source->SetAudioClip(MakeClip(std::vector<int32_t>(44100, 1000), 16, true));
    source->Play();
    manager->Update();
    // The curve value runs the cutoff from 22000 at 0 down to 10 at 1. At 0.5 that is 22000 -
    // 10995 = 11005, and the manager's update has both stored it in the filter and pushed it to
    // the unit.
    EXPECT_NEAR(22000.0f - 21990.0f * 0.5f, lowPass->m_CutoffFrequency, 0.5f);
    float cutoff = 0;
    ASSERT_NE(nullptr, lowPass->GetDSP());
    lowPass->GetDSP()->getParameter(0, &cutoff);
    EXPECT_NEAR(lowPass->m_CutoffFrequency, cutoff, 0.01f);
    // Beyond the curve's end the last key holds.
    static_cast<Transform*>(go->GetTransformPtr())->SetPosition(Vector3f(0, 0, 40));
    // Forty units over a maximum of 10 is 4, far beyond the last key at 1. The value 1 is held and
    // the cutoff stays at its lowest, 10, instead of following the line below zero.
    manager->Update();
    EXPECT_NEAR(10.0f, lowPass->m_CutoffFrequency, 0.01f);
    // A single-key curve leaves the cutoff alone.
    lowPass->m_LowpassLevelCustomCurve.GetKeys().resize(1);
    lowPass->m_LowpassLevelCustomCurve.ResetCaches();
    lowPass->m_CutoffFrequency = 3000.0f;
    manager->Update();
    EXPECT_EQ(3000.0f, lowPass->m_CutoffFrequency);
}
} // namespace

#include "Runtime/Core/Files/File.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

namespace
{
TEST_F(AudioEngineTest, AReloadMakesEveryClipsSoundAgainReadingADecodedOneFromItsFile)
{
    TempDir dir;
    CreatePathNamePersistentManager();
    SetBaseFolder(dir.path);
    std::vector<int32_t> samples = {1000, -2000, 3000, -4000, 5000, -6000};
    std::vector<uint8_t> wav = WavBytes(samples, 16);
    // A sample clip in a file: loading decodes it and frees its bytes.
    auto* stored = static_cast<AudioClip*>(ProduceObjectForFile(AudioClip::GetClassIDStatic(), "clips.assets", 1));
    stored->Reset();
    stored->SetName("stored");
    stored->m_Type = kTypeWAV;
    stored->m_3D = false;
    stored->m_AudioData = wav;
    const int32_t id = stored->GetInstanceID();
    ASSERT_TRUE(WriteObjectsToSerializedFile("clips.assets", dir.path + "/clips.assets", {stored}));
    // With the object gone from memory, ObjectFromInstanceID has to load it from the file. The
    // system is started before that, so the sound can be made during loading.
    DeleteObject(stored);
    Start();
    auto* loaded = static_cast<AudioClip*>(ObjectFromInstanceID(id));
    ASSERT_NE(nullptr, loaded);
    ASSERT_EQ(6u, loaded->GetSampleCount());
    EXPECT_TRUE(loaded->m_AudioData.empty());
    // A clip streamed from memory keeps its bytes; a script-made one its
    // reader.
    auto* streamed = static_cast<AudioClip*>(
        CreateObjectFromClassID(AudioClip::GetClassIDStatic(), 0, kMemAudio, kCreateObjectDefault));
    streamed->Reset();
    ASSERT_TRUE(streamed->InitFromMemory(wav.data(), wav.size(), false, false, 1, false, 0, 0));
    auto* made = static_cast<AudioClip*>(
        CreateObjectFromClassID(AudioClip::GetClassIDStatic(), 0, kMemAudio, kCreateObjectDefault));
    // A clip with no bytes at all: its samples come from a reader, 100 of them in mono at 22050
    // Hz. Together with the file clip and the one streamed from memory it covers three different
    // sources for making a sound anew.
    ASSERT_TRUE(made->InitPCMReader("made", 100, 1, 22050, false, false));

    // Changing the output rate rebuilds the sound system, and the old sounds go with it. The file
    // clip has already freed its bytes, so it has to read them again, which is why the file and
    // the persistent manager must still be there at this point.
    manager->SetOutputSampleRate(48000);
    ASSERT_EQ(48000, manager->GetOutputSampleRate());
    for (AudioClip* clip : {loaded, streamed, made})
        EXPECT_NE(nullptr, clip->GetSound()) << clip->GetName();
    EXPECT_EQ(6u, loaded->GetSampleCount());
    float got[6];
    ASSERT_TRUE(loaded->GetData(got, 6, 0));
    // The last sample of the re-read clip shows that the whole body was decoded again, not just
    // its header.
    EXPECT_EQ(-6000.0f / 32768.0f, got[5]);
    EXPECT_EQ(6u, streamed->GetSampleCount());
    EXPECT_EQ(100u, made->GetSampleCount());
    // The loaded clip goes first, while the persistent manager that knows its file still exists;
    // then the manager and the base folder are reset for the tests that follow.
    DeleteObject(loaded);
    CleanupPersistentManager();
    ClearBaseFolder();
}
} // namespace

#include <thread>
#include <unistd.h>

namespace
{
TEST_F(AudioEngineTest, ARealTimeDeviceThatDoesNotOpenLeavesTheGameMixingOffline)
{
    OutputDriverConfig config;
    config.devicePath = "korva_missing_device";
    // The name is what the log shows for the device. It is a fixed array, so the copy is bounded
    // by its size.
    snprintf(config.name, sizeof config.name, "ALSA korva_missing_device");
    // The expected text stops at the open bracket because the reason after it depends on the
    // machine's audio library.
    StartOnAnOutputThatDoesNotOpen(config, "The audio device ALSA korva_missing_device did not open (");
    Korva::GameObject* go = MakeGameObject("Offline");
    auto* source = AddTo<AudioSource>(*go, "AudioSource");
    source->SetAudioClip(MakeClip(std::vector<int32_t>(44100, 16384), 16, false));
    source->Play();
    manager->Update();
    manager->Update();
    std::vector<float> out = Output(0);
    ASSERT_GE(out.size(), 1024u);
    // The clip is not positioned in space, so it is heard at its full 0.5. The fallback must
    // really mix the game and not just report an offline output.
    EXPECT_FLOAT_EQ(0.5f, out[500]);
}

TEST_F(AudioEngineTest, ARealTimeDeviceThatStopsForGoodIsReportedOnce)
{
    OutputDriverConfig config;
    // An ALSA plug-in device that writes its sound to a file, here /dev/full, where writing always
    // fails. The device opens and then stops for good while playing, unlike the missing device of
    // the test before.
    config.devicePath = "file:'/dev/full',raw";
    snprintf(config.name, sizeof config.name, "ALSA full");
    SetOutputDriverConfig(&config);
    Start();
    LogCapture log;
    char reason[256] = "";
    // The failure comes at the device's own pace, so the test polls for it, for 2000 rounds of at
    // least a millisecond, and goes on as soon as a reason is there.
    for (int i = 0; i < 2000 && !reason[0]; ++i)
    {
        manager->Update();
        usleep(1000);
        manager->GetSystem()->getDeviceError(reason, sizeof reason);
    }
    // Twenty more updates after the failure, to show that the message is not repeated with each
    // frame.
    for (int i = 0; i < 20; ++i)
        manager->Update();
    EXPECT_EQ(1u, log.Count("The audio device ALSA full stopped playing (Input/output error); the mix goes on unheard"))
        << log.Text();
}

// Sources come and go, move, and carry filters while the device's mixer
// thread mixes them: each is out of the mix before it is freed (run under
// ThreadSanitizer this shows any shared read).
TEST_F(AudioEngineTest, OnTheRealTimeDeviceSourcesComeAndGoWhileTheMixerThreadPlaysThem)
{
    OutputDriverConfig config;
    // The ALSA null device opens without any hardware and takes whatever is played, so the test
    // can run with a real mixer thread on any machine that has the library.
    config.devicePath = "null";
    SetOutputDriverConfig(&config);
    Start();
    int output = 0;
    manager->GetSystem()->getOutput(&output);
    // An assertion rather than an expectation: had the manager fallen back to offline mixing,
    // there would be no mixer thread and the rest would prove nothing.
    ASSERT_EQ(kOutputDevice, output);
    Korva::GameObject* ears = MakeGameObject("Ears");
    ASSERT_NE(nullptr, AddTo<AudioListener>(*ears, "AudioListener"));
    AudioClip* clip = MakeClip(std::vector<int32_t>(44100, 16384), 16, true);
    ChannelGroup* master = nullptr;
    ASSERT_EQ(kOK, manager->GetSystem()->getMasterChannelGroup(&master));
    float loudest = 0.0f;
    for (int round = 0; round < 12; ++round)
    {
        Korva::GameObject* speaker = MakeGameObject("Speaker");
        auto* transform = static_cast<Transform*>(speaker->GetTransformPtr());
        transform->SetPosition(Vector3f(0, 0, 4));
        auto* source = AddTo<AudioSource>(*speaker, "AudioSource");
        ASSERT_NE(nullptr, AddTo<AudioLowPassFilter>(*speaker, "AudioLowPassFilter"));
        source->SetAudioClip(clip);
        source->Play();
        // Each round lasts until the device has played 4096 more frames, so the source is certain
        // to have been in the mix. The 5000 passes of half a millisecond limit the wait should the
        // clock stop.
        const uint64_t until = manager->GetDSPClock() + 4096;
        for (int i = 0; i < 5000 && manager->GetDSPClock() < until; ++i)
        {
            // Moves the source a little in each pass, so that its distance and the filter's input
            // change while the other thread mixes. Within the limit it reaches at most 9 units.
            transform->SetPosition(Vector3f(0, 0, 4.0f + 0.001f * (float)i));
            manager->Update();
            usleep(500);
        }
        std::vector<float> recent(512);
        ASSERT_EQ(kOK, master->getWaveData(recent.data(), 512, 0));
        for (float x : recent)
            loudest = std::max(loudest, std::fabs(x));
        // Destroyed while it is still playing: the one-second clip has run for about a tenth of
        // its length. The channel and the filter have to leave the mix before their memory goes.
        DestroyGameObjectHierarchy(*speaker);
    }
    // A quarter of the clip's level at four units, a little damped by the
    // low-pass filter's defaults.
    EXPECT_GT(loudest, 0.05f);
    // At four units the level is 0.5 * 0.25 = 0.125. The bounds leave room for the damping and the
    // movement, but exclude both silence and a source played without its distance gain.
    EXPECT_LT(loudest, 0.2f);
    EXPECT_TRUE(manager->GetPlayingSources().empty());
}
} // namespace

namespace
{
// The velocity a source gives the kit: a rigid body's own on its object,
// else the change of its position over the step.
TEST_F(AudioEngineTest, ASourceOnARigidBodyTakesTheBodysVelocityAndOneBelowItItsOwnMotion)
{
    Start();
    // Physics needs a manager of its own in the slot, started through PostLoad, before a Rigidbody
    // can be added and given a velocity.
    auto* physics = static_cast<PhysicsManager*>(
        CreateObjectFromClassID(PhysicsManager::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
    physics->Reset();
    SetGameManagerAtIndex(kPhysicsManager, physics);
    physics->PostLoad(0);
    ASSERT_NE(nullptr, GetPhysicsInterface());
    AudioClip* clip = MakeClip(std::vector<int32_t>(44100, 16384), 16, true);

    Korva::GameObject* body = MakeGameObject("Body");
    auto* rigidbody = AddTo<Rigidbody>(*body, "Rigidbody");
    ASSERT_NE(nullptr, rigidbody);
    auto* onBody = AddTo<AudioSource>(*body, "AudioSource");
    Korva::GameObject* child = MakeGameObject("Child");
    auto* childTransform = static_cast<Transform*>(child->GetTransformPtr());
    childTransform->Reparent(static_cast<Transform*>(body->GetTransformPtr()));
    auto* belowBody = AddTo<AudioSource>(*child, "AudioSource");
    for (AudioSource* s : {onBody, belowBody})
    {
        s->SetAudioClip(clip);
        s->Play();
    }
    rigidbody->SetVelocity(Vector3f(3, 0, -2));
    // The first fixed step gives both sources a position to measure from. The child then moves by
    // 0.1, and the second step turns this difference into a velocity.
    onBody->FixedUpdate();
    belowBody->FixedUpdate();
    childTransform->SetPosition(childTransform->GetPosition() + Vector3f(0, 0.1f, 0));
    // Both are in the fixed step (a body on the object or above it); only
    // the one on the body reads its velocity, the child its own motion.
    onBody->FixedUpdate();
    belowBody->FixedUpdate();
    Vector position{}, velocity{};
    ASSERT_EQ(kOK, onBody->GetChannel().get3DAttributes(&position, &velocity));
    EXPECT_FLOAT_EQ(3.0f, velocity.x);
    EXPECT_FLOAT_EQ(-2.0f, velocity.z);
    ASSERT_EQ(kOK, belowBody->GetChannel().get3DAttributes(&position, &velocity));
    // The expected speed is the distance times the steps per second: at 50 steps a second, 0.1
    // units would be 5 units a second. Without a time manager the inverse step is taken as 0 and
    // no motion is expected.
    const float inverseStep = GetTimeManagerPtr() ? GetTimeManagerPtr()->GetInvDeltaTime() : 0.0f;
    EXPECT_FLOAT_EQ(0.0f, velocity.x);
    EXPECT_NEAR(0.1f * inverseStep, velocity.y, 1e-3f);
    EXPECT_FLOAT_EQ(0.0f, velocity.z);
    // Takes the physics manager out of its slot again, so that tear-down and later tests do not
    // find one there.
    SetGameManagerAtIndex(kPhysicsManager, nullptr);
}
} // namespace

namespace
{
TEST_F(AudioEngineTest, SampleOffsetsAndLengthsPastTheIntegerRangeAreRefusedNotWrapped)
{
    Start();
    // A 16-bit stereo clip: frame offsets of 2^30 and more pass 32 bits as
    // byte offsets and used to land at the start of the clip; negative ones
    // were refused without a word.
    AudioClip* clip = MakeClip({1000, -1000, 2000, -2000}, 16, false, 2);
    ASSERT_EQ(2u, clip->GetSampleCount());
    const float loud[2] = {0.5f, 0.5f};
    // One frame is 4 bytes here, so 2^30 frames are 2^32 bytes, which is 0 in 32 bits, and one
    // frame more is 4. The others are the largest int, the first frame past the end, -1 and the
    // lowest int, which is spelled as a subtraction because its digits alone do not fit an int.
    for (int offset : {1 << 30, (1 << 30) + 1, 0x7fffffff, 2, -1, -0x7fffffff - 1})
    {
        LogCapture log;
        EXPECT_FALSE(clip->SetData(loud, 1, offset)) << offset;
        EXPECT_TRUE(log.Contains("An invalid parameter was passed")) << log.Text();
        // The nines show that a refused read leaves the caller's buffer alone.
        float got[4] = {9, 9, 9, 9};
        EXPECT_FALSE(clip->GetData(got, 1, offset)) << offset;
        EXPECT_EQ(9.0f, got[0]);
    }
    float got[4] = {};
    // Reads the clip once more after all the refused writes. The two samples checked are the first
    // and the last, so a write that landed at either end would show.
    ASSERT_TRUE(clip->GetData(got, 2, 0));
    EXPECT_FLOAT_EQ(1000.0f / 32768.0f, got[0]);
    EXPECT_FLOAT_EQ(-2000.0f / 32768.0f, got[3]);

    // A script clip whose byte length passes 32 bits is refused with its
    // name, instead of becoming a clip of a few samples.
    auto* made = static_cast<AudioClip*>(
        CreateObjectFromClassID(AudioClip::GetClassIDStatic(), 0, kMemAudio, kCreateObjectDefault));
    // The first two pairs come to just over 2^30 samples in all channels together. At four bytes
    // each that would be 2^32 + 4 and 2^32 + 8 bytes, which 32 bits would show as 4 and 8. The
    // third is large without being near a power of two.
    for (auto [samples, channels] : {std::pair<int, int>{0x40000001, 1}, {0x20000001, 2}, {600000000, 2}})
    {
        LogCapture log;
        EXPECT_FALSE(made->InitPCMReader("huge", samples, channels, 44100, false, false)) << samples;
        EXPECT_TRUE(log.Contains("huge")) << log.Text();
        EXPECT_EQ(0u, made->GetSampleCount());
    }
    // The same object that refused three times must still accept a reasonable length, so a refusal
    // may leave nothing behind in it.
    ASSERT_TRUE(made->InitPCMReader("small", 1000, 2, 44100, false, false));
    EXPECT_EQ(1000u, made->GetSampleCount());
}
} // namespace

namespace
{
// A four-channel tracker module of one pattern: row 0 of channel 0 plays
// sample 1 (a looping square wave of 32 bytes a period) at period 428.
std::vector<uint8_t> SquareWaveModule()
{
    // The file starts with a title of 20 bytes, filled up with zeros. After it come 31 sample
    // headers of 30 bytes, whether used or not, so a player finds everything that follows at fixed
    // offsets.
    std::vector<uint8_t> m(20, 0);
    const char title[] = "square";
    std::copy(title, title + 6, m.begin());
    for (int i = 0; i < 31; ++i)
    {
        uint8_t header[30] = {};
        if (i == 0)
        {
            // Lengths in a module are big-endian and count words of two bytes: 0 and 64 mean 128
            // bytes, the size of the wave appended at the end. The loop length has the same form
            // and must not exceed the sample.
            header[22] = 0, header[23] = 64; // 64 words
            header[25] = 64;                 // full volume
            header[28] = 0, header[29] = 64; // the whole sample loops
        }
        m.insert(m.end(), header, header + 30);
    }
    m.push_back(1);   // one position
    m.push_back(127);
    // The order table always has 128 entries. All are zero, so the single position plays pattern
    // 0. The format tag then stands at offset 20 + 930 + 2 + 128 = 1080, where players look for
    // it.
    m.resize(m.size() + 128, 0);
    const char tag[] = "M.K.";
    m.insert(m.end(), tag, tag + 4);
    // A pattern is 64 rows of 4 channels with 4 bytes each, 1024 in all. Only the first cell is
    // set: 0x1ac is 428, the note's period.
    std::vector<uint8_t> pattern(64 * 4 * 4, 0);
    pattern[0] = 0x01, pattern[1] = 0xac; // sample 1 (high bits 0), period 428
    pattern[2] = 0x10;                    // sample 1 (low bits)
    m.insert(m.end(), pattern.begin(), pattern.end());
    // Signed 8-bit samples, 16 high and then 16 low, four times over. The 128 bytes hold whole
    // periods, so the loop joins without a step and the pitch stays steady.
    for (int i = 0; i < 128; ++i)
        m.push_back((uint8_t)((i % 32) < 16 ? 100 : (uint8_t)-100));
    return m;
}
} // namespace

TEST_F(AudioEngineTest, DamagedClipBytesOfEveryFormatAreRefusedOrPlayedWithoutHarm)
{
    Start();
    TempDir dir;
    std::string wav = dir.path + "/tone.wav";
    // The fixtures come from sox, oggenc and lame, and the test stops here if one of them is
    // missing. The tone is stereo at 22050 Hz, so decoding and playing also involve two channels
    // and a change of rate.
    ASSERT_TRUE(RunTool("sox -D -n -r 22050 -c 2 -b 16 '" + wav + "' synth 0.3 sine 440 vol 0.5"));
    ASSERT_TRUE(RunTool("oggenc -Q -q 2 '" + wav + "' -o '" + dir.path + "/tone.ogg'"));
    ASSERT_TRUE(RunTool("lame --quiet -b 64 '" + wav + "' '" + dir.path + "/tone.mp3'"));
    auto readFile = [](const std::string& path)
    {
        std::ifstream f(path, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    };
    struct
    {
        int type;
        std::vector<uint8_t> bytes;
    } fixtures[] = {{kTypeWAV, readFile(wav)},
                    {kTypeOggVorbis, readFile(dir.path + "/tone.ogg")},
                    {kTypeMPEG, readFile(dir.path + "/tone.mp3")},
                    {kTypeMOD, SquareWaveModule()}};

    // The whole module decodes to its square wave: 7093789.2 / (2 * 428)
    // samples a second, 32 samples a period.
    {
        auto* clip = static_cast<AudioClip*>(
            CreateObjectFromClassID(AudioClip::GetClassIDStatic(), 0, kMemAudio, kCreateObjectDefault));
        clip->Reset();
        const std::vector<uint8_t>& mod = fixtures[3].bytes;
        ASSERT_TRUE(clip->InitFromMemory(mod.data(), mod.size(), false, false, 0, false, kTypeMOD, 0));
        ASSERT_GT(clip->GetSampleCount(), 4096u);
        // GetSampleCount counts frames, so the buffer needs that many times the channels. GetData
        // writes all channels interleaved, and the left one is picked out below.
        std::vector<float> samples((size_t)clip->GetSampleCount() * (size_t)clip->GetChannels());
        ASSERT_TRUE(clip->GetData(samples.data(), (int)clip->GetSampleCount(), 0));
        std::vector<float> left(samples.size() / (size_t)clip->GetChannels());
        for (size_t i = 0; i < left.size(); ++i)
            left[i] = samples[i * (size_t)clip->GetChannels()];
        EXPECT_GT(Rms(left, 1024, 4096), 0.05);
        // 7093789.2 / 856 is about 8287 samples a second, and 32 samples a period make about 259
        // Hz. Checking the undamaged module first shows that the fixture is a real one; otherwise
        // refusing each damaged copy would prove little.
        EXPECT_NEAR(7093789.2 / (2 * 428) / 32, MeasureFrequency(left, 1024, clip->GetFrequency()), 3.0);
    }

    // Cut short, or with bytes flipped at random (a fixed seed), every
    // format loads with an error or plays: no crash, and the mix stays a
    // number.
    auto* source = AddTo<AudioSource>(*MakeGameObject("damaged"), "AudioSource");
    AddTo<AudioListener>(*MakeGameObject("ears"), "AudioListener");
    uint32_t seed = 12345;
    // A small generator with a fixed start, so that a failing round can be repeated exactly. The
    // low bits of such a generator repeat quickly, hence the shift by 8 before the value is used.
    auto next = [&seed]()
    {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    int loaded = 0, refused = 0;
    for (auto& f : fixtures)
        for (int round = 0; round < 24; ++round)
        {
            std::vector<uint8_t> bytes = f.bytes;
            // Rounds 0 to 7 cut the data to that many eighths plus as many bytes, from empty in
            // round 0 to a little over seven eighths. The extra bytes keep the cuts off round
            // positions. Rounds 8 to 23 flip one to five single bits instead.
            if (round < 8)
                bytes.resize(bytes.size() * (size_t)round / 8 + (size_t)round);
            else
                for (int flips = 0; flips < 1 + round % 5; ++flips)
                    bytes[next() % bytes.size()] ^= (uint8_t)(1u << (next() % 8));
            // Decoding everything at load and decoding while playing take different paths through
            // the damaged bytes, so each copy goes through both.
            for (int stream : {0, 1})
            {
                auto* clip = static_cast<AudioClip*>(
                    CreateObjectFromClassID(AudioClip::GetClassIDStatic(), 0, kMemAudio, kCreateObjectDefault));
                clip->Reset();
                LogCapture log;
                // The empty copy of round 0 is counted as refused without being offered for
                // loading.
                bool ok = !bytes.empty() &&
                          clip->InitFromMemory(bytes.data(), bytes.size(), true, false, stream, false, f.type, 0);
                (ok ? loaded : refused)++;
                // The clip is played whether it loaded or not, since a game may do just that with
                // a clip that failed.
                source->SetAudioClip(clip);
                source->Play(0.0);
                manager->Update();
                manager->Update();
                source->Stop(true);
                // The source lets go of the clip before it is deleted, because the same source
                // carries on with the next one.
                source->SetAudioClip(nullptr);
                DeleteObject(clip);
            }
        }
    // Both outcomes must occur. If nothing loaded, the mix below would have been tested with
    // silence; if nothing was refused, the damage would have been too mild.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
    for (float s : Output(0))
        ASSERT_TRUE(std::isfinite(s));
}

TEST_F(AudioEngineTest, DelaysAndTimesThatAreNoNumberOrOutOfRangeStayInTheirMeaning)
{
    Start();
    auto* source = AddTo<AudioSource>(*MakeGameObject("scheduled"), "AudioSource");
    source->SetAudioClip(MakeClip(std::vector<int32_t>(44100, 8000), 16, false));
    const uint64_t far = 1ull << 62; // past any run: the start never comes
    // A negative start is a delay from now and a positive one a time on the DSP clock. The -0.01
    // row is a delay of 441 frames, short enough to be heard within the three updates below.
    struct
    {
        double start;
        bool heard;
    } cases[] = {
        {0.0, true},
        {std::nan(""), true}, // no number: no delay
        {-0.01, true},
        {-1e300, false}, // a delay longer than any run
        {1e300, false},  // a time on the clock past any run
        {INFINITY, false},
        {-INFINITY, false},
    };
    for (auto& c : cases)
    {
        source->Stop(true);
        manager->GetSystem()->clearOfflineBuffer();
        source->Play(c.start);
        manager->Update();
        manager->Update();
        manager->Update();
        // The start reached the kit as a tick count. For the starts that never come it must be at
        // least 2^62; a conversion that overflowed could give a small number instead and play the
        // sound at once.
        uint64_t start = 0, end = 0;
        ASSERT_EQ(kOK, source->GetChannel().getDelay(&start, &end)) << c.start;
        std::vector<float> out = Output(0);
        EXPECT_EQ(c.heard, Rms(out, 0, out.size()) > 0.01) << c.start;
        if (!c.heard)
        {
            EXPECT_GE(start, far) << c.start;
        }
    }
    // A start far past any run stays there across a listener pause.
    source->Stop(true);
    // The end of a listener pause moves scheduled starts on by the length of the pause. Adding to
    // an already huge start must not carry it past the end of 64 bits and back to a time that has
    // been reached.
    source->Play(1e300);
    manager->Update();
    manager->SetPause(true);
    manager->Update();
    manager->SetPause(false);
    uint64_t shifted = 0, unused = 0;
    source->GetChannel().getDelay(&shifted, &unused);
    EXPECT_GE(shifted, far);

    // Scheduled start and end times far past any run do not wrap to now.
    source->Stop(true);
    source->Play(0.0);
    manager->Update();
    source->SetScheduledEndTime(1e300);
    uint64_t start = 0, end = 0;
    source->GetChannel().getDelay(&start, &end);
    EXPECT_GE(end, far);
    // An end time that is no number counts as time 0, which on the kit's clock is the ticks spent
    // in pauses so far.
    source->SetScheduledEndTime(std::nan(""));
    source->GetChannel().getDelay(&start, &end);
    EXPECT_EQ(manager->GetPausedTicks(), end);

    // A time past the clip's length or the integer range leaves the clip
    // where it was; one that is no number is ignored.
    source->Stop(true);
    // Set on a stopped source, so the position is held by the source and not by a playing channel.
    source->SetSecPosition(0.5f);
    EXPECT_NEAR(0.5f, source->GetSecPosition(), 0.001f);
    for (float t : {1e30f, INFINITY, NAN, -1.0f})
    {
        source->SetSecPosition(t);
        // 1e30 and infinity end at the largest 32-bit sample position, 4294967295 / 44100 or about
        // 97391.5 seconds. Not-a-number and -1 are expected to leave the position near 0.5. The
        // wide tolerance allows for the rounding of a float of that size.
        EXPECT_NEAR(t == 1e30f || t == INFINITY ? 4294967295.0f / 44100.0f : 0.5f, source->GetSecPosition(), 1.0f)
            << t;
        source->SetSecPosition(0.5f);
    }
}

TEST_F(AudioEngineTest, DamagedStoredClipsAndSourcesLoadAndPlayWithoutHarm)
{
    Start();
    std::vector<int32_t> tone(2000);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = (int32_t)(8000.0 * std::sin((double)i * 0.1));
    std::vector<uint8_t> wav = WavBytes(tone, 16);
    auto* clip = static_cast<AudioClip*>(
        CreateObjectFromClassID(AudioClip::GetClassIDStatic(), 0, kMemAudio, kCreateObjectDefault));
    clip->Reset();
    clip->SetName("tone");
    // Loaded as a stream from memory, so that the clip keeps its encoded bytes and there is
    // something to store and damage.
    ASSERT_TRUE(clip->InitFromMemory(wav.data(), wav.size(), true, false, 1, false, kTypeWAV, kFormatPCM16));
    Korva::GameObject* go = MakeGameObject("stored");
    auto* source = AddTo<AudioSource>(*go, "AudioSource");
    source->SetAudioClip(clip);
    // With the custom rolloff the source's stored curves take part in playing, and damage to them
    // can show.
    source->SetRolloffMode(2);
    AddTo<AudioListener>(*MakeGameObject("ears"), "AudioListener");
    const std::vector<uint8_t> storedClip = StoredBytes(*clip, BinaryStreamWriter::kBuildTargetMemory);
    const std::vector<uint8_t> storedSource = StoredBytes(*source, BinaryStreamWriter::kBuildTargetMemory);

    uint32_t seed = 777;
    auto next = [&seed]()
    {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    // Works on a copy of the bytes. Each third round cuts it at a random length, possibly to
    // nothing; the others overwrite one to four bytes at random places.
    auto damage = [&](std::vector<uint8_t> bytes, int round)
    {
        if (round % 3 == 0)
            bytes.resize(next() % bytes.size());
        else
            for (int flips = 0; flips < 1 + round % 4; ++flips)
                bytes[next() % bytes.size()] = (uint8_t)next();
        return bytes;
    };
    for (int round = 0; round < 60; ++round)
    {
        LogCapture log;
        // The source gets the next round's number, so the clip and the source are not both cut
        // short in the same round, and one of them usually reads far enough to try out the other's
        // damage.
        std::vector<uint8_t> c = damage(storedClip, round), s = damage(storedSource, round + 1);
        auto* copy = static_cast<AudioClip*>(
            CreateObjectFromClassID(AudioClip::GetClassIDStatic(), 0, kMemAudio, kCreateObjectDefault));
        {
            CachedReader cache(c.data(), c.size());
            BinaryStreamReader reader(cache, 0);
            copy->ReadBinary(reader);
        }
        copy->PostLoad(0);
        {
            CachedReader cache(s.data(), s.size());
            BinaryStreamReader reader(cache, 0);
            source->ReadBinary(reader);
        }
        // The order of loading: read, bring the values into range, then PostLoad. Playing before
        // the check would work with the raw damaged values.
        source->CheckConsistency();
        source->PostLoad(0);
        source->SetAudioClip(copy);
        source->Play(0.0);
        manager->Update();
        manager->Update();
        float samples[64];
        // The buffer holds 64 floats, so the frames asked for are 64 over the channels. A clip
        // that failed to load may report no channels, and the lower limit of 1 keeps the division
        // defined.
        copy->GetData(samples, 64 / std::max(1, copy->GetChannels()), 0);
        source->Stop(true);
        source->SetAudioClip(nullptr);
        DeleteObject(copy);
    }
    for (float v : Output(0))
        ASSERT_TRUE(std::isfinite(v));
    // After all that, the undamaged clip still plays (on a new source: the
    // damaged bytes may have named another game object for the old one).
    source = AddTo<AudioSource>(*MakeGameObject("fresh"), "AudioSource");
    source->SetAudioClip(clip);
    manager->GetSystem()->clearOfflineBuffer();
    source->Play(0.0);
    manager->Update();
    manager->Update();
    std::vector<float> out = Output(0);
    EXPECT_GT(Rms(out, 0, out.size()), 0.05);
}

TEST_F(AudioEngineTest, ARequestedSpeakerModeAboveTheDriversFallsBackToItUnlessItIsTheMatrixMode)
{
    OutputDriverConfig stereoDriver;
    stereoDriver.speakerMode = kSpeakerStereo;
    SetOutputDriverConfig(&stereoDriver);
    // `kit` is the mode the system must end up in on a stereo driver. Modes up to the driver's are
    // taken as they are, quad and 5.1 fall back to stereo, and the matrix mode passes through
    // although its request is not the driver's mode.
    struct
    {
        int requested, kit;
    } cases[] = {{kSpeakerMono, kSpeakerMono},
                 {kSpeakerStereo, kSpeakerStereo},
                 {kSpeakerQuad, kSpeakerStereo},
                 {kSpeaker5Point1, kSpeakerStereo},
                 {kSpeakerStereoMatrix, kSpeakerStereoMatrix}};
    for (auto& c : cases)
    {
        // In the first pass there is no system yet, so the mode is picked up by Start. In the
        // later ones the system is running and SetSpeakerMode itself has to bring the new mode
        // into effect.
        manager->SetSpeakerMode(c.requested);
        if (!manager->HasSystem())
            Start();
        int mode = -1;
        ASSERT_EQ(kOK, manager->GetSystem()->getSpeakerMode(&mode));
        EXPECT_EQ(c.kit, mode) << c.requested;
        // The fallback changes what the kit runs with, not the setting: the manager goes on
        // reporting what was asked for.
        EXPECT_EQ(c.requested, manager->GetSpeakerMode()) << c.requested;
    }
}

TEST_F(AudioEngineTest, SettingsThatAreNoNumberOrHugeKeepTheMixANumber)
{
    Start();
    Korva::GameObject* ears = MakeGameObject("Ears");
    AddTo<AudioListener>(*ears, "AudioListener");
    Korva::GameObject* speaker = MakeGameObject("Speaker");
    auto* speakerTransform = static_cast<Transform*>(speaker->GetTransformPtr());
    speakerTransform->SetPosition(Vector3f(0, 0, 4));
    auto* source = AddTo<AudioSource>(*speaker, "AudioSource");
    source->SetAudioClip(MakeClip(std::vector<int32_t>(44100, 16384), 16, true));
    // Looping, so that the source does not simply run out during the 18 rounds and is still
    // playing for the check at the end.
    source->SetLoop(true);
    const float bad[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 0.0f};
    for (float v : bad)
        for (int rolloff : {0, 1, 2})
        {
            source->SetRolloffMode(rolloff);
            source->SetVolume(v);
            source->SetPitch(v);
            source->SetPan(v);
            source->SetDopplerLevel(v);
            source->SetMinDistance(v);
            source->SetMaxDistance(v);
            source->SetPanLevel(v);
            source->SetSpread(v);
            manager->SetVolume(v);
            source->Play(0.0);
            // Positions are spoiled as well as settings, on different axes for the source and the
            // listener, so that distance, direction and Doppler shift all meet these values.
            speakerTransform->SetPosition(Vector3f(v, 0, 4));
            static_cast<Transform*>(ears->GetTransformPtr())->SetPosition(Vector3f(0, v, 0));
            manager->Update();
            manager->Update();
            // Volumes stay in their range whatever came in.
            EXPECT_GE(source->GetVolume(), 0.0f) << v;
            EXPECT_LE(source->GetVolume(), 1.0f) << v;
            EXPECT_TRUE(std::isfinite(manager->GetVolume())) << v;
        }
    for (float s : Output(0))
        ASSERT_TRUE(std::isfinite(s));
    for (float s : Output(1))
        ASSERT_TRUE(std::isfinite(s));
    // Sane settings afterwards make the source heard again.
    source->SetVolume(1.0f);
    source->SetPitch(1.0f);
    source->SetPan(0.0f);
    source->SetDopplerLevel(0.0f);
    source->SetMinDistance(1.0f);
    source->SetMaxDistance(500.0f);
    source->SetRolloffMode(0);
    manager->SetVolume(1.0f);
    speakerTransform->SetPosition(Vector3f(0, 0, 4));
    static_cast<Transform*>(ears->GetTransformPtr())->SetPosition(Vector3f(0, 0, 0));
    // One update takes in the repaired settings before the buffer is cleared, so the level is
    // measured without the change-over. A constant signal has its own value as its level, hence
    // 0.125.
    manager->Update();
    manager->GetSystem()->clearOfflineBuffer();
    manager->Update();
    manager->Update();
    std::vector<float> out = Output(0);
    EXPECT_NEAR(0.5f * 0.25f, Rms(out, 0, out.size()), 0.01f);
}

TEST_F(AudioEngineTest, FilterAndZoneSettingsThatAreNoNumberOrHugeKeepTheMixANumber)
{
    Start();
    AddTo<AudioListener>(*MakeGameObject("Ears"), "AudioListener");
    Korva::GameObject* speaker = MakeGameObject("Speaker");
    auto* source = AddTo<AudioSource>(*speaker, "AudioSource");
    auto* echo = AddTo<AudioEchoFilter>(*speaker, "AudioEchoFilter");
    auto* chorus = AddTo<AudioChorusFilter>(*speaker, "AudioChorusFilter");
    auto* reverb = AddTo<AudioReverbFilter>(*speaker, "AudioReverbFilter");
    auto* lowPass = AddTo<AudioLowPassFilter>(*speaker, "AudioLowPassFilter");
    auto* zone = AddTo<AudioReverbZone>(*MakeGameObject("Room"), "AudioReverbZone");
    ASSERT_TRUE(echo && chorus && reverb && lowPass && zone);
    std::vector<int32_t> tone(44100);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = (int32_t)(12000.0 * std::sin((double)i * 0.05));
    source->SetAudioClip(MakeClip(tone, 16, true));
    source->SetLoop(true);
    source->Play(0.0);
    // Preset 27 makes the reverb and the zone use their own fields. With any other preset the
    // values written below would not be what the mix hears.
    reverb->SetReverbPreset(27);
    zone->SetReverbPreset(27);
    for (float v : {NAN, INFINITY, -INFINITY, 1e30f, -1e30f})
    {
        // The delay is an unsigned integer, and converting a float that is no number or out of
        // range to one is undefined in C++. The value is therefore limited here to 0 to 4e9, which
        // still fits 32 bits.
        echo->m_Delay = (unsigned)std::min(std::max(0.0f, std::isnan(v) ? 0.0f : v), 4e9f);
        echo->m_DecayRatio = echo->m_WetMix = echo->m_DryMix = v;
        chorus->m_DryMix = chorus->m_WetMix1 = chorus->m_Delay = chorus->m_Rate = chorus->m_Depth = v;
        reverb->m_DecayTime = reverb->m_Room = reverb->m_ReverbLevel = reverb->m_ReflectionsDelay = v;
        reverb->m_Diffusion = reverb->m_Density = reverb->m_HFReference = v;
        lowPass->m_CutoffFrequency = lowPass->m_LowpassResonanceQ = v;
        // The filters get Update without CheckConsistency before it, so the raw values go towards
        // the units. The list names its type because the four pointers have different classes,
        // from which no common one would be deduced.
        for (AudioFilter* f : std::initializer_list<AudioFilter*>{echo, chorus, reverb, lowPass})
            f->Update();
        zone->m_DecayTime = zone->m_DecayHFRatio = zone->m_ReflectionsDelay = zone->m_ReverbDelay = v;
        zone->m_HFReference = zone->m_Diffusion = zone->m_Density = zone->m_LFReference = v;
        // The zone takes the other route: its values pass through the check and are then applied.
        // The distances follow through their setters.
        zone->CheckConsistency();
        zone->Apply();
        zone->SetMinDistance(v);
        zone->SetMaxDistance(v);
        for (int i = 0; i < 4; ++i)
            manager->Update();
    }
    for (float s : Output(0))
        ASSERT_TRUE(std::isfinite(s));
}

TEST_F(AudioEngineTest, AnOutputTheEnvironmentMisnamesIsSaidOnceAndTheMixStaysOffline)
{
    // Without a config of the test's own, the manager chooses its output by the environment
    // variable, which is what the rows below vary.
    SetOutputDriverConfig(nullptr);
    struct
    {
        // "wav:" has the right prefix but names no file, and "alsa-default" resembles a device
        // name without being one. "offline" is a valid choice and an empty value counts as none,
        // so neither is warned about.
        const char* value;
        bool warned;
    } cases[] = {{"bogus", true}, {"wav:", true}, {"alsa-default", true}, {"offline", false}, {"", false}};
    for (auto& c : cases)
    {
        // Must be set before PostLoad, where the manager starts and reads it. Each row needs a new
        // manager for the same reason.
        setenv("KORVA_AUDIO_OUTPUT", c.value, 1);
        auto* m = static_cast<AudioManager*>(
            CreateObjectFromClassID(AudioManager::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
        m->Reset();
        LogCapture log;
        m->PostLoad(0);
        ASSERT_TRUE(m->HasSystem()) << c.value;
        int output = 0;
        m->GetSystem()->getOutput(&output);
        EXPECT_EQ(kOutputOffline, output) << c.value;
        const std::string said = std::string("KORVA_AUDIO_OUTPUT=") + c.value + " names no audio output";
        // Counted rather than searched for, so that a message logged twice fails too. The rejected
        // name is part of the text, which tells the user what to correct.
        EXPECT_EQ(c.warned ? 1 : 0, (int)log.Count(said)) << c.value << ": " << log.Text();
        EXPECT_EQ(std::string::npos, log.Text().find("FMOD failed")) << c.value;
        DeleteObject(m);
    }
    // The variable belongs to the whole process and would otherwise decide the output of later
    // tests.
    unsetenv("KORVA_AUDIO_OUTPUT");
}

TEST_F(AudioEngineTest, AWavFileThatCannotBeWrittenIsNamedAndTheGameMixesOffline)
{
    OutputDriverConfig config;
    // The folder does not exist, so opening the file fails whatever rights the test runs with, and
    // the system's own text for the reason can be expected word for word.
    config.wavPath = "/korva-no-such-folder/out.wav";
    snprintf(config.name, sizeof config.name, "WAV file");
    StartOnAnOutputThatDoesNotOpen(config, "The audio device WAV file did not open (cannot write "
                                           "/korva-no-such-folder/out.wav: No such file or directory)");
    // The game's clips load and play as with any output.
    AudioClip* clip = MakeClip(std::vector<int32_t>(4410, 8000), 16, false);
    EXPECT_EQ(4410u, clip->GetSampleCount());
}
