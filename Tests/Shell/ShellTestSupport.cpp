#include "Tests/Shell/ShellTestSupport.h"

#include <gtest/gtest.h>

#include "Assets/Plugins/iOS/PlatformJson.h"
#include "Platform/Foundation/DurableWriteQueue.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/OpenGLES/GLESContext.h"
#include <png.h>

#include <mono/jit/jit.h>
#include <mono/metadata/assembly.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "Classes/PlayerStartup.h"
#include "Classes/RegisterMonoModules.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Mono/Shell/ManagedRuntime.h"
#include "Runtime/Player/Startup/PlayerRuntimeServices.h"
#include "Runtime/Player/Streams/StreamDigests.h"
#include "Tests/TempFolders.h"

namespace
{
// Every peer a test of this process starts (a world, a plug-in's peer) ends
// with this process, however the test ends: a failed check, the kill of a
// time-out, a crash. The peers watch the process KORVA_PEER_OWNER names.
const bool s_PeersEndWithTheTest = setenv("KORVA_PEER_OWNER", std::to_string(getpid()).c_str(), 1) == 0;
// Every test runs on the thread that the engine knows as its main thread.
class MainThreadEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { RecordMainThread(); }
};
::testing::Environment* const s_MainThread = ::testing::AddGlobalTestEnvironment(new MainThreadEnvironment);

// Each folder with the process that made it: a death test's child, forked
// from the test process, inherits the list and must leave the parent's
// folders (its home among them) alone.
struct MadeFolder
{
    pid_t madeBy;
    std::string path;
};

std::vector<MadeFolder>& MadeFolders()
{
    static std::vector<MadeFolder> s_Folders;
    return s_Folders;
}

// The temporary folders the tests made (bundles, homes, screenshots) are
// removed when the process's tests are done. A run with a failure keeps them
// for a look at what the player wrote, and names them.
class TempFolderCleanup : public ::testing::Environment
{
public:
    void TearDown() override
    {
        if (::testing::UnitTest::GetInstance()->Failed())
        {
            for (const MadeFolder& folder : MadeFolders())
                std::printf("kept for the failure: %s\n", folder.path.c_str());
            return;
        }
        RemoveTempFolders();
    }
};
::testing::Environment* const s_TempFolderCleanup = ::testing::AddGlobalTestEnvironment(new TempFolderCleanup);

// Each test process keeps the files its in-process tests write (documents,
// preferences, purchase records) in a home folder of its own: CTest runs
// several processes of this executable at once (a suite and the whole run),
// and in the user's one shared home one process's files were removed or
// overwritten under another's tests. A home the caller sets is kept.
class ProcessHome : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const char* set = getenv("KORVA_HOME");
        if (set && *set)
            return;
        const std::string home = MakeTempFolder("korva-test-home-");
        if (!home.empty())
            setenv("KORVA_HOME", home.c_str(), 1);
    }
};
::testing::Environment* const s_ProcessHome = ::testing::AddGlobalTestEnvironment(new ProcessHome);

// The player tests that read no pixel (the list in Tests/Shell/CMakeLists.txt,
// written to the build folder one test a line) run their players without
// the rasteriser's fill: LP_NO_RAST=1 is set as a listed test starts and
// unset as it ends, however the test was started (either CTest registration,
// or by hand). An LP_NO_RAST the environment set already is kept.
std::set<std::string>& UnfilledTests()
{
    static std::set<std::string> s_Tests;
    return s_Tests;
}

class UnfilledTestsList : public ::testing::Environment
{
public:
    void SetUp() override
    {
        std::ifstream in(SHELL_UNFILLED_TESTS);
        if (!in)
        {
            ADD_FAILURE() << "the list of tests that read no pixel, " << SHELL_UNFILLED_TESTS
                          << ", cannot be read: configure the build folder again";
            return;
        }
        std::string line;
        while (std::getline(in, line))
            if (!line.empty())
                UnfilledTests().insert(line);
    }
};
::testing::Environment* const s_UnfilledTestsList = ::testing::AddGlobalTestEnvironment(new UnfilledTestsList);

class UnfilledFrames : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo& test) override
    {
        m_Set = UnfilledTests().count(std::string(test.test_suite_name()) + "." + test.name()) != 0 &&
                std::getenv("LP_NO_RAST") == nullptr;
        if (m_Set)
            setenv("LP_NO_RAST", "1", 1);
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        if (m_Set)
            unsetenv("LP_NO_RAST");
        m_Set = false;
    }

private:
    bool m_Set = false;
};
const bool s_UnfilledFrames = (::testing::UnitTest::GetInstance()->listeners().Append(new UnfilledFrames), true);
} // namespace

MonoImage* ShellTestAssembly()
{
    static MonoImage* s_Image = nullptr;
    static bool s_Tried = false;
    if (s_Tried)
        return s_Image;
    s_Tried = true;
    const std::string dll = SHELL_MESSAGE_TEST_DLL;
    const std::string folder = dll.substr(0, dll.rfind('/'));
    SetInternalCallRegistration(RegisterInternalCalls);
    if (!InitializeManagedRuntime({folder}, folder, 1, ""))
        return nullptr;
    MonoAssembly* assembly = mono_domain_assembly_open(GetScriptingDomain(), dll.c_str());
    s_Image = assembly ? mono_assembly_get_image(assembly) : nullptr;
    return s_Image;
}

std::string MakeTempFolder(const char* prefix)
{
    const std::string made = TempFolders::Make(prefix);
    if (!made.empty())
        MadeFolders().push_back({getpid(), made});
    return made;
}

void RemoveTempFolders()
{
    const pid_t self = getpid();
    std::vector<MadeFolder>& folders = MadeFolders();
    for (const MadeFolder& folder : folders)
    {
        if (folder.madeBy == self)
            TempFolders::Remove(folder.path);
    }
    folders.erase(std::remove_if(folders.begin(), folders.end(), [self](const MadeFolder& folder) { return folder.madeBy == self; }),
                  folders.end());
}

void WriteTextFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

void CopySampleMainData(const std::string& dataFolder)
{
    for (const char* name : {"mainData", "sharedassets0.assets"})
    {
        std::ifstream in(std::string(KORVA_SAMPLE_BUNDLE) + "/Data/" + name, std::ios::binary);
        std::ofstream out(dataFolder + "/" + name, std::ios::binary);
        out << in.rdbuf();
    }
}

bool TestPlayerIsFullAot()
{
    const char* flag = std::getenv("KORVA_TEST_FULL_AOT");
    return flag && std::string(flag) == "1";
}

