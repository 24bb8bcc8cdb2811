#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Tests/Shell/ShellTestSupport.h"

// The first frame of the sample level as the player draws it on the real
// device: the main camera with its sky, the directional lights and the point
// light, the lit cube, the textured sphere and the fog, read back from the
// PNG a headless run writes. The player runs once for the whole suite.
namespace
{
const int kFrames = 5;

class PlayerSampleLevel : public SharedSampleRunTest<PlayerSampleLevel>
{
public:
    static void Run(SampleFrame& frame) { RunSampleForLastFrame(kFrames, frame); }

protected:
    static const uint8_t* At(unsigned x, unsigned yFromBottom)
    {
        return PixelAt(s_Frame->rgba, s_Frame->width, s_Frame->height, x, yFromBottom);
    }
    static int Brightness(const uint8_t* p) { return int(p[0]) + int(p[1]) + int(p[2]); }
    // The mean colour of a small patch, so that single texels and rasteriser
    // rounding do not decide a probe.
    static void Mean(unsigned x0, unsigned x1, unsigned y0, unsigned y1, int out[3])
    {
        int sum[3] = {}, n = 0;
        for (unsigned x = x0; x < x1; ++x)
            for (unsigned y = y0; y < y1; ++y, ++n)
                for (int c = 0; c < 3; ++c)
                    sum[c] += At(x, y)[c];
        for (int c = 0; c < 3; ++c)
            out[c] = sum[c] / n;
    }
};
} // namespace

// The sample script's update runs once in every frame of the player loop
// (the loop reports how many it ran, start-up frames included), and no more
// often.
TEST_F(PlayerSampleLevel, TheScriptRunsEveryFrame)
{
    const std::string& output = s_Frame->output;
    const std::string ran = "player loop ran ";
    const size_t at = output.find(ran);
    ASSERT_NE(std::string::npos, at) << output;
    const int frames = std::atoi(output.c_str() + at + ran.size());
    EXPECT_GE(frames, kFrames);
    for (int frame = 1; frame <= frames; ++frame)
        EXPECT_NE(std::string::npos, output.find("\nFrameCounter update " + std::to_string(frame) + "\n"))
            << "frame " << frame << "\n"
            << output;
    EXPECT_EQ(std::string::npos, output.find("FrameCounter update " + std::to_string(frames + 1) + "\n"));
}

// The main camera clears with the level's six-colour sky: at the screen's
// corners it shows the front face's colour (0.4, 0.6, 0.9), not the camera's
// own background (0.2, 0.4, 0.8) and not the fog's grey, though the sky lies
// far beyond the fog's end.
TEST_F(PlayerSampleLevel, TheSkyShowsUnfoggedAtTheCorners)
{
    const Probe probes[] = {
        {"top left corner", 2, 957, 102, 153, 230},
        {"top right corner", 637, 957, 102, 153, 230},
        {"right edge, mid height", 637, 300, 102, 153, 230},
    };
    ExpectProbes(s_Frame->rgba, s_Frame->width, s_Frame->height, probes);
}

// The lit cube's face towards the directional light is lit, its side-on face
// only shows the ambient light.
TEST_F(PlayerSampleLevel, TheLitCubesFaceTowardsTheLightIsBrighterThanItsShadowedSide)
{
    const int lit = Brightness(At(118, 610)), shadowed = Brightness(At(180, 610));
    EXPECT_GT(lit - shadowed, 3 * 80);
    EXPECT_GT(shadowed, 3 * 15) << "the ambient light still shows";
}

