/*
 * Each test runs one static method of the script class TerrainProbes and compares the single
 * string it returns. That string joins several cases with semicolons and shows a raised exception
 * as its type and message, so one changed case or wording fails the whole comparison. The fixture
 * then calls DestroyMade on the same script class.
 */
#include <gtest/gtest.h>

#include <string>

#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"

// Terrains, their data and records as scripts use them, on the real runtime.
namespace
{
class ScriptedTerrainTest : public ::testing::Test
{
protected:
    // gtest runs this after a failed check too, so the clean-up does not depend on the test
    // passing.
    void TearDown() override { CallStatic("TerrainProbes", "DestroyMade"); }
};
} // namespace

TEST_F(ScriptedTerrainTest, RecordDefaultsAndTreeColours)
{
    // The colours are byte values over 255, shortened to four digits: 0.2627 is 67/255 and 0.498
    // is 127/255.
    EXPECT_EQ("detail 0.2627,0.9765,0.1647,1 0.8039,0.7373,0.102,1 1 2 1 2 0.1 0.1 2 False; splat 15,15 0,0; tree "
              "True 0; color 1,0,0.498,1",
              CallStaticString("TerrainProbes", "Records"));
}

TEST_F(ScriptedTerrainTest, HeightAndAlphamapBlocksAreChecked)
{
    // The size in a write error is base plus block size. The negative case reports 2x2, which
    // would fit into 33x33, so the sum alone cannot refuse it. The full read gives 33 * 33 = 1089
    // heights.
    EXPECT_EQ("33x33 resolution 33; inside ok 0.5; past Exception:X or Y base out of bounds. Setting up to 34x2 while "
              "map size is 33x33; negative Exception:X or Y base out of bounds. Setting up to 2x2 while map size is "
              "33x33; null NullReferenceException:Object reference not set to an instance of an object.; wide read "
              "KorvaException:Trying to access out-of-bounds terrain height information.; negative read "
              "KorvaException:Trying to access out-of-bounds terrain height information.; full read 1089; layers "
              "Exception:Float array size wrong (layers should be 0); alphamap textures 0",
              CallStaticString("TerrainProbes", "HeightChecks"));
}

TEST_F(ScriptedTerrainTest, TreeArraysAreCopiesAndValidated)
{
    EXPECT_EQ("validated 1,0,0.5 index 1; null element NullReferenceException:(null) kept 2; null list 0; null "
              "instances NullReferenceException:(null)",
              CallStaticString("TerrainProbes", "TreeArrays"));
}

TEST_F(ScriptedTerrainTest, SettingsReachTheInstance)
{
    EXPECT_EQ("tree distance 5000 -> 300; density 1; lightmap size 1024; lightmap index 2; splatmap 250; active True "
              "1; disabled True 0",
              CallStaticString("TerrainProbes", "Settings"));
}

// The player keeps no static flag (its setter stores nothing), so the new
// terrain object reads back as not static.
TEST_F(ScriptedTerrainTest, SampleHeightIsAboveTheTerrainsOwnPosition)
{
    EXPECT_EQ("flat 0; ridge 5; static False; collider data True; user True",
              CallStaticString("TerrainProbes", "SampleHeight"));
}

TEST_F(ScriptedTerrainTest, DetailLayerBlocksAreChecked)
{
    // A detail write past the edge raises the same KorvaException as the reads, unlike the height
    // writes, which raise a plain Exception.
    EXPECT_EQ("back 3; huge read KorvaException:Trying to access out-of-bounds terrain height information.; negative "
              "read KorvaException:Trying to access out-of-bounds terrain height information.; past write "
              "KorvaException:Trying to access out-of-bounds terrain height information. kept 0",
              CallStaticString("TerrainProbes", "DetailChecks"));
}

TEST_F(ScriptedTerrainTest, ADestroyedTerrainIsNotUsedAgain)
{
    EXPECT_EQ("before 123; after NullReferenceException:", CallStaticString("TerrainProbes", "DestroyedTerrain"));
}