int RunPlayer(const std::string& environment, const std::string& arguments, std::string* output)
{
#ifdef KORVA_AOT_PLAYER_EXE
    const char* player = TestPlayerIsFullAot() ? KORVA_AOT_PLAYER_EXE : KORVA_PLAYER_EXE;
#else
    const char* player = KORVA_PLAYER_EXE;
#endif
    const std::string command = environment + " " + player + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    size_t n;
    output->clear();
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output->append(buffer, n);
    int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool RunPlayerKilledAt(const std::string& environment, const std::string& arguments, const std::string& logPath,
                       const std::function<bool()>& step, double seconds)
{
#ifdef KORVA_AOT_PLAYER_EXE
    const char* player = TestPlayerIsFullAot() ? KORVA_AOT_PLAYER_EXE : KORVA_PLAYER_EXE;
#else
    const char* player = KORVA_PLAYER_EXE;
#endif
    // The shell gives way to env, and env to the player: the child's process
    // is the player's.
    const std::string command =
        "exec env " + environment + " " + player + " " + arguments + " > '" + logPath + "' 2>&1";
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        execl("/bin/sh", "sh", "-c", command.c_str(), (char*)nullptr);
        _exit(127);
    }
    bool atStep = false, ended = false;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds)
    {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
        {
            ended = true;
            break;
        }
        if (step())
        {
            atStep = true;
            break;
        }
        usleep(10000);
    }
    if (!ended)
    {
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
    }
    return atStep;
}

void RunSampleForLastFrame(int frames, SampleFrame& frame)
{
    const std::string folder = MakeTempFolder("korva-sample-frame-");
    const std::string shot = folder + "/last.png";
    frame.soundPath = folder + "/last.wav";
    const int status = RunPlayer(std::string("KORVA_BUNDLE_PATH=") + KORVA_SAMPLE_BUNDLE +
                                     " KORVA_AUDIO_OUTPUT=wav:" + frame.soundPath,
                                 "-frames " + std::to_string(frames) + " -screenshot " + shot, &frame.output);
    frame.ran = status == 0 && ReadPng(shot, frame.rgba, frame.width, frame.height);
}

void RunSampleWithCameraOn(int cameraPathID, int frames, SampleFrame& frame,
                           const std::function<void(std::string&)>& edit, bool levelCamerasDraw)
{
    std::string description = ReadText(KORVA_SAMPLE_DESCRIPTION);
    if (edit)
        edit(description);
    const std::string object = "object " + std::to_string(cameraPathID) + " Camera\n  m_Enabled = ";
    if (description.find(object + "false") == std::string::npos)
    {
        frame.output = "the sample description has no camera " + std::to_string(cameraPathID) + " that is off";
        return;
    }
    ReplaceAll(description, object + "false", object + "true");
    std::string missing;
    if (!levelCamerasDraw && !TurnLevelCamerasOff(description, &missing))
    {
        frame.output = "the sample description lacks the level camera " + missing;
        return;
    }
    RunDescriptionForLastFrame(description, frames, frame);
}

bool TurnLevelCamerasOff(std::string& description, std::string* missing)
{
    for (const char* camera : {"object 6 Camera\n  m_ClearFlags = 1\n  m_CullingMask.m_Bits = ",
                               "object 10 Camera\n  m_ClearFlags = 2\n  m_CullingMask.m_Bits = "})
    {
        const std::string drawing = std::string(camera) + "4294952959\n";
        if (description.find(drawing) == std::string::npos)
        {
            *missing = camera;
            return false;
        }
        ReplaceAll(description, drawing, std::string(camera) + "0\n");
    }
    return true;
}

void RunDescriptionForLastFrame(const std::string& description, int frames, SampleFrame& frame)
{
    std::string error;
    const std::string bundle = MakeBundleFromDescription(description, &error);
    if (bundle.empty())
    {
        frame.output = error;
        return;
    }
    const std::string shot = bundle + "/last.png";
    const int status = RunPlayer("KORVA_BUNDLE_PATH=" + bundle,
                                 "-frames " + std::to_string(frames) + " -screenshot " + shot, &frame.output);
    frame.ran = status == 0 && ReadPng(shot, frame.rgba, frame.width, frame.height);
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string ReadWithLeftSaves(const std::string& path)
{
    const std::filesystem::path file(path);
    const std::string prefix = file.filename().string() + ".tmp";
    std::string text = ReadText(path);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), error))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            text += "\n" + ReadText(entry.path().string());
    return text;
}

size_t CountConsoleLines(const std::string& output, const std::string& line)
{
    const std::string part = "\n" + line;
    size_t n = 0;
    for (size_t at = output.find(part); at != std::string::npos; at = output.find(part, at + 1))
        ++n;
    return n;
}

