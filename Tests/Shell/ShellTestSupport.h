#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Assets/Plugins/iOS/PlatformJson.h"

typedef struct _MonoImage MonoImage;
class GLESContext;

// Starts the embedded runtime once per test process and loads the shell's
// test assembly; null when either fails.
MonoImage* ShellTestAssembly();

// Brings the engine up as far as the process entry does before graphics:
// the runtime, the shell's hooks, the engine's classes and their
// post-initialisation.
void StartEngineClasses();

// A fresh folder under the system's temporary folder.
std::string MakeTempFolder(const char* prefix);
// Removes the temporary folders this process made so far (not those a
// death test's child inherited from the test process that forked it): for
// the child, which ends by _Exit before the process's own clean-up.
void RemoveTempFolders();
void WriteTextFile(const std::string& path, const std::string& text);
// Copies the sample bundle's first-level files ("mainData" and its shared
// assets) into a data folder.
void CopySampleMainData(const std::string& dataFolder);

// Whether the tests run the full-AOT player (KorvaPlayerAot: every assembly
// compiled into it, no JIT) rather than the player: KORVA_TEST_FULL_AOT=1 in
// the environment, as the test registrations of the full-AOT pass set it.
bool TestPlayerIsFullAot();

// Runs the player (the full-AOT one where TestPlayerIsFullAot()) with the
// given environment prefix and arguments; returns its exit status and its
// combined output.
int RunPlayer(const std::string& environment, const std::string& arguments, std::string* output);

// A crash at a chosen step: starts the player like RunPlayer, its combined
// output going to `logPath`, checks `step` every 10 ms (it may read the log,
// a peer's records or any file) and kills the player with SIGKILL as soon as
// it holds. True when the player was killed at the step; false when it ended
// or `seconds` passed first (it is then killed all the same). The output so
// far stays in `logPath`.
bool RunPlayerKilledAt(const std::string& environment, const std::string& arguments, const std::string& logPath,
                       const std::function<bool()>& step, double seconds = 60);

// A headless run of the player on the sample bundle and its last frame, for
// suites that share one run among their tests.
struct SampleFrame
{
    bool ran = false; // the run ended with 0 and its last frame was read
    std::string output;
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    std::string soundPath; // the WAV file of the run's mixed sound
};
// Runs the player on the sample bundle for `frames` frames and reads the
// screenshot of its last frame into `frame`; the run's sound goes to the WAV
// file frame.soundPath.
void RunSampleForLastFrame(int frames, SampleFrame& frame);
// The same on a bundle of the sample description in which the camera of
// path id `cameraPathID`, off in the sample run, is switched on, after
// `edit` (when given) changed the description further; without such a
// camera or a bundle, frame.ran stays false and frame.output says why.
// Each such camera clears the whole view over the level's main and inset
// cameras, so those two draw nothing in the run (see below) unless
// `levelCamerasDraw`, for runs that need the level's objects drawn (a
// skinned mesh is skinned only while a camera draws it).
void RunSampleWithCameraOn(int cameraPathID, int frames, SampleFrame& frame,
                           const std::function<void(std::string&)>& edit = nullptr, bool levelCamerasDraw = false);
// Sets the culling masks of the sample level's main and inset cameras to
// nothing, for runs whose own full-view camera clears the view over them:
// drawing the level's scene beneath was most of each frame. False, with the
// camera missing, when the description has no such cameras.
bool TurnLevelCamerasOff(std::string& description, std::string* missing);
// The same on a bundle built from `description`.
void RunDescriptionForLastFrame(const std::string& description, int frames, SampleFrame& frame);

std::string ReadText(const std::string& path);
// A durably saved file's text as the player's next start reads it: the
// file's, followed by the saves a killed run left beside it (each written
// whole before its save returned; their sync and rename, on the writer
// thread, were still to come, and under load a kill can come first), which
// the next start puts in the file's place.
std::string ReadWithLeftSaves(const std::string& path);
// How often a console line starting with `line` stands in a player's output
// (the system-log mirror prints each line again behind a prefix, which does
// not count).
size_t CountConsoleLines(const std::string& output, const std::string& line);
void CopyFile(const std::string& from, const std::string& to);
void ReplaceAll(std::string& text, const std::string& from, const std::string& to);

