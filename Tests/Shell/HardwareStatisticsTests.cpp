/*
 * Checks the one-time hardware statistics report, from the encoding of single values up to the
 * POST that a loopback server receives. The value tests compare the form body and its hash with
 * fixed texts. The fixture tests call SendHardwareStatistics, which creates a request in holder
 * when it decides to send, and then pump the connection and the run loop until the transfer is
 * done. A stored StatsDone preference and the recorded command line decide whether anything is
 * sent, so both start empty for each fixture test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "Classes/DeviceQueries.h"
#include "Classes/HardwareStatistics.h"
#include "Classes/iPhoneWWW.h"
#include "Platform/Application/RunLoop.h"
#include "Runtime/Core/Utilities/BoolPreferences.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Tools/LoopbackHttp/LoopbackHttpServer.h"

namespace
{
class HardwareStatistics : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetStringPreferenceStore(&m_Prefs);
        RegisterPlatformWebRequests();
        // The command line is global; a mode left recorded by another test would suppress the
        // sending.
        RecordCommandLine(0, nullptr);
        settings.endpoint = "http://127.0.0.1:" + std::to_string(server.Port());
        settings.hashText = "a-28-character-test-hash-key"; // length as the server agrees it
        server.Route("/HWStats.cgi", [](const LoopbackHttp::Request&, LoopbackHttp::Response& r) { r.Send(200, ""); });
    }
    void TearDown() override
    {
        if (holder)
            holder->Release();
        // The store is a member that dies with the fixture, so the global pointer to it is cleared
        // here.
        SetStringPreferenceStore(nullptr);
        RecordCommandLine(0, nullptr);
    }
    // The transfer advances only while this thread pumps, so sleeping would not do. A null holder
    // returns at once, and the deadline ends the loop if the server never answers.
    void WaitForRequest()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (holder && !holder->IsTransferDone() && std::chrono::steady_clock::now() < end)
        {
            URLConnection::WaitAndPump(20);
            RunLoop::Main().RunDeferredCalls();
        }
    }
    InMemoryStringPreferenceStore m_Prefs;
    LoopbackHttp::Server server;
    HardwareStatisticsSettings settings;
    WWW* holder = nullptr;
};
} // namespace

TEST(HardwareStatisticsValues, EncodingAndVersionStripping)
{
    // A space becomes +, while other reserved characters become % and lower-case hex. Encoding
    // works byte by byte, so the two UTF-8 bytes of one letter give %c3%a9; - _ . ~ pass
    // unchanged.
    EXPECT_EQ("640+x+960", URLEncodeStatsValue("640 x 960"));
    EXPECT_EQ("a%40b%26c%3bd%3ae%3cf%3dg%3eh%3fi%22j%27k%2fl%5cm%21n%23o%25p%2bq", URLEncodeStatsValue("a@b&c;d:e<f=g>h?i\"j'k/l\\m!n#o%p+q"));
    EXPECT_EQ("%0a%c3%a9-_.~", URLEncodeStatsValue("\n\xC3\xA9-_.~"));
    // The driver text is removed only from the end, along with the space before it. At the start
    // it stays, and an empty driver changes nothing.
    EXPECT_EQ("OpenGL ES 2.0", StripDriverFromVersion("OpenGL ES 2.0 Mesa 22.3", "Mesa 22.3"));
    EXPECT_EQ("Mesa 22.3 OpenGL", StripDriverFromVersion("Mesa 22.3 OpenGL", "Mesa 22.3"));
    EXPECT_EQ("ES 3", StripDriverFromVersion("ES 3", ""));
}

TEST(HardwareStatisticsValues, FormOrderAndTheAdvertisingIdentifierMember)
{
    HardwareStatisticsValues v;
    v.os = "Linux 6";
    v.cpu = "x86";
    v.screen = "640 x 960";
    // The & and = must come out as %26 and %3d, or the value would add a field of its own to the
    // form.
    v.uuid = "id&admin=1";
    v.model = "m";
    v.adtrack = "0";
    v.korva = "4.3.1f1";
    v.build = "1.0";
    v.cpucount = 8;
    v.flags = 2240;
    const std::string body = HardwareStatisticsForm(v, "h");
    // Unset fields are still written, as an empty text or 0. Only adid is left out when empty;
    // once set, it goes between model and adtrack.
    EXPECT_EQ("os=Linux+6&cpu=x86&gfxname=&gfxvendor=&gfxversion=&gfxdriver=&cpucount=8&ram=0&vram=0"
              "&screen=640+x+960&platform=8&flags=2240&hash=h&appId=&uuid=id%26admin%3d1&model=m&adtrack=0"
              "&korva=4.3.1f1&build=1.0",
              body);
    v.adid = "AD";
    EXPECT_NE(std::string::npos, HardwareStatisticsForm(v, "h").find("&model=m&adid=AD&adtrack=0"));
    // MD5 of the concatenated texts, as 32 lower-case hex digits.
    HardwareStatisticsValues empty;
    // This is the MD5 of "abc" alone, so values left at their defaults add no text to what is
    // hashed.
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", HardwareStatisticsHash("abc", empty));
}

TEST_F(HardwareStatistics, SentOnceAsAFormPostToTheEndpoint)
{
    SendHardwareStatistics(&holder, settings);
    ASSERT_NE(nullptr, holder);
    // Already set before the transfer has been pumped to its end, so it records that a send was
    // started, not that the server answered.
    EXPECT_TRUE(GetBoolPreference("StatsDone", false));
    WaitForRequest();
    std::vector<LoopbackHttp::Request> seen = server.Received();
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ("POST", seen[0].method);
    EXPECT_EQ("/HWStats.cgi", seen[0].path);
    EXPECT_EQ("application/x-www-form-urlencoded", seen[0].Header("content-type"));
    // Position 0: the body begins with this field.
    EXPECT_EQ(0u, seen[0].body.find("os="));
    EXPECT_NE(std::string::npos, seen[0].body.find("&platform=8&flags="));
    EXPECT_NE(std::string::npos, seen[0].body.find("&korva=4.3.1f1&build="));
    // The device's own identifiers and model, form-encoded.
    ASSERT_FALSE(QueryDeviceUniqueId().empty());
    EXPECT_NE(std::string::npos, seen[0].body.find("&uuid=" + URLEncodeStatsValue(QueryDeviceUniqueId()) +
                                                   "&model=" + URLEncodeStatsValue(QueryHardwareModel()) + "&"))
        << seen[0].body;
    EXPECT_NE(std::string::npos, seen[0].body.find(std::string("&adtrack=") +
                                                   (QueryAdvertisingTrackingEnabled() ? "1" : "0") + "&korva="));

    // The second launch sends nothing.
    WWW* again = nullptr;
    SendHardwareStatistics(&again, settings);
    EXPECT_EQ(nullptr, again);
}

TEST_F(HardwareStatistics, NotSentInBatchOrAutomatedRunsOrWithoutSettings)
{
    // The second mode is written in capitals and must count all the same.
    for (const char* mode : {"-batchmode", "-AUTOMATED"})
    {
        const char* arguments[] = {"KorvaPlayer", mode};
        RecordCommandLine(2, arguments);
        SendHardwareStatistics(&holder, settings);
        EXPECT_EQ(nullptr, holder) << mode;
        // A suppressed run must leave the flag unset, so that a later ordinary run can still send.
        EXPECT_EQ("", m_Prefs.GetString("StatsDone", "")) << mode;
    }
    // With the modes cleared, the empty endpoint is the only reason left not to send.
    RecordCommandLine(0, nullptr);
    HardwareStatisticsSettings noEndpoint = settings;
    noEndpoint.endpoint.clear();
    SendHardwareStatistics(&holder, noEndpoint);
    EXPECT_EQ(nullptr, holder);
    EXPECT_EQ("", m_Prefs.GetString("StatsDone", ""));
    EXPECT_TRUE(server.Received().empty());
}