void CopyFile(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::string SampleDescriptionWithScript(const std::string& scriptClass)
{
    std::string description = ReadText(KORVA_SAMPLE_DESCRIPTION);
    ReplaceAll(description, "\"FrameCounter\"", "\"" + scriptClass + "\"");
    return description;
}

namespace
{
// Builds `description` into root/Data with the data builder: the images it
// names lie beside it, its script fields are laid out with the assemblies
// of `assembliesData` (a folder holding Managed/). False, and the builder's
// output in error, when it does not build.
bool ShellBuildDataFolder(const std::string& root, const std::string& description, const std::string& assembliesData,
                          std::string* error)
{
    WriteTextFile(root + "/level.txt", description);
    const std::string content = std::filesystem::path(KORVA_SAMPLE_DESCRIPTION).parent_path().string() + "/SampleContent";
    const std::string command = "cp -r '" + content + "' '" + root + "/' && " + std::string(KORVA_DATA_BUILDER_EXE) +
                                " " + root + "/level.txt " + root + "/Data " + assembliesData + " > " + root +
                                "/build.log 2>&1";
    if (std::system(command.c_str()) == 0)
        return true;
    *error = ReadText(root + "/build.log");
    return false;
}
} // namespace

std::string MakeBundleFromDescription(const std::string& description, std::string* error)
{
    const std::string root = MakeTempFolder("korva-script-bundle-");
    if (!ShellBuildDataFolder(root, description, std::string(KORVA_SAMPLE_BUNDLE) + "/Data", error))
        return "";
    mkdir((root + "/Data/Managed").c_str(), 0755);
    for (const char* file : {"KorvaEngine.dll", "KorvaEngine.dll.mdb", "Assembly-CSharp-firstpass.dll",
                             "Assembly-CSharp-firstpass.dll.mdb", "DralmLib.dll", "DralmLib.dll.mdb",
                             "ISocialnet.dll", "ISocialnet.dll.mdb", "Connector.dll", "Connector.dll.mdb",
                             "Assembly-CSharp.dll", "Assembly-CSharp.dll.mdb",
                             "SampleScripts.dll", "SampleScripts.dll.mdb"})
        CopyFile(std::string(KORVA_SAMPLE_BUNDLE) + "/Data/Managed/" + file, root + "/Data/Managed/" + file);
    return root;
}

std::string MakeBundleWithScript(const std::string& scriptClass, std::string* error)
{
    return MakeBundleFromDescription(SampleDescriptionWithScript(scriptClass), error);
}

std::string MakeBundleWithProbeAssembly(const std::string& description, const std::string& probeDll,
                                        const std::string& folderPrefix, std::string* error)
{
    const std::string root = MakeTempFolder(folderPrefix.c_str());
    const std::string assemblies = root + "/assemblies";
    std::system(("mkdir -p '" + assemblies + "/Managed' && cp '" + std::string(KORVA_SAMPLE_BUNDLE) +
                 "'/Data/Managed/*.dll '" + assemblies + "/Managed/' && cp '" + probeDll + "' '" + assemblies +
                 "/Managed/'")
                    .c_str());
    if (!ShellBuildDataFolder(root, description, assemblies, error))
        return "";
    if (std::system(("mkdir -p '" + root + "/Data/Managed' && cp '" + assemblies + "'/Managed/* '" + root +
                     "/Data/Managed/'")
                        .c_str()) != 0)
    {
        *error = "the assemblies could not be copied into " + root + "/Data/Managed";
        return "";
    }
    return root;
}

std::string MakeSmallBundleWithScript(const std::string& scriptClass, std::string* error)
{
    // The settings managers start-up preloads and the global managers the
    // player looks up, with their default fields, as the sample level has
    // them; the script's game object in place of the level's content.
    const std::string description =
        "file mainData\n"
        "object 101 PlayerSettings\n  companyName = \"Korva\"\n  productName = \"Korva Player\"\n"
        "object 102 InputManager\n"
        "object 103 BuildSettings\n  levels = [\"Levels/First.korvalevel\"]\n"
        "object 104 GraphicsSettings\nobject 105 QualitySettings\nobject 106 RenderSettings\n"
        "object 1 TagManager\nobject 630 TimeManager\nobject 631 DelayedCallManager\n"
        "object 633 PhysicsManager\nobject 634 Physics2DSettings\nobject 635 NavMeshLayers\n"
        "object 632 ResourceManager\n"
        "object 200 MonoManager\n  m_Scripts = [ref 201]\n"
        "  m_AssemblyNames = [\"KorvaEngine.dll\", \"KorvaEditor.dll\", \"Assembly-CSharp-firstpass.dll\", "
        "\"Assembly-CSharp.dll\", \"SampleScripts.dll\"]\n"
        "object 201 MonoScript\n  m_Name = \"" + scriptClass + "\"\n  m_ClassName = \"" + scriptClass +
        "\"\n  m_AssemblyName = \"SampleScripts.dll\"\n"
        "object 202 GameObject\n  m_Name = \"" + scriptClass + "\"\n  m_IsActive = true\n"
        "  component 203\n  component 204\n"
        "object 203 Transform\n"
        "object 204 MonoBehaviour\n  m_Script = ref 201\n";
    return MakeBundleFromDescription(description, error);
}

GLESContext* MakeCurrentES2Context(std::string* error)
{
    GLESContext* context = CreateGLESContext(2, nullptr, error);
    if (context && !SetCurrentGLESContext(context))
    {
        *error = "the context cannot be made current";
        DestroyGLESContext(context);
        return nullptr;
    }
    return context;
}

bool FramesUnfilled()
{
    const char* noRast = std::getenv("LP_NO_RAST");
    return noRast && std::string(noRast) != "0";
}

std::string FilledFramesEnvironment() { return FramesUnfilled() ? " LP_NO_RAST=0" : ""; }

bool ReadPng(const std::string& path, std::vector<uint8_t>& rgba, unsigned& width, unsigned& height)
{
    // Every picture a test reads comes through here. In a run without the
    // fill the picture is whatever the colour buffer held, so a check of it
    // could pass (or fail) by chance: the test fails instead, and says why.
    if (FramesUnfilled())
    {
        ADD_FAILURE() << "this test reads the pixels of " << path
                      << ", but its players ran without the rasteriser's fill (LP_NO_RAST is set): take the test out of "
                         "the list of tests that read no pixel in Tests/Shell/CMakeLists.txt";
        return false;
    }
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    rgba.assign(PNG_IMAGE_SIZE(image), 0);
    width = image.width;
    height = image.height;
    return png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
}

const uint8_t* PixelAt(const std::vector<uint8_t>& rgba, unsigned width, unsigned height, unsigned x,
                       unsigned yFromBottom)
{
    return &rgba[((height - 1 - yFromBottom) * width + x) * 4];
}

void ExpectProbes(const std::vector<uint8_t>& rgba, unsigned width, unsigned height, const Probe* probes,
                  size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const Probe& p = probes[i];
        // A frame the player did not write (or a smaller one) fails the
        // probe instead of reading past the pixels.
        if (p.x >= width || p.yFromBottom >= height || rgba.size() < size_t(width) * height * 4)
        {
            ADD_FAILURE() << p.where << ": no pixel at " << p.x << "," << p.yFromBottom << " in a frame of " << width << "x"
                          << height << " (" << rgba.size() << " bytes)";
            continue;
        }
        const uint8_t* px = PixelAt(rgba, width, height, p.x, p.yFromBottom);
        EXPECT_NEAR(px[0], p.r, 3) << p.where;
        EXPECT_NEAR(px[1], p.g, 3) << p.where;
        EXPECT_NEAR(px[2], p.b, 3) << p.where;
    }
}

void StartEngineClasses()
{
    EnginePreInit(0, nullptr);
    InstallShellHooks();
    PlayerRuntimeServices& services = GetPlayerRuntimeServices();
    services.registerEngineClasses();
    if (services.createInstanceIDTable)
        services.createInstanceIDTable();
    services.runClassPostInitializations();
}

std::string HeldInput(const std::string& input)
{
    std::istringstream lines(input);
    std::string held, line;
    while (std::getline(lines, line))
    {
        held += line + "\n";
        const size_t when = line.find(" when ");
        if (when != std::string::npos)
            held += line.substr(0, when) + " wait " + line.substr(when + 6) + "\n";
    }
    return held;
}

TapWalk MakeTapWalk(const WalkTap* taps, int count, int firstFrame, int spacing, const std::string& readyProbe,
                    int firstTap)
{
    TapWalk walk;
    for (int i = 0; i < count; ++i)
    {
        const int frame = firstFrame + spacing * i;
        const std::string at = " " + std::to_string(taps[i].x) + " " + std::to_string(taps[i].y) + "\n";
        if (!readyProbe.empty())
            walk.input += std::to_string(frame) + " when " + readyProbe + " ready for tap " + std::to_string(firstTap + i) +
                          " True\n";
        walk.input += std::to_string(frame) + " touch 1 began" + at + std::to_string(frame + 2) + " touch 1 ended" + at;
        walk.frames += (i ? "," : "") + std::to_string(frame);
        walk.points += (i ? ";" : "") + std::to_string(taps[i].x) + " " + std::to_string(taps[i].y);
        walk.steps += (i ? "," : "") + std::string(taps[i].step);
    }
    return walk;
}