// The sample data description with its script component running
// `scriptClass` of the sample scripts' assembly.
std::string SampleDescriptionWithScript(const std::string& scriptClass);

// A bundle built from a data description, with the sample bundle's
// assemblies and their debug symbols; empty (and the builder's output in
// error) when the description does not build.
std::string MakeBundleFromDescription(const std::string& description, std::string* error);

// A bundle of the sample level whose script component runs `scriptClass`.
std::string MakeBundleWithScript(const std::string& scriptClass, std::string* error);

// A bundle built from `description` with the sample bundle's assemblies and
// the probe assembly `probeDll` beside them (the data builder lays out the
// probe's script fields from that folder); empty, and the builder's output
// in error, when the description does not build.
std::string MakeBundleWithProbeAssembly(const std::string& description, const std::string& probeDll,
                                        const std::string& folderPrefix, std::string* error);

// The data folder `root`/Data of a bundle of the game's content kit whose
// start scene differs from the kit's: the description `root`/kit/GameData.txt
// (the kit's, copied, with a probe's prefabs in its start scene) builds its
// "mainData" with the assemblies of `assemblyFolder`/Managed, and every other
// file is a copy of the build's kit data folder (KORVA_GAME_DATA), which the
// same description without the probe wrote: a probe's prefabs change only
// the start scene. With a `locale` (one the kit ships besides English,
// e.g. "fr"), the data folder is that locale's game bundle's
// (build/GameBundle-<locale>) and the start scene is built in that locale,
// as the locale's bundle is: the game plays in it. False with the
// builder's output in error.
bool BuildKitDataWithStartScene(const std::string& root, const std::string& assemblyFolder, std::string* error,
                                const std::string& locale = "");

// A bundle of the game's content kit with the probe assembly `probeDll`
// beside the game's assemblies and `probePrefabs` (prefab descriptions of
// the kit's form) added to its start scene, built in `locale` (empty:
// English, as BuildKitDataWithStartScene); empty, and the builder's output
// in error, when the kit does not build.
std::string MakeKitBundleWithProbe(const std::string& probeDll, const std::string& probePrefabs,
                                   const std::string& folderPrefix, std::string* error, const std::string& locale = "");

// A tap walk's taps, one a step: the step's name and its point (pixels
// from the top left of the view).
struct WalkTap
{
    const char* step;
    int x, y;
};

// A walk of taps as the walk probes take it: the scripted input (a tap every
// `spacing` frames from `firstFrame`), and the probe's fields: the taps'
// frames ("f1,f2"), points ("x y;x y") and step names ("a,b"). With a
// `readyProbe`, each tap comes as soon as that probe printed "<readyProbe>
// ready for tap <n> True" (n counted from `firstTap`), its frame the latest
// it comes: the taps after it come as much earlier.
struct TapWalk
{
    std::string input, frames, points, steps;
};
TapWalk MakeTapWalk(const WalkTap* taps, int count, int firstFrame, int spacing, const std::string& readyProbe = "",
                    int firstTap = 0);
// A walk's input with a wait after each of its when lines, on the same
// text: a tap still comes as soon as the probe is ready for it, and never
// before, however many frames the probe's waits for the screens and the
// peers' answers take (the frames run free rather than paced to the tap's
// frame); its frame is the earliest it comes then.
std::string HeldInput(const std::string& input);

// A bundle of one small level: the global managers and a game object whose
// script component runs `scriptClass`, with nothing to draw. For probes that
// wait on the network or on files, so that the frames they wait through do
// not each render the whole sample level.
std::string MakeSmallBundleWithScript(const std::string& scriptClass, std::string* error);

