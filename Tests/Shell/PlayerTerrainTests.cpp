#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tests/Shell/ShellTestSupport.h"

// The sample level's terrain area in the running player: low ground (a
// point-sampled checker of two greens, half a unit a texel) rising to hills,
// drawn with the splat pass within 60 units of the camera and with the
// blended base map (the two greens' average) beyond; grass blades over the
// near half; a dark green mesh tree 24 units ahead; and a marker whose
// script raises the ground under it.
// The area's own camera, off in the sample run, is switched on here; it
// draws only the terrain's layer. The player runs once for the suite.
namespace
{
const int kPlayerTerrainFrames = 10;

class PlayerTerrain : public SharedSampleRunTest<PlayerTerrain>
{
public:
    static void Run(SampleFrame& frame) { RunSampleWithCameraOn(2207, kPlayerTerrainFrames, frame); }
};
} // namespace

// Near the camera each ground texel shows one of its two greens (the splat
// pass) between blades of grass (the grass detail layer: its texture times
// the healthy-to-dry tint, cut out near the ground); far off the ground has
// the two greens' blend from the base map, (30, 160, 45) weighted by
// 255/256; the tree stands dark green (a fifth greyed by the level's fog)
// above the grass; the sky shows over the hills.
TEST_F(PlayerTerrain, SplatNearBaseMapFarGrassAndATree)
{
    const Probe probes[] = {
        {"ground texel, light", 320, 60, 40, 200, 60},
        {"ground texel, dark", 300, 60, 20, 120, 30},
        {"ground texel, dark, further", 320, 100, 20, 120, 30},
        {"a grass blade near", 480, 60, 36, 177, 9},
        {"a grass blade further", 150, 150, 41, 159, 7},
        {"base map on the far ground", 200, 620, 29, 159, 44},
        {"base map on the far ground, left", 60, 620, 29, 159, 44},
        {"tree", 310, 380, 46, 77, 36},
        {"tree top", 320, 400, 46, 76, 35},
        {"sky over the hills", 600, 700, 128, 178, 230},
    };
    ExpectProbes(s_Frame->rgba, s_Frame->width, s_Frame->height, probes);
}

// The marker's script raises the ground under it to 0.75 of the terrain's
// 40-unit height: the terrain's own height query and a ray onto the
// terrain collider both find it there; a block reaching past the map's
// last column is refused with the four numbers, and so are writes outside
// the map and alphamaps of the wrong layer count.
TEST_F(PlayerTerrain, AScriptRaisesTheGroundUnderAMarker)
{
    EXPECT_EQ(1u, Lines("TerrainRaiser ground 2.00 -> 30.00, ray 30.00 on Sample Terrain")) << s_Frame->output;
    EXPECT_EQ(1u, Lines("TerrainRaiser refused: X or Y base out of bounds. Setting up to 132x5 while map size is "
                        "129x129"))
        << s_Frame->output;
    EXPECT_EQ(0u, Lines("TerrainRaiser wrote outside the map"));
    // The deferred writer, unchecked by the managed side, is refused by the
    // engine; an alphamap block of the wrong layer count by the managed side.
    EXPECT_EQ(1u, Lines("TerrainRaiser deferred write refused: Trying to access out-of-bounds terrain height "
                        "information."))
        << s_Frame->output;
    EXPECT_EQ(1u, Lines("TerrainRaiser alphamaps refused: Float array size wrong (layers should be 2)"))
        << s_Frame->output;
    EXPECT_EQ(0u, Lines("TerrainRaiser found no terrain"));
}

// The sample's tree 24 units ahead of the terrain camera under three tree
// settings of the terrain, one player run each: drawn as a billboard cut
// from the image atlas when the billboard range starts at 5 (cross-fade 5,
// so the mesh range ends at 10); as its mesh squashed half-way over the
// cross-fade when the billboard distance is 20 and the cross-fade 8 (24 is
// half-way through); and not at all beyond a tree distance of 20.
namespace
{
enum PlayerTreeCase
{
    kPlayerTreeBillboard = 0,
    kPlayerTreeCrossFade = 1,
    kPlayerTreeBeyond = 2,
    kPlayerTreeCaseCount = 3
};

class PlayerTerrainTrees : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const char* const settings[kPlayerTreeCaseCount] = {
            "\n  m_TreeBillboardDistance = 5\n  m_TreeCrossFadeLength = 5",
            "\n  m_TreeBillboardDistance = 20\n  m_TreeCrossFadeLength = 8",
            "\n  m_TreeDistance = 20",
        };
        for (int c = 0; c < kPlayerTreeCaseCount; ++c)
        {
            s_Frames[c] = new SampleFrame;
            const std::string extra = settings[c];
            RunSampleWithCameraOn(2207, kPlayerTerrainFrames, *s_Frames[c], [&extra](std::string& description) {
                const std::string anchor = "m_TerrainData = ref \"sharedassets0.assets\" 2300\n  m_BasemapDistance = 60";
                const size_t at = description.find(anchor);
                if (at != std::string::npos)
                    description.insert(at + anchor.size(), extra);
            });
        }
    }
    static void TearDownTestSuite()
    {
        for (SampleFrame*& frame : s_Frames)
        {
            delete frame;
            frame = nullptr;
        }
    }
    const SampleFrame& Frame(int c)
    {
        const SampleFrame& frame = *s_Frames[c];
        EXPECT_TRUE(frame.ran) << frame.output;
        EXPECT_EQ(640u, frame.width);
        EXPECT_EQ(960u, frame.height);
        return frame;
    }
    static SampleFrame* s_Frames[kPlayerTreeCaseCount];
};
SampleFrame* PlayerTerrainTrees::s_Frames[kPlayerTreeCaseCount] = {};
} // namespace

// As a billboard the tree shows its image's unfogged dark green (the atlas
// camera stands close to it); as a cross-faded mesh the level's fog greys
// it as it does the plain mesh; beyond the tree distance the ground and its
// grass show where it stood. The billboard shader was found.
TEST_F(PlayerTerrainTrees, BillboardCrossFadeAndBeyondTheTreeDistance)
{
    const Probe billboard[] = {
        {"billboard tree", 310, 380, 25, 64, 13},
        {"billboard tree top", 320, 420, 25, 64, 13},
        {"billboard tree, right side", 345, 380, 25, 64, 13},
    };
    const SampleFrame& far = Frame(kPlayerTreeBillboard);
    ExpectProbes(far.rgba, far.width, far.height, billboard);
    EXPECT_EQ(0u, CountConsoleLines(far.output, "Unable to find shaders used for the terrain engine. Please include "
                                                "Nature/Terrain/Diffuse shader in Graphics settings."))
        << far.output;

    const Probe crossFade[] = {
        {"cross-faded mesh tree", 310, 380, 48, 78, 38},
        {"cross-faded mesh tree, right side", 350, 380, 48, 78, 38},
        {"cross-faded mesh tree top", 320, 420, 48, 78, 38},
    };
    const SampleFrame& fading = Frame(kPlayerTreeCrossFade);
    ExpectProbes(fading.rgba, fading.width, fading.height, crossFade);

    const SampleFrame& beyond = Frame(kPlayerTreeBeyond);
    const unsigned spots[][2] = {{310, 380}, {320, 420}, {350, 380}};
    for (const auto& spot : spots)
    {
        const uint8_t* px = PixelAt(beyond.rgba, beyond.width, beyond.height, spot[0], spot[1]);
        EXPECT_GE(px[1], 110) << "ground or grass, not the tree, at " << spot[0] << ", " << spot[1];
    }
}
