#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Core/Serialize/SerializedFile.h"
#include "Tests/Shell/ShellTestSupport.h"

// The sample level's 2D scene in the running player: a red box and a blue
// ball with 2D bodies fall onto an edge ground, the ball through a trigger
// zone. The scene's own camera, off in the sample run, is switched on here;
// it draws only the 2D scene, 120 pixels a unit with y 0 (the ground's top)
// at row 120 from the bottom. The player runs once for the suite, long
// enough for both bodies to come to rest.
namespace
{
const int kPhysics2DFrames = 120;

class PlayerPhysics2D : public SharedSampleRunTest<PlayerPhysics2D>
{
public:
    static void Run(SampleFrame& frame)
    {
        RunSampleWithCameraOn(803, kPhysics2DFrames, frame);
    }
};
} // namespace

// Both bodies rest on the ground, half a unit up (row 180); where the box
// started (row 720) only the camera's dark background shows; the ground
// strip lies just below y 0.
TEST_F(PlayerPhysics2D, BodiesFallAndRestOnTheEdgeGround)
{
    const Probe probes[] = {
        {"red box at rest", 200, 180, 255, 0, 0},
        {"blue ball at rest", 440, 180, 0, 0, 255},
        {"between them", 320, 180, 13, 13, 13},
        {"where the box started", 200, 720, 13, 13, 13},
        {"where the ball started", 440, 600, 13, 13, 13},
        {"the ground strip", 320, 90, 255, 255, 255},
        {"below the strip", 320, 30, 13, 13, 13},
    };
    ExpectProbes(s_Frame->rgba, s_Frame->width, s_Frame->height, probes);
}

// Each body's script receives its collision record when it lands: the
// ground's collider, no rigidbody on that side, contact points, a normal
// pointing up at the receiver, its own collider as the contacts' other
// collider and its own downward velocity. The ball passes the trigger zone:
// enter and exit reach both sides, each with the other's collider. The
// scripts' 2D rays at the start see what lies below them.
TEST_F(PlayerPhysics2D, ScriptsReceiveTheirCollisionAndTriggerMessages)
{
    EXPECT_EQ(1u, Lines("Physics2DReporter Red Box OnCollisionEnter2D Ground2D rigidbody null contacts 2 normal up "
                        "own Red Box falling"))
        << s_Frame->output;
    EXPECT_EQ(1u, Lines("Physics2DReporter Blue Ball OnCollisionEnter2D Ground2D rigidbody null contacts 1 normal up "
                        "own Blue Ball falling"))
        << s_Frame->output;
    for (const char* line :
         {"Physics2DReporter Blue Ball OnTriggerEnter2D Trigger Zone", "Physics2DReporter Trigger Zone OnTriggerEnter2D Blue Ball",
          "Physics2DReporter Blue Ball OnTriggerExit2D Trigger Zone", "Physics2DReporter Trigger Zone OnTriggerExit2D Blue Ball",
          "Physics2DReporter Red Box starts over Ground2D", "Physics2DReporter Blue Ball starts over Trigger Zone"})
        EXPECT_EQ(1u, Lines(line)) << line << "\n" << s_Frame->output;
    EXPECT_EQ(0u, Lines("Physics2DReporter Red Box OnTrigger")) << "the box never meets the trigger";
    const size_t enter = s_Frame->output.find("Blue Ball OnTriggerEnter2D");
    const size_t exit = s_Frame->output.find("Blue Ball OnTriggerExit2D");
    const size_t lands = s_Frame->output.find("Blue Ball OnCollisionEnter2D");
    EXPECT_LT(enter, exit);
    EXPECT_LT(exit, lands);
}