// The sphere (the built-in sphere mesh, vertex lit, over the grey checker)
// sits right of the ground with the red-orange point light beside it on the
// right. Its right side faces away from both directional lights, so what
// lights it there is the point light: it takes the light's colour and is far
// brighter than the lit cube's ambient-only face. Its left side, lit by the
// white directional lights, stays close to grey. Along its middle row the
// checker's squares show as sharp steps that smooth lighting never makes.
TEST_F(PlayerSampleLevel, TheSphereIsLitByThePointLightAndShowsItsTexture)
{
    int right[3], left[3];
    Mean(585, 598, 445, 466, right);
    Mean(507, 520, 445, 466, left);
    EXPECT_GT(right[0] - right[2], 80) << "the point light's colour on its side: " << right[0] << " " << right[1]
                                       << " " << right[2];
    EXPECT_LT(std::abs(left[0] - left[2]), 40) << "the far side keeps the white lights' grey: " << left[0] << " "
                                               << left[1] << " " << left[2];
    EXPECT_GT(right[0], left[0]) << "brighter in the light's colour on the light's side";
    EXPECT_GT(right[0] + right[1] + right[2], 2 * Brightness(At(180, 610)))
        << "lit well above the ambient light alone";
    for (const auto& side : {left, right})
        EXPECT_FALSE(side[0] == 102 && side[1] == 153 && side[2] == 230) << "the sphere covers its probes";

    int steps = 0;
    for (unsigned x = 508; x + 2 <= 596; ++x)
        if (std::abs(Brightness(At(x + 2, 455)) - Brightness(At(x, 455))) > 90)
        {
            ++steps;
            x += 2;
        }
    EXPECT_GE(steps, 2) << "the checker's squares show across the sphere";
}

// The far cube, 43 units in front of the camera, has the first cube's white
// material but is drawn through the level's linear grey fog (start 15, end
// 60): it keeps (60 - 43) / 45 of its white and takes the rest from the fog's
// grey, while the near cube, inside the fog's start, stays white. The sky
// around the far cube is unfogged.
TEST_F(PlayerSampleLevel, TheFogGreysTheFarCubeButNotTheNearOne)
{
    const uint8_t* near = At(320, 480);
    const uint8_t* far = At(330, 150);
    const float kept = (60.0f - 43.0f) / 45.0f;
    const int expected = int(kept * 255.0f + (1.0f - kept) * 127.5f + 0.5f);
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_NEAR(near[c], 255, 3) << "near cube, channel " << c;
        EXPECT_NEAR(far[c], expected, 8) << "far cube, channel " << c;
    }
    EXPECT_LT(std::abs(int(far[0]) - 128), std::abs(int(near[0]) - 128)) << "the far cube is closer to the fog grey";
    const Probe sky[] = {{"beside the far cube", 250, 150, 102, 153, 230}};
    ExpectProbes(s_Frame->rgba, s_Frame->width, s_Frame->height, sky);
}

// The trail right of the title: its object moved 0.4 units to the right in
// each of its first four frames and then held still, and the trail renderer
// left an opaque teal ribbon about 25 pixels high along its path, ending at
// the object's last position (x 3.2, 586 pixels). The sky shows above,
// below and beyond its head.
TEST_F(PlayerSampleLevel, TheTrailLeavesARibbonBehindItsMovingObject)
{
    const Probe probes[] = {
        {"the trail near its tail", 495, 306, 0, 128, 128}, {"the trail's middle", 536, 306, 0, 128, 128},
        {"the trail near its head", 580, 306, 0, 128, 128}, {"above the trail", 536, 330, 102, 153, 230},
        {"below the trail", 536, 282, 102, 153, 230},       {"beyond its head", 600, 306, 102, 153, 230},
    };
    ExpectProbes(s_Frame->rgba, s_Frame->width, s_Frame->height, probes);
    int length = 0;
    for (unsigned x = 420; x < 640; ++x)
    {
        const uint8_t* p = At(x, 306);
        length += p[0] < 20 && std::abs(int(p[1]) - 128) < 10 && std::abs(int(p[2]) - 128) < 10;
    }
    EXPECT_GE(length, 95) << "the ribbon covers at least the last three steps (1.2 units)";
}

// The particle system below the trail's head emitted its one burst particle
// in the first frame; the particle neither moves nor dies and is drawn as a
// cyan camera-facing square 0.3 units (about 25 pixels) wide round
// (615, 250), with the sky around it. Its script read the system through the
// scripting interface.
TEST_F(PlayerSampleLevel, TheParticleSystemDrawsItsParticleAndScriptsReadIt)
{
    const Probe probes[] = {
        {"the particle's centre", 615, 250, 0, 255, 255}, {"its left part", 606, 250, 0, 255, 255},
        {"its right part", 624, 250, 0, 255, 255},        {"its upper part", 615, 259, 0, 255, 255},
        {"above it", 615, 272, 102, 153, 230},             {"below it", 615, 228, 102, 153, 230},
        {"left of it", 593, 250, 102, 153, 230},
    };
    ExpectProbes(s_Frame->rgba, s_Frame->width, s_Frame->height, probes);
    const std::string& output = s_Frame->output;
    EXPECT_NE(std::string::npos, output.find("ParticleProbe playing True loop True particles 1 read 1 size 0.30\n"))
        << output;
    EXPECT_NE(std::string::npos, output.find("ParticleProbe after an empty emit 1\n")) << output;
}

