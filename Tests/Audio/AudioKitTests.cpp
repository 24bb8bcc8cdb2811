// The audio kit: decoding against independent tools (sox, oggenc, lame), the
// block mixer rendered offline and compared sample by sample.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Audio/AudioKit.h"
#include "Tests/Audio/AudioTestSupport.h"

using namespace AudioKit;

namespace
{

// Drives the audio kit through its public calls and checks what comes out against tones computed
// or encoded here. The fixture creates a system per test, sets a 256-frame block and, without a
// device path, mixes only when a test asks. The usual path is raw samples into a sound, a sound
// onto a channel, render, then Output to read the accumulated mix. Later tests switch to a WAV
// writer or an ALSA device, where a mixer thread does the rendering. Output configuration,
// recording drivers and the fault hook are set outside any one system, so tests put them back when
// they finish.
class AudioKitTest : public ::testing::Test
{
protected:
    // Owned by the fixture: SetUp creates it and TearDown releases it, which also ends the life of
    // the sounds and channels that tests leave behind.
    System* sys = nullptr;
    // The real-time device the system plays through (none: offline).
    virtual const char* DevicePath() const { return nullptr; }
    // The order matters: the driver configuration has to be in place before System_Create, and the
    // block size is set before init. DevicePath is called here and not in a constructor, so an
    // override in a derived fixture takes effect.
    void SetUp() override
    {
        // Disarms a fault that an earlier test may have left counting; otherwise one of the setup
        // calls below could be the one to fail.
        SetFaultAfter(0, 0);
        OutputDriverConfig config;
        config.devicePath = DevicePath();
        SetOutputDriverConfig(&config);
        ASSERT_EQ(kOK, System_Create(&sys));
        // Blocks are 256 frames in the fixture's tests. Their clock values, sample positions and
        // the wait in the device tests are worked out from this number.
        ASSERT_EQ(kOK, sys->setDSPBufferSize(256, 4));
        ASSERT_EQ(kOK, sys->init(32, 0, nullptr));
    }
    // Runs even when an assertion stopped SetUp halfway, so the pointer can still be null here.
    void TearDown() override
    {
        if (sys)
            sys->release();
        // The configuration is reset only after the system that was started with it is gone.
        SetOutputDriverConfig(nullptr);
        SetFaultAfter(0, 0);
    }
    // A mono float sound from samples (raw PCM in memory).
    Sound* MakeSound(const std::vector<float>& samples, int rate = 44100, uint32_t mode = kMode2D, int channels = 1)
    {
        // Value-initialised so that the fields not set below are zero or null.
        CreateSoundExInfo info{};
        // The length is in bytes over all channels: 1000 mono floats give 4000. For stereo the
        // vector holds interleaved values, so its size already counts both sides.
        info.length = (unsigned)(samples.size() * sizeof(float));
        info.format = kFormatPCMFloat;
        info.numchannels = channels;
        info.defaultfrequency = rate;
        Sound* s = nullptr;
        // EXPECT is used because a fatal assertion can't appear in a function that returns a
        // value. After a failure the test goes on with the pointer as createSound left it.
        EXPECT_EQ(kOK, sys->createSound(reinterpret_cast<const char*>(samples.data()),
                                        mode | kModeOpenMemory | kModeOpenRaw, &info, &s));
        return s;
    }
    // Copies one side out of the interleaved offline buffer. The buffer gathers the frames of
    // successive renders until it is cleared, so indices count from the last clear and not from
    // the last render.
    std::vector<float> Output(int channel)
    {
        const float* data;
        size_t frames;
        int channels;
        sys->getOfflineBuffer(&data, &frames, &channels);
        std::vector<float> out(frames);
        // In a stereo mix, frame 3 of the right side is data[3 * 2 + 1], the eighth value.
        for (size_t i = 0; i < frames; ++i)
            out[i] = data[i * (size_t)channels + (size_t)channel];
        return out;
    }
};

// Needs no system, so it runs without the fixture. The 12345 row checks the fallback text for a
// code outside the list.
TEST(AudioKitErrors, EveryCodeTheEngineNamesHasItsOwnText)
{
    struct
    {
        int code;
        const char* expected;
    } cases[] = {
        {kOK, "No errors."},
        {kErrFileCouldNotSeek,
         "Couldn't perform seek operation. This is a limitation of the medium or the file format."},
        {kErrFileEOF, "End of file unexpectedly reached while trying to read essential data (truncated data?)."},
        {kErrFormat, "Unsupported file or audio format."},
        {kErrInvalidHandle, "An invalid object handle was used."},
        {kErrInvalidParam, "An invalid parameter was passed to this function."},
        {kErrNotReady, "Operation could not be performed because specified sound/DSP connection is not ready."},
        {kErrUnsupported, "A command issued was not supported by this object."},
        {12345, "Unknown error."},
    };
    for (auto& c : cases)
        EXPECT_STREQ(c.expected, ResultText(c.code)) << c.code;
    // The numbers are pinned as well as the texts: renumbering a constant would keep the table
    // above passing but break callers that hold the raw value.
    EXPECT_EQ(20, kErrFileCouldNotSeek);
    EXPECT_EQ(22, kErrFileEOF);
    EXPECT_EQ(25, kErrFormat);
    EXPECT_EQ(36, kErrInvalidHandle);
    EXPECT_EQ(37, kErrInvalidParam);
    EXPECT_EQ(54, kErrNotReady);
}

// The hook is armed after SetUp, so the count starts with the calls below: the first passes, the
// second fails with the given code, and the third passes because the fault fires once.
TEST_F(AudioKitTest, FaultHookFailsExactlyTheNthCallAndThatCallDoesNothing)
{
    ChannelGroup* group = nullptr;
    SetFaultAfter(2, kErrMemory);
    ChannelGroup* master = nullptr;
    EXPECT_EQ(kOK, sys->getMasterChannelGroup(&master));
    EXPECT_EQ(kErrMemory, sys->createChannelGroup("A", &group));
    // The failed call has to leave the output pointer as it was, which is the null it started
    // with.
    EXPECT_EQ(nullptr, group);
    EXPECT_EQ(kOK, sys->createChannelGroup("A", &group));
    EXPECT_NE(nullptr, group);
}

// A sample and a stream made from memory play what the memory held when
// they were made, whatever the caller writes there after.
TEST_F(AudioKitTest, APlayingSampleReachesTheOutputUnchangedAndEnds)
{
    // One copy is the reference and the other is the buffer handed to the kit, so the buffer can
    // be overwritten below without losing the expected values.
    std::vector<float> tone = SineTone(440.0, 44100, 1000, 0.5f);
    std::vector<float> bytes = tone;
    Sound* s = MakeSound(bytes);
    Sound* stream = MakeSound(bytes, 44100, kMode2D | kModeCreateStream);
    // Done before anything plays. If either sound still read the caller's memory, the output would
    // be a flat 0.25 in place of the tone.
    std::fill(bytes.begin(), bytes.end(), 0.25f);
    Channel ch;
    ASSERT_EQ(kOK, sys->playSound(-1, s, false, &ch));
    // The sound has 1000 frames, so this render plays all of it, lets the channel end and adds
    // 1048 frames of silence.
    ASSERT_EQ(kOK, sys->render(2048));
    std::vector<float> left = Output(0), right = Output(1);
    ASSERT_EQ(2048u, left.size());
    for (size_t i = 0; i < tone.size(); ++i)
    {
        // Exact equality is possible because the sound is already at the output rate and plays at
        // full volume in the centre, so no step has to round a sample.
        ASSERT_EQ(tone[i], left[i]) << i;
        ASSERT_EQ(tone[i], right[i]) << i;
    }
    for (size_t i = tone.size(); i < left.size(); ++i)
        ASSERT_EQ(0.0f, left[i]) << i;
    bool playing = true;
    // An ended channel's handle is no longer valid, but isPlaying still writes false. The variable
    // starts as true to prove that the write happened.
    EXPECT_EQ(kErrInvalidHandle, ch.isPlaying(&playing));
    EXPECT_FALSE(playing);
    EXPECT_EQ(kErrInvalidHandle, ch.setVolume(0.5f));

    ASSERT_EQ(kOK, sys->playSound(-1, stream, false, &ch));
    ASSERT_EQ(kOK, sys->render(1024));
    left = Output(0);
    // The buffer was not cleared, so it holds 3072 frames and the stream's first sample is at
    // index 2048.
    ASSERT_EQ(2048u + 1024u, left.size());
    for (size_t i = 0; i < tone.size(); ++i)
        ASSERT_EQ(tone[i], left[2048 + i]) << i;
}

// The offline output keeps every rendered frame in order while it grows
// past several of its growth steps (a looping tone of 100 frames a cycle,
// 12 s of it, rendered in pieces of one to three blocks), stops at its cap and starts again
// empty after a clear.
TEST_F(AudioKitTest, TheOfflineOutputKeepsEveryFrameAcrossItsGrowthAndStopsAtItsCap)
{
    // At 44100 Hz, 441 Hz takes exactly 100 frames a cycle. The loop therefore joins without a
    // jump, and output frame i must equal tone[i % 100].
    std::vector<float> tone = SineTone(441.0, 44100, 100, 0.5f);
    Channel ch;
    ASSERT_EQ(kOK, sys->playSound(-1, MakeSound(tone, 44100, kMode2D | kModeLoopNormal), false, &ch));
    // Whole blocks of 1,024 frames, one to three a call.
    const size_t total = 1024 * 520;
    for (size_t done = 0; done < total;)
    {
        // In blocks, done runs 0, 1, 3, 4, 6 and so on, which alternates pieces of 1024 and 2048
        // frames and lands exactly on the total of 520 blocks.
        const unsigned piece = unsigned(std::min<size_t>(total - done, 1024 * (1 + done / 1024 % 3)));
        ASSERT_EQ(kOK, sys->render(piece));
        done += piece;
    }
    std::vector<float> left = Output(0), right = Output(1);
    ASSERT_EQ(total, left.size());
    for (size_t i = 0; i < total; ++i)
    {
        // Compared frame by frame, so a block lost, repeated or moved while the buffer is
        // reallocated shows at its own index.
        ASSERT_EQ(tone[i % tone.size()], left[i]) << i;
        ASSERT_EQ(left[i], right[i]) << i;
    }

    ASSERT_EQ(kOK, sys->clearOfflineBuffer());
    ASSERT_EQ(kOK, sys->setOfflineCapacity(44100));
    // Twice as many frames are rendered as the cap admits. The buffer keeps the first 44100 and
    // drops the later ones.
    ASSERT_EQ(kOK, sys->render(44100 * 2));
    left = Output(0);
    ASSERT_EQ(44100u, left.size());
    // Clearing the buffer does not rewind the channel. The total is 532480 frames, so the loop
    // goes on at tone[80], and the last frame kept is tone[79].
    EXPECT_EQ(tone[(total) % tone.size()], left[0]);
    EXPECT_EQ(tone[(total + 44099) % tone.size()], left[44099]);
}

// What the end callback heard: the channels and their user data, in order.
struct EndedChannels
{
    // Static because the kit takes a plain function as its callback, with no object to hold the
    // results. The contents outlive a test, so the test clears them before use.
    static std::vector<std::pair<Channel, void*>> heard;
    // Two channels: hearing the first of them, the callback stops the other.
    static Channel pair[2];
    static void Heard(const Channel& channel, void* userData)
    {
        // Only the first report triggers the stop, and only for a channel in the pair. With
        // default channels in the pair, the callback just records.
        if (heard.empty() && (channel == pair[0] || channel == pair[1]))
            (channel == pair[0] ? pair[1] : pair[0]).stop();
        heard.emplace_back(channel, userData);
    }
};
std::vector<std::pair<Channel, void*>> EndedChannels::heard;
Channel EndedChannels::pair[2];

// Four channels are set up to finish in different ways, and only one of them may be reported by
// the first update.
TEST_F(AudioKitTest, ChannelsThatEndOrAreTakenAreReportedOnceAtTheNextUpdateAndOnesTheirCallerStopsAreNot)
{
    EndedChannels::heard.clear();
    EndedChannels::pair[0] = EndedChannels::pair[1] = Channel();
    ASSERT_EQ(kOK, sys->setChannelEndCallback(&EndedChannels::Heard));
    ASSERT_EQ(kOK, sys->setUpdateSeconds(0.0)); // updates only report: render mixes
    // The 1000-frame sound ends inside the render of 2048 frames below, while the one-second sound
    // is still playing when it is stopped.
    Sound* shortSound = MakeSound(SineTone(440.0, 44100, 1000, 0.5f));
    Sound* longSound = MakeSound(SineTone(440.0, 44100, 44100, 0.5f));
    int ends = 0, stopped = 0, endedThenStopped = 0, taken = 0, silent = 0;
    Channel end, stop, endThenStop, take, noUserData;
    ASSERT_EQ(kOK, sys->playSound(-1, shortSound, false, &end));
    ASSERT_EQ(kOK, sys->playSound(-1, longSound, false, &stop));
    ASSERT_EQ(kOK, sys->playSound(-1, shortSound, false, &endThenStop));
    ASSERT_EQ(kOK, sys->playSound(-1, shortSound, false, &noUserData));
    // The values of these integers don't matter. Their addresses serve as distinct user data,
    // which tells the test which channel was reported.
    end.setUserData(&ends);
    stop.setUserData(&stopped);
    endThenStop.setUserData(&endedThenStopped);
    ASSERT_EQ(kOK, sys->render(2048));
    EXPECT_TRUE(EndedChannels::heard.empty()) << "reported inside the mix";
    EXPECT_EQ(kOK, stop.stop());
    // The render has already ended this channel, so the handle is invalid, yet the call still
    // withdraws the report that was waiting for the next update.
    EXPECT_EQ(kErrInvalidHandle, endThenStop.stop()); // ended already: its owner lets go
    ASSERT_EQ(kOK, sys->update());
    // Of the four, one was stopped while playing, one was stopped after its end, and one ended
    // without user data. That leaves a single report.
    ASSERT_EQ(1u, EndedChannels::heard.size());
    // The handle compares equal to the caller's copy even though the channel it names has ended.
    EXPECT_TRUE(EndedChannels::heard[0].first == end);
    EXPECT_EQ(&ends, EndedChannels::heard[0].second);
    ASSERT_EQ(kOK, sys->update());
    EXPECT_EQ(1u, EndedChannels::heard.size()) << "reported twice";

    // A channel whose sound is released is taken by the kit.
    Sound* released = MakeSound(SineTone(440.0, 44100, 44100, 0.5f));
    ASSERT_EQ(kOK, sys->playSound(-1, released, false, &take));
    take.setUserData(&taken);
    // Releasing the sound ends a channel the caller did not stop, so this counts as an end to
    // report.
    ASSERT_EQ(kOK, released->release());
    ASSERT_EQ(kOK, sys->update());
    ASSERT_EQ(2u, EndedChannels::heard.size());
    EXPECT_EQ(&taken, EndedChannels::heard[1].second);

    // Two channels end in one block; the callback stops the other when it
    // hears the first, and the other is not reported after that.
    EndedChannels::heard.clear();
    Channel a, b;
    ASSERT_EQ(kOK, sys->playSound(-1, shortSound, false, &a));
    ASSERT_EQ(kOK, sys->playSound(-1, shortSound, false, &b));
    a.setUserData(&silent);
    b.setUserData(&silent);
    ASSERT_EQ(kOK, sys->render(2048));
    // Filled in after the render and before the update: both channels have ended by now, and both
    // reports are still waiting.
    EndedChannels::pair[0] = a;
    EndedChannels::pair[1] = b;
    ASSERT_EQ(kOK, sys->update());
    ASSERT_EQ(1u, EndedChannels::heard.size());
    // Either order is accepted, since the test relies on just one of the two being reported and
    // not on which.
    EXPECT_TRUE(EndedChannels::heard[0].first == a || EndedChannels::heard[0].first == b);
    // The pair is static, so it is reset to keep later callbacks from matching these handles.
    EndedChannels::pair[0] = EndedChannels::pair[1] = Channel();
}

TEST_F(AudioKitTest, PausedChannelIsSilentUntilUnpausedAndTheClockCountsRenderedFrames)
{
    // A constant signal makes every audible frame 0.25, so the check shows when the sound starts
    // whatever its position.
    Sound* s = MakeSound(std::vector<float>(4096, 0.25f));
    Channel ch;
    ASSERT_EQ(kOK, sys->playSound(-1, s, true, &ch));
    sys->render(512);
    ASSERT_EQ(kOK, ch.setPaused(false));
    sys->render(512);
    std::vector<float> out = Output(0);
    // The first 512 frames were mixed while paused. Frame 511 is the last silent one and frame 512
    // the first after the unpause.
    EXPECT_EQ(0.0f, out[511]);
    EXPECT_EQ(0.25f, out[512]);
    // Both start with values the clock can't have here, so a call that wrote nothing would fail
    // the checks. Frames mixed while paused count too.
    unsigned hi = 1, lo = 0;
    sys->getDSPClock(&hi, &lo);
    EXPECT_EQ(0u, hi);
    EXPECT_EQ(1024u, lo);
    // One update renders the whole blocks of 1/60 s: 735 frames are two
    // blocks of 256 now and three after the remainder builds up.
    sys->update();
    // The first update uses 512 of its 735 frames and keeps 223. The second has 223 + 735 = 958,
    // renders three blocks, or 768 frames, and keeps 190, so the two together add 1280.
    EXPECT_EQ(1024u + 512u, sys->dspClock());
    sys->update();
    EXPECT_EQ(1024u + 1280u, sys->dspClock());
}

// Neither delay falls on a block edge: 300 lies in the second block of 256 and 700 in the third.
// The mixer has to start and stop inside a block to pass.
TEST_F(AudioKitTest, StartAndEndDelaysAreExactToTheSample)
{
    Sound* s = MakeSound(std::vector<float>(4096, 1.0f));
    Channel ch;
    ASSERT_EQ(kOK, sys->playSound(-1, s, true, &ch));
    // Set while the channel is paused, so no frame is heard before the delays apply. The start is
    // inclusive and the end exclusive: frames 300 to 699 sound.
    ASSERT_EQ(kOK, ch.setDelay(300, 700));
    ASSERT_EQ(kOK, ch.setPaused(false));
    sys->render(1024);
    std::vector<float> out = Output(0);
    EXPECT_EQ(0.0f, out[299]);
    EXPECT_EQ(1.0f, out[300]);
    EXPECT_EQ(1.0f, out[699]);
    EXPECT_EQ(0.0f, out[700]);
    bool playing = true;
    ch.isPlaying(&playing);
    // The sound has 4096 frames, so it was the end delay and not the end of its data that finished
    // the channel.
    EXPECT_FALSE(playing);
}

TEST_F(AudioKitTest, GroupsScaleTheirChannelsAndADetachedGroupIsSilent)
{
    ChannelGroup *outer, *inner;
    ASSERT_EQ(kOK, sys->createChannelGroup("outer", &outer));
    ASSERT_EQ(kOK, sys->createChannelGroup("inner", &inner));
    ASSERT_EQ(kOK, outer->addGroup(inner));
    // Outer already contains inner. Accepting this call would make each group the other's input
    // and leave the mix with no place to start.
    EXPECT_EQ(kErrDSPConnection, inner->addGroup(outer)); // no cycles
    outer->setVolume(0.5f);
    inner->setVolume(0.5f);
    Sound* s = MakeSound(std::vector<float>(4096, 1.0f));
    Channel ch;
    sys->playSound(-1, s, false, &ch);
    // The channel is moved into the inner group before the first render, so its first block
    // already has both group volumes: 1.0 * 0.5 * 0.5 = 0.25.
    ch.setChannelGroup(inner);
    sys->render(256);
    EXPECT_FLOAT_EQ(0.25f, Output(0)[100]);
    DSP* head = nullptr;
    ASSERT_EQ(kOK, inner->getDSPHead(&head));
    ASSERT_EQ(kOK, head->disconnectAll(false, true));
    // Primed with a real group, so reading null proves that getParentGroup wrote it and that the
    // disconnect also ended the parent link.
    ChannelGroup* parent = outer;
    inner->getParentGroup(&parent);
    EXPECT_EQ(nullptr, parent);
    sys->render(256);
    // Frame 300 belongs to the second render, frames 256 to 511. The channel itself goes on but no
    // longer reaches the output.
    EXPECT_EQ(0.0f, Output(0)[300]);
}

// Pan works as a balance: the side panned towards keeps its full level and the other drops to 1 -
// 0.5 = 0.5. A constant-power law would change both sides.
TEST_F(AudioKitTest, PanBalancesAMonoVoice)
{
    Sound* s = MakeSound(std::vector<float>(4096, 1.0f));
    Channel ch;
    sys->playSound(-1, s, true, &ch);
    ch.setPan(-0.5f);
    ch.setPaused(false);
    sys->render(256);
    EXPECT_FLOAT_EQ(1.0f, Output(0)[10]);
    EXPECT_FLOAT_EQ(0.5f, Output(1)[10]);
}

// Records what the kit passes to a rolloff callback. The fields are static because the callback is
// a plain function, and its user pointer is the channel's user data.
struct RolloffProbe
{
    static float lastDistance;
    static void* lastUser;
    static float Gain(void* user, float distance)
    {
        lastDistance = distance;
        lastUser = user;
        return 1.0f / distance; // minimum distance 1, logarithmic with scale 1
    }
};
float RolloffProbe::lastDistance = 0.0f;
void* RolloffProbe::lastUser = nullptr;

TEST_F(AudioKitTest, ThreeDChannelsTakeTheirGainFromTheRolloffCallback)
{
    ASSERT_EQ(kOK, sys->set3DRolloffCallback(RolloffProbe::Gain));
    // The listener is at the origin facing along z with y up, so a source on the z axis is
    // straight ahead and its distance is its z value.
    Vector at{0, 0, 0}, fwd{0, 0, 1}, up{0, 1, 0}, zero{0, 0, 0};
    sys->set3DListenerAttributes(0, &at, &zero, &fwd, &up);
    Sound* s = MakeSound(std::vector<float>(8192, 1.0f), 44100, kMode3D);
    Channel ch;
    // Started paused so that position and user data are set before the first block asks for a
    // gain.
    sys->playSound(-1, s, true, &ch);
    int marker = 0;
    ch.setUserData(&marker);
    Vector pos{0, 0, 4};
    ASSERT_EQ(kOK, ch.set3DAttributes(&pos, &zero));
    ch.setPaused(false);
    sys->render(256);
    // With offline output the render itself calls the callback, so no update is needed. The
    // distance is 4 and the gain 1 / 4 = 0.25.
    EXPECT_FLOAT_EQ(4.0f, RolloffProbe::lastDistance);
    EXPECT_EQ(&marker, RolloffProbe::lastUser);
    EXPECT_FLOAT_EQ(0.25f, Output(0)[100]);
    EXPECT_FLOAT_EQ(0.25f, Output(1)[100]);
    // A source to the listener's right pans right.
    Vector right{4, 0, 0};
    ch.set3DAttributes(&right, &zero);
    sys->clearOfflineBuffer();
    sys->render(512);
    std::vector<float> l = Output(0), r = Output(1);
    // Frame 400 is in the second block after the move, past the one in which the gains change
    // over.
    EXPECT_FLOAT_EQ(0.25f, r[400]);
    EXPECT_FLOAT_EQ(0.0f, l[400]);
    // A 2D channel ignores distance.
    uint32_t mode = 0;
    // Changes the channel and not the sound. The source is still 4 units off, so a gain of 1 shows
    // that its distance no longer counts.
    ch.setMode(kMode2D);
    ch.getMode(&mode);
    EXPECT_TRUE(mode & kMode2D);
    float gain = 0;
    sys->render(256);
    ch.getAudibility(&gain);
    EXPECT_EQ(1.0f, gain);
}

// Three measurements on one looping channel. The offline buffer is cleared between them so that
// each sees only the frames made with its own settings.
TEST_F(AudioKitTest, PitchAndDopplerShiftTheMeasuredFrequency)
{
    const double f0 = 1000.0;
    std::vector<float> tone = SineTone(f0, 44100, 44100, 0.8f);
    Sound* s = MakeSound(tone, 44100, kMode3D);
    Channel ch;
    sys->playSound(-1, s, true, &ch);
    // Only the loop flag is passed. The channel stays 3D, which the Doppler checks below depend
    // on.
    ch.setMode(kModeLoopNormal);
    Vector at{0, 0, 0}, fwd{0, 0, 1}, up{0, 1, 0}, zero{0, 0, 0};
    sys->set3DListenerAttributes(0, &at, &zero, &fwd, &up);
    // Approaching at a tenth of the speed of sound.
    Vector pos{0, 0, 10}, vel{0, 0, -34};
    ch.set3DAttributes(&pos, &vel);
    // The source at distance 10 is well within the minimum of 100, so distance leaves the level
    // alone.
    ch.set3DMinMaxDistance(100.0f, 1000.0f);
    ch.setPaused(false);
    sys->render(8192);
    double approaching = MeasureFrequency(Output(0), 1024, 44100);
    // With sound at 340 units a second and the source at 34, the tone rises to 1000 * 340 / 306,
    // about 1111.1 Hz.
    EXPECT_NEAR(f0 * 340.0 / (340.0 - 34.0), approaching, 1.0);
    // Receding, and pitch 1.5 without motion.
    Vector away{0, 0, 34};
    ch.set3DAttributes(&pos, &away);
    sys->clearOfflineBuffer();
    sys->render(8192);
    // Moving away gives 1000 * 340 / 374, about 909.1 Hz.
    EXPECT_NEAR(f0 * 340.0 / (340.0 + 34.0), MeasureFrequency(Output(0), 1024, 44100), 1.0);
    ch.set3DAttributes(&pos, &zero);
    // The rate is absolute, not a factor: 66150 Hz on a 44100 Hz sound plays it 1.5 times as fast.
    ch.setFrequency(44100.0f * 1.5f);
    sys->clearOfflineBuffer();
    sys->render(8192);
    EXPECT_NEAR(f0 * 1.5, MeasureFrequency(Output(0), 1024, 44100), 0.5);
}

// The residual of `out` against the sine of `frequency` fitted to it, in dB
// under the fitted sine (THD+N).
double ResidualUnderFittedSine(const std::vector<float>& out, double frequency, int rate)
{
    // Sums for a least-squares fit of a * sin + b * cos. Fitting both parts finds level and phase,
    // so neither has to be known beforehand.
    double ss = 0, sc = 0, cc = 0, xs = 0, xc = 0;
    for (size_t i = 0; i < out.size(); ++i)
    {
        const double s = std::sin(2 * M_PI * frequency * double(i) / rate), c = std::cos(2 * M_PI * frequency * double(i) / rate);
        ss += s * s;
        cc += c * c;
        sc += s * c;
        xs += out[i] * s;
        xc += out[i] * c;
    }
    // Solves the two normal equations by Cramer's rule. The determinant is zero for an empty
    // input, or for a frequency whose sines are all zero, so callers need samples and a frequency
    // between zero and half the rate.
    const double det = ss * cc - sc * sc;
    const double a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
    double signal = 0, residual = 0;
    for (size_t i = 0; i < out.size(); ++i)
    {
        const double fit = a * std::sin(2 * M_PI * frequency * double(i) / rate) + b * std::cos(2 * M_PI * frequency * double(i) / rate);
        signal += fit * fit;
        residual += (out[i] - fit) * (out[i] - fit);
    }
    // This is a ratio of energies, hence 10 and not 20 before the logarithm. The lower the result,
    // the cleaner the tone: -120 dB is an error amplitude of one millionth of the tone's.
    return 10.0 * std::log10(residual / signal);
}

TEST_F(AudioKitTest, AResampledToneStaysCleanInEveryChannel)
{
    // A stereo sound (1 kHz left, 2 kHz right) at pitch 1.25: each output
    // side is its own tone shifted, its error far under the tone.
    std::vector<float> stereo(2 * 44100);
    for (size_t i = 0; i < 44100; ++i)
    {
        stereo[2 * i] = 0.5f * float(std::sin(2 * M_PI * 1000.0 * double(i) / 44100));
        stereo[2 * i + 1] = 0.5f * float(std::sin(2 * M_PI * 2000.0 * double(i) / 44100));
    }
    Sound* s = MakeSound(stereo, 44100, kMode2D, 2);
    Channel ch;
    sys->playSound(-1, s, true, &ch);
    // At 1.25 source frames per output frame, 16384 frames use 20480 of the 44100, so the sound
    // doesn't end within the measurement.
    ch.setFrequency(44100.0f * 1.25f);
    ch.setPaused(false);
    sys->render(16384);
    for (int side = 0; side < 2; ++side)
    {
        // Past the first block, whose gains ramp in from silence.
        const std::vector<float> all = Output(side);
        const std::vector<float> out(all.begin() + 1024, all.begin() + 1024 + 12288);
        // The left side is expected at 1250 Hz and the right at 2500 Hz. Sound leaking from one
        // side into the other would count as residual as well.
        EXPECT_LT(ResidualUnderFittedSine(out, 1250.0 * (side + 1), 44100), -120.0) << side;
    }
}

TEST_F(AudioKitTest, LockHandsOutTheNativeBytesAndUnlockIsHeard)
{
    // 1000 samples of 16 bits make 2000 bytes; lock takes offsets and lengths in bytes.
    std::vector<int16_t> pcm(1000, 0);
    CreateSoundExInfo info{};
    info.length = (unsigned)(pcm.size() * 2);
    info.format = kFormatPCM16;
    info.numchannels = 1;
    info.defaultfrequency = 44100;
    Sound* s = nullptr;
    ASSERT_EQ(kOK, sys->createSound(reinterpret_cast<const char*>(pcm.data()), kModeOpenMemory | kModeOpenRaw | kMode2D,
                                    &info, &s));
    void *p1, *p2;
    unsigned l1, l2;
    // From byte 1900 there are 100 bytes to the end, so the second pointer covers the other 100
    // from byte 0.
    ASSERT_EQ(kOK, s->lock(1900, 200, &p1, &p2, &l1, &l2));
    EXPECT_EQ(100u, l1); // the rest wraps to the start
    EXPECT_EQ(100u, l2);
    // Refused while the first lock is held. The same variables are passed, so the writes below
    // also rely on the failed call leaving the pointers alone.
    EXPECT_EQ(kErrAlreadyLocked, s->lock(0, 2, &p1, &p2, &l1, &l2));
    // The second region begins at sample 0. Full scale is 32768, so the two values written come
    // out as -1.0 and 0.5.
    static_cast<int16_t*>(p2)[0] = -32768;
    static_cast<int16_t*>(p2)[1] = 16384;
    ASSERT_EQ(kOK, s->unlock(p1, p2, l1, l2));
    Channel ch;
    sys->playSound(-1, s, false, &ch);
    sys->render(256);
    EXPECT_EQ(-1.0f, Output(0)[0]);
    EXPECT_EQ(0.5f, Output(0)[1]);
    // The offset is past the 2000 bytes of the sound. This is tried after the unlock, so the
    // refusal can't come from a lock still held.
    EXPECT_EQ(kErrInvalidParam, s->lock(5000, 2, &p1, &p2, &l1, &l2));
}

TEST_F(AudioKitTest, AStreamPlaysOnceAtATime)
{
    TempDir dir;
    std::string wav = dir.path + "/tone.wav";
    // With -D, sox adds no dither.
    ASSERT_TRUE(RunTool("sox -D -n -r 44100 -c 1 -b 16 '" + wav + "' synth 0.5 sine 440"));
    Sound* s = nullptr;
    ASSERT_EQ(kOK, sys->createStream(wav.c_str(), kMode2D, nullptr, &s));
    Channel first, second;
    ASSERT_EQ(kOK, sys->playSound(-1, s, false, &first));
    sys->render(1024);
    // A stream has one playing position, so a second play takes it over: the first handle becomes
    // invalid and the second plays.
    ASSERT_EQ(kOK, sys->playSound(-1, s, false, &second));
    bool playing = true;
    EXPECT_EQ(kErrInvalidHandle, first.isPlaying(&playing));
    EXPECT_EQ(kOK, second.isPlaying(&playing));
    EXPECT_TRUE(playing);
    void *p1, *p2;
    unsigned l1, l2;
    // A stream doesn't hold its whole sound in memory, so there are no bytes to hand out.
    EXPECT_EQ(kErrBadCommand, s->lock(0, 2, &p1, &p2, &l1, &l2));
}

// The lossless format is compared bit for bit. The lossy ones are compared by frequency, length
// and level, because their samples depend on the encoder.
TEST_F(AudioKitTest, WavOggAndMp3DecodeToTheToneTheToolsEncoded)
{
    TempDir dir;
    std::string wav = dir.path + "/tone.wav", raw = dir.path + "/tone.raw";
    ASSERT_TRUE(RunTool("sox -D -n -r 44100 -c 1 -b 16 '" + wav + "' synth 1 sine 440 vol 0.5"));
    // The same samples without a header, written by sox, so the kit's WAV reader is not checked
    // against itself.
    ASSERT_TRUE(RunTool("sox '" + wav + "' -t s16 '" + raw + "'"));
    ASSERT_TRUE(RunTool("oggenc -Q -q 6 '" + wav + "' -o '" + dir.path + "/tone.ogg'"));
    ASSERT_TRUE(RunTool("lame --quiet -b 128 '" + wav + "' '" + dir.path + "/tone.mp3'"));

    // WAV: the 16-bit samples are the tool's own, bit for bit.
    std::vector<int16_t> expected = ReadRaw16(raw);
    ASSERT_EQ(44100u, expected.size());
    Sound* s = nullptr;
    ASSERT_EQ(kOK, sys->createSound(wav.c_str(), kMode2D, nullptr, &s));
    int type, format, channels, bits;
    s->getFormat(&type, &format, &channels, &bits);
    EXPECT_EQ(kTypeWAV, type);
    EXPECT_EQ(kFormatPCM16, format);
    EXPECT_EQ(1, channels);
    EXPECT_EQ(16, bits);
    unsigned length = 0;
    s->getLength(&length, kTimeUnitPCM);
    EXPECT_EQ(44100u, length);
    s->getLength(&length, kTimeUnitMS);
    EXPECT_EQ(1000u, length);
    void *p1, *p2;
    unsigned l1, l2;
    ASSERT_EQ(kOK, s->lock(0, 88200, &p1, &p2, &l1, &l2));
    // The whole sound comes back in one piece: 44100 samples of 2 bytes, starting at 0, with
    // nothing to wrap.
    ASSERT_EQ(88200u, l1);
    EXPECT_EQ(0, memcmp(p1, expected.data(), 88200));
    s->unlock(p1, p2, l1, l2);

    // OGG and MP3: the decoded tone has the frequency, length and the level
    // the tools' own decoders give.
    ASSERT_TRUE(RunTool("oggdec -Q '" + dir.path + "/tone.ogg' -o '" + dir.path + "/ogg.wav'"));
    ASSERT_TRUE(RunTool("lame --quiet --decode '" + dir.path + "/tone.mp3' '" + dir.path + "/mp3.wav'"));
    struct
    {
        const char* file;
        int type;
        const char* reference;
    } lossy[] = {{"tone.ogg", kTypeOggVorbis, "ogg.wav"}, {"tone.mp3", kTypeMPEG, "mp3.wav"}};
    for (auto& c : lossy)
    {
        std::string reference = dir.path + "/" + c.reference, referenceRaw = reference + ".raw";
        ASSERT_TRUE(RunTool("sox '" + reference + "' -t s16 '" + referenceRaw + "'"));
        std::vector<int16_t> ref16 = ReadRaw16(referenceRaw);
        std::vector<float> ref(ref16.size());
        for (size_t i = 0; i < ref.size(); ++i)
            ref[i] = ref16[i] / 32768.0f;
        Sound* d = nullptr;
        std::string path = dir.path + "/" + c.file;
        ASSERT_EQ(kOK, sys->createSound(path.c_str(), kMode2D, nullptr, &d)) << c.file;
        d->getFormat(&type, &format, &channels, &bits);
        EXPECT_EQ(c.type, type) << c.file;
        d->getLength(&length, kTimeUnitPCM);
        // Lossy formats may add padding at the start and end, so the length only has to be within
        // 2500 frames of one second.
        EXPECT_NEAR(44100.0, (double)length, 2500.0) << c.file;
        // Half a second of 16-bit mono, 44100 bytes, which fits in the sound even if its length is
        // off by the tolerance above.
        ASSERT_EQ(kOK, d->lock(0, 2 * 22050, &p1, &p2, &l1, &l2));
        std::vector<float> samples(l1 / 2);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<int16_t*>(p1)[i] / 32768.0f;
        d->unlock(p1, p2, l1, l2);
        EXPECT_NEAR(440.0, MeasureFrequency(samples, 4096, 44100), 0.5) << c.file;
        // Two level checks: a tight one against the reference decoder and a wider one against
        // theory, where a sine of amplitude 0.5 has an RMS of about 0.354.
        EXPECT_NEAR(Rms(ref, 4096, 16384), Rms(samples, 4096, 16384), 0.003) << c.file;
        EXPECT_NEAR(0.5 / std::sqrt(2.0), Rms(samples, 4096, 16384), 0.03) << c.file;
    }
}

TEST_F(AudioKitTest, BadAndMissingFilesAreRefusedWithTheirCodes)
{
    TempDir dir;
    std::string junk = dir.path + "/junk.wav";
    {
        // The inner scope closes the stream, so the bytes are in the file before the kit opens it.
        std::ofstream f(junk, std::ios::binary);
        f << "RIFF\x10\0\0\0WAVEfmt garbage";
    }
    Sound* s = nullptr;
    EXPECT_EQ(kErrFormat, sys->createSound(junk.c_str(), kMode2D, nullptr, &s));
    EXPECT_EQ(nullptr, s);
    EXPECT_EQ(kErrFileNotFound, sys->createSound((dir.path + "/none.wav").c_str(), kMode2D, nullptr, &s));
    // A region that runs past the end of its file.
    CreateSoundExInfo info{};
    // The region would end at byte 1004, far beyond this small file.
    info.fileoffset = 4;
    info.length = 1000;
    EXPECT_EQ(kErrFileBad, sys->createSound(junk.c_str(), kMode2D, &info, &s));
    // The hardware decoder type is not on this kit: the engine falls back.
    std::string wav = dir.path + "/t.wav";
    ASSERT_TRUE(RunTool("sox -D -n -r 22050 -c 2 -b 16 '" + wav + "' synth 0.1 sine 440"));
    // Starts from empty so that the offset and length of the previous case don't carry over.
    info = CreateSoundExInfo{};
    info.suggestedsoundtype = kTypeHardwareMPEG;
    // The file is a valid WAV, as the plain open after this shows, so the refusal comes from the
    // suggested type alone.
    EXPECT_EQ(kErrFormat, sys->createStream(wav.c_str(), kMode2D, &info, &s));
    ASSERT_EQ(kOK, sys->createSound(wav.c_str(), kMode2D, nullptr, &s));
    float frequency = 0;
    s->getDefaults(&frequency, nullptr, nullptr, nullptr);
    // The default rate comes from the file and not from the 44100 Hz output. Null is passed for
    // the values not wanted.
    EXPECT_EQ(22050.0f, frequency);
}

// A sample of the wrong width or scale would move the peak far from 0.5. A cycle has 44.1 samples,
// so the highest one lies at most about 0.0013 under the true peak, within the tolerance.
TEST_F(AudioKitTest, TwentyFourBitSamplesKeepTheirScale)
{
    TempDir dir;
    std::string wav = dir.path + "/t24.wav";
    ASSERT_TRUE(RunTool("sox -D -n -r 44100 -c 1 -b 24 '" + wav + "' synth 0.1 sine 1000 vol 0.5"));
    Sound* s = nullptr;
    ASSERT_EQ(kOK, sys->createSound(wav.c_str(), kMode2D, nullptr, &s));
    int type, format, channels, bits;
    s->getFormat(&type, &format, &channels, &bits);
    EXPECT_EQ(kFormatPCM24, format);
    EXPECT_EQ(24, bits);
    Channel ch;
    sys->playSound(-1, s, false, &ch);
    sys->render(4096);
    std::vector<float> out = Output(0);
    float peak = 0;
    for (float x : out)
        peak = std::max(peak, std::fabs(x));
    EXPECT_NEAR(0.5f, peak, 0.002f);
}

// The largest request seen, in bytes. It is global because the callback is a plain function, and
// the test resets it first.
unsigned g_MaxFeedBlock = 0;
// The request is in bytes over all channels, so dividing by 4 gives the number of floats to fill.
Result FeedRead(Sound*, void* data, unsigned bytes)
{
    g_MaxFeedBlock = std::max(g_MaxFeedBlock, bytes);
    float* f = static_cast<float*>(data);
    for (unsigned i = 0; i < bytes / 4; ++i)
        f[i] = 0.125f;
    return kOK;
}

TEST_F(AudioKitTest, UserSoundsAreFilledByTheReadCallbackInBoundedBlocks)
{
    g_MaxFeedBlock = 0;
    CreateSoundExInfo info{};
    info.format = kFormatPCMFloat;
    info.numchannels = 2;
    info.defaultfrequency = 44100;
    // One second of stereo floats, 352800 bytes. With at most 16384 bytes a request, that takes at
    // least 22 calls.
    info.length = 44100 * 2 * 4;
    info.pcmreadcallback = FeedRead;
    Sound* s = nullptr;
    ASSERT_EQ(kOK, sys->createSound(nullptr, kModeOpenUser | kMode2D, &info, &s));
    // Checked before anything plays, so the sample was already filled while createSound ran.
    EXPECT_LE(g_MaxFeedBlock, 16384u);
    EXPECT_GT(g_MaxFeedBlock, 0u);
    Sound* stream = nullptr;
    ASSERT_EQ(kOK, sys->createStream(nullptr, kModeOpenUser | kMode2D, &info, &stream));
    Channel ch;
    sys->playSound(-1, stream, false, &ch);
    sys->render(512);
    EXPECT_EQ(0.125f, Output(1)[300]);
    // With no file behind a user sound, its length can only come from here, so zero is refused.
    info.length = 0;
    EXPECT_EQ(kErrInvalidParam, sys->createSound(nullptr, kModeOpenUser, &info, &s));
}

TEST_F(AudioKitTest, CustomUnitsProcessTheirGroupAndPassSoundWhenTheyWriteNothing)
{
    // A local struct with static functions gives plain function pointers and keeps the callbacks
    // next to the test that uses them.
    struct Half
    {
        static Result Read(DSPState*, float* in, float* out, unsigned length, int inChannels, int)
        {
            // The length is in frames, so the loop covers length times channels interleaved
            // values.
            for (unsigned i = 0; i < length * (unsigned)inChannels; ++i)
                out[i] = in[i] * 0.5f;
            return kOK;
        }
        // Reports success without touching the output. The kit then has to pass the input on, and
        // not silence or what the buffer held before.
        static Result Nothing(DSPState*, float*, float*, unsigned, int, int) { return kOK; }
    };
    DSPDescription desc{};
    desc.read = Half::Read;
    DSP* half = nullptr;
    ASSERT_EQ(kOK, sys->createDSP(&desc, &half));
    // The same description serves for the next unit. Each unit is expected to keep the callback it
    // was created with.
    desc.read = Half::Nothing;
    DSP* nothing = nullptr;
    ASSERT_EQ(kOK, sys->createDSP(&desc, &nothing));
    ChannelGroup* g;
    sys->createChannelGroup("fx", &g);
    g->addDSP(nothing);
    g->addDSP(half);
    Sound* s = MakeSound(std::vector<float>(4096, 0.8f));
    Channel ch;
    sys->playSound(-1, s, false, &ch);
    ch.setChannelGroup(g);
    sys->render(256);
    // The sound passes through the idle unit unchanged and is halved by the other: 0.8 * 0.5 =
    // 0.4.
    EXPECT_FLOAT_EQ(0.4f, Output(0)[10]);
    half->setBypass(true);
    sys->render(256);
    // Frame 300 is in the second render, the first one with the halving unit bypassed.
    EXPECT_FLOAT_EQ(0.8f, Output(0)[300]);
    // A unit played as a sound generates over silence.
    struct Tone
    {
        static Result Read(DSPState*, float*, float* out, unsigned length, int channels, int)
        {
            for (unsigned i = 0; i < length * (unsigned)channels; ++i)
                out[i] = 0.3f;
            return kOK;
        }
    };
    desc.read = Tone::Read;
    DSP* tone;
    sys->createDSP(&desc, &tone);
    // Stopped so that the last check hears the unit alone and not 0.8 on top of it.
    ch.stop();
    Channel played;
    ASSERT_EQ(kOK, sys->playDSP(-1, tone, false, &played));
    sys->render(256);
    // Frame 600 lies in the third block, frames 512 to 767, where only the generated 0.3 is left.
    EXPECT_FLOAT_EQ(0.3f, Output(0)[600]);
}

TEST_F(AudioKitTest, EchoImpulseResponseHasItsDelayAndDecay)
{
    DSP* echo = nullptr;
    ASSERT_EQ(kOK, sys->createDSPByType(kDSPTypeEcho, &echo));
    float value = 0;
    echo->getParameter(0, &value);
    EXPECT_EQ(500.0f, value);
    // The parameter is in milliseconds: 10 ms at 44100 Hz is 441 frames.
    ASSERT_EQ(kOK, echo->setParameter(0, 10.0f)); // 441 frames
    echo->setParameter(1, 0.5f);
    echo->setParameter(3, 1.0f);
    echo->setParameter(4, 0.5f);
    ChannelGroup* master;
    sys->getMasterChannelGroup(&master);
    master->addDSP(echo);
    std::vector<float> impulse(2048, 0.0f);
    impulse[0] = 1.0f;
    Sound* s = MakeSound(impulse);
    Channel ch;
    sys->playSound(-1, s, false, &ch);
    sys->render(2048);
    std::vector<float> out = Output(0);
    // The impulse passes at full level, then returns every 441 frames at half the level before:
    // 0.5, 0.25, 0.125. Frame 440 is checked to be zero, so the echo can't come early.
    EXPECT_FLOAT_EQ(1.0f, out[0]);
    EXPECT_FLOAT_EQ(0.0f, out[440]);
    EXPECT_FLOAT_EQ(0.5f, out[441]);
    EXPECT_FLOAT_EQ(0.25f, out[882]);
    EXPECT_FLOAT_EQ(0.125f, out[1323]);
    EXPECT_EQ(kErrUnsupported, sys->createDSPByType(kDSPTypeUnknown, &echo));
}

TEST_F(AudioKitTest, ReverbImpulseResponseDecaysWithItsDecayTime)
{
    // Runs an impulse through a fresh reverb in its own group and returns the energy of two
    // windows of the tail.
    auto tail = [&](float decayTime)
    {
        DSP* reverb = nullptr;
        EXPECT_EQ(kOK, sys->createDSPByType(kDSPTypeSFXReverb, &reverb));
        reverb->setParameter(1, 0.0f); // room
        reverb->setParameter(3, decayTime);
        reverb->setParameter(7, 0.0f); // reverb level
        ChannelGroup* g;
        sys->createChannelGroup("room", &g);
        g->addDSP(reverb);
        std::vector<float> impulse(44100, 0.0f);
        impulse[0] = 1.0f;
        Sound* s = MakeSound(impulse);
        Channel ch;
        sys->playSound(-1, s, false, &ch);
        ch.setChannelGroup(g);
        // Cleared so that frame 0 of the output is the impulse and the windows below count from
        // it.
        sys->clearOfflineBuffer();
        sys->render(44100);
        std::vector<float> out = Output(0);
        // Channel, unit and group are taken down so that the second call doesn't hear the first
        // room. The output was copied before that.
        ch.stop();
        reverb->release();
        g->release();
        // Energy from 0.1 s to 0.2 s and from 0.6 s to 0.7 s.
        double early = 0, late = 0;
        for (int i = 4410; i < 8820; ++i)
            early += out[(size_t)i] * out[(size_t)i];
        for (int i = 26460; i < 30870; ++i)
            late += out[(size_t)i] * out[(size_t)i];
        EXPECT_EQ(1.0f, out[0]); // dry
        return std::make_pair(early, late);
    };
    auto shortRoom = tail(0.5f), longRoom = tail(3.0f);
    EXPECT_GT(shortRoom.first, 0.0);
    // 60 dB per decay time: 0.5 s drops by about 60 dB over 0.5 s.
    EXPECT_LT(shortRoom.second, shortRoom.first * 1e-4);
    // At a decay time of 3 s the same gap is a sixth of it, about 10 dB or a ratio near 0.1, so
    // the bounds are 0.01 and 1.
    EXPECT_GT(longRoom.second, longRoom.first * 0.01);
    EXPECT_LT(longRoom.second, longRoom.first);
}

TEST_F(AudioKitTest, ZoneReverbsHearThreeDSendsByListenerPlace)
{
    Reverb* zone = nullptr;
    ASSERT_EQ(kOK, sys->createReverb(&zone));
    ReverbProperties p{};
    p.Room = 0;
    p.DecayTime = 1.0f;
    p.DecayHFRatio = 0.8f;
    p.Reflections = -10000;
    p.Reverb = 0;
    p.Diffusion = 100;
    p.Density = 100;
    zone->setProperties(&p);
    Vector centre{0, 0, 0}, zero{0, 0, 0}, fwd{0, 0, 1}, up{0, 1, 0};
    // The listener stands at the centre, inside the inner radius of 5, where the zone applies in
    // full.
    zone->set3DAttributes(&centre, 5.0f, 10.0f);
    sys->set3DListenerAttributes(0, &zero, &zero, &fwd, &up);
    std::vector<float> impulse(16384, 0.0f);
    impulse[0] = 1.0f;
    Sound* s = MakeSound(impulse, 44100, kMode3D);
    // Plays the impulse with the channel's reverb send open or shut and returns the energy that
    // follows.
    auto energyAfter = [&](bool send)
    {
        Channel ch;
        sys->playSound(-1, s, true, &ch);
        // The source is 1 unit away, inside the minimum distance of 10, so distance takes nothing
        // from the impulse.
        ch.set3DMinMaxDistance(10.0f, 100.0f);
        Vector near{0, 0, 1};
        ch.set3DAttributes(&near, &zero);
        ReverbChannelProperties r{0, send ? 0 : -10000, 0, nullptr};
        ch.setReverbProperties(&r);
        ch.setPaused(false);
        sys->clearOfflineBuffer();
        sys->render(16384);
        double e = 0;
        std::vector<float> out = Output(0);
        // The dry impulse is in the first frames. Skipping 2000 leaves only what the reverb adds.
        for (size_t i = 2000; i < out.size(); ++i)
            e += out[i] * out[i];
        return e;
    };
    // The shut send is measured first, before there can be a reverb tail that would carry on into
    // the next render. Its energy has to be exactly zero.
    EXPECT_EQ(0.0, energyAfter(false));
    EXPECT_GT(energyAfter(true), 1e-4);
}

TEST_F(AudioKitTest, RecordingFillsTheUserSoundFromTheDriversFile)
{
    TempDir dir;
    std::string mic = dir.path + "/mic.wav";
    ASSERT_TRUE(RunTool("sox -D -n -r 44100 -c 1 -b 16 '" + mic + "' synth 1 sine 300 vol 0.5"));
    RecordDriverConfig drivers[] = {{"Mic", mic.c_str(), kCapsOutputFormatPCM16, 8000, 48000}};
    // Set while the system is already running; the count and name below show that it sees the
    // change.
    SetRecordDrivers(drivers, 1);
    int count = 0;
    sys->getRecordNumDrivers(&count);
    EXPECT_EQ(1, count);
    char name[256];
    sys->getRecordDriverInfo(0, name, sizeof name);
    EXPECT_STREQ("Mic", name);
    CreateSoundExInfo info{};
    info.format = kFormatPCM16;
    info.numchannels = 1;
    info.defaultfrequency = 44100;
    info.length = 44100 * 2;
    Sound* s = nullptr;
    ASSERT_EQ(kOK, sys->createSound(nullptr, kModeOpenUser | kModeSoftware | kMode2D, &info, &s));
    // Drivers are read when the system starts; this one is new.
    ASSERT_EQ(kOK, sys->recordStart(0, s, false));
    bool recording = false;
    sys->isRecording(0, &recording);
    EXPECT_TRUE(recording);
    // Recording moves with the mix, not with real time, so half a second of rendering records half
    // a second at once.
    sys->render(22050);
    unsigned position = 0;
    sys->getRecordPosition(0, &position);
    // Sound and output have the same rate, so the position follows the frames rendered. The mix
    // goes in blocks of 256, hence the tolerance of one block.
    EXPECT_NEAR(22050.0, (double)position, 256.0);
    void *p1, *p2;
    unsigned l1, l2;
    // 16384 samples, fewer than the 22050 or so recorded, so the measurement doesn't run into the
    // unfilled part.
    s->lock(0, 2 * 16384, &p1, &p2, &l1, &l2);
    std::vector<float> got(l1 / 2);
    for (size_t i = 0; i < got.size(); ++i)
        got[i] = static_cast<int16_t*>(p1)[i] / 32768.0f;
    s->unlock(p1, p2, l1, l2);
    EXPECT_NEAR(300.0, MeasureFrequency(got, 0, 44100), 0.5);
    sys->recordStop(0);
    sys->isRecording(0, &recording);
    EXPECT_FALSE(recording);
    // The driver list isn't tied to this system, so it is emptied for the tests that follow.
    SetRecordDrivers(nullptr, 0);
}

// Without the fixture, because the configuration has to differ before the system is created. The
// block size isn't set here, and the expected counts use blocks of 1024.
TEST(AudioKitOutputs, TheWavOutputWritesWhatItMixesAndNoDriversMeansNoSound)
{
    TempDir dir;
    std::string path = dir.path + "/mix.wav";
    OutputDriverConfig config;
    config.wavPath = path.c_str();
    SetOutputDriverConfig(&config);
    System* sys = nullptr;
    ASSERT_EQ(kOK, System_Create(&sys));
    ASSERT_EQ(kOK, sys->init(8, 0, nullptr));
    int output = 0;
    sys->getOutput(&output);
    EXPECT_EQ(kOutputWavWriter, output);
    std::vector<float> tone = SineTone(440.0, 44100, 44100, 0.5f);
    CreateSoundExInfo info{};
    info.length = (unsigned)(tone.size() * 4);
    info.format = kFormatPCMFloat;
    info.numchannels = 1;
    info.defaultfrequency = 44100;
    Sound* s;
    ASSERT_EQ(kOK, sys->createSound(reinterpret_cast<const char*>(tone.data()),
                                    kModeOpenMemory | kModeOpenRaw | kMode2D, &info, &s));
    Channel ch;
    sys->playSound(-1, s, false, &ch);
    // Each update is worth 1/60 s, or 735 frames, so 30 of them are due 22050 frames.
    for (int i = 0; i < 30; ++i)
        sys->update();
    // Released before soxi runs, so that the file is finished when its length is read.
    sys->release();
    std::string soxi = ToolOutput("soxi -s '" + path + "'");
    // Integer division runs left to right: 22050 / 1024 gives 21 whole blocks, and 21 * 1024 is
    // 21504 frames.
    EXPECT_EQ(std::to_string(30 * 44100 / 60 / 1024 * 1024), soxi.substr(0, soxi.find('\n')));
    EXPECT_EQ("2", ToolOutput("soxi -c '" + path + "'").substr(0, 1));

    config = OutputDriverConfig();
    config.driverCount = 0;
    SetOutputDriverConfig(&config);
    ASSERT_EQ(kOK, System_Create(&sys));
    int drivers = -1;
    sys->getNumDrivers(&drivers);
    EXPECT_EQ(0, drivers);
    // A failed init leaves the system usable: the same one is given the silent output below and
    // started again.
    EXPECT_EQ(kErrOutputNoDrivers, sys->init(8, 0, nullptr));
    ASSERT_EQ(kOK, sys->setOutput(kOutputNoSound));
    ASSERT_EQ(kOK, sys->init(8, 0, nullptr));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(kOK, sys->update());
    // Three updates are worth 2205 frames, of which two whole blocks are mixed. The clock runs
    // even when nothing is heard.
    EXPECT_EQ(2048u, sys->dspClock());
    sys->release();
    SetOutputDriverConfig(nullptr);
}

// Three tones of half scale each over one another: the wave file's mix is
// held under full scale by the output's limiter, while one tone alone
// passes at its own level and the three together still sound louder.
TEST(AudioKitOutputs, TheOutputsLimiterKeepsALoudMixUnderFullScale)
{
    TempDir dir;
    std::string path = dir.path + "/loud.wav";
    OutputDriverConfig config;
    config.wavPath = path.c_str();
    SetOutputDriverConfig(&config);
    System* sys = nullptr;
    ASSERT_EQ(kOK, System_Create(&sys));
    ASSERT_EQ(kOK, sys->init(8, 0, nullptr));
    std::vector<Sound*> sounds;
    // Together the three tones could reach 1.5, well over full scale, so the limiter has to act.
    for (double hz : {440.0, 550.0, 660.0})
    {
        std::vector<float> tone = SineTone(hz, 44100, 44100, 0.5f);
        CreateSoundExInfo info{};
        info.length = (unsigned)(tone.size() * 4);
        info.format = kFormatPCMFloat;
        info.numchannels = 1;
        info.defaultfrequency = 44100;
        Sound* s = nullptr;
        ASSERT_EQ(kOK, sys->createSound(reinterpret_cast<const char*>(tone.data()),
                                        kModeOpenMemory | kModeOpenRaw | kMode2D, &info, &s));
        sounds.push_back(s);
    }
    Channel ch;
    sys->playSound(-1, sounds[0], false, &ch);
    // 15 updates are worth 11025 frames, so the first tone plays alone for ten blocks of 1024, up
    // to frame 10240.
    for (int i = 0; i < 15; ++i)
        sys->update();
    sys->playSound(-1, sounds[1], false, &ch);
    sys->playSound(-1, sounds[2], false, &ch);
    for (int i = 0; i < 15; ++i)
        sys->update();
    sys->release();
    SetOutputDriverConfig(nullptr);

    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Checked before the header is subtracted: the sizes are unsigned, so a shorter file would
    // wrap to a huge frame count.
    ASSERT_GT(bytes.size(), 44u + 4 * 44100 / 4);
    // After the 44-byte header, a frame is two channels of 16 bits, 4 bytes.
    const size_t frames = (bytes.size() - 44) / 4;
    auto left = [&](size_t f) {
        int16_t v;
        // Copied with memcpy because the bytes are a char buffer, which need not be read in place
        // as 16-bit values.
        std::memcpy(&v, bytes.data() + 44 + f * 4, 2);
        return v / 32768.0;
    };
    // The first block starts the tone; the quiet part is the one tone.
    const size_t quietEnd = 6000, loudStart = frames - 5000;
    double quietPeak = 0, quietSum = 0, loudPeak = 0, loudSum = 0;
    for (size_t f = 2048; f < quietEnd; ++f)
        quietPeak = std::max(quietPeak, std::fabs(left(f))), quietSum += left(f) * left(f);
    for (size_t f = loudStart; f < frames; ++f)
        loudPeak = std::max(loudPeak, std::fabs(left(f))), loudSum += left(f) * left(f);
    EXPECT_NEAR(0.5, quietPeak, 0.01);
    // The upper bound shows that the limiter holds the mix down, the lower one that it doesn't
    // push it further than needed.
    EXPECT_LE(loudPeak, 0.951);
    EXPECT_GT(loudPeak, 0.8);
    // Peaks alone could hide a mix turned down too far, so the average level has to rise by at
    // least a tenth as well.
    EXPECT_GT(std::sqrt(loudSum / (frames - loudStart)), 1.1 * std::sqrt(quietSum / (quietEnd - 2048)));
}

} // namespace

