#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Mono/ScriptingInvocation.h"
#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"

// The expected draws below were computed outside the engine, with Python,
// from the generator's definition: seeding x = s, y = x * 1812433253 + 1, and
// so on; a xorshift128 step; a unit draw of the low 23 bits times the float
// 0x34000001 in single precision.
namespace
{
std::string DrawText(int seed, const char* operations)
{
    ScriptingArgumentList arguments;
    arguments.AddInt(seed);
    arguments.AddString(operations);
    return CallStaticString("RandomProbes", "Draws", &arguments);
}

// Every number the calls answered, vector components one by one.
std::vector<double> Draws(int seed, const char* operations)
{
    std::string text = DrawText(seed, operations);
    for (char& c : text)
        if (c == ',')
            c = ' ';
    std::istringstream in(text);
    std::vector<double> numbers;
    std::string token;
    while (in >> token)
    {
        char* end = nullptr;
        numbers.push_back(std::strtod(token.c_str(), &end));
        EXPECT_EQ('\0', *end) << token << " in " << text;
    }
    return numbers;
}
} // namespace

TEST(RandomBindings, AFixedSeedGivesTheSpecifiedSequence)
{
    struct Case
    {
        int seed;
        const char* operations;
        std::vector<float> expected; // exact in single precision
    };
    const Case cases[] = {
        // Seed 0 leaves the state (0, 1, 1812433254, 1900727103).
        {0, "seed value", {0.0f, 0.5841396450996399f}},
        {42,
         "seed value range:1:2 range:2:1 int:0:10 int:5:2 int:-2147483648:2147483647 seed",
         {42.0f, 0.0008577109547331929f, 1.5822455883026123f, 1.6763434410095215f, 7.0f, 3.0f, -355320716.0f, 42.0f}},
        // The seed reads the seed as last set, not the state the draws moved,
        // and reading it takes no draw.
        {42, "seed value seed value", {42.0f, 0.0008577109547331929f, 42.0f, 0.41775447130203247f}},
        // Equal bounds give the bound and take no draw: the state is unchanged.
        {7, "int:3:3 seed oldint:5:5 seed range:5:5", {3.0f, 7.0f, 5.0f, 7.0f, 5.0f}},
        {7, "int:0:1 int:0:1 int:0:1", {0.0f, 0.0f, 0.0f}},
        // A first draw whose low 23 bits are all set is exactly 1, so the
        // minimum of a range is reachable; one with none set is 0, which
        // gives the maximum.
        {7597963, "value", {1.0f}},
        {7597963, "range:1:2", {1.0f}},
        {7597963, "oldrange:1:2", {1.0f}},
        {3351175, "value", {0.0f}},
        {3351175, "range:0:1", {1.0f}},
    };
    for (const Case& c : cases)
    {
        const std::vector<double> got = Draws(c.seed, c.operations);
        ASSERT_EQ(c.expected.size(), got.size()) << c.seed << " " << c.operations;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(c.expected[i], float(got[i])) << c.seed << " " << c.operations << " #" << i;
    }
}

TEST(RandomBindings, PointsAndRotationsFollowTheirFormulas)
{
    const char* operations = "value range:1:2 range:2:1 int:0:10 int:5:2 int:-2147483648:2147483647 sphere ball "
                             "circle rotation uniform";
    const std::vector<double> expected = {
        0.0008577109547331929, 1.5822455883026123, 1.6763434410095215, 7, 3, -355320716,
        // on the unit sphere, inside the unit ball, inside the unit circle
        -0.959173018747291, -0.2654572071778952, -0.09756839275360107, -0.28071135854055734, 0.27667598875604277,
        0.8948657956521863, 0.3857287444689485, 0.25036879933355816,
        // rotation, uniform rotation (w not negative)
        0.21901326338354143, 0.49632452232323526, 0.7912163958996933, 0.2822618887880609, -0.0261517141071786,
        -0.9394653655183666, 0.15134624417000736, 0.30629271819018283};
    const std::vector<double> got = Draws(42, operations);
    ASSERT_EQ(expected.size(), got.size()) << DrawText(42, operations);
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(expected[i], got[i], 2e-6) << "#" << i;
    // The same seed gives the same draws of every kind.
    EXPECT_EQ(DrawText(42, operations), DrawText(42, operations));
}

TEST(RandomBindings, RangesStayInsideTheirBounds)
{
    // Many draws from one seed: min < max excludes max for integers, min > max
    // counts down from min; float ranges stay between the bounds.
    const std::vector<double> ints = Draws(1234, "int:0:3 int:0:3 int:0:3 int:0:3 int:0:3 int:0:3 int:0:3 int:0:3 "
                                                 "int:5:2 int:5:2 int:5:2 int:5:2 int:5:2 int:5:2 int:5:2 int:5:2");
    ASSERT_EQ(16u, ints.size());
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_TRUE(ints[i] >= 0 && ints[i] <= 2) << ints[i];
        EXPECT_TRUE(ints[i + 8] >= 3 && ints[i + 8] <= 5) << ints[i + 8];
    }
    const std::vector<double> floats = Draws(99, "range:2:1 range:2:1 range:2:1 range:2:1 sphere sphere circle");
    ASSERT_EQ(4u + 3 + 3 + 2, floats.size());
    for (size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(floats[i] >= 1.0 && floats[i] <= 2.0) << floats[i];
    for (size_t at : {4u, 7u})
        EXPECT_NEAR(
            1.0, std::sqrt(floats[at] * floats[at] + floats[at + 1] * floats[at + 1] + floats[at + 2] * floats[at + 2]),
            1e-5);
    EXPECT_LE(floats[10] * floats[10] + floats[11] * floats[11], 1.0 + 1e-6);
}