// A new OpenGL ES 2.0 context, made current; null (and why in error) when
// either fails.
GLESContext* MakeCurrentES2Context(std::string* error);
// Whether this test's players draw without the rasteriser's fill: Mesa's
// LP_NO_RAST is set (to anything but "0") in the test's environment, as the
// test support sets it as each test of the list of tests that read no pixel
// (Tests/Shell/CMakeLists.txt) starts. The GL calls, the vertices and the
// set-up of each draw still run; the colour buffer keeps whatever it held.
bool FramesUnfilled();
// The environment prefix (a leading space) that gives a player its fill
// back where FramesUnfilled(), for a run whose shots a person looks at (a
// contact sheet the README promises) rather than the test; "" otherwise.
std::string FilledFramesEnvironment();
// The PNG's pixels as RGBA rows, top row first, read with libpng. Every
// reader of a shot or frame goes through it; where FramesUnfilled() it
// fails the test (the pixels mean nothing) and returns false.
bool ReadPng(const std::string& path, std::vector<uint8_t>& rgba, unsigned& width, unsigned& height);
const uint8_t* PixelAt(const std::vector<uint8_t>& rgba, unsigned width, unsigned height, unsigned x,
                       unsigned yFromBottom);

// A pixel a frame must have, counted from the bottom left.
struct Probe
{
    const char* where;
    unsigned x, yFromBottom;
    int r, g, b;
};

// Each probe's pixel has its colour, within rasteriser rounding.
void ExpectProbes(const std::vector<uint8_t>& rgba, unsigned width, unsigned height, const Probe* probes,
                  size_t count);
template <size_t N>
void ExpectProbes(const std::vector<uint8_t>& rgba, unsigned width, unsigned height, const Probe (&probes)[N])
{
    ExpectProbes(rgba, width, height, probes, N);
}

// ---- Reading a probe's run

// The text of a probe's first console line "<probe> <start>...", from
// <start> to the line's end; "(no line <start>)" when the output has none.
std::string ProbeLine(const std::string& output, const std::string& probe, const std::string& start);
// The last "<probe> step <name>" line's step name of a walk made of named
// steps, for the failure message of a walk that did not finish: the step it
// stopped in ("(no step)" when none began).
std::string LastProbeStep(const std::string& output, const std::string& probe);
// Every "tap N <step> -> <result>" line of a social walk (SocialWalkProbe's
// steps, ';' between them): a tap hits the object it names, a wait, gone,
// seen or reads step is met (a reads step that timed out fails).
void ExpectEveryStepMet(const std::string& output, const std::string& steps);