namespace
{
TEST_F(AudioKitTest, ChannelsAndTheMixReportTheirRecentOutputAndItsSpectrum)
{
    // A 1378.125 Hz tone lies on bin 32 of a 1024-bin spectrum (2048
    // samples at 44100 Hz).
    const double frequency = 44100.0 / 2048.0 * 32.0;
    Sound* s = MakeSound(SineTone(frequency, 44100, 44100, 0.5f));
    Channel ch;
    ASSERT_EQ(kOK, sys->playSound(-1, s, false, &ch));
    // Half volume on a tone of 0.5 makes the 0.25 that the spectrum check expects.
    ch.setVolume(0.5f);
    ASSERT_EQ(kOK, sys->render(4096));
    ChannelGroup* master = nullptr;
    ASSERT_EQ(kOK, sys->getMasterChannelGroup(&master));
    std::vector<float> out = Output(1), mix(256), voice(256);
    ASSERT_EQ(kOK, master->getWaveData(mix.data(), 256, 1));
    ASSERT_EQ(kOK, ch.getWaveData(voice.data(), 256, 1));
    for (int i = 0; i < 256; ++i)
    {
        // The history holds the newest frames, so it has to match the last 256 of the offline
        // output. With one voice playing, the voice and the mix are the same signal after volume.
        EXPECT_EQ(out[out.size() - 256 + (size_t)i], mix[(size_t)i]) << i;
        EXPECT_EQ(mix[(size_t)i], voice[(size_t)i]) << i;
    }
    // The plus sign turns each lambda into a plain function pointer. Without it the two would have
    // different types and could not share one list.
    for (auto* spectrumOf : {+[](Channel& c, ChannelGroup*, float* d) { return c.getSpectrum(d, 1024, 0, 3); },
                             +[](Channel&, ChannelGroup* g, float* d) { return g->getSpectrum(d, 1024, 0, 3); }})
    {
        std::vector<float> bins(1024);
        ASSERT_EQ(kOK, spectrumOf(ch, master, bins.data()));
        size_t peak = (size_t)(std::max_element(bins.begin(), bins.end()) - bins.begin());
        EXPECT_EQ(32u, peak);
        EXPECT_NEAR(0.25f, bins[32], 0.02f); // the amplitude the mix holds, through the Hann window
        // Far from the tone, the window has to leave almost nothing.
        EXPECT_LT(bins[100], 0.001f);
    }
    // Only the mix keeps a history among the groups; bad requests are
    // refused.
    ChannelGroup* group = nullptr;
    ASSERT_EQ(kOK, sys->createChannelGroup("g", &group));
    EXPECT_EQ(kErrUnsupported, group->getWaveData(mix.data(), 256, 0));
    // The mix is stereo, so channel 2 is one past the last. The spectrum request below fails over
    // its size of 100, which is not a power of two.
    EXPECT_EQ(kErrInvalidParam, master->getWaveData(mix.data(), 256, 2));
    EXPECT_EQ(kErrInvalidParam, ch.getSpectrum(mix.data(), 100, 0, 0));
}
} // namespace