namespace
{
// What the kit's data build reads, as one digest: every file of the kit
// folder (the description and the files it names beside it), every file of
// the assembly folder, the data builder (by its size and time) and the
// registry it checks the texts against, and the locale the
// start scene is built in (none for English). Each file counts with its path, so a
// renamed file changes the digest too. The name of the build's entry in the cache: the builder's
// own digest, then that of all the inputs. Empty when a file cannot be read.
std::string KitDataInputsDigest(const std::string& root, const std::string& assemblyFolder, const std::string& locale)
{
    std::string listing = locale.empty() ? "" : "locale" + std::string(1, '\0') + locale + '\n', builder;
    auto addFile = [&](const std::string& label, const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return false;
        std::ostringstream bytes;
        bytes << in.rdbuf();
        if (in.bad())
            return false;
        const std::string text = bytes.str();
        const std::string digest = Sha1Hex(text.data(), text.size());
        listing += label + '\0' + std::to_string(text.size()) + ' ' + digest + '\n';
        return true;
    };
    // The data builder (14 MB) counts by its size and modification time, not
    // its bytes: every relink changes the time, and hashing it cost each
    // kit test more than all its other inputs together.
    auto addBuilder = [&]() {
        std::error_code failed;
        const std::filesystem::path path = KORVA_DATA_BUILDER_EXE;
        const uintmax_t size = std::filesystem::file_size(path, failed);
        if (failed)
            return false;
        const auto time = std::filesystem::last_write_time(path, failed);
        if (failed)
            return false;
        const std::string identity = std::string(KORVA_DATA_BUILDER_EXE) + '\0' + std::to_string(size) + ' ' +
                                     std::to_string(time.time_since_epoch().count());
        builder = Sha1Hex(identity.data(), identity.size());
        listing += "builder" + std::string(1, '\0') + identity + '\n';
        return true;
    };
    auto addFolder = [&](const std::string& label, const std::string& folder) {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const std::filesystem::path& file : files)
            if (!addFile(label + "/" + std::filesystem::relative(file, folder).generic_string(), file))
                return false;
        return true;
    };
    try
    {
        if (!addFolder("kit", root + "/kit") || !addFolder("assemblies", assemblyFolder) ||
            !addBuilder() ||
            !addFile("registry", std::string(KORVA_SOURCE_DIR) + "/Managed/Assembly-CSharp/PROTOCOL.md"))
            return "";
    }
    catch (const std::filesystem::filesystem_error&)
    {
        return "";
    }
    return builder.substr(0, 12) + "-" + Sha1Hex(listing.data(), listing.size());
}

typedef std::map<std::string, std::pair<uintmax_t, std::filesystem::file_time_type>> FolderState;

FolderState StateOfFolder(const std::string& folder)
{
    FolderState state;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            state[std::filesystem::relative(entry.path(), folder).generic_string()] = {entry.file_size(),
                                                                                      entry.last_write_time()};
    return state;
}

// The kit data builds of the build folder, one folder per digest of their
// inputs: "files" holds what the build wrote into the data folder, "removed"
// lists the data folder's files it removed. An entry appears whole (it is
// made under a temporary name and renamed), so a test never reads one half
// written; a failed build is never kept.
const std::string& KitDataCacheFolder()
{
    static const std::string s_Folder = std::string(KORVA_BUILD_DIR) + "/Tests/Shell/KitDataCache";
    return s_Folder;
}

// Puts a kept build's files into the data folder; false (and the caller
// builds) when the entry is missing or cannot be read whole.
bool TakeKeptKitData(const std::string& digest, const std::string& dataFolder)
{
    const std::string entry = KitDataCacheFolder() + "/" + digest;
    std::error_code failed;
    if (!std::filesystem::is_directory(entry + "/files", failed))
        return false;
    try
    {
        std::filesystem::copy(entry + "/files", dataFolder,
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        std::ifstream removed(entry + "/removed");
        for (std::string line; std::getline(removed, line);)
            if (!line.empty())
                std::filesystem::remove_all(dataFolder + "/" + line);
    }
    catch (const std::filesystem::filesystem_error&)
    {
        return false;
    }
    return true;
}

// Keeps what the build changed in the data folder (its state before is
// `before`) under the digest. Any failure keeps nothing: the next test
// builds again.
void KeepKitData(const std::string& digest, const std::string& dataFolder, const FolderState& before)
{
    const std::string cache = KitDataCacheFolder();
    const std::string entry = cache + "/" + digest;
    static int s_Count = 0;
    const std::string temp =
        cache + "/.new-" + digest + "-" + std::to_string(getpid()) + "-" + std::to_string(++s_Count);
    std::error_code failed;
    try
    {
        std::filesystem::create_directories(temp + "/files");
        const FolderState after = StateOfFolder(dataFolder);
        for (const auto& file : after)
        {
            const auto was = before.find(file.first);
            if (was != before.end() && was->second == file.second)
                continue;
            const std::filesystem::path to = temp + "/files/" + file.first;
            std::filesystem::create_directories(to.parent_path());
            std::filesystem::copy_file(dataFolder + "/" + file.first, to);
        }
        std::string removed;
        for (const auto& file : before)
            if (!after.count(file.first))
                removed += file.first + "\n";
        WriteTextFile(temp + "/removed", removed);
        // Another process may have kept the same build meanwhile: its entry
        // stays and this one goes.
        std::filesystem::rename(temp, entry, failed);
        // The entries of an earlier builder (and what a process of it left
        // half made) are never taken again.
        const std::string builder = digest.substr(0, digest.find('-') + 1);
        for (const auto& kept : std::filesystem::directory_iterator(cache))
        {
            std::string name = kept.path().filename().string();
            if (name.compare(0, 5, ".new-") == 0)
                name.erase(0, 5);
            if (name.compare(0, builder.size(), builder) != 0)
                std::filesystem::remove_all(kept.path(), failed);
        }
    }
    catch (const std::filesystem::filesystem_error&)
    {
    }
    std::filesystem::remove_all(temp, failed);
}
} // namespace

