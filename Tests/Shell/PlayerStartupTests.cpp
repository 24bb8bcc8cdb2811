/*
 * Checks how the player launches, runs its frames and shuts down, in two ways. Most cases start
 * the whole player through RunPlayer with environment settings and command-line options, then
 * judge the returned status, the captured output and sometimes the screenshot it wrote. The death
 * tests instead call the engine's start, frame and shutdown functions directly inside a child
 * process, because those calls change global state or end the process. The helpers build bundle
 * folders for a case to break on purpose and search the output by position or by whole line.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "Classes/MotionSensors.h"
#include "Classes/PlayerStartup.h"
#include "Classes/RegisterMonoModules.h"
#include "Classes/ShaderTextureServices.h"
#include "Platform/Input/MotionManager.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Loop/PlayerLoopHooks.h"
#include "Runtime/Player/Startup/PlayerInitialization.h"
#include "Runtime/Player/Startup/PlayerRuntimeServices.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Shell/ShellTestSupport.h"

namespace
{
// A bundle with Data/mainData (the sample's) and Data/Managed, minus what a
// case removes; `mainDataText` replaces the sample's file when given.
std::string MakeBundle(bool withManaged, bool withMainData, const char* mainDataText = nullptr)
{
    // The order matters: mkdir creates one level at a time, so Data has to exist before Managed or
    // mainData can go into it. The caller gets the root path, and nothing here deletes the folder.
    const std::string root = MakeTempFolder("korva-bundle-");
    mkdir((root + "/Data").c_str(), 0755);
    // Managed is left empty. A case that needs an assembly copies it in afterwards.
    if (withManaged)
        mkdir((root + "/Data/Managed").c_str(), 0755);
    // The replacement text counts only when `withMainData` is true; with false, no mainData is
    // written whatever the text is.
    if (withMainData && mainDataText)
        WriteTextFile(root + "/Data/mainData", mainDataText);
    else if (withMainData)
        CopySampleMainData(root + "/Data");
    return root;
}

// Positions of the lines in the output, in the order given; -1 when missing.
std::vector<long> LinePositions(const std::string& output, const std::vector<std::string>& lines)
{
    // Each line is searched from the start of the output, so a position is that of the first match
    // and does not depend on the other lines. For the output "a\nb\n", asking for "b\n" and "a\n"
    // gives 2 and 0. Callers that care about order compare neighbouring positions themselves.
    std::vector<long> positions;
    for (const std::string& line : lines)
    {
        size_t at = output.find(line);
        positions.push_back(at == std::string::npos ? -1 : long(at));
    }
    return positions;
}

// PNG stores its sizes with the most significant byte first. The bytes 00 00 02 80 give 2 * 256 +
// 128 = 640. Four bytes must be readable at `p`.
unsigned ReadBigEndian32(const unsigned char* p)
{
    // Each byte is widened to unsigned before the shift; as a plain int, a first byte of 0x80 or
    // more would be shifted into the sign bit.
    return (unsigned(p[0]) << 24) | (unsigned(p[1]) << 16) | (unsigned(p[2]) << 8) | unsigned(p[3]);
}
} // namespace

TEST(PlayerStartup, HeadlessRunLogsTheLaunchInOrderRunsItsTicksAndWritesTheLastFrame)
{
    const std::string shot = MakeTempFolder("korva-shot-") + "/last.png";
    std::string output;
    const int status =
        RunPlayer(std::string("KORVA_BUNDLE_PATH=") + KORVA_SAMPLE_BUNDLE, "-frames 7 -screenshot " + shot, &output);
    EXPECT_EQ(0, status) << output;
    // The list is in the expected order of appearance. Entries that end in a newline also fix the
    // end of the line, while those without one leave a varying tail open, such as an address or a
    // path.
    const std::vector<std::string> lines = {
        "-> registered mono modules 0x",
        "-> applicationDidFinishLaunching()\n",
        "-> applicationDidBecomeActive()\n",
        "Mono path[0] = '",
        "Mono config path = '",
        "-> run loop finished after 7 display-link ticks\n",
        "-> wrote last frame to " + shot,
        "-> applicationWillResignActive()\n",
        "-> applicationWillTerminate()\n",
        // The three frames of the launch and one per tick, all through the
        // player loop.
        "-> player loop ran 10 frames\n",
    };
    const std::vector<long> at = LinePositions(output, lines);
    for (size_t i = 0; i < lines.size(); ++i)
    {
        // This has to stop the test before the comparison below. A missing line has position -1,
        // which would count as coming before everything; after this check both positions compared
        // are real ones.
        ASSERT_GE(at[i], 0) << "missing: " << lines[i] << "\n" << output;
        if (i > 0)
        {
            EXPECT_LT(at[i - 1], at[i]) << lines[i - 1] << " should come before " << lines[i];
        }
    }
    EXPECT_EQ(std::string::npos, output.find("OpenGLES error")) << output;
    // Every plug-in entry point resolves to the executable's exported symbol.
    EXPECT_EQ(std::string::npos, output.find("is not exported by the executable")) << output;

    // The PNG has the main screen's pixel size (640 x 960).
    std::ifstream png(shot, std::ios::binary);
    // 24 bytes reach just to the end of the height: 8 of signature, 4 of chunk length, 4 of chunk
    // type, then the width at offset 16 and the height at offset 20.
    unsigned char header[24] = {};
    png.read(reinterpret_cast<char*>(header), sizeof(header));
    // A missing file or one shorter than 24 bytes leaves the stream in a failed state, so the
    // zeros in the buffer are not compared by mistake.
    ASSERT_TRUE(png.good());
    EXPECT_EQ(0, std::memcmp(header, "\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(0, std::memcmp(header + 12, "IHDR", 4));
    EXPECT_EQ(640u, ReadBigEndian32(header + 16));
    EXPECT_EQ(960u, ReadBigEndian32(header + 20));
}

TEST(PlayerStartup, EachStartupFailurePrintsItsTextAndExitsWithStatusOne)
{
    struct Case
    {
        const char* what;
        bool withManaged, withMainData;
        const char* mainDataText;
        const char* extraEnvironment;
        std::vector<std::string> expected;
    };
    // Each case spoils one thing and keeps the rest as MakeBundle sets it up, so the expected text
    // belongs to that one failure.
    const Case cases[] = {
        {"no Managed folder", false, true, nullptr, "", {"   mono intialization failed\n"}},
        {"no mainData",
         true,
         false,
         nullptr,
         "",
         {"No mainData file was found, quitting player!\n", "   engine intialization failed\n"}},
        {"mainData that is not a serialised file",
         true,
         true,
         "main data\n",
         "",
         {"The file 'mainData' in '", "' is not a readable serialised file\n",
          "PlayerInitEngineNoGraphics settings: Could..... not preload global game manager #0   i=0\n",
          "   engine intialization failed\n"}},
        {"no GL driver",
         true,
         true,
         nullptr,
         "__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/egl.json",
         {"   gfx device intialization failed\n"}},
    };
    for (const Case& c : cases)
    {
        const std::string bundle = MakeBundle(c.withManaged, c.withMainData, c.mainDataText);
        std::string output;
        // The extra setting goes in front of the bundle path, and an empty one just leaves a
        // leading space. The driver case names a vendor file that does not exist, which leaves the
        // EGL loader without a driver to load.
        const int status =
            RunPlayer(std::string(c.extraEnvironment) + " KORVA_BUNDLE_PATH=" + bundle, "-frames 3", &output);
        EXPECT_EQ(1, status) << c.what << "\n" << output;
        // Only presence is checked here, not the order of the expected texts.
        const std::vector<long> at = LinePositions(output, c.expected);
        for (size_t i = 0; i < at.size(); ++i)
            EXPECT_GE(at[i], 0) << c.what << ": missing " << c.expected[i] << "\n" << output;
        // The process ends at the failure: no frame loop, no termination.
        EXPECT_EQ(std::string::npos, output.find("-> run loop finished")) << c.what;
    }
}

TEST(PlayerStartup, MalformedOptionsAreRefusedBeforeLaunch)
{
    struct Case
    {
        const char* arguments;
        const char* message;
    };
    // The cases cover text that is no number, a number above the stated limit, and an option that
    // differs from the real one only by a capital letter. The bundle is the complete sample each
    // time, so the arguments are the only thing wrong.
    const Case cases[] = {
        {"-frames none", "-frames needs a positive whole number, not 'none'"},
        {"-frames 18446744073709551615", "-frames 18446744073709551615 is too large: at most 2147483647 frames"},
        {"-Frames 3", "unknown option '-Frames'"},
    };
    for (const Case& c : cases)
    {
        std::string output;
        EXPECT_EQ(1, RunPlayer(std::string("KORVA_BUNDLE_PATH=") + KORVA_SAMPLE_BUNDLE, c.arguments, &output))
            << c.arguments;
        EXPECT_NE(std::string::npos, output.find(c.message)) << output;
        // Status and message alone would also fit a failure later in the launch; the absent launch
        // line shows that the options were refused first.
        EXPECT_EQ(std::string::npos, output.find("-> applicationDidFinishLaunching()")) << c.arguments;
    }
}

TEST(PlayerStartup, TheGPUCheckAcceptsOnlyOpenGLES2OrLater)
{
    struct Case
    {
        const char* version;
        bool supported;
    };
    // The number alone does not decide: "4.6 (Core Profile) Mesa" is higher than 2.0 but is a
    // desktop version and must be refused. An empty string and a null pointer must both give
    // false.
    const Case cases[] = {
        {"OpenGL ES 2.0 Mesa 22.3.6", true},
        {"OpenGL ES 3.2 Mesa", true},
        {"OpenGL ES-CM 1.1", false},
        {"OpenGL ES 1.1", false},
        {"4.6 (Core Profile) Mesa", false},
        {"", false},
        {nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.supported, IsSupportedGLVersion(c.version)) << (c.version ? c.version : "(null)");
}

// EXPECT_EXIT runs its block in a child process and matches the pattern against what the child
// wrote to standard error. FailPlayerStartup has to end the process itself, since a block that
// returns fails the test. The pattern is anchored at both ends, so no other output is allowed.
TEST(PlayerStartupDeathTest, AFailedGraphicsStartPrintsItsTextAndExitsWithOne)
{
    // The console line goes to standard output; the child sends it to the
    // stream the death test reads.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            FailPlayerStartup("gfx intialization failed");
        },
        ::testing::ExitedWithCode(1), "^   gfx intialization failed\n$");
}

TEST(PlayerStartupDeathTest, AQuitRequestedDuringAFrameEndsTheProcessWithZeroAfterTheFrame)
{
    // Both replacement services are set after InstallShellHooks, so that installing the hooks
    // cannot overwrite them. If PlayerFrame returned, the child would print a second line and exit
    // with 3, and each of these alone fails the expectation of status 0 and the single line "frame
    // ran".
    EXPECT_EXIT(
        {
            dup2(2, 1);
            RuntimeInitialize();
            InstallShellHooks();
            GetPlayerFrameServices().sendScriptMessages = []() { std::fputs("frame ran\n", stderr); };
            const int before = GetPlayerLoopFrameCount();
            // The input manager's quit flag, as a script set it during the frame.
            GetPlayerRuntimeServices().getQuitFlag = []() { return true; };
            PlayerFrame();
            // Not reached: the frame ran, then the process ended.
            std::fprintf(stderr, "frame count %d\n", GetPlayerLoopFrameCount() - before);
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "^frame ran\n$");
}

namespace
{
// The death test below raises this in its child process, so the count in the parent stays at 0.
int s_ListenerCalls = 0;
// Ignores the message and its arguments; the test needs to know only whether a notification
// arrived.
void CountingListener(int, const char*, va_list)
{
    ++s_ListenerCalls;
}
} // namespace

TEST(PlayerStartupDeathTest, TheShellsServicesCreateTheJobSchedulerAtStartAndReleaseItWithTheListenersAtShutdown)
{
    // The expected text reads as no scheduler before the graphics start, one after it and none
    // after CleanupEngine, then one call heard and still one after a second notification. The
    // first two scheduler states and the first count are saved in locals because they must be read
    // at those moments. std::_Exit runs no exit handlers or static destructors and need not flush
    // streams, hence the flush before it.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            RuntimeInitialize();
            InstallShellHooks();
            const bool before = GetJobScheduler() != nullptr;
            InitializeEngineGraphics();
            const bool started = GetJobScheduler() != nullptr;
            AddLogListener(CountingListener);
            NotifyLogListeners(4, "%s", "heard");
            const int heard = s_ListenerCalls;
            CleanupEngine();
            NotifyLogListeners(4, "%s", "not heard");
            std::fprintf(stderr, "scheduler %d %d %d, listener %d %d\n", before, started, GetJobScheduler() != nullptr,
                         heard, s_ListenerCalls);
            std::fflush(stderr);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "scheduler 0 1 0, listener 1 1\n");
}

namespace
{
// The count in "-> player loop ran N frames", or -1.
int PlayerLoopFrames(const std::string& output)
{
    const std::string marker = "-> player loop ran ";
    const size_t at = output.find(marker);
    // atoi stops at the first character that is no digit, so "ran 10 frames" gives 10.
    return at == std::string::npos ? -1 : std::atoi(output.c_str() + at + marker.size());
}

// Counts whole lines only, so `line` is passed without its newline. It must not be empty, because
// the search moves on by its length.
int CountLines(const std::string& output, const std::string& line)
{
    int count = 0;
    // A match counts only between line boundaries or the ends of the output. "FrameCounter update
    // 1" is found inside "FrameCounter update 10", but the next character is "0", so that match is
    // passed over.
    for (size_t at = output.find(line); at != std::string::npos; at = output.find(line, at + line.size()))
        if ((at == 0 || output[at - 1] == '\n') &&
            (at + line.size() == output.size() || output[at + line.size()] == '\n'))
            ++count;
    return count;
}

void CopyFileTo(const std::string& from, const std::string& to)
{
    // Both streams are binary so that the bytes arrive unchanged. An existing target is replaced,
    // and its folder must already exist.
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
}
} // namespace

TEST(PlayerStartup, TheFirstLevelsScriptIsLoadedFromItsAssemblyWakesAndRunsEveryFrame)
{
    const std::string bundle = KORVA_SAMPLE_BUNDLE;
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle,
                           "-frames 5 -screenshot " + MakeTempFolder("korva-shot-") + "/last.png", &output))
        << output;

    // The script manager read from "mainData" loads the engine's and the
    // scripts' assemblies from the data folder's Managed folder.
    for (const char* assembly : {"KorvaEngine.dll", "SampleScripts.dll"})
        EXPECT_NE(std::string::npos,
                  output.find("Loading " + bundle + "/Data/Managed/" + assembly + " into Korva Child Domain"))
            << output;
    // This is how the message for a failed load begins; a successful load is logged as "Loading",
    // the path and "into Korva Child Domain", so the lines checked above do not match it.
    EXPECT_EQ(std::string::npos, output.find("Loading script assembly")) << output;

    // The script wakes and starts once, then its Update runs in every frame
    // of the player loop, each frame once.
    EXPECT_EQ(1, CountLines(output, "FrameCounter awake")) << output;
    EXPECT_EQ(1, CountLines(output, "FrameCounter started")) << output;
    // The count is read from the output because the launch adds frames of its own to the ticks: 5
    // ticks and three launch frames make 8.
    const int frames = PlayerLoopFrames(output);
    // Besides demanding at least one frame beyond the ticks, this stops the test when the count is
    // -1, where the loop below would check nothing and pass.
    ASSERT_GT(frames, 5) << output;
    for (int frame = 1; frame <= frames; ++frame)
        EXPECT_EQ(1, CountLines(output, "FrameCounter update " + std::to_string(frame))) << frame << "\n" << output;
    // Closes the range from above: after 8 frames there must be no update 9.
    EXPECT_EQ(0, CountLines(output, "FrameCounter update " + std::to_string(frames + 1))) << output;
}

TEST(PlayerStartup, MissingAssembliesAreReportedAndThePlayerRunsOn)
{
    struct Case
    {
        const char* what;
        bool withEngine;
        std::vector<std::string> present, absent;
    };
    const Case cases[] = {
        // The scripts' assembly (index 2) is skipped without an error; the
        // level's script component names its script.
        {"engine assembly only",
         true,
         {"/Data/Managed/KorvaEngine.dll into Korva Child Domain",
          "The class defined in script file named 'FrameCounter' does not match the file name!"},
         {"SampleScripts.dll"}},
        // The engine's failure is logged and no script assembly is tried.
        {"no assembly",
         false,
         {"Loading script assembly \"KorvaEngine.dll\" failed!"},
         {"into Korva Child Domain", "SampleScripts.dll"}},
    };
    for (const Case& c : cases)
    {
        // The bundle starts with an empty Managed folder, so the case without assemblies needs no
        // further step and the other one adds the engine's file alone.
        const std::string bundle = MakeBundle(true, true);
        if (c.withEngine)
            CopyFileTo(std::string(KORVA_SAMPLE_BUNDLE) + "/Data/Managed/KorvaEngine.dll",
                       bundle + "/Data/Managed/KorvaEngine.dll");
        std::string output;
        EXPECT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle, "-frames 2 -screenshot " + bundle + "/last.png", &output))
            << c.what << "\n"
            << output;
        for (const std::string& line : c.present)
            EXPECT_NE(std::string::npos, output.find(line)) << c.what << ": missing " << line << "\n" << output;
        for (const std::string& line : c.absent)
            EXPECT_EQ(std::string::npos, output.find(line)) << c.what << ": unexpected " << line << "\n" << output;
        // In neither case is the script's class available, so no update may appear, while the
        // loop's closing line below shows that the frames still ran to the end.
        EXPECT_EQ(std::string::npos, output.find("FrameCounter update")) << c.what;
        EXPECT_NE(std::string::npos, output.find("-> player loop ran ")) << c.what << "\n" << output;
    }
}

TEST(PlayerStartup, ScriptsReachThePlugInsAndNativeMessagesReachTheLevelsScript)
{
    // A player without the JIT runs only the assemblies compiled into it, and
    // this test swaps a stand-in assembly into the bundle.
    if (TestPlayerIsFullAot())
        GTEST_SKIP() << "the stand-in script assembly is not compiled into the ahead-of-time player";
    // A copy of the sample bundle whose level script calls a plug-in entry
    // point and has native code queue messages to its own game object.
    const std::string bundle = MakeTempFolder("korva-bundle-");
    // The "/." copies the contents of the sample bundle into the existing folder rather than the
    // folder itself.
    ASSERT_EQ(0, std::system(("cp -R " + std::string(KORVA_SAMPLE_BUNDLE) + "/. " + bundle).c_str()));
    // This has to follow the full copy, which would otherwise put the sample's own assembly back.
    // The file keeps the sample's name because the copied mainData still asks for
    // SampleScripts.dll.
    CopyFileTo(SHELL_PLAYER_SCRIPTS_DLL, bundle + "/Data/Managed/SampleScripts.dll");
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle, "-frames 2 -screenshot " + bundle + "/last.png", &output))
        << output;

    // The declaration resolved to the executable's export, which ran.
    const std::vector<std::string> lines = {
        "FrameCounter update 1\n",
        "FrameCounter plug-in answered False\n",
        "FrameCounter shader 'VertexLit' is VertexLit supported True queue 2000\n",
        "FrameCounter shader 'Korva/Unlit Color' is Korva/Unlit Color supported True queue 2000\n",
        "FrameCounter shader 'Korva/Magenta' is Korva/Magenta supported True queue 2000\n",
        // Names compare case-sensitively.
        "FrameCounter shader 'vertexlit' not found\n",
        // The queue is drained later in the same frame, on the main thread.
        "FrameCounter received 'queued in frame 1' after update 1\n",
        "SendMessage: object Frame Counter does not have receiver for function NoSuchMethod!\n",
        "FrameCounter update 2\n",
    };
    // The order carries part of the proof: the queued message has to arrive after update 1 and
    // before update 2, which places it in the frame that queued it.
    const std::vector<long> at = LinePositions(output, lines);
    for (size_t i = 0; i < lines.size(); ++i)
    {
        ASSERT_GE(at[i], 0) << "missing: " << lines[i] << "\n" << output;
        if (i > 0)
        {
            EXPECT_LT(at[i - 1], at[i]) << lines[i - 1] << " should come before " << lines[i];
        }
    }
    // The exclamation mark matters: the expected line for 'vertexlit' ends in "not found" without
    // one and must not trip this check.
    EXPECT_EQ(std::string::npos, output.find("not found!")) << output;
    EXPECT_EQ(std::string::npos, output.find("Unsupported:")) << output;
    EXPECT_EQ(std::string::npos, output.find("Shader error")) << output;
    // LinePositions sees only the first match, so a message delivered twice would pass the order
    // check; the count rules that out.
    EXPECT_EQ(1, CountLines(output, "FrameCounter received 'queued in frame 1' after update 1")) << output;
}

TEST(PlayerStartup, AGameSetToLandscapeRunsInACompleteLandscapeFramebuffer)
{
    // The sample data with each landscape default orientation.
    std::ifstream in(KORVA_SAMPLE_DESCRIPTION);
    std::stringstream sample;
    sample << in.rdbuf();
    for (const int setting : {2, 3})
    {
        // Each pass edits a fresh copy of the sample text, so the line inserted for one setting is
        // gone for the next.
        std::string description = sample.str();
        const std::string settings = "object 101 PlayerSettings\n";
        const size_t at = description.find(settings);
        // Without this stop, npos plus the length would wrap round to a small offset and the
        // setting would land near the start of the text.
        ASSERT_NE(std::string::npos, at);
        // Inserted straight after the object's header line and indented, so it becomes the first
        // entry of PlayerSettings.
        description.insert(at + settings.size(), "  defaultScreenOrientation = " + std::to_string(setting) + "\n");
        const std::string bundle = MakeTempFolder("korva-bundle-");
        WriteTextFile(bundle + "/description.txt", description);
        // The content folder lies beside the sample description, and it is copied beside the
        // edited one to keep the same layout.
        const std::string content = std::filesystem::path(KORVA_SAMPLE_DESCRIPTION).parent_path().string() +
                                    "/SampleContent";
        // The && makes the data builder run only when the copy worked, and the status checked
        // covers both commands. The builder's own output is thrown away.
        ASSERT_EQ(0, std::system(("cp -R '" + content + "' " + bundle + "/ && " + std::string(KORVA_DATA_BUILDER_EXE) +
                                  " " + bundle + "/description.txt " + bundle + "/Data " + KORVA_SAMPLE_BUNDLE +
                                  "/Data > /dev/null 2>&1")
                                     .c_str()));
        // This comes after the builder because no earlier step here makes the new bundle's Data
        // folder.
        ASSERT_EQ(0, std::system(
                         ("cp -R " + std::string(KORVA_SAMPLE_BUNDLE) + "/Data/Managed " + bundle + "/Data/").c_str()));
        const std::string shot = bundle + "/last.png";
        std::string output;
        ASSERT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle, "-frames 3 -screenshot " + shot, &output)) << output;
        EXPECT_EQ(std::string::npos, output.find("is incomplete (status")) << setting << "\n" << output;
        EXPECT_EQ(1, CountLines(output, "FrameCounter update 3")) << output;
        // The presented frame is the rotated screen: 960 x 640.
        std::ifstream png(shot, std::ios::binary);
        unsigned char header[24] = {};
        png.read(reinterpret_cast<char*>(header), sizeof(header));
        ASSERT_TRUE(png.good()) << setting;
        // Width and height are swapped against the portrait run of the first test, which expects
        // 640 by 960.
        EXPECT_EQ(960u, ReadBigEndian32(header + 16)) << setting;
        EXPECT_EQ(640u, ReadBigEndian32(header + 20)) << setting;
    }
}

TEST(PlayerStartupDeathTest, TheEnginesGraphicsStartMakesTheBuiltinTextures)
{
    // The expected "white 0 1 4" means no texture before the graphics start, one after it, and a
    // width of 4 pixels. If the texture were missing, the width would be printed as 0 instead of
    // being read through a null pointer, so the test would fail on the text.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            StartEngineClasses();
            const bool before = GetBuiltinWhiteTexture() != nullptr;
            InitializeEngineGraphics();
            Texture2D* white = GetBuiltinWhiteTexture();
            std::fprintf(stderr, "white %d %d %d\n", before, white != nullptr, white ? white->GetPixelWidth() : 0);
            std::fflush(stderr);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "white 0 1 4\n");
}

TEST(PlayerStartupDeathTest, ShutdownLeavesNoTextureUserRecordsAndNoMotionManager)
{
    // The state is taken before PlayerShutdown as well as after it, since empty results at the end
    // prove something only if there were records and a motion manager to remove. In the expected
    // text the first number of "records 1 0" is a yes-or-no flag, and the second is the actual
    // count left.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            StartEngineClasses();
            InitializeEngineGraphics();
            StartMotionSensors();
            // The built-in textures are bound to their named environments.
            const size_t started = GetShaderTextureUserCount();
            const bool motion = CurrentMotionManager() != nullptr;
            PlayerShutdown();
            std::fprintf(stderr, "records %d %zu, motion %d %d\n", started > 0, GetShaderTextureUserCount(), motion,
                         CurrentMotionManager() != nullptr);
            std::fflush(stderr);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "records 1 0, motion 1 0\n");
}