// The real-time output: ALSA's "null" device takes the blocks the kit's
// mixer thread mixes, so these run the thread with no sound hardware.
namespace
{
class AudioKitDeviceTest : public AudioKitTest
{
protected:
    const char* DevicePath() const override { return "null"; }
    void SetUp() override
    {
        AudioKitTest::SetUp();
        ASSERT_EQ(kOK, sys->getMasterChannelGroup(&master));
    }
    // Waits (at most 10 s) until the mixer thread has mixed `blocks` more
    // blocks, updating the 3D inputs between them when asked.
    bool WaitForBlocks(uint64_t blocks, bool update = false)
    {
        // The target is in frames of the kit's clock, using the fixture's block of 256. It counts
        // from now, so blocks already mixed don't help.
        const uint64_t until = sys->dspClock() + blocks * 256;
        for (int i = 0; i < 10000 && sys->dspClock() < until; ++i)
        {
            if (update)
                sys->update();
            usleep(1000);
        }
        // Reads the clock once more, so the result is false only if the target is still not
        // reached after the last wait.
        return sys->dspClock() >= until;
    }
    // Looks at the left side of the newest 1024 frames, or four blocks. After a change, a test has
    // to wait at least that long or older sound is still in view.
    float MixPeak()
    {
        std::vector<float> recent(1024);
        EXPECT_EQ(kOK, master->getWaveData(recent.data(), 1024, 0));
        float peak = 0.0f;
        for (float x : recent)
            peak = std::max(peak, std::fabs(x));
        return peak;
    }
    Sound* LoopingTone(uint32_t mode)
    {
        return MakeSound(SineTone(441.0, 44100, 4410, 0.5f), 44100, mode | kModeLoopNormal);
    }
    // Found in SetUp for the tests' convenience. It belongs to the system and is not released
    // here.
    ChannelGroup* master = nullptr;
};

TEST_F(AudioKitDeviceTest, TheMixerThreadPlaysOnItsOwnAndUpdatesOnlyTakeTheInputs)
{
    int output = 0;
    sys->getOutput(&output);
    EXPECT_EQ(kOutputDevice, output);
    Channel ch;
    ASSERT_EQ(kOK, sys->playSound(-1, LoopingTone(kMode2D), false, &ch));
    // No update is needed for the clock or the sound to go on.
    ASSERT_TRUE(WaitForBlocks(8));
    EXPECT_NEAR(0.5f, MixPeak(), 0.01f);
    // Updates render nothing here, and direct pulls are refused.
    const float* data = nullptr;
    size_t frames = 1;
    EXPECT_EQ(kOK, sys->update());
    EXPECT_EQ(kErrUnsupported, sys->render(1024));
    sys->getOfflineBuffer(&data, &frames, nullptr);
    // Started at 1, so reading 0 shows that the call wrote it and that nothing was gathered for
    // offline reading.
    EXPECT_EQ(0u, frames);
    // Paused, the thread mixes silence.
    ch.setPaused(true);
    // Eight blocks push everything mixed before the pause out of the 1024 frames that MixPeak
    // reads.
    ASSERT_TRUE(WaitForBlocks(8));
    EXPECT_EQ(0.0f, MixPeak());
}

namespace
{
// Atomic because the callback could run on the mixer thread while the test reads the counters.
std::atomic<int> g_DeviceRolloffCalls{0};
std::atomic<int> g_DeviceRolloffOffThread{0};
std::thread::id g_DeviceUpdatingThread;
float DeviceTestRolloff(void*, float)
{
    g_DeviceRolloffCalls.fetch_add(1);
    // Counts calls from a thread other than the one that updates. The test wants none, so user
    // code isn't run from the mix.
    if (std::this_thread::get_id() != g_DeviceUpdatingThread)
        g_DeviceRolloffOffThread.fetch_add(1);
    return 0.25f;
}
} // namespace

TEST_F(AudioKitDeviceTest, RolloffGainsAreTakenAtUpdateAndA3DVoiceWaitsForTheFirstUpdate)
{
    g_DeviceRolloffCalls = 0;
    g_DeviceRolloffOffThread = 0;
    // Stored before the callback is registered, so even a first call compares against the right
    // thread.
    g_DeviceUpdatingThread = std::this_thread::get_id();
    ASSERT_EQ(kOK, sys->set3DRolloffCallback(&DeviceTestRolloff));
    Channel ch;
    ASSERT_EQ(kOK, sys->playSound(-1, LoopingTone(kMode3D), false, &ch));
    Vector ahead{0, 0, 2}, still{0, 0, 0};
    ch.set3DAttributes(&ahead, &still);
    // Until an update has taken its distance gain, the 3D voice is silent.
    ASSERT_TRUE(WaitForBlocks(8));
    // The voice has been in the mix for eight blocks without an update, and its callback has not
    // been asked.
    EXPECT_EQ(0, g_DeviceRolloffCalls.load());
    EXPECT_EQ(0.0f, MixPeak());
    ASSERT_TRUE(WaitForBlocks(8, true));
    EXPECT_GT(g_DeviceRolloffCalls.load(), 0);
    EXPECT_EQ(0, g_DeviceRolloffOffThread.load());
    // Straight ahead the voice plays at its gain on both sides.
    EXPECT_NEAR(0.125f, MixPeak(), 0.01f);
}

namespace
{
// A unit whose state the test frees right after releasing it: the mixer
// thread must not touch it once release has returned.
struct DeviceUnitState
{
    // Raised by the mixer thread and read by the test, hence atomic. The gain is a plain float,
    // because the test writes it only after the unit's release.
    std::atomic<int> blocks{0};
    float gain = 0.5f;
};
Result DeviceUnitRead(DSPState* state, float* in, float* out, unsigned length, int inChannels, int)
{
    // The description's user data reaches the callback as plugindata.
    auto* s = static_cast<DeviceUnitState*>(state->plugindata);
    for (unsigned i = 0; i < length * (unsigned)inChannels; ++i)
        out[i] = in[i] * s->gain;
    s->blocks.fetch_add(1);
    return kOK;
}
System* g_DeviceClosingSystem = nullptr;
// -1 means the unit has not run yet. The result is stored by the mixer thread and read by the
// test.
std::atomic<int> g_DeviceCloseResult{-1};
Result DeviceUnitClosesItsSystem(DSPState*, float*, float*, unsigned, int, int)
{
    // This runs inside a block. A close that waited for the mixer thread here would wait for
    // itself, so the kit has to refuse it.
    g_DeviceCloseResult = g_DeviceClosingSystem->close();
    return kOK;
}
} // namespace

TEST_F(AudioKitDeviceTest, AReleasedUnitIsOutOfTheMixWhenReleaseReturnsAndTheMixCannotCloseItsSystem)
{
    Channel ch;
    ASSERT_EQ(kOK, sys->playSound(-1, LoopingTone(kMode2D), false, &ch));
    // Repeated because a release may or may not fall in the middle of a block; one round could
    // pass by luck.
    for (int round = 0; round < 20; ++round)
    {
        auto* state = new DeviceUnitState();
        DSPDescription description{};
        description.read = &DeviceUnitRead;
        description.userdata = state;
        DSP* unit = nullptr;
        ASSERT_EQ(kOK, sys->createDSP(&description, &unit));
        ASSERT_EQ(kOK, master->addDSP(unit));
        // Waits until the mixer has run the unit at least once, so the release acts on one that is
        // in use.
        for (int i = 0; i < 2000 && state->blocks.load() == 0; ++i)
            usleep(500);
        EXPECT_GT(state->blocks.load(), 0) << round;
        ASSERT_EQ(kOK, unit->release());
        // Poisoned and freed: a block still in the unit would show it.
        state->gain = NAN;
        delete state;
    }
    ASSERT_TRUE(WaitForBlocks(4));
    EXPECT_NEAR(0.5f, MixPeak(), 0.01f);

    // A unit that closes the system from inside the mix is refused and the
    // thread keeps running.
    g_DeviceClosingSystem = sys;
    g_DeviceCloseResult = -1;
    DSPDescription closer{};
    closer.read = &DeviceUnitClosesItsSystem;
    DSP* unit = nullptr;
    ASSERT_EQ(kOK, sys->createDSP(&closer, &unit));
    ASSERT_EQ(kOK, master->addDSP(unit));
    ASSERT_TRUE(WaitForBlocks(4));
    EXPECT_EQ(kErrDSPRunning, g_DeviceCloseResult.load());
    unit->release();
    // The clock going on shows that the refused close left the thread running.
    ASSERT_TRUE(WaitForBlocks(2));
}

// alsa-lib's file device writing to /dev/full fails for good after its
// first blocks.
class AudioKitFailingDeviceTest : public AudioKitDeviceTest
{
protected:
    const char* DevicePath() const override { return "file:'/dev/full',raw"; }
};

TEST_F(AudioKitFailingDeviceTest, ADeviceThatStopsForGoodReportsWhyAndTheMixGoesOn)
{
    char reason[256] = "";
    // The failure happens on the mixer thread some time after init, so the test polls for a reason
    // instead of expecting one at once.
    for (int i = 0; i < 5000 && !reason[0]; ++i)
    {
        usleep(1000);
        ASSERT_EQ(kOK, sys->getDeviceError(reason, sizeof reason));
    }
    EXPECT_STREQ("Input/output error", reason);
    Channel ch;
    // Played after the device has failed. The mix has to keep its clock and its sound, so that a
    // game's timing doesn't stop with the hardware.
    ASSERT_EQ(kOK, sys->playSound(-1, LoopingTone(kMode2D), false, &ch));
    ASSERT_TRUE(WaitForBlocks(8));
    EXPECT_NEAR(0.5f, MixPeak(), 0.01f);
}

TEST(AudioKitDevice, ADeviceThatDoesNotOpenFailsInitWithItsReasonAndOfflineStillStarts)
{
    OutputDriverConfig config;
    // A name that ALSA has no definition for, so opening it fails during init.
    config.devicePath = "korva_missing_device";
    SetOutputDriverConfig(&config);
    System* sys = nullptr;
    ASSERT_EQ(kOK, System_Create(&sys));
    EXPECT_EQ(kErrOutputInit, sys->init(8, 0, nullptr));
    char reason[256] = "";
    ASSERT_EQ(kOK, sys->getDeviceError(reason, sizeof reason));
    EXPECT_STRNE("", reason);
    // Chosen on the same system after the failed init. It overrides the device path still in the
    // configuration, and the next init succeeds and clears the old reason.
    ASSERT_EQ(kOK, sys->setOutput(kOutputOffline));
    ASSERT_EQ(kOK, sys->init(8, 0, nullptr));
    ASSERT_EQ(kOK, sys->getDeviceError(reason, sizeof reason));
    EXPECT_STREQ("", reason);
    EXPECT_EQ(kOK, sys->render(1024));
    EXPECT_EQ(1024u, sys->dspClock());
    sys->release();
    SetOutputDriverConfig(nullptr);
}
} // namespace

