/*
 * Checks the 32-bit and 64-bit Murmur hashes against fixed reference values, with two seeds each.
 * One test runs a table of inputs of different lengths, and the other repeats one of those inputs
 * at shifted addresses.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Utilities/Hash.h"

// Expected values come from murmur_reference.py beside this file, an
// independent reference written from the published algorithms.
namespace
{
struct HashCase
{
    std::string data;
    uint32_t murmur2Seeded;
    uint32_t murmur2Zero;
    uint64_t murmur64Seeded;
    uint64_t murmur64Zero;
};

// Includes a zero byte and bytes above 0x7F, so a hash that stopped at a terminator or
// sign-extended its input would give a different result.
std::string AllByteValues()
{
    std::string s(256, '\0');
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<char>(i);
    return s;
}

const uint64_t kParticleSeed = 0xdeadbeef186726feULL;

// The lengths cover whole blocks and leftover bytes. Murmur2 reads 4 bytes at a time and Murmur64A
// reads 8, so "abcdefg" is one block plus 3 bytes for the first and all leftover for the second,
// while "abcdefgh" leaves none for either. The 43-byte sentence leaves 3 bytes for both.
std::vector<HashCase> Cases()
{
    return {
        {"", 0xe37c4f59, 0x00000000, 0xe2ef2636501701d7ULL, 0x0000000000000000ULL},
        {"a", 0x541bc5c9, 0x0803888b, 0xe7ae88c30ef19c84ULL, 0x071717d2d36b6b11ULL},
        {"ab", 0x2c0e0366, 0x618515af, 0xedbf5745f8ec3e72ULL, 0x62be85b2fe53d1f8ULL},
        {"abc", 0x4e0e2aa7, 0x11589f67, 0x6aa39c2803351390ULL, 0x9cc9c33498a95efbULL},
        {"abcd", 0xbfd2bf11, 0x5c193c47, 0xc760f81aa96b33a6ULL, 0xec1044c45cc5097aULL},
        {"abcde", 0xac0d40a0, 0x3254454d, 0xde385b97b4493274ULL, 0x1182974836d6dbb7ULL},
        {"abcdefg", 0xc046415a, 0x362d0a55, 0x5e2502b839e939deULL, 0x241aa52b0a62005dULL},
        {"abcdefgh", 0xd5482ae4, 0x70a13d30, 0xb4b68593a0fdf3e4ULL, 0xafdb0257ff41aa98ULL},
        {"The quick brown fox jumps over the lazy dog", 0xe5809c92, 0x53e1b5e5, 0xab9988a88519b1e4ULL,
         0x5589ca33042a861bULL},
        {AllByteValues(), 0x01302fa4, 0x0aa4139c, 0x4f4cb7e0cb24b389ULL, 0xaeebf3780095c6c1ULL},
    };
}
} // namespace

TEST(Hash, MatchesTheReferenceValues)
{
    for (const HashCase& c : Cases())
    {
        SCOPED_TRACE("length " + std::to_string(c.data.size()));
        EXPECT_EQ(c.murmur2Seeded, ComputeMurmurHash2(c.data.data(), c.data.size(), kMurmurHash2Seed));
        EXPECT_EQ(c.murmur2Zero, ComputeMurmurHash2(c.data.data(), c.data.size(), 0));
        EXPECT_EQ(c.murmur64Seeded, ComputeMurmurHash64A(c.data.data(), c.data.size(), kParticleSeed));
        EXPECT_EQ(c.murmur64Zero, ComputeMurmurHash64A(c.data.data(), c.data.size(), 0));
    }
}

TEST(Hash, DoesNotDependOnTheAlignmentOfTheData)
{
    std::string text = "The quick brown fox jumps over the lazy dog";
    // The 8 spare bytes leave room for the largest shift: 43 bytes copied to offset 7 end at 50,
    // within the 51 available.
    std::vector<char> buffer(text.size() + 8);
    for (size_t offset = 0; offset < 8; ++offset)
    {
        std::memcpy(buffer.data() + offset, text.data(), text.size());
        EXPECT_EQ(0xe5809c92u, ComputeMurmurHash2(buffer.data() + offset, text.size(), kMurmurHash2Seed)) << offset;
        EXPECT_EQ(0xab9988a88519b1e4ULL, ComputeMurmurHash64A(buffer.data() + offset, text.size(), kParticleSeed))
            << offset;
    }
}
