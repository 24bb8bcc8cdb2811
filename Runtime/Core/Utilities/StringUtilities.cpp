/*
 * Provides formatting, comparison and conversion helpers for C strings and raw bytes. The variadic
 * formatter and the integer printer both go through VFormatString and share its fixed buffer
 * limit. Pointer arguments are used without a null check, except for the optional consumed count.
 */
#include "Runtime/Core/Utilities/StringUtilities.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
const size_t kFormatBufferSize = 10240;
const char kHexDigits[] = "0123456789abcdef";

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

EngineString VFormatString(const char* format, va_list args)
{
    char buffer[kFormatBufferSize];
    int written = std::vsnprintf(buffer, kFormatBufferSize, format, args);
    if (written < 0)
        return EngineString();
    // vsnprintf returns the length the full text would have had. Longer output is cut to the 10239
    // characters that fit before the NUL.
    size_t length =
        static_cast<size_t>(written) < kFormatBufferSize ? static_cast<size_t>(written) : kFormatBufferSize - 1;
    return EngineString(buffer, length);
}

EngineString FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    EngineString result = VFormatString(format, args);
    va_end(args);
    return result;
}

EngineString ConcatenateStrings(const char* a, const char* b)
{
    size_t lengthA = std::strlen(a);
    size_t lengthB = std::strlen(b);
    EngineString result;
    result.reserve(lengthA + lengthB);
    result.append(a, lengthA);
    result.append(b, lengthB);
    return result;
}

bool StartsWith(const char* text, const char* prefix)
{
    while (*prefix != '\0')
    {
        if (*text != *prefix)
            return false;
        ++text;
        ++prefix;
    }
    return true;
}

int CompareCaseInsensitive(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        // Comparing as signed char gives the same order on every platform: bytes from 0x80 up are
        // negative and sort before ASCII.
        signed char ca = static_cast<signed char>(ToLowerAscii(*a));
        signed char cb = static_cast<signed char>(ToLowerAscii(*b));
        if (ca != cb)
            return ca - cb;
        if (ca == 0)
            return 0;
    }
}

// Returns the difference of the first unequal bytes, not just -1 or 1: "ab" against "abc" gives 0
// - 99 = -99.
int CompareStrings(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        signed char ca = static_cast<signed char>(*a);
        signed char cb = static_cast<signed char>(*b);
        if (ca != cb)
            return ca - cb;
        if (ca == 0)
            return 0;
    }
}

long StringToInt(const char* text)
{
    // As strtol does, this skips leading white space, stops at the first non-digit and gives 0
    // when there is no number.
    return std::strtol(text, nullptr, 10);
}

EngineString IntToString(int value)
{
    return FormatString("%i", value);
}

// Reads an optional sign, digits and a fraction, without white space or exponents: "1e3" gives 1
// with one character consumed. The decimal separator is a point whatever the locale.
float SimpleStringToFloat(const char* text, int* consumed)
{
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    const char* digitsStart = p;
    double value = 0.0;
    while (*p >= '0' && *p <= '9')
    {
        value = value * 10.0 + (*p - '0');
        ++p;
    }
    bool anyDigit = p != digitsStart;
    // A point needs a digit on at least one side: "5." consumes 2 characters and ".5" is 0.5, but
    // a lone "." is no number.
    if (*p == '.' && (anyDigit || (p[1] >= '0' && p[1] <= '9')))
    {
        ++p;
        double factor = 0.1;
        while (*p >= '0' && *p <= '9')
        {
            value += (*p - '0') * factor;
            factor *= 0.1;
            ++p;
            anyDigit = true;
        }
    }
    if (!anyDigit)
        p = digitsStart; // no number: only the sign counts as consumed
    if (consumed)
        *consumed = static_cast<int>(p - text);
    return static_cast<float>(negative ? -value : value);
}

bool HexStringToBytes(const char* text, size_t count, void* out)
{
    unsigned char* bytes = static_cast<unsigned char*>(out);
    // Reads exactly 2 * count digits and ignores what follows: "7fA0" with count 2 gives 0x7F,
    // 0xA0. On failure the bytes already written stay in out.
    for (size_t i = 0; i < count; ++i)
    {
        // The high digit is checked before the low one is read, so a text
        // that ends early is never read past its terminating NUL.
        int high = HexDigitValue(text[2 * i]);
        if (high < 0)
            return false;
        int low = HexDigitValue(text[2 * i + 1]);
        if (low < 0)
            return false;
        bytes[i] = static_cast<unsigned char>((high << 4) | low);
    }
    return true;
}

// Writes 2 * count characters, high nibble first, and no terminating NUL; out must have room for
// them.
void BytesToHexText(const void* bytes, size_t count, char* out)
{
    const unsigned char* in = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < count; ++i)
    {
        out[2 * i] = kHexDigits[in[i] >> 4];
        out[2 * i + 1] = kHexDigits[in[i] & 0xF];
    }
}

EngineString BytesToHexString(const void* bytes, size_t count)
{
    EngineString result(2 * count, '\0');
    BytesToHexText(bytes, count, &result[0]);
    return result;
}