namespace
{
// A capture device as the microphone: ALSA's "null" device delivers
// silence as fast as it is read, so the recording moves with the mix.
TEST(AudioKitDevice, RecordingFromACaptureDeviceFillsTheSoundAsTheMixGoesOn)
{
    OutputDriverConfig config;
    SetOutputDriverConfig(&config);
    // The last field names a capture device, which takes the place of the file path left null. The
    // second entry is there to fail.
    RecordDriverConfig drivers[] = {{"Null capture", nullptr, kCapsOutputFormatPCM16, 8000, 48000, "null"},
                                    {"Missing capture", nullptr, kCapsOutputFormatPCM16, 8000, 48000,
                                     "korva_missing_device"}};
    SetRecordDrivers(drivers, 2);
    System* sys = nullptr;
    ASSERT_EQ(kOK, System_Create(&sys));
    ASSERT_EQ(kOK, sys->init(8, 0, nullptr));
    CreateSoundExInfo info{};
    info.format = kFormatPCM16;
    info.numchannels = 1;
    // Half the output rate, so the recording has to convert between the mix's clock and its own.
    info.defaultfrequency = 22050;
    info.length = 22050 * 2;
    Sound* s = nullptr;
    ASSERT_EQ(kOK, sys->createSound(nullptr, kModeOpenUser | kModeSoftware | kMode2D, &info, &s));
    // The sound holds a marker the silence must overwrite.
    void *p1, *p2;
    unsigned l1, l2;
    ASSERT_EQ(kOK, s->lock(0, 2 * 4096, &p1, &p2, &l1, &l2));
    std::fill(static_cast<int16_t*>(p1), static_cast<int16_t*>(p1) + l1 / 2, (int16_t)1234);
    s->unlock(p1, p2, l1, l2);
    // A missing device is found out when recording starts, not when it is listed. The sound stays
    // usable, as the next call records into it.
    EXPECT_EQ(kErrRecord, sys->recordStart(1, s, true));
    ASSERT_EQ(kOK, sys->recordStart(0, s, true));
    ASSERT_EQ(kOK, sys->render(44100 / 2));
    unsigned position = 0;
    ASSERT_EQ(kOK, sys->getRecordPosition(0, &position));
    // Half a second is 22050 output frames but 11025 at the sound's rate. The tolerance of 512
    // frames matches a block of 1024 at the output.
    EXPECT_NEAR(22050.0 / 2, (double)position, 512.0);
    ASSERT_EQ(kOK, s->lock(0, 2 * 4096, &p1, &p2, &l1, &l2));
    // The first and last marked samples are both zero, so the silence replaced the whole marked
    // range and not only its start.
    EXPECT_EQ(0, static_cast<int16_t*>(p1)[0]);
    EXPECT_EQ(0, static_cast<int16_t*>(p1)[4095]);
    s->unlock(p1, p2, l1, l2);
    ASSERT_EQ(kOK, sys->recordStop(0));
    bool recording = true;
    sys->isRecording(0, &recording);
    EXPECT_FALSE(recording);
    sys->release();
    SetRecordDrivers(nullptr, 0);
    SetOutputDriverConfig(nullptr);
}
} // namespace

