#include "Runtime/Core/Utilities/PlatformString.h"

#include <cstdint>

#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
// Converts into buffer (at least 3 bytes per code unit); returns the byte
// count, or -1 when the text is not valid UTF-16.
long ConvertToUTF8(const char16_t* units, size_t count, char* buffer)
{
    char* out = buffer;
    for (size_t i = 0; i < count; ++i)
    {
        uint32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF)
        {
            if (i + 1 >= count || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
                return -1;
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        }
        else if (c >= 0xDC00 && c <= 0xDFFF)
        {
            return -1;
        }

        if (c < 0x80)
        {
            *out++ = static_cast<char>(c);
        }
        else if (c < 0x800)
        {
            *out++ = static_cast<char>(0xC0 | (c >> 6));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            *out++ = static_cast<char>(0xE0 | (c >> 12));
            *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        }
        else
        {
            *out++ = static_cast<char>(0xF0 | (c >> 18));
            *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out - buffer;
}

const size_t kStackBufferLimit = 2000;
} // namespace

EngineString CFStringToString(const PlatformString* string)
{
    if (string == nullptr)
        return EngineString();
    return UTF16ToUTF8(string->data(), string->size());
}

EngineString UTF16ToUTF8(const char16_t* units, size_t count)
{
    // The largest UTF-8 form of n UTF-16 units is 3n bytes (a surrogate pair
    // of two units becomes four bytes); 16 bytes of slack as the platform's
    // own conversion keeps.
    size_t size = count * 3 + 16;
    char stackBuffer[kStackBufferLimit];
    char* buffer = stackBuffer;
    if (size >= kStackBufferLimit)
    {
        buffer = static_cast<char*>(KORVA_MALLOC(kMemString, size));
        if (buffer == nullptr)
            return EngineString();
    }

    long length = ConvertToUTF8(units, count, buffer);
    EngineString result;
    if (length >= 0)
        result.assign(buffer, static_cast<size_t>(length));

    if (buffer != stackBuffer)
        KORVA_FREE(kMemString, buffer);
    return result;
}