bool BuildKitDataWithStartScene(const std::string& root, const std::string& assemblyFolder, std::string* error,
                                const std::string& locale)
{
    // The build's kit data folder (of the locale's bundle, whose linked
    // files are followed), copied (never linked: no walk may reach the
    // shared files), but for its assemblies, which each bundle brings.
    const std::string data = locale.empty() ? std::string(KORVA_GAME_DATA) : std::string(KORVA_BUILD_DIR) + "/GameBundle-" + locale + "/Data";
    if (!locale.empty() && !std::filesystem::exists(data + "/mainData"))
    {
        *error = "the build has no game bundle in the locale " + locale + " (" + data + ")";
        return false;
    }
    try
    {
        std::filesystem::create_directories(root + "/Data");
        for (const auto& entry : std::filesystem::directory_iterator(data))
            if (entry.path().filename() != "Managed")
                std::filesystem::copy(entry.path(), root + "/Data/" + entry.path().filename().string(),
                                      std::filesystem::copy_options::recursive);
    }
    catch (const std::filesystem::filesystem_error& failed)
    {
        *error = "the kit's data folder " + data + " could not be copied: " + failed.what();
        return false;
    }
    // Many tests build the same kit with the same probe: a build of the same
    // inputs is taken from the build folder's cache.
    // (the locale's build is another build of the same inputs)
    const std::string digest = KitDataInputsDigest(root, assemblyFolder, locale);
    if (!digest.empty() && TakeKeptKitData(digest, root + "/Data"))
        return true;
    FolderState before;
    try
    {
        before = StateOfFolder(root + "/Data");
    }
    catch (const std::filesystem::filesystem_error&)
    {
    }
    const std::string build = std::string(KORVA_DATA_BUILDER_EXE) + " -registry " + KORVA_SOURCE_DIR +
                              "/Managed/Assembly-CSharp/PROTOCOL.md" + (locale.empty() ? "" : " -locale " + locale) +
                              " -only mainData " + root + "/kit/GameData.txt " +
                              root + "/Data " + assemblyFolder + " > " + root + "/build.log 2>&1";
    if (std::system(build.c_str()) != 0)
    {
        *error = ReadText(root + "/build.log");
        return false;
    }
    if (!digest.empty() && !before.empty())
        KeepKitData(digest, root + "/Data", before);
    return true;
}

std::string MakeKitBundleWithProbe(const std::string& probeDll, const std::string& probePrefabs,
                                   const std::string& folderPrefix, std::string* error, const std::string& locale)
{
    const std::string root = MakeTempFolder(folderPrefix.c_str());
    const std::string assemblies = root + "/assemblies";
    std::system(("mkdir -p '" + assemblies + "/Managed' && cp '" + std::string(KORVA_SAMPLE_BUNDLE) +
                 "'/Data/Managed/*.dll '" + assemblies + "/Managed/' && cp '" + probeDll + "' '" + assemblies +
                 "/Managed/' && cp -r '" + KORVA_SOURCE_DIR + "/Tools/DataBuilder/GameContent' '" + root + "/kit'")
                    .c_str());
    std::string description = ReadText(root + "/kit/GameData.txt");
    const std::string probeName = std::filesystem::path(probeDll).filename().string();
    const std::string assembliesEnd = "\"Assembly-CSharp.dll\"]", scenesEnd = "\nfile sharedassets0.assets\n";
    const size_t names = description.find(assembliesEnd), scene = description.find(scenesEnd);
    if (names == std::string::npos || scene == std::string::npos)
    {
        *error = "the kit's description has no assembly list or no start scene";
        return "";
    }
    description.insert(scene + 1, probePrefabs);
    description.insert(names + assembliesEnd.size() - 1, ", \"" + probeName + "\"");
    WriteTextFile(root + "/kit/GameData.txt", description);
    if (!BuildKitDataWithStartScene(root, assemblies, error, locale))
        return "";
    std::system(("mkdir -p " + root + "/Data/Managed && cp " + assemblies + "/Managed/* " + root + "/Data/Managed/").c_str());
    return root;
}

std::string ProbeLine(const std::string& output, const std::string& probe, const std::string& start)
{
    const size_t at = output.find(probe + " " + start);
    if (at == std::string::npos)
        return "(no line " + start + ")";
    const size_t from = at + probe.size() + 1, end = output.find('\n', at);
    return output.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

std::string LastProbeStep(const std::string& output, const std::string& probe)
{
    const std::string marker = probe + " step ";
    const size_t at = output.rfind(marker);
    if (at == std::string::npos)
        return "(no step)";
    const size_t from = at + marker.size(), end = output.find('\n', at);
    return output.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

ScreenRect ProbeRect(const std::string& output, const std::string& probe, const std::string& name, size_t from)
{
    ScreenRect r;
    const std::string prefix = probe + " rect " + name + " ";
    const size_t at = output.find(prefix, from);
    if (at != std::string::npos)
        std::sscanf(output.c_str() + at + prefix.size(), "%d %d %d %d", &r.left, &r.top, &r.right, &r.bottom);
    return r;
}

void ExpectKitBackPlace(const std::string& output, const std::string& probe, const std::string& name, const std::string& png)
{
    const ScreenRect back = ProbeRect(output, probe, name);
    const std::string line = ProbeLine(output, probe, "rect " + name + " ");
    EXPECT_NEAR(15, back.left, 2) << line;
    EXPECT_NEAR(22, back.top, 2) << line;
    EXPECT_NEAR(125, back.right, 2) << line;
    EXPECT_NEAR(78, back.bottom, 2) << line;
    if (png.empty())
        return;
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(png, rgba, width, height)) << png;
    // The frame's orange inside its dark border, left and right of the
    // caption.
    for (const ScreenRect& end : {Box(back.left + 10, back.top + 12, back.left + 24, back.bottom - 12),
                                  Box(back.right - 24, back.top + 12, back.right - 10, back.bottom - 12)})
        EXPECT_GT(ShareNear(rgba, width, height, end, 240, 170, 40, 45), 0.5)
            << png << " " << line << " at " << end.left << " " << end.top;
}

ScreenRect Inset(const ScreenRect& r, int dx, int dy)
{
    return Box(r.left + dx, r.top + dy, r.right - dx, r.bottom - dy);
}

ScreenRect MiddleHalf(const ScreenRect& r)
{
    return Inset(r, (r.right - r.left) / 4, (r.bottom - r.top) / 4);
}

size_t PixelsWhere(const std::vector<uint8_t>& rgba, unsigned width, unsigned height, const ScreenRect& r,
                   const std::function<bool(const uint8_t*)>& test, size_t* all)
{
    size_t n = 0, seen = 0;
    for (int y = std::max(0, r.top); y < std::min<int>(height, r.bottom); ++y)
        for (int x = std::max(0, r.left); x < std::min<int>(width, r.right); ++x)
        {
            ++seen;
            if (test(PixelAt(rgba, width, height, x, height - 1 - y)))
                ++n;
        }
    if (all)
        *all = seen;
    return n;
}

size_t PixelsNear(const std::vector<uint8_t>& rgba, unsigned width, unsigned height, const ScreenRect& r, int red,
                  int green, int blue, int tolerance, size_t* all)
{
    return PixelsWhere(
        rgba, width, height, r,
        [=](const uint8_t* p) {
            return std::abs(p[0] - red) < tolerance && std::abs(p[1] - green) < tolerance &&
                   std::abs(p[2] - blue) < tolerance;
        },
        all);
}

double ShareNear(const std::vector<uint8_t>& rgba, unsigned width, unsigned height, const ScreenRect& r, int red,
                 int green, int blue, int tolerance)
{
    size_t all = 0;
    const size_t n = PixelsNear(rgba, width, height, r, red, green, blue, tolerance, &all);
    return all ? double(n) / all : 0.0;
}

size_t PngPixelsNear(const std::string& png, const ScreenRect& r, int red, int green, int blue, int tolerance)
{
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    if (!ReadPng(png, rgba, width, height))
        return 0;
    return PixelsNear(rgba, width, height, r, red, green, blue, tolerance);
}

bool PngPixelNear(const std::string& png, unsigned x, unsigned yFromBottom, int red, int green, int blue, int tolerance,
                  std::string* seen)
{
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    if (!ReadPng(png, rgba, width, height))
    {
        *seen = "no frame " + png;
        return false;
    }
    const uint8_t* p = PixelAt(rgba, width, height, x, yFromBottom);
    *seen = std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + " at " +
            std::to_string(x) + "," + std::to_string(yFromBottom) + " of " + std::to_string(width) + "x" +
            std::to_string(height) + " in " + png;
    return std::abs(p[0] - red) < tolerance && std::abs(p[1] - green) < tolerance && std::abs(p[2] - blue) < tolerance;
}

::testing::AssertionResult LinesInOrder(const std::string& output, const std::vector<std::string>& lines)
{
    size_t last = 0;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const size_t found = output.find(lines[i], i == 0 ? 0 : last + 1);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "missing (in order): " << lines[i] << "\n" << output;
        last = found;
    }
    return ::testing::AssertionSuccess();
}

