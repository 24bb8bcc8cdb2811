#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Textures/ETC2Decoder.h"
#include "Runtime/Textures/TextureDecompression.h"
#include "Tests/Textures/MesaETC2Oracle.h"

namespace
{
// Runs this one test again in a fresh process without the ES 2.0 version
// cap the test executable sets (Tests/GLES2Environment.cpp), and reports its
// exit status.
int RunUncapped(const char* testName)
{
    const pid_t child = fork();
    if (child == 0)
    {
        unsetenv("MESA_GLES_VERSION_OVERRIDE");
        setenv("KORVA_TEST_GLES_UNCAPPED", "1", 1);
        const std::string filter = std::string("--gtest_filter=") + testName;
        execl("/proc/self/exe", "/proc/self/exe", filter.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<uint8_t> RandomBlocks(size_t bytes, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> data(bytes);
    for (uint8_t& b : data)
        b = uint8_t(random());
    return data;
}

// A colour block in the differential layout whose blue overflows (planar).
void MakePlanarBlock(uint8_t* block)
{
    // Red 0 with delta 0, green 0 with delta 0, blue 31 with delta +1.
    const uint64_t high = (uint64_t(0) << 27) | (uint64_t(31) << 11) | (uint64_t(1) << 8) | 2u;
    const uint64_t value = high << 32 | 0x12345678u;
    for (int i = 0; i < 8; ++i)
        block[i] = uint8_t(value >> (56 - 8 * i));
}
} // namespace

TEST(ETC2Decoder, MatchesMesaOnEveryMode)
{
    if (std::getenv("MESA_GLES_VERSION_OVERRIDE"))
    {
        EXPECT_EQ(0, RunUncapped("ETC2Decoder.MatchesMesaOnEveryMode"));
        return;
    }
    MesaETC2Oracle mesa;
    ASSERT_TRUE(mesa.Ready()) << mesa.Error();
    struct Case
    {
        int format;
        GLenum glFormat;
        int blockBytes;
        int width, height;
        void (*decode)(uint8_t*, const uint8_t*, int, int, int);
    } cases[] = {
        {45, GL_COMPRESSED_RGB8_ETC2, 8, 64, 64, &DecodeETC2RGBImage},
        {46, GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 8, 64, 64, &DecodeETC2RGBA1Image},
        {47, GL_COMPRESSED_RGBA8_ETC2_EAC, 16, 64, 64, &DecodeETC2RGBA8Image},
        // Edge blocks cut by the image.
        {45, GL_COMPRESSED_RGB8_ETC2, 8, 13, 7, &DecodeETC2RGBImage},
        {47, GL_COMPRESSED_RGBA8_ETC2_EAC, 16, 6, 10, &DecodeETC2RGBA8Image},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " " << c.width << "x" << c.height);
        const size_t blocks = size_t((c.width + 3) / 4) * ((c.height + 3) / 4);
        // Random bits reach every mode (individual, differential, T, H and
        // planar, with and without the opaque flag); one planar block is
        // placed explicitly.
        std::vector<uint8_t> data = RandomBlocks(blocks * c.blockBytes, unsigned(c.format * 131 + c.width));
        MakePlanarBlock(&data[c.blockBytes - 8]);
        std::vector<uint8_t> expected;
        ASSERT_TRUE(mesa.Decode(c.glFormat, data.data(), data.size(), c.width, c.height, expected));
        std::vector<uint8_t> decoded(size_t(c.width) * c.height * 4, 0xAB);
        c.decode(decoded.data(), data.data(), c.width, c.height, 0);
        int mismatches = 0;
        for (size_t i = 0; i < decoded.size(); i += 4)
            if (std::memcmp(&decoded[i], &expected[i], 4) != 0 && ++mismatches <= 3)
                ADD_FAILURE() << "pixel " << i / 4 << ": " << int(decoded[i]) << "," << int(decoded[i + 1]) << ","
                              << int(decoded[i + 2]) << "," << int(decoded[i + 3]) << " vs Mesa " << int(expected[i])
                              << "," << int(expected[i + 1]) << "," << int(expected[i + 2]) << ","
                              << int(expected[i + 3]);
        EXPECT_EQ(0, mismatches);
    }
}

TEST(ETC2Decoder, BlockRulesAndImageEdges)
{
    // A 5x5 image reads 2x2 blocks and writes only its 25 pixels.
    std::vector<uint8_t> blocks = RandomBlocks(4 * 8, 7);
    std::vector<uint8_t> out(5 * 5 * 4 + 64, 0xEE);
    DecodeETC2RGBImage(out.data(), blocks.data(), 5, 5);
    for (size_t i = 5 * 5 * 4; i < out.size(); ++i)
        ASSERT_EQ(0xEE, out[i]) << "written past the image at byte " << i;
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(255, out[i * 4 + 3]);

    // Punch-through with the opaque flag clear and every index (1, 0):
    // sixteen transparent black pixels.
    uint8_t rgb[48], alpha[16];
    const uint32_t differentialNoFlag = (16u << 27) | (16u << 19) | (16u << 11);
    DecodeETC2Block(differentialNoFlag, 0xFFFF0000u, rgb, alpha, true);
    for (int k = 0; k < 16; ++k)
    {
        EXPECT_EQ(0, alpha[k]);
        EXPECT_EQ(0, rgb[k * 3] | rgb[k * 3 + 1] | rgb[k * 3 + 2]);
    }
    // A planar block decoded with punch-through is fully opaque.
    uint8_t planar[8];
    MakePlanarBlock(planar);
    std::vector<uint8_t> planarOut(16 * 4);
    DecodeETC2RGBA1Image(planarOut.data(), planar, 4, 4);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(255, planarOut[k * 4 + 3]);

    // EAC with multiplier 0: alpha is the base everywhere.
    uint8_t eac[8] = {77, 0x0B, 0xFF, 0x12, 0x34, 0x56, 0x78, 0x9A};
    DecodeEACAlphaBlock(eac, alpha);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(77, alpha[k]);
}

TEST(ETC2Decoder, DispatchedByFormatWithRowStride)
{
    // Through the one entry point, into rows wider than the image; DXT is
    // not decoded there and leaves the destination untouched.
    std::vector<uint8_t> blocks = RandomBlocks(16, 3);
    std::vector<uint8_t> wide(8 * 4 * 4, 0xEE), tight(4 * 4 * 4);
    ASSERT_TRUE(DecompressTextureBlocks(47, 4, 4, blocks.data(), 8, 4, wide.data()));
    DecodeETC2RGBA8Image(tight.data(), blocks.data(), 4, 4);
    for (int y = 0; y < 4; ++y)
    {
        EXPECT_EQ(0, std::memcmp(&wide[y * 8 * 4], &tight[y * 4 * 4], 16));
        EXPECT_EQ(0xEE, wide[y * 8 * 4 + 16]);
    }
    std::vector<uint8_t> untouched(64, 0x55);
    EXPECT_FALSE(DecompressTextureBlocks(10, 4, 4, blocks.data(), 4, 4, untouched.data()));
    EXPECT_EQ(std::vector<uint8_t>(64, 0x55), untouched);
}
