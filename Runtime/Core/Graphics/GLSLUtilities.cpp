/*
 * Scans and edits GLSL text by plain character and substring matching, without parsing it. No
 * state is kept between calls: the caller passes a start position, and gets back a value, a new
 * position or the edited text. The version and preamble scanners share one white-space test.
 */
#include "Runtime/Core/Graphics/GLSLUtilities.h"

#include <cstdlib>
#include <cstring>

namespace
{
inline bool IsGLSLWhiteSpace(char c)
{
    return (c >= 9 && c <= 13) || c == 32;
}

size_t SkipWhiteSpace(const EngineString& s, size_t pos)
{
    while (pos < s.size() && IsGLSLWhiteSpace(s[pos]))
        ++pos;
    return pos;
}
} // namespace

int GetGLSLVersion(const EngineString& source, size_t start)
{
    size_t pos = SkipWhiteSpace(source, start);
    if (pos >= source.size() || source[pos] != '#')
        return 0;
    // White space is skipped on both sides of the '#', so "  # version 300 es" is accepted and
    // yields 300, atoi stopping at the first non-digit.
    pos = SkipWhiteSpace(source, pos + 1);
    if (source.compare(pos, 7, "version") != 0)
        return 0;
    pos = SkipWhiteSpace(source, pos + 7);
    return std::atoi(source.c_str() + pos);
}

size_t SkipGLSLPreamble(const EngineString& source, size_t start)
{
    size_t pos = start;
    for (;;)
    {
        pos = SkipWhiteSpace(source, pos);
        if (pos >= source.size() || source[pos] != '#')
            break;
        // Stops on the line end itself, which the next round skips as white space.
        while (pos < source.size() && source[pos] != '\r' && source[pos] != '\n')
            ++pos;
    }
    return pos < source.size() ? pos : source.size();
}

bool HasRoomForVarying(const EngineString& source, int maxVaryingVectors)
{
    int count = 0;
    size_t pos = source.find("varying ");
    while (pos != EngineString::npos)
    {
        ++count;
        pos = source.find("varying ", pos + 7);
    }
    return 2 + count <= maxVaryingVectors;
}

bool IsArrayUniformName(const char* name, int length, int arraySize, bool* outIsElementZero)
{
    // At least four characters are required, so a bare "[0]" without a name does not count.
    const bool elementZero = length >= 4 && std::strncmp(name + length - 3, "[0]", 3) == 0;
    if (outIsElementZero)
        *outIsElementZero = elementZero;
    return arraySize > 1 || elementZero;
}

bool SkipPastStatement(const EngineString& source, size_t& position)
{
    const size_t semicolon = source.find(';', position);
    // npos + 1 would wrap to 0 and send the caller back to the start, hence the separate case.
    position = semicolon == EngineString::npos ? source.size() : semicolon + 1;
    while (position < source.size() && (source[position] == '\r' || source[position] == '\n'))
        ++position;
    return position < source.size();
}

void ReplaceAllInString(EngineString& text, const EngineString& find, const EngineString& replacement, size_t start)
{
    // An empty pattern matches at every position, so the loop below would keep inserting.
    if (find.empty())
        return;
    size_t pos = text.find(find, start);
    while (pos != EngineString::npos)
    {
        text.replace(pos, find.size(), replacement);
        pos = text.find(find, pos + replacement.size());
    }
}