// A rectangle on the screen, in pixels from the top left.
struct ScreenRect
{
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The rectangle from its four edges, in the order a probe's rect line
// gives them.
inline ScreenRect Box(int left, int top, int right, int bottom)
{
    ScreenRect r;
    r.left = left;
    r.top = top;
    r.right = right;
    r.bottom = bottom;
    return r;
}

// The rectangle of the probe's first line "<probe> rect <name> <left> <top>
// <right> <bottom>" at or after `from`; all zero when there is none.
ScreenRect ProbeRect(const std::string& output, const std::string& probe, const std::string& name, size_t from = 0);

// The kit's Back button stands at the top left of the 640 x 960 screen,
// 110 x 56, on every screen that has one: the probe's rect line of the
// button named `name` says so (within 2 pixels), and the screenshot `png`
// (unchecked when empty) draws the button's orange frame there, covered by
// nothing in front of it.
void ExpectKitBackPlace(const std::string& output, const std::string& probe, const std::string& name,
                        const std::string& png = std::string());

// The rectangle with `dx` pixels left out at its left and right and `dy`
// at its top and bottom.
ScreenRect Inset(const ScreenRect& r, int dx, int dy);

// The middle half of the rectangle: a quarter of its width and height left
// out at each side.
ScreenRect MiddleHalf(const ScreenRect& r);

// The pixels of the rectangle (clipped to the frame) that pass the test;
// `all` (when given) gets how many pixels the clipped rectangle holds.
size_t PixelsWhere(const std::vector<uint8_t>& rgba, unsigned width, unsigned height, const ScreenRect& r,
                   const std::function<bool(const uint8_t*)>& test, size_t* all = nullptr);
// ... whose three channels each lie less than `tolerance` from the colour.
size_t PixelsNear(const std::vector<uint8_t>& rgba, unsigned width, unsigned height, const ScreenRect& r, int red,
                  int green, int blue, int tolerance, size_t* all = nullptr);
// Their share of the rectangle's pixels (0 for an empty rectangle).
double ShareNear(const std::vector<uint8_t>& rgba, unsigned width, unsigned height, const ScreenRect& r, int red,
                 int green, int blue, int tolerance);

// The pixels of the rectangle that stand out from its commonest colour
// (their channels differ from it by more than 150 in sum): a drawn text has
// some, a plain fill none.
int StandingPixels(const std::vector<uint8_t>& rgba, unsigned width, unsigned height, const ScreenRect& r);

// The probe's screen title at a screenshot, from its line "<probe> rect
// <shot>:title <l t r b> [<text>]": the title reads `title` (unchecked when
// null) and its text is drawn in the screenshot `png` (more than ten
// standing pixels in its box).
void ExpectTitleDrawn(const std::string& output, const std::string& probe, const std::string& shot, const std::string& png, const char* title);

// PixelsNear on the frame of a PNG file; 0 when the file cannot be read.
size_t PngPixelsNear(const std::string& png, const ScreenRect& r, int red, int green, int blue, int tolerance);

// Whether the PNG's pixel at (x, yFromBottom) lies less than `tolerance`
// from the colour in each channel; `seen` says what was there.
bool PngPixelNear(const std::string& png, unsigned x, unsigned yFromBottom, int red, int green, int blue, int tolerance,
                  std::string* seen);

// Every line appears in the output, each after the one before it.
::testing::AssertionResult LinesInOrder(const std::string& output, const std::vector<std::string>& lines);

// The value of a form field in a peer's record of a request (its "form"
// member: [name, value] pairs); "(none)" when the form has no such field.
std::string RecordedField(const PlatformJson& record, const std::string& field);

// The fixture of a suite whose tests share one player run: the suite's
// static Run(SampleFrame&) makes it before the first test; every test
// needs the run to have ended well with a 640 x 960 frame.
template <class Suite> class SharedSampleRunTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Frame = new SampleFrame;
        Suite::Run(*s_Frame);
    }
    static void TearDownTestSuite()
    {
        delete s_Frame;
        s_Frame = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_Frame->ran) << s_Frame->output;
        ASSERT_EQ(640u, s_Frame->width);
        ASSERT_EQ(960u, s_Frame->height);
    }
    static size_t Lines(const std::string& line) { return CountConsoleLines(s_Frame->output, line); }

    static SampleFrame* s_Frame;
};
template <class Suite> SampleFrame* SharedSampleRunTest<Suite>::s_Frame = nullptr;

// The run's mixed sound, left channel, as floats; empty when the file is no
// 16-bit stereo WAV at 44100 Hz.
std::vector<float> LeftChannel(const std::string& wavPath);

// The amplitude of the frequency in the window of the sound that starts at
// `from` (one bin of a discrete Fourier transform).
double AmplitudeAt(const std::vector<float>& sound, size_t from, size_t length, double hertz);

// Ends the peer started by `peer_ctl.py start` whose pid its state folder
// holds (state/pid), as `peer_ctl.py stop` does, without a Python process:
// the pid is signalled only while it is a live process running one of the
// peers' scripts (a pid file left by a peer that has ended may name a
// process that took the pid since), first with SIGTERM, then, after three
// seconds, with SIGKILL; the pid file goes. A pid file that holds no pid
// stops nothing and says so.
void StopPeer(const std::string& state);
// Ends every peer of a playable world (the "peer pid" lines of its pids
// file), as `world.py stop` does, with the same check for each pid: all are
// asked to end first and awaited after, each within its three seconds.
void StopWorldPeers(const std::string& world);

