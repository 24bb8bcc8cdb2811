/*
 * Checks how crash reports are listed, read and removed under a temporary home folder, and how a
 * queued URL request hands its outcome to a completion. The fixture moves the application's home
 * before a test body runs, so reports written by WriteReport land in the folder that the crash
 * report functions look in. The request test stands apart from the fixture: it sends to a loopback
 * server and blocks on a future until the completion has filled it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include <unistd.h>

#include "Classes/CrashReports.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/URLLoading/URLConnection.h"
#include "Runtime/Core/Files/ApplicationFolders.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Tests/Shell/ShellTestSupport.h"
#include "Tools/LoopbackHttp/LoopbackHttpServer.h"

namespace
{
class CrashReports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        home = MakeTempFolder("crashreports");
        SetApplicationHomeFolder(home);
    }
    void TearDown() override { SetApplicationHomeFolder(""); }
    void WriteReport(const std::string& name, const std::string& bytes)
    {
        // SetUp leaves this folder uncreated, which the missing-folder test relies on. Creating it
        // again on a later call is harmless.
        std::filesystem::create_directories(CrashReportsFolder());
        WriteTextFile(CrashReportsFolder() + "/" + name, bytes);
    }
    std::string home;
};
} // namespace

TEST_F(CrashReports, MissingFolderListsNothingAndRemovesNothing)
{
    EXPECT_TRUE(ListCrashReports().empty());
    EXPECT_FALSE(RemoveCrashReport("report1"));
}

TEST_F(CrashReports, ReadListAndRemove)
{
    // The header lines end at the first blank line and the text begins after it. The time is
    // expected back as 1400000000.0, so the .75 is dropped.
    WriteReport("b.crash", "KorvaCrashReport 1\nTime: 1400000000.75\nThread: main\n\nSIGSEGV in Update\n");
    WriteReport("a.crash", "KorvaCrashReport 1\n\nno time here\n");
    WriteReport("junk", "not a report");
    // Written as b, a, junk but listed by name. A file that does not decode is listed too, so it
    // can still be removed.
    EXPECT_EQ((std::vector<std::string>{"a.crash", "b.crash", "junk"}), ListCrashReports());

    double time = -1;
    std::string text;
    ASSERT_TRUE(ReadCrashReport("b.crash", &time, &text));
    EXPECT_EQ(1400000000.0, time);
    EXPECT_EQ("SIGSEGV in Update\n", text);
    ASSERT_TRUE(ReadCrashReport("a.crash", &time, &text));
    // Without a Time line the read succeeds and stores 0, replacing the value left by b.crash.
    EXPECT_EQ(0.0, time);

    // An undecodable or missing report leaves the outputs as they were.
    time = 7;
    text = "kept";
    EXPECT_FALSE(ReadCrashReport("junk", &time, &text));
    EXPECT_FALSE(ReadCrashReport("missing", &time, &text));
    EXPECT_EQ(7, time);
    EXPECT_EQ("kept", text);

    EXPECT_TRUE(RemoveCrashReport("a.crash"));
    EXPECT_FALSE(RemoveCrashReport("a.crash"));
    EXPECT_EQ((std::vector<std::string>{"b.crash", "junk"}), ListCrashReports());
}

TEST_F(CrashReports, NamesThatLeaveTheFolderAreRefused)
{
    // A file beside the folder that a path could reach.
    WriteReport("inside", "KorvaCrashReport 1\n\ninside\n");
    WriteTextFile(GetApplicationCachesFolder() + "/outside", "KorvaCrashReport 1\n\noutside\n");
    // The explicit length 8 keeps the null and the x after it. Cut at the null, the name would be
    // "inside", a report that exists.
    const std::vector<std::string> names = {"../outside", "..", ".", "", "/etc/passwd", "sub/inside", "file:///etc/passwd",
                                   "..\\outside", std::string("inside\0x", 8)};
    for (const std::string& name : names)
    {
        double time = 0;
        std::string text = "kept";
        EXPECT_FALSE(IsCrashReportName(name)) << name;
        EXPECT_FALSE(ReadCrashReport(name, &time, &text)) << name;
        EXPECT_EQ("kept", text);
        EXPECT_FALSE(RemoveCrashReport(name)) << name;
    }
    // Still there after the removal attempts above.
    EXPECT_EQ(0, access((GetApplicationCachesFolder() + "/outside").c_str(), F_OK));
    EXPECT_TRUE(IsCrashReportName("inside"));
}

TEST(QueuedRequest, CompletionRunsOnTheGivenQueueWithResponseDataAndError)
{
    LoopbackHttp::Server server;
    server.Route("/r", [](const LoopbackHttp::Request&, LoopbackHttp::Response& r) { r.Send(201, "made"); });
    OperationQueue queue;
    struct Result
    {
        bool onQueue;
        int status;
        std::string data, error;
    };
    auto send = [&](const std::string& url) {
        std::promise<Result> done;
        URLRequest request;
        request.url = url;
        URLConnection::SendAsynchronousRequest(
            request, queue, [&](const URLResponse& response, const std::vector<uint8_t>& data, const std::string& e) {
                done.set_value({queue.IsCurrent(), response.statusCode, std::string(data.begin(), data.end()), e});
            });
        // This thread blocks here, so the completion has to run without its help. The promise is
        // captured by reference and must outlive the completion.
        auto future = done.get_future();
        EXPECT_EQ(std::future_status::ready, future.wait_for(std::chrono::seconds(10)));
        return future.get();
    };
    Result ok = send(server.Url("/r"));
    EXPECT_TRUE(ok.onQueue);
    EXPECT_EQ(201, ok.status);
    EXPECT_EQ("made", ok.data);
    EXPECT_EQ("", ok.error);

    int closedPort;
    {
        // Leaving the inner scope destroys the server, so nothing listens on the port and the
        // connection fails.
        LoopbackHttp::Server gone;
        closedPort = gone.Port();
    }
    Result failed = send("http://127.0.0.1:" + std::to_string(closedPort) + "/");
    EXPECT_TRUE(failed.onQueue);
    EXPECT_EQ("", failed.data);
    EXPECT_FALSE(failed.error.empty());
}
