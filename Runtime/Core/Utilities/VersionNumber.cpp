#include "Runtime/Core/Utilities/VersionNumber.h"

#include <cstring>

namespace
{
int ReleaseTypeOfLetter(char letter)
{
    switch (letter)
    {
    case 'd':
    case 'D':
        return 1;
    case 'a':
    case 'A':
        return 2;
    case 'b':
    case 'B':
        return 3;
    case 'f':
    case 'F':
    case 'r':
    case 'R':
        return 4;
    default:
        return 0;
    }
}

// One decimal digit of value as a nibble. Characters are taken as digits
// without checks, so value may be out of range; the mask keeps every field
// inside its own bits whatever the text held.
uint32_t Digit(int value, int power)
{
    for (int i = 0; i < power; ++i)
        value /= 10;
    return static_cast<uint32_t>(value % 10) & 0xF;
}
} // namespace

uint32_t VersionStringToNumber(const char* text)
{
    size_t length = std::strlen(text);
    if (length == 0)
        return 0;

    size_t i = 0;
    int major = text[i++] - '0';
    if (i < length && text[i] >= '0' && text[i] <= '9')
        major = major * 10 + (text[i++] - '0');

    int minor = 0;
    int patch = 0;
    int releaseType = 4;
    int build = 0;

    bool ended = false;
    if (i < length && text[i] == '.')
    {
        ++i;
        if (i < length)
            minor = text[i++] - '0';
        else
            ended = true;
    }
    if (!ended && i < length && text[i] == '.')
    {
        ++i;
        if (i < length)
            patch = text[i++] - '0';
        else
            ended = true;
    }
    if (!ended && i < length)
    {
        releaseType = ReleaseTypeOfLetter(text[i++]);
        for (int n = 0; n < 3 && i < length; ++n)
            build = build * 10 + (text[i++] - '0');
    }

    return (Digit(major, 1) << 28) | (Digit(major, 0) << 24) | (Digit(minor, 0) << 20) | (Digit(patch, 0) << 16) |
           ((static_cast<uint32_t>(releaseType) & 0x7) << 13) | (Digit(build, 2) << 8) | (Digit(build, 1) << 4) |
           Digit(build, 0);
}