std::string RecordedField(const PlatformJson& record, const std::string& field)
{
    const PlatformJson* form = record.Find("form");
    if (form != nullptr)
        for (const PlatformJson& pair : form->items)
            if (pair.items.size() == 2 && pair.items[0].text == field)
                return pair.items[1].text;
    return "(none)";
}

std::vector<float> LeftChannel(const std::string& wavPath)
{
    const std::string wav = ReadText(wavPath);
    std::vector<float> left;
    if (wav.size() <= 44 || wav.compare(0, 4, "RIFF") != 0)
        return left;
    auto u16 = [&](size_t at) { return unsigned((uint8_t)wav[at] | (uint8_t)wav[at + 1] << 8); };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (u16(22) != 2 || u16(34) != 16 || u32(24) != 44100)
        return left;
    for (size_t at = 44; at + 4 <= wav.size(); at += 4)
        left.push_back((int16_t)u16(at) / 32768.0f);
    return left;
}

double AmplitudeAt(const std::vector<float>& sound, size_t from, size_t length, double hertz)
{
    double re = 0, im = 0;
    for (size_t i = 0; i < length && from + i < sound.size(); ++i)
    {
        const double phase = 2 * M_PI * hertz * double(i) / 44100.0;
        re += sound[from + i] * std::cos(phase);
        im += sound[from + i] * std::sin(phase);
    }
    return 2 * std::sqrt(re * re + im * im) / double(length);
}

namespace
{
// The peers' scripts, as peer_ctl.py's PEERS names them: a pid is signalled
// only while it runs one of these.
const std::map<std::string, std::string>& PeerScripts()
{
    static const std::map<std::string, std::string> s_Scripts = {{"game_server", "game_server.py"},
                                                                  {"ad_event", "ad_event.py"},
                                                                  {"social", "social.py"},
                                                                  {"payment", "payment.py"},
                                                                  {"pages", "pages.py"}};
    return s_Scripts;
}

// Whether the process lives (a zombie, whose parent has not reaped it yet,
// counts as ended).
bool ProcessRunning(pid_t pid)
{
    const std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size())
        return false;
    return stat[close + 2] != 'Z';
}

// Whether pid is a live process whose command line runs `script` (any of
// the peers' scripts when empty).
bool RunsPeerScript(pid_t pid, const std::string& script)
{
    const std::string command = ReadText("/proc/" + std::to_string(pid) + "/cmdline");
    if (command.empty() || !ProcessRunning(pid))
        return false;
    for (size_t from = 0; from < command.size();)
    {
        size_t end = command.find('\0', from);
        if (end == std::string::npos)
            end = command.size();
        const std::string part = command.substr(from, end - from);
        from = end + 1;
        for (const auto& peer : PeerScripts())
        {
            if (!script.empty() && peer.second != script)
                continue;
            const std::string tail = "/" + peer.second;
            if (part.size() >= tail.size() && part.compare(part.size() - tail.size(), tail.size(), tail) == 0)
                return true;
        }
    }
    return false;
}

// SIGTERM to each (pid, script) that still runs its script, then a wait of
// at most three seconds for them all, SIGKILL for any still running then.
void EndPeerProcesses(const std::vector<std::pair<pid_t, std::string>>& peers)
{
    std::vector<std::pair<pid_t, std::string>> ending;
    for (const auto& peer : peers)
        if (RunsPeerScript(peer.first, peer.second) && kill(peer.first, SIGTERM) == 0)
            ending.push_back(peer);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (const auto& peer : ending)
    {
        while (RunsPeerScript(peer.first, peer.second) && std::chrono::steady_clock::now() < deadline)
            usleep(5000);
        if (RunsPeerScript(peer.first, peer.second))
            kill(peer.first, SIGKILL);
    }
}

bool AllDigits(const std::string& text)
{
    return !text.empty() && text.size() < 10 && text.find_first_not_of("0123456789") == std::string::npos;
}
} // namespace

void StopPeer(const std::string& state)
{
    const std::string pidFile = state + "/pid";
    std::ifstream in(pidFile);
    if (!in)
        return; // no peer recorded (it did not start)
    std::stringstream read;
    read << in.rdbuf();
    std::string text = read.str();
    while (!text.empty() && std::isspace((unsigned char)text.back()))
        text.pop_back();
    if (!AllDigits(text) || std::stol(text) <= 1)
    {
        // Never a guess at which process to signal.
        std::fprintf(stderr, "StopPeer: %s holds no pid; no peer is stopped\n", pidFile.c_str());
        return;
    }
    EndPeerProcesses({{pid_t(std::stol(text)), std::string()}});
    std::remove(pidFile.c_str());
}