namespace
{
// The microphone a run gets from its environment: a file, a capture
// device, or none.
TEST_F(AudioKitTest, TheEnvironmentNamesTheMicrophoneUntilAProgramSetsOne)
{
    TempDir dir;
    const std::string mic = dir.path + "/mic.wav";
    ASSERT_TRUE(RunTool("sox -D -n -r 22050 -c 1 -b 16 '" + mic + "' synth 1 sine 300 vol 0.5"));
    // Covers a file, a named device, the default device and two ways to have none: an empty value,
    // and a file prefix with no path after it.
    struct
    {
        std::string value;
        int drivers;
        const char* name;
    } cases[] = {{"file:" + mic, 1, "Microphone file"}, {"alsa:null", 1, "ALSA null"}, {"alsa", 1, "ALSA default"},
                 {"", 0, nullptr}, {"file:", 0, nullptr}};
    for (auto& c : cases)
    {
        setenv("KORVA_AUDIO_INPUT", c.value.c_str(), 1);
        // A count of -1 tells the kit to take its driver from the environment, unlike 0, which
        // sets an empty list. It is called again after each change of the variable.
        SetRecordDrivers(nullptr, -1);
        int count = -1;
        ASSERT_EQ(kOK, sys->getRecordNumDrivers(&count));
        EXPECT_EQ(c.drivers, count) << c.value;
        char name[256] = "";
        // With no driver there is no name to ask for, so those cases check the count alone.
        if (c.name)
        {
            ASSERT_EQ(kOK, sys->getRecordDriverInfo(0, name, sizeof name));
            EXPECT_STREQ(c.name, name);
        }
    }
    // The file's tone reaches a recording started from the environment's
    // driver.
    setenv("KORVA_AUDIO_INPUT", ("file:" + mic).c_str(), 1);
    SetRecordDrivers(nullptr, -1);
    CreateSoundExInfo info{};
    info.format = kFormatPCMFloat;
    info.numchannels = 1;
    info.defaultfrequency = 22050;
    info.length = 22050 * 4;
    Sound* s = nullptr;
    ASSERT_EQ(kOK, sys->createSound(nullptr, kModeOpenUser | kModeSoftware | kMode2D, &info, &s));
    ASSERT_EQ(kOK, sys->recordStart(0, s, false));
    // 22050 output frames record about 11025 at 22050 Hz, enough for the 8192 samples read below.
    ASSERT_EQ(kOK, sys->render(44100 / 2));
    void *p1, *p2;
    unsigned l1, l2;
    ASSERT_EQ(kOK, s->lock(0, 4 * 8192, &p1, &p2, &l1, &l2));
    // Copied while the lock is held; after the unlock the pointer must not be used. The length is
    // in bytes, 4 to a float.
    std::vector<float> got(static_cast<float*>(p1), static_cast<float*>(p1) + l1 / 4);
    s->unlock(p1, p2, l1, l2);
    EXPECT_NEAR(300.0, MeasureFrequency(got, 0, 22050), 0.5);
    // The variable and the driver list both outlast the test, so both are cleared.
    unsetenv("KORVA_AUDIO_INPUT");
    SetRecordDrivers(nullptr, 0);
}
} // namespace
