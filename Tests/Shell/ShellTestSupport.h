#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

std::string ReadText(const std::string& path);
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

// Runs the sample level with one of its cameras, off in the sample run,
// switched on (`cameraObject` is its description line, such as "object 803
// Camera") for `frames` frames, and reads the screenshot of its last frame
// into `frame` (frame.output holds the builder's output when the bundle
// does not build).
void RunSampleWithCameraOn(const std::string& cameraObject, int frames, SampleFrame& frame);

// A bundle of the sample level whose script component runs `scriptClass`.
std::string MakeBundleWithScript(const std::string& scriptClass, std::string* error);

// A new OpenGL ES 2.0 context, made current; null (and why in error) when
// either fails.
GLESContext* MakeCurrentES2Context(std::string* error);
// The PNG's pixels as RGBA rows, top row first, read with libpng.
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
