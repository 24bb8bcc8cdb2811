#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

// Damages a stored object's bytes the way the mutation tests do: one to
// three whole words after the first 16 bytes (the component's references)
// become NaN, plus or minus infinity, the largest float or a random word,
// all drawn from the test's fixed-seed generator.
template <class Next> void MutateStoredWords(std::vector<uint8_t>& bytes, Next& next)
{
    if (bytes.size() <= 16)
        return;
    for (int k = 0, n = 1 + int(next() % 3); k < n; ++k)
    {
        const size_t at = 16 + (next() % (bytes.size() - 16)) / 4 * 4;
        const uint32_t values[] = {0x7FC00000u, 0x7F800000u, 0xFF800000u, 0x7F7FFFFFu, next()};
        const uint32_t v = values[next() % 5];
        if (at + 4 <= bytes.size())
            std::memcpy(&bytes[at], &v, 4);
    }
}