// The level's baked occlusion data has one view cell round the cameras, with
// the white wall in the lower right as its occluder. Of the three baked
// renderers, the box left of the wall and the wall are drawn; the small box
// straight behind the wall is culled, so its renderer never becomes visible.
// The level's script ray meets the box collider on the seen box (scaled
// 0.8, so its near face is 9.6 units from the ray's origin).
TEST_F(PlayerSampleLevel, AScriptRayHitsTheBoxCollider)
{
    const std::string& output = s_Frame->output;
    EXPECT_NE(std::string::npos, output.find("PhysicsRayReporter hit Seen Box at 9.60\n")) << output;
}

TEST_F(PlayerSampleLevel, TheBakedOcclusionCullsTheBoxBehindTheWall)
{
    const std::string& output = s_Frame->output;
    EXPECT_NE(std::string::npos, output.find("VisibilityReporter Seen Box became visible\n")) << output;
    EXPECT_EQ(std::string::npos, output.find("VisibilityReporter Hidden Box became visible")) << output;
    const Probe probes[] = {
        {"the seen box", 442, 55, 255, 255, 255},
        {"the wall", 559, 55, 255, 255, 255},
        {"between the box and the wall", 495, 55, 102, 153, 230},
    };
    ExpectProbes(s_Frame->rgba, s_Frame->width, s_Frame->height, probes);
}

TEST_F(PlayerSampleLevel, TheSpeakerPlaysItsToneIntoTheRunsSound)
{
    // The run's sound: 16-bit stereo at 44100 Hz, a whole number of mixer
    // blocks of the frames it ran.
    std::string wav = ReadText(s_Frame->soundPath);
    ASSERT_GT(wav.size(), 44u);
    ASSERT_EQ("RIFF", wav.substr(0, 4));
    auto u16 = [&](size_t at) { return unsigned((uint8_t)wav[at] | (uint8_t)wav[at + 1] << 8); };
    ASSERT_EQ(2u, u16(22));
    ASSERT_EQ(16u, u16(34));
    std::vector<float> left;
    for (size_t at = 44; at + 4 <= wav.size(); at += 4)
        left.push_back((int16_t)u16(at) / 32768.0f);
    ASSERT_GT(left.size(), 2048u);
    // The looping 441 Hz tone at half scale, from the first sample on,
    // halved by the speaker's script filter.
    float peak = 0;
    for (float x : left)
        peak = std::max(peak, std::fabs(x));
    EXPECT_NEAR(0.25f, peak, 0.005f);
    double first = -1, last = -1;
    int periods = -1;
    for (size_t i = 1; i < left.size(); ++i)
        if (left[i - 1] < 0.0f && left[i] >= 0.0f)
        {
            double t = double(i - 1) + left[i - 1] / double(left[i - 1] - left[i]);
            if (first < 0)
                first = t;
            last = t;
            ++periods;
        }
    ASSERT_GT(periods, 10);
    EXPECT_NEAR(441.0, periods * 44100.0 / (last - first), 0.5);
}

TEST_F(PlayerSampleLevel, ScriptsSeeTheSpeakersSourceAndClip)
{
    EXPECT_EQ(1u, CountConsoleLines(s_Frame->output, "Speaker: playing True, clip Tone 22050 Hz 1000 samples, loop True, "
                                                        "pitch 1, listener volume 1, output 44100 Hz"))
        << s_Frame->output;
    // A script-made clip holds what its reader wrote.
    EXPECT_EQ(1u, CountConsoleLines(s_Frame->output, "Speaker made clip: Made 1000 samples, 0 0.01 0.999"))
        << s_Frame->output;
    // The filter and zone setters: whole milliseconds of echo, no chorus
    // feedback, the zone's room clamped into its range.
    EXPECT_EQ(1u, CountConsoleLines(s_Frame->output, "Speaker filters: echo delay 250, chorus feedback 0, zone room 0, "
                                                        "zone reflections delay 0.05"))
        << s_Frame->output;
    EXPECT_NE(std::string::npos,
              s_Frame->output.find("Attempt to set pitch to NaN value from script ignored!"));
}

