// The audio API from scripts: clips of downloads served by the loopback
// server, the source's play forms, refusals and deprecated settings, one
// clip at a point, the listener's output, and a script filter played as a
// source's sound; rendered offline by the audio kit.
#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

#include "Classes/iPhoneWWW.h"
#include "Platform/Audio/AudioKit.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/UserAuthorization/UserAuthorizationManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"
#include "Tests/Mono/Scripting/WebProbeSupport.h"
#include "Tools/LoopbackHttp/LoopbackHttpServer.h"
#include "Tests/TempFolders.h"

using LoopbackHttp::Request;
using LoopbackHttp::Response;

namespace
{
std::string CallAudio(const char* method, const std::string& argument = "")
{
    return CallWebProbe("AudioProbes", method, argument);
}

// A 16-bit mono WAV file of the given samples at 22050 Hz.
std::string AudioBindingWav(const std::vector<int16_t>& samples)
{
    std::string out;
    auto u32 = [&](uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back((char)(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v)
    {
        out.push_back((char)v);
        out.push_back((char)(v >> 8));
    };
    uint32_t data = (uint32_t)samples.size() * 2;
    out += "RIFF";
    u32(36 + data);
    out += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(22050);
    u32(22050 * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(data);
    for (int16_t s : samples)
        u16((uint16_t)s);
    return out;
}

class AudioBindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AudioKit::OutputDriverConfig config;
        config.devicePath = m_DevicePath;
        AudioKit::SetOutputDriverConfig(&config);
        RegisterAudioModule();
        manager = static_cast<AudioManager*>(
            CreateObjectFromClassID(AudioManager::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
        manager->Reset();
        SetGameManagerAtIndex(kAudioManager, manager);
        manager->PostLoad(0);
        ASSERT_TRUE(manager->HasSystem());
    }
    void TearDown() override
    {
        CallAudio("Cleanup");
        SetGameManagerAtIndex(kAudioManager, nullptr);
        DestroyTestObject(manager);
        AudioKit::SetOutputDriverConfig(nullptr);
    }
    // Frames of output channel 0 since the buffer was last cleared.
    std::vector<float> Output()
    {
        const float* data;
        size_t frames;
        int channels;
        manager->GetSystem()->getOfflineBuffer(&data, &frames, &channels);
        std::vector<float> out(frames);
        for (size_t i = 0; i < frames; ++i)
            out[i] = data[i * (size_t)channels];
        return out;
    }
    AudioManager* manager = nullptr;
    const char* m_DevicePath = nullptr; // the real-time device, when set
};

// The same on ALSA's "null" device: the kit's mixer thread runs the mix.
class AudioBindingsOnDevice : public AudioBindings
{
protected:
    void SetUp() override
    {
        m_DevicePath = "null";
        AudioBindings::SetUp();
    }
    // The last sample of the mix's channel 0.
    float LastMixSample()
    {
        AudioKit::ChannelGroup* master = nullptr;
        manager->GetSystem()->getMasterChannelGroup(&master);
        std::vector<float> recent(64);
        master->getWaveData(recent.data(), 64, 0);
        return recent[63];
    }
    // Runs frames of the audio manager (at most 10 s) until the mix
    // reaches `level`.
    bool WaitForMixLevel(float level)
    {
        for (int i = 0; i < 10000; ++i)
        {
            if (LastMixSample() == level)
                return true;
            manager->Update();
            usleep(1000);
        }
        ADD_FAILURE() << "the mix stays at " << LastMixSample();
        return false;
    }
};

TEST_F(AudioBindings, DownloadsBecomeClipsByTheirURLsTypeOrAGivenOneAndOggDecodesOnceDone)
{
    RegisterPlatformWebRequests();
    const std::string wav = AudioBindingWav({16384, -8192, 4096, 0});
    const TempFolder folder("korva-audiobindings-");
    ASSERT_TRUE(folder.Made());
    const std::string dir = folder.Path();
    ASSERT_EQ(0, std::system(("sox -D -n -r 44100 -c 1 -b 16 '" + dir +
                              "/t.wav' synth 0.5 sine 440 vol 0.5 2>/dev/null && "
                              "oggenc -Q '" +
                              dir + "/t.wav' -o '" + dir + "/t.ogg' 2>/dev/null")
                                 .c_str()));
    std::ifstream in(dir + "/t.ogg", std::ios::binary);
    const std::string ogg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LoopbackHttp::Server server;
    server.Route("/sounds/tone.wav",
                 [&](const Request&, Response& r) {
                     r.Send(200, wav, {{"Content-Type", "audio/wav"}});
                 });
    server.Route("/sounds/untyped", [&](const Request&, Response& r) { r.Send(200, wav, {}); });
    server.Route("/music/tune.ogg", [&](const Request&, Response& r) { r.Send(200, ogg, {}); });

    CallAudio("Start", server.Url("/sounds/tone.wav"));
    ASSERT_TRUE(WaitUntilProbeIsDone("AudioProbes"));
    EXPECT_EQ("4x1@22050:0.5,-0.25", CallAudio("Clip", "url"));

    CallAudio("Start", server.Url("/sounds/untyped"));
    ASSERT_TRUE(WaitUntilProbeIsDone("AudioProbes"));
    {
        LogCapture log;
        EXPECT_EQ("null", CallAudio("Clip", "url"));
        EXPECT_NE(std::string::npos, log.Text().find("Unable to determine the audio type from the URL")) << log.Text();
    }
    EXPECT_EQ("4x1@22050:0.5,-0.25", CallAudio("Clip", "WAV"));

    // Ogg comes as a clip through the decoded body, not through the
    // download clip, which refuses it.
    CallAudio("Start", server.Url("/music/tune.ogg"));
    ASSERT_TRUE(WaitUntilProbeIsDone("AudioProbes"));
    {
        LogCapture log;
        EXPECT_EQ("null", CallAudio("AudioClipProperty"));
        EXPECT_NE(std::string::npos, log.Text().find("Streaming of 'ogg' on this platform is not supported"))
            << log.Text();
    }
    EXPECT_EQ("22050x1@44100:0.50", CallAudio("Ogg"));
}

TEST_F(AudioBindings, TheSourcesPlayFormsPitchRefusalsAndRetiredSettings)
{
    EXPECT_EQ("made", CallAudio("MakeSource", "3"));
    {
        LogCapture log;
        EXPECT_EQ("playing", CallAudio("Play", "now"));
        EXPECT_EQ(std::string::npos, log.Text().find("deprecated")) << log.Text();
    }
    // A delay in samples warns each time and starts a second later.
    for (int i = 0; i < 2; ++i)
    {
        LogCapture log;
        CallAudio("Stop");
        CallAudio("Play", "samples");
        EXPECT_EQ(1, CountOccurrences(log.Text(), "Delayed playback via the optional argument of Play is deprecated. "
                                                  "Use PlayDelayed instead!"))
            << log.Text();
    }
    const uint64_t now = manager->GetDSPClock();
    manager->Update();
    uint64_t start = 0, end = 0;
    ASSERT_EQ(AudioKit::kOK, manager->GetPlayingSources().at(0)->GetChannel().getDelay(&start, &end));
    EXPECT_EQ(now + 44100, start);
    // Negative delays and times play at once.
    for (const char* how : {"delayed-1", "scheduled-5"})
    {
        CallAudio("Stop");
        CallAudio("Play", how);
        manager->Update();
        ASSERT_EQ(1u, manager->GetPlayingSources().size()) << how;
        manager->GetPlayingSources()[0]->GetChannel().getDelay(&start, &end);
        EXPECT_EQ(0u, start) << how;
    }
    EXPECT_EQ("1.50", CallAudio("Pitch", "1.5"));
    for (auto c : {std::pair<const char*, const char*>{"+inf", "infinite"}, {"-inf", "infinite"}, {"nan", "NaN"}})
    {
        LogCapture log;
        EXPECT_EQ("1.50", CallAudio("Pitch", c.first));
        EXPECT_NE(std::string::npos,
                  log.Text().find(std::string("Attempt to set pitch to ") + c.second + " value from script ignored!"))
            << log.Text();
    }
    LogCapture log;
    EXPECT_EQ("0,0,0", CallAudio("Unsupported"));
    for (const char* name : {"minVolume", "maxVolume", "rolloffFactor"})
        EXPECT_EQ(2, CountOccurrences(log.Text(), std::string(name) +
                                                      " is not supported anymore. Use min-, maxDistance and "
                                                      "rolloffMode instead."))
            << name;
}

TEST_F(AudioBindings, TheSourceAndTheListenerReadTheirOutputAndAClipAtAPointGoesWhenItHasPlayed)
{
    CallAudio("MakeSource", "3");
    CallAudio("Play", "now");
    for (int i = 0; i < 30; ++i)
        RunPlayerFrame(1.0f / 60.0f);
    // The source at 0.5 in both sides of the mix; the spectrum's first bin
    // holds the constant level.
    EXPECT_EQ("256:0.5|256:0.5|0.5|256:1.00", CallAudio("Outputs"));

    // One clip of 2 s at a point, at time scale 0.5: its object goes after
    // 1 s of game time.
    CallAudio("Stop");
    GetTimeManagerPtr()->SetTimeScale(0.5f);
    EXPECT_EQ("1,2,3:0.5:playing", CallAudio("PlayAtPoint", "2"));
    for (int i = 0; i < 50; ++i)
        RunPlayerFrame(0.02f);
    EXPECT_NE("gone", CallAudio("FindOneShot"));
    for (int i = 0; i < 60; ++i)
        RunPlayerFrame(0.02f);
    EXPECT_EQ("gone", CallAudio("FindOneShot"));
    GetTimeManagerPtr()->SetTimeScale(1.0f);
}

TEST_F(AudioBindings, AScriptFilterPlaysAsTheSoundOfASourceWithoutAClipUntilItGoes)
{
    EXPECT_EQ("playing", CallAudio("MakeFilterVoice"));
    for (int i = 0; i < 6; ++i)
        manager->Update();
    std::vector<float> out = Output();
    ASSERT_GT(out.size(), 3000u);
    EXPECT_NEAR(0.25f, out[3000], 1e-6f);
    EXPECT_EQ("stopped", CallAudio("DestroyFilter"));
    EXPECT_TRUE(manager->GetPlayingSources().empty());
}
TEST_F(AudioBindings, TheMicrophoneNeedsLeaveListsClashingNamesApartAndRecordsTheChosenDevicesFile)
{
    const TempFolder folder("korva-audiomic-");
    ASSERT_TRUE(folder.Made());
    const std::string dir = folder.Path();
    ASSERT_EQ(0, std::system(("sox -D -n -r 22050 -c 1 -b 16 '" + dir + "/tone.wav' synth 1 sine 300 vol 0.5 && " +
                              "sox -D -n -r 22050 -c 1 -b 16 '" + dir + "/quiet.wav' trim 0 1")
                                 .c_str()));
    const std::string tone = dir + "/tone.wav", quiet = dir + "/quiet.wav";
    const uint32_t caps = AudioKit::kCapsOutputFormatPCM16;
    AudioKit::RecordDriverConfig drivers[] = {{"Mic", quiet.c_str(), caps, 8000, 48000, nullptr},
                                              {"Mic", tone.c_str(), caps, 11025, 44100, nullptr},
                                              {"Mic", quiet.c_str(), caps, 8000, 48000, nullptr}};
    AudioKit::SetRecordDrivers(drivers, 3);
    UserAuthorizationManager& authorization = GetUserAuthorizationManager();
    const int granted = authorization.GetGrantedMode();
    // Without the user's leave there are no devices and no recording.
    authorization.SetGrantedMode(0);
    EXPECT_EQ("", CallAudio("Microphones"));
    EXPECT_EQ("null", CallAudio("Record", "Mic 1|1|22050"));
    authorization.SetGrantedMode(2);
    EXPECT_EQ("Mic,Mic 1,Mic 2", CallAudio("Microphones"));
    {
        LogCapture log;
        EXPECT_EQ("null", CallAudio("Record", "Mic 1|0|22050"));
        EXPECT_EQ("null", CallAudio("Record", "Mic 1|1|0"));
        EXPECT_NE(std::string::npos, log.Text().find("Length of the recording must be greater than zero (0)"));
        EXPECT_NE(std::string::npos, log.Text().find("Frequency must be greater than zero (0)"));
    }
    EXPECT_EQ("Microphone:22050@22050 recording", CallAudio("Record", "Mic 1|1|22050"));
    for (int i = 0; i < 30; ++i)
        manager->Update();
    // Half a second of the 300 Hz file: 2048 samples at 22050 Hz hold 27.9
    // of its periods.
    const std::string state = CallAudio("RecordState", "Mic 1");
    const int position = std::atoi(state.c_str());
    EXPECT_GT(position, 10000) << state;
    EXPECT_LT(position, 12000) << state;
    EXPECT_TRUE(state.find(":27:11025-44100") != std::string::npos ||
                state.find(":28:11025-44100") != std::string::npos)
        << state;
    EXPECT_EQ("stopped", CallAudio("EndRecord", "Mic 1"));
    authorization.SetGrantedMode(granted);
    AudioKit::SetRecordDrivers(nullptr, 0);
}

TEST_F(AudioBindingsOnDevice, AScriptFilterRunsOnTheMixerThreadAndIsSkippedWithAnErrorWhileNoThreadSlotIsFree)
{
    EXPECT_EQ("playing", CallAudio("MakeFilterVoice"));
    ASSERT_TRUE(WaitForMixLevel(0.25f));
    EXPECT_EQ("mixer", CallAudio("FilterThread"));

    // Other threads take every slot of the scripting thread table (the
    // mixer thread gives its slot back after each block).
    std::atomic<bool> release{false};
    std::atomic<int> holding{0};
    std::vector<std::thread> holders;
    {
        LogCapture log;
        for (int i = 0; i < kScriptingThreadSlots; ++i)
            holders.emplace_back(
                [&]
                {
                    for (int tries = 0; tries < 4000; ++tries)
                    {
                        if (AttachCurrentThreadToScripting(mono_get_root_domain()))
                        {
                            holding.fetch_add(1);
                            while (!release.load())
                                usleep(500);
                            DetachCurrentThreadFromScripting();
                            return;
                        }
                        usleep(500);
                    }
                });
        for (int i = 0; i < 4000 && holding.load() < kScriptingThreadSlots; ++i)
            usleep(500);
        ASSERT_EQ(kScriptingThreadSlots, holding.load());
        // The voice's filter is skipped: its own sound is silence.
        EXPECT_TRUE(WaitForMixLevel(0.0f));
        release = true;
        for (auto& t : holders)
            t.join();
        EXPECT_TRUE(WaitForMixLevel(0.25f));
        const std::string text = log.Text();
        const std::string error = "every scripting thread slot is taken";
        const size_t first = text.find(error);
        EXPECT_NE(std::string::npos, first) << text;
        EXPECT_EQ(std::string::npos, text.find(error, first + 1)) << "logged once until a slot is free again";
    }
    EXPECT_EQ("stopped", CallAudio("DestroyFilter"));
}
} // namespace