// The records of a peer's JSON-lines file (requests.jsonl), one value a
// line; a line that is no JSON is left out.
std::vector<PlatformJson> ReadJsonLines(const std::string& path);

// The deployment naming the peers of two fixtures: the members of the first
// file, then those of the second that the first lacks; false when either
// file holds no JSON object.
bool JoinDeployments(const std::string& firstFile, const std::string& secondFile, PlatformJson* joined);

// The playable world (Tools/Peers/world.py) for one test, in a folder of its
// own: every peer on the kit's server scenarios, on the build folder's
// shared test CA (its keys its own); stopped when the test ends.
class TestWorld
{
public:
    // `startOptions` go to the world's start command (--dead PEER leaves a
    // peer out: its address answers nothing; --hold NAME makes the game
    // server hold back its answer to the first request of that path name;
    // --down NAME makes it answer that first request with a 503 at once,
    // without carrying it out).
    explicit TestWorld(const std::string& startOptions = "");
    ~TestWorld();
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;
    // Registers an account at the world's platform, as the registration
    // screen does.
    bool Register(const std::string& name, const std::string& password);
    // The password the world drew at its start for one of its own players
    // (its veterans.json), or "" when it has no such player.
    std::string VeteranPassword(const std::string& account) const;
    // Stops the world, lets `whileStopped` change its kept state (the
    // world's folder), and starts the kept world again.
    bool Restart(const std::function<void(const std::string& folder)>& whileStopped);
    bool Started() const { return m_Started; }
    const std::string& Folder() const { return m_Folder; }

private:
    std::string m_Folder;
    std::string m_Options;
    bool m_Started = false;
};

// Makes the device home `home` (a player's KORVA_HOME) one the world's
// player `account` played on before: its preferences keep that player's
// arrival of `daysAgo` days ago with `signInDays` sign-in days then, under
// the per-player keys the game's calendar check compares the next arrival
// with, written by the engine's own preference store. False when the world
// has no such account or the store cannot be written.
bool KeepEarlierArrival(const TestWorld& world, const std::string& account, const std::string& home, int daysAgo, int signInDays);

// Sets members of one player's entry in the game server's kept players file
// (players.json) of a stopped world, without a Python process: the members
// of the JSON object `membersJson` go over those of the entry's member
// `below` (the entry itself when empty, made when the file or the entry is
// missing; a missing `below` member is an error). The file keeps its mode;
// one made here is its user's alone, as the peers' files are. False, with
// the file unchanged, when it or the members are no JSON object.
bool SetKeptPlayerMembers(const std::string& playersFile, const std::string& account, const std::string& below,
                          const std::string& membersJson);

// A tap walk from home in the playable world (SocialWalkProbe's
// KORVA_TAP_WALK steps) as `walkPlayer` ("account password role") for at
// most `frames` frames, on a kit bundle of its own (folder name `prefix`);
// the output, the bundle in *bundle.
std::string RunSocialWalk(TestWorld& world, const std::string& walkPlayer, const std::string& steps, const std::string& prefix, int frames,
                          std::string* bundle);

// The gems a social walk's shot line reports, or -1.
int SocialWalkGems(const std::string& output, const std::string& shot);

// The guide progress of the kit's player record (a player who has played a
// while and finished every guide), as the member text "\"map\": {...}" for a
// scenario's player record: its home builds no guide and opens its notice.
std::string FinishedGuidesMember();

// The text of a rectangle of a capture (x0, y0 to x1, y1 from the top left)
// against its face: the most frequent colour is the face, and the contrast
// of the pixel farthest from it in luminance must be at least 4.5; no pixel
// may be white (a light label, or a screen's label drawn through the panel).
::testing::AssertionResult TextReadable(const std::string& png, int x0, int y0, int x1, int y1);
