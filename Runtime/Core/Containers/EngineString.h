#pragma once

#include <string>

#include "Runtime/Core/Containers/LabelAllocator.h"

// The engine's byte string. Its storage lives under the "String" label; the
// TempAlloc and StaticString variants share the layout for formatted
// messages and long-lived texts.
typedef std::basic_string<char, std::char_traits<char>, LabelAllocator<char, kMemString>> EngineString;
typedef std::basic_string<char, std::char_traits<char>, LabelAllocator<char, kMemTempAlloc>> TempString;
typedef std::basic_string<char, std::char_traits<char>, LabelAllocator<char, kMemStaticString>> StaticString;

template <typename A>
inline std::string ToStdString(const std::basic_string<char, std::char_traits<char>, A>& s)
{
    return std::string(s.data(), s.size());
}