void StopWorldPeers(const std::string& world)
{
    std::vector<std::pair<pid_t, std::string>> peers;
    std::istringstream lines(ReadText(world + "/pids"));
    for (std::string name, pid; lines >> name >> pid;)
    {
        const auto script = PeerScripts().find(name);
        if (script != PeerScripts().end() && AllDigits(pid) && std::stol(pid) > 1)
            peers.emplace_back(pid_t(std::stol(pid)), script->second);
    }
    EndPeerProcesses(peers);
    std::remove((world + "/pids").c_str());
}

std::vector<PlatformJson> ReadJsonLines(const std::string& path)
{
    std::vector<PlatformJson> records;
    std::istringstream lines(ReadText(path));
    for (std::string line; std::getline(lines, line);)
    {
        PlatformJson record;
        if (line.find_first_not_of(" \t\r") != std::string::npos && PlatformJson::Parse(line, &record))
            records.push_back(std::move(record));
    }
    return records;
}

bool JoinDeployments(const std::string& firstFile, const std::string& secondFile, PlatformJson* joined)
{
    PlatformJson second;
    if (!PlatformJson::Parse(ReadText(firstFile), joined) || !joined->IsObject() ||
        !PlatformJson::Parse(ReadText(secondFile), &second) || !second.IsObject())
        return false;
    for (const auto& member : second.members)
        if (joined->Find(member.first) == nullptr)
            joined->Set(member.first, member.second);
    return true;
}

// The world's command: world.py run by the peers' launcher, which imports
// it, so that its compiled code is kept between a run's many world starts
// and account registrations.
static std::string WorldCommand()
{
    const std::string peers = std::string(KORVA_SOURCE_DIR) + "/Tools/Peers/";
    return std::string(KORVA_PYTHON) + " " + peers + "launch.py " + peers + "world.py";
}

static bool StartWorld(const std::string& folder, const std::string& options)
{
    return std::system((WorldCommand() + " start --world " + folder + " --protocol " +
                        KORVA_PROTOCOL_JSON + " --kit " + KORVA_SOURCE_DIR + "/Tools/DataBuilder/GameContent --tls " +
                        KORVA_PEERS_TLS_DIR + " " + options +
                        " >> " + folder + ".log 2>&1")
                           .c_str()) == 0;
}

TestWorld::TestWorld(const std::string& startOptions) : m_Options(startOptions)
{
    m_Folder = MakeTempFolder("korva-test-world-") + "/World";
    m_Started = StartWorld(m_Folder, m_Options);
}

bool TestWorld::Restart(const std::function<void(const std::string& folder)>& whileStopped)
{
    StopWorldPeers(m_Folder);
    if (whileStopped)
        whileStopped(m_Folder);
    m_Started = StartWorld(m_Folder, m_Options);
    return m_Started;
}

TestWorld::~TestWorld()
{
    StopWorldPeers(m_Folder);
}

std::string TestWorld::VeteranPassword(const std::string& account) const
{
    PlatformJson veterans;
    if (!PlatformJson::Parse(ReadText(m_Folder + "/veterans.json"), &veterans))
        return "";
    const PlatformJson* veteran = veterans.Find(account);
    return veteran != nullptr ? veteran->TextOf("password") : "";
}

bool KeepEarlierArrival(const TestWorld& world, const std::string& account, const std::string& home, int daysAgo, int signInDays)
{
    // The player id the world's game log-in gives the account: its id in
    // the platform's account store.
    PlatformJson accounts;
    if (!PlatformJson::Parse(ReadText(world.Folder() + "/accounts.json"), &accounts) || accounts.Find(account) == nullptr)
        return false;
    const std::string id = accounts.Find(account)->TextOf("id");
    if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // The local date that many days ago (taken at noon, clear of a change
    // of the clock at night), as the game writes it.
    std::time_t now = std::time(nullptr);
    std::tm day{};
    localtime_r(&now, &day);
    day.tm_mday -= daysAgo;
    day.tm_hour = 12;
    day.tm_min = day.tm_sec = 0;
    day.tm_isdst = -1;
    const std::time_t then = std::mktime(&day);
    std::tm earlier{};
    localtime_r(&then, &earlier);
    char date[16];
    std::strftime(date, sizeof(date), "%Y-%m-%d", &earlier);
    // The per-player keys as the game makes them: the registry's player
    // prefix, the id and the calendar's suffixes.
    PlatformJson protocol;
    if (!PlatformJson::Parse(ReadText(KORVA_PROTOCOL_JSON), &protocol) || !protocol.Find("Prefs") ||
        !protocol.Find("Activity"))
        return false;
    const std::string key = protocol.Find("Prefs")->TextOf("PlayerPrefix") + id;
    const PlatformJson& activity = *protocol.Find("Activity");
    const std::string path = UserDefaults::PathInLibraryFolder(home + "/Library");
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    UserDefaults store(path);
    store.SetString(key + activity.TextOf("DateSuffix"), date);
    store.SetString(key + activity.TextOf("ValueSuffix"), std::to_string(signInDays));
    // The player that reads it is another process: the file must be in place.
    const bool queued = store.Synchronize();
    DurableWriteQueue::Shared().WaitFor(path);
    return queued;
}