// The UI toolkit from data: the UI camera draws the widget panel's images
// from the atlas the data builder made of its PNG and regions, one pixel a
// unit, in the free space at the top. The plain "Badge" (64 pixels square,
// centred at x 240, 890 up) shows its four point-sampled quarters; the
// nine-sliced "Panel" (96 x 64, centred at x 335) keeps its 8-pixel orange
// frame on every side while its violet centre stretches to the rest; the sky
// shows just beside them.
TEST_F(PlayerSampleLevel, TheUIToolkitDrawsTheAtlasImagesFromData)
{
    const Probe probes[] = {
        {"badge, top left quarter", 224, 906, 230, 40, 40},
        {"badge, top right quarter", 256, 906, 40, 200, 60},
        {"badge, bottom left quarter", 224, 874, 40, 80, 230},
        {"badge, bottom right quarter", 256, 874, 240, 220, 40},
        {"left of the badge", 204, 890, 102, 153, 230},
        {"panel, left frame", 291, 890, 255, 140, 0},
        {"panel, right frame", 379, 890, 255, 140, 0},
        {"panel, top frame", 335, 918, 255, 140, 0},
        {"panel, bottom frame", 335, 861, 255, 140, 0},
        {"panel, centre", 335, 890, 60, 20, 90},
        {"panel, centre just inside the left frame", 297, 890, 60, 20, 90},
        {"panel, centre just inside the top frame", 335, 912, 60, 20, 90},
        {"right of the panel", 387, 890, 102, 153, 230},
    };
    ExpectProbes(s_Frame->rgba, s_Frame->width, s_Frame->height, probes);
}

// The label below them, "UI toolkit" in white DejaVu Sans at 32 pixels
// centred at x 290, 800 up (its font asset refers to the dynamic font the
// data builder makes): white letter pixels with the sky between them inside
// its box, and nothing white in the band just under it.
TEST_F(PlayerSampleLevel, TheToolkitLabelShowsItsText)
{
    auto white = [](const uint8_t* p) { return p[0] > 230 && p[1] > 230 && p[2] > 230; };
    auto sky = [](const uint8_t* p) { return std::abs(p[0] - 102) < 6 && std::abs(p[1] - 153) < 6; };
    int letters = 0, gaps = 0, left = 640, right = 0, below = 0;
    for (unsigned y = 780; y < 830; ++y)
        for (unsigned x = 190; x < 390; ++x)
        {
            const uint8_t* p = At(x, y);
            if (white(p))
            {
                ++letters;
                left = std::min(left, int(x));
                right = std::max(right, int(x));
            }
            gaps += sky(p);
        }
    for (unsigned y = 765; y < 778; ++y)
        for (unsigned x = 190; x < 390; ++x)
            below += white(At(x, y));
    EXPECT_GT(letters, 300) << "the letters' pixels";
    EXPECT_GT(gaps, 3000) << "the sky between and round the letters";
    EXPECT_GT(right - left, 100) << "ten characters at 32 pixels: " << left << " to " << right;
    EXPECT_LT(std::abs((left + right) / 2 - 290), 12) << "centred on the label's point: " << left << " to " << right;
    EXPECT_EQ(0, below) << "nothing white under the label";
}

// The legacy particle emitter at the left edge: its particles, all at the
// emitter, stack into one opaque magenta square about 50 pixels wide
// centred at (62, 401), drawn by the legacy renderer through the main
// camera; the sky shows round it.
TEST_F(PlayerSampleLevel, TheLegacyEmitterDrawsItsParticlesAsAMagentaSquare)
{
    const Probe probes[] = {
        {"the square's middle", 62, 401, 255, 0, 255},   {"near its lower left", 42, 381, 255, 0, 255},
        {"near its upper right", 82, 421, 255, 0, 255},  {"above it", 62, 440, 102, 153, 230},
        {"right of it", 110, 401, 102, 153, 230},        {"below it", 62, 360, 102, 153, 230},
    };
    ExpectProbes(s_Frame->rgba, s_Frame->width, s_Frame->height, probes);
}
