#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

#include "Runtime/Core/Containers/EngineString.h"

// Small text routines shared by the whole engine. Comparisons fold ASCII case
// only: 'A'..'Z' become 'a'..'z', every other byte compares as it is.

inline char ToLowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c;
}

// printf-style formatting into a 10240-byte buffer; longer output is cut to
// fit (the buffer keeps its terminating NUL).
EngineString FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
EngineString VFormatString(const char* format, va_list args);

EngineString ConcatenateStrings(const char* a, const char* b);

// True when text begins with the whole prefix; an empty prefix always matches.
bool StartsWith(const char* text, const char* prefix);
inline bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Folded a minus folded b at the first difference (both as signed bytes), 0
// when both texts end together.
int CompareCaseInsensitive(const char* a, const char* b);
inline int CompareCaseInsensitive(const std::string& a, const std::string& b)
{
    return CompareCaseInsensitive(a.c_str(), b.c_str());
}
// The same without folding.
int CompareStrings(const char* a, const char* b);

// The platform's decimal conversion (leading blanks and a sign allowed, stops
// at the first non-digit, 0 when there is none).
long StringToInt(const char* text);
inline long StringToInt(const std::string& text)
{
    return StringToInt(text.c_str());
}
EngineString IntToString(int value);

// Optional sign, digits, optional "." and fraction digits; no exponent. The
// count of characters used goes to *consumed when given.
float SimpleStringToFloat(const char* text, int* consumed);

// Decodes 2 * count hex digits (high digit first) into count bytes. Returns
// false, leaving the bytes from the first bad pair on unwritten, when the text
// ends early or holds a character that is not a hex digit.
bool HexStringToBytes(const char* text, size_t count, void* out);

// Two lower-case hex digits per byte, high digit first. BytesToHexText writes
// 2 * count characters to out (no terminating NUL).
void BytesToHexText(const void* bytes, size_t count, char* out);
EngineString BytesToHexString(const void* bytes, size_t count);