bool SetKeptPlayerMembers(const std::string& playersFile, const std::string& account, const std::string& below,
                          const std::string& membersJson)
{
    PlatformJson members;
    if (!PlatformJson::Parse(membersJson, &members) || !members.IsObject())
        return false;
    PlatformJson players = PlatformJson::Object();
    const bool existed = access(playersFile.c_str(), F_OK) == 0;
    if (existed && (!PlatformJson::Parse(ReadText(playersFile), &players) || !players.IsObject()))
        return false;
    const PlatformJson* found = players.Find(account);
    if (found != nullptr && !found->IsObject())
        return false;
    PlatformJson entry = found != nullptr ? *found : PlatformJson::Object();
    PlatformJson* target = &entry;
    PlatformJson inner;
    if (!below.empty())
    {
        const PlatformJson* member = entry.Find(below);
        if (member == nullptr || !member->IsObject())
            return false;
        inner = *member;
        target = &inner;
    }
    for (const auto& member : members.members)
        target->Set(member.first, member.second);
    if (!below.empty())
        entry.Set(below, inner);
    players.Set(account, entry);
    std::string text;
    if (!players.Write(&text))
        return false;
    // An existing file is rewritten in place (its mode stays); a new one is
    // made private from its first byte.
    const int fd = open(playersFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    bool written = true;
    for (size_t at = 0; written && at < text.size();)
    {
        const ssize_t n = write(fd, text.data() + at, text.size() - at);
        written = n > 0;
        at += written ? size_t(n) : 0;
    }
    return close(fd) == 0 && written;
}

bool TestWorld::Register(const std::string& name, const std::string& password)
{
    const std::string file = m_Folder + ".password";
    WriteTextFile(file, password + "\n");
    return std::system((WorldCommand() + " account --world " + m_Folder +
                        " --protocol " + KORVA_PROTOCOL_JSON + " " + name + " " + file + " > /dev/null")
                           .c_str()) == 0;
}

std::string RunSocialWalk(TestWorld& world, const std::string& walkPlayer, const std::string& steps, const std::string& prefix, int frames,
                          std::string* bundle)
{
    std::string error;
    *bundle = MakeKitBundleWithProbe(
        SHELL_FRIENDS_PROBE_DLL, "prefab SocialWalkProbe 1100\n  node \"Social Walk\"\n    script SocialWalkProbe FriendsProbe.dll\nend\n",
        prefix, &error);
    if (bundle->empty())
        return "(no bundle) " + error;
    std::string output;
    RunPlayer("KORVA_WALK_PLAYER=\"" + walkPlayer + "\" KORVA_TAP_WALK=\"" + steps + "\" KORVA_BUNDLE_PATH=" + *bundle + " KORVA_HOME=" +
                  *bundle + "/home KORVA_DEPLOYMENT_FILE=" + world.Folder() + "/deployment.json",
              "-frames " + std::to_string(frames), &output);
    WriteTextFile(*bundle + "/output.txt", output);
    return output;
}

std::string FinishedGuidesMember()
{
    const std::string kit = ReadText(std::string(KORVA_SOURCE_DIR) + "/Tools/DataBuilder/GameContent/Server/player.json");
    const size_t from = kit.find("\"map\": {");
    const size_t to = from == std::string::npos ? from : kit.find('}', from);
    return to == std::string::npos ? "\"map\": {}" : kit.substr(from, to + 1 - from);
}

int SocialWalkGems(const std::string& output, const std::string& shot)
{
    int gems = -1;
    const std::string line = ProbeLine(output, "SocialWalk", "shot " + shot + " ");
    const size_t at = line.find(" gems ");
    if (at != std::string::npos)
        std::sscanf(line.c_str() + at, " gems %d", &gems);
    return gems;
}

void ExpectEveryStepMet(const std::string& output, const std::string& steps)
{
    size_t n = 0;
    for (size_t from = 0; from <= steps.size(); ++n)
    {
        size_t end = steps.find(';', from);
        if (end == std::string::npos)
            end = steps.size();
        const std::string step = steps.substr(from, end - from);
        from = end + 1;
        const std::string line = ProbeLine(output, "SocialWalk", "tap " + std::to_string(n) + " " + step + " -> ");
        const std::string verb = step.substr(0, step.find(' '));
        const std::string name = step.substr(step.find(' ') + 1);
        // A tap of "PARENT/CHILD" hits the CHILD below that parent.
        const std::string hit = name.find('/') == std::string::npos ? name : name.substr(name.rfind('/') + 1);
        if (verb == "tap")
            EXPECT_EQ(0u, line.find("tap " + std::to_string(n) + " " + step + " -> hits " + hit + " ")) << line;
        else if (verb == "wait" || verb == "gone" || verb == "seen" || verb == "reads")
            EXPECT_EQ(0u, line.find("tap " + std::to_string(n) + " " + step + " -> ok ")) << step << ": " << line;
    }
}

int StandingPixels(const std::vector<uint8_t>& rgba, unsigned width, unsigned height, const ScreenRect& r)
{
    std::map<uint32_t, int> counts;
    std::vector<uint32_t> box;
    for (int y = std::max(0, r.top); y < std::min<int>(height, r.bottom); ++y)
        for (int x = std::max(0, r.left); x < std::min<int>(width, r.right); ++x)
        {
            const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
            box.push_back(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
            ++counts[box.back()];
        }
    uint32_t common = 0;
    int most = 0;
    for (const auto& c : counts)
        if (c.second > most)
            most = c.second, common = c.first;
    int standing = 0;
    for (uint32_t c : box)
    {
        int d = 0;
        for (int shift : {16, 8, 0})
            d += std::abs(int((c >> shift) & 255) - int((common >> shift) & 255));
        standing += d > 150 ? 1 : 0;
    }
    return standing;
}

void ExpectTitleDrawn(const std::string& output, const std::string& probe, const std::string& shot, const std::string& png, const char* title)
{
    const std::string where = ProbeLine(output, probe, "rect " + shot + ":title ");
    if (title != nullptr)
        EXPECT_NE(std::string::npos, where.find(" [" + std::string(title))) << title << "\n" << where;
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(png, rgba, width, height)) << png;
    const ScreenRect box = ProbeRect(output, probe, shot + ":title");
    ASSERT_GT(box.right - box.left, 4) << where;
    EXPECT_GT(StandingPixels(rgba, width, height, box), 10) << shot << " " << where;
}

// The relative luminance of an sRGB colour.
static double TextLuminance(const uint8_t* p)
{
    double sum = 0;
    const double weights[3] = {0.2126, 0.7152, 0.0722};
    for (int c = 0; c < 3; ++c)
    {
        const double v = p[c] / 255.0;
        sum += weights[c] * (v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
    }
    return sum;
}

// The text of a rectangle of a capture (x0, y0 to x1, y1 from the top left)
// against its face: the most frequent colour is the face, and the contrast
// of the pixel farthest from it in luminance must be at least 4.5; no pixel
// may be white (a light label, or a screen's label drawn through the panel).
::testing::AssertionResult TextReadable(const std::string& png, int x0, int y0, int x1, int y1)
{
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    if (!ReadPng(png, rgba, width, height))
        return ::testing::AssertionFailure() << "no capture " << png;
    std::map<uint32_t, int> counts;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
        {
            const uint8_t* p = PixelAt(rgba, width, height, x, height - 1 - y);
            ++counts[uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]];
        }
    uint32_t face = 0;
    int most = 0;
    for (const auto& c : counts)
        if (c.second > most)
            most = c.second, face = c.first;
    const uint8_t faceRgb[3] = {uint8_t(face >> 16), uint8_t(face >> 8), uint8_t(face)};
    const double faceLum = TextLuminance(faceRgb);
    double best = 1.0;
    int whites = 0;
    for (const auto& c : counts)
    {
        const uint8_t rgb[3] = {uint8_t(c.first >> 16), uint8_t(c.first >> 8), uint8_t(c.first)};
        const double lum = TextLuminance(rgb);
        best = std::max(best, (std::max(lum, faceLum) + 0.05) / (std::min(lum, faceLum) + 0.05));
        if (rgb[0] > 245 && rgb[1] > 245 && rgb[2] > 245)
            whites += c.second;
    }
    if (best < 4.5 || whites > 0)
        return ::testing::AssertionFailure() << png << " (" << x0 << "," << y0 << ")-(" << x1 << "," << y1 << "): face "
                                             << int(faceRgb[0]) << "," << int(faceRgb[1]) << "," << int(faceRgb[2])
                                             << ", best contrast " << best << ", white pixels " << whites;
    return ::testing::AssertionSuccess();
}