namespace
{
std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

uint32_t LittleWord(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

// Stores the transform `entry` of mainData's `bytes` under class 4100 in
// the object table (bit 4 of the class id's high byte flipped), so that the
// reader finds no class for it; `data` is where the objects' data starts.
// False when its row is not found.
bool LoseTransform(std::vector<uint8_t>& bytes, size_t data, const SerializedObjectEntry& transform)
{
    // Its row of the object table: path id, start, size, type, class.
    const uint32_t row[4] = {uint32_t(transform.pathID), uint32_t(size_t(transform.byteStart) - data),
                             uint32_t(transform.byteSize), uint32_t(transform.typeID)};
    for (size_t at = 0; at + 20 <= data; ++at)
        if (std::memcmp(&bytes[at], row, sizeof row) == 0 && bytes[at + 16] == 4 && bytes[at + 17] == 0)
        {
            bytes[at + 17] ^= 0x10;
            return true;
        }
    return false;
}

// The sample's mainData with transforms lost (LoseTransform), found through
// the file's own table: with `every`, each transform of the scene;
// otherwise the one of the 2D edge ground's game object (the edge collider
// names its game object, whose first component entry is the transform).
// `lost` counts them. Empty when the sample has no such transform.
std::vector<uint8_t> MainDataWithTransformsLost(bool every, size_t* lost)
{
    *lost = 0;
    std::vector<uint8_t> bytes = ReadBytes(std::string(KORVA_SAMPLE_BUNDLE) + "/Data/mainData");
    std::vector<std::vector<uint8_t>> storage;
    std::vector<uint8_t*> blocks;
    for (size_t at = 0; at < bytes.size(); at += 102400)
    {
        storage.emplace_back(bytes.begin() + at, bytes.begin() + std::min(bytes.size(), at + 102400));
        blocks.push_back(storage.back().data());
    }
    SerializedFile file;
    if (!file.InitializeMemoryBlocks("mainData", blocks.data(), uint32_t(bytes.size()), 0, 0))
        return {};
    // The data starts at the header's fourth big-endian word; the reader's
    // object starts count from the file's start, the table's from there.
    const size_t data = size_t(bytes[12]) << 24 | size_t(bytes[13]) << 16 | size_t(bytes[14]) << 8 | bytes[15];
    const SerializedObjectTable& objects = file.GetObjects();
    auto find = [&](int32_t pathID) -> const SerializedObjectEntry*
    {
        for (const SerializedObjectEntry& entry : objects)
            if (entry.pathID == pathID)
                return &entry;
        return nullptr;
    };
    if (every)
    {
        for (const SerializedObjectEntry& entry : objects)
            if (entry.classID == 4)
            {
                if (!LoseTransform(bytes, data, entry))
                    return {};
                ++*lost;
            }
        return *lost ? bytes : std::vector<uint8_t>();
    }
    for (const SerializedObjectEntry& edge : objects)
    {
        if (edge.classID != 68) // EdgeCollider2D
            continue;
        // m_GameObject (file 0, path id) first, then the game object's
        // component count and its (class, file, path id) entries.
        const SerializedObjectEntry* go = find(int32_t(LittleWord(bytes, size_t(edge.byteStart) + 4)));
        if (!go || go->classID != 1 || LittleWord(bytes, size_t(go->byteStart)) == 0 ||
            LittleWord(bytes, size_t(go->byteStart) + 4) != 4)
            continue;
        const SerializedObjectEntry* transform = find(int32_t(LittleWord(bytes, size_t(go->byteStart) + 12)));
        if (!transform || transform->classID != 4 || !LoseTransform(bytes, data, *transform))
            continue;
        *lost = 1;
        return bytes;
    }
    return {};
}
} // namespace

// A loaded game object that lost its transform (the object table names it
// as a class that does not exist) gets a new one before any component's
// load step runs: the 2D edge collider beside it reads it to make its
// shape, and the player runs the level to its end instead of crashing.
TEST(PlayerDamagedScene, AGameObjectThatLostItsTransformGetsOneBeforeItsCollidersLoad)
{
    size_t lost = 0;
    const std::vector<uint8_t> mutant = MainDataWithTransformsLost(false, &lost);
    ASSERT_FALSE(mutant.empty()) << "the sample has no edge ground with a transform";
    const std::string bundle = MakeTempFolder("korva-lost-transform-");
    ASSERT_EQ(0, std::system(("cp -r '" + std::string(KORVA_SAMPLE_BUNDLE) + "/.' '" + bundle + "/'").c_str()));
    WriteBytes(bundle + "/Data/mainData", mutant);
    std::string output;
    EXPECT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle, "-frames 5", &output)) << output;
    EXPECT_EQ(1u, CountConsoleLines(output, "Transform component could not be found on game object. Adding one!"))
        << output;
    EXPECT_NE(std::string::npos, output.find("Failed to load component (Transform)! Removing it!")) << output;
    EXPECT_NE(std::string::npos, output.find("FrameCounter started")) << output;
    std::system(("rm -rf '" + bundle + "'").c_str());
}

// Every game object of the scene loses its transform at once, parents and
// children alike: each gets a new one before the load steps, so every kind
// of component in the sample scene loads without the transform it was saved
// with, and the level runs its frames to the end.
TEST(PlayerDamagedScene, EveryGameObjectThatLostItsTransformGetsOneAndTheLevelRuns)
{
    size_t lost = 0;
    const std::vector<uint8_t> mutant = MainDataWithTransformsLost(true, &lost);
    ASSERT_GT(lost, 50u) << "the sample scene's transforms were not found";
    const std::string bundle = MakeTempFolder("korva-lost-transforms-");
    ASSERT_EQ(0, std::system(("cp -r '" + std::string(KORVA_SAMPLE_BUNDLE) + "/.' '" + bundle + "/'").c_str()));
    WriteBytes(bundle + "/Data/mainData", mutant);
    std::string output;
    EXPECT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle, "-frames 30", &output)) << output;
    EXPECT_EQ(lost, CountConsoleLines(output, "Transform component could not be found on game object. Adding one!"))
        << output;
    EXPECT_NE(std::string::npos, output.find("FrameCounter started")) << output;
    EXPECT_NE(std::string::npos, output.find("run loop finished after 30 display-link ticks")) << output;
    std::system(("rm -rf '" + bundle + "'").c_str());
}
