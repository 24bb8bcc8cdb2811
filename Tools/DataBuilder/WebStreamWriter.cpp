/*
 * Packs named byte blocks into one stream: a directory and the aligned entries form the content,
 * which is stored as it is or LZMA-compressed behind a header. Sizes and offsets that are known
 * only later are first written as zero and patched once the bytes before them are final. Numbers
 * are big-endian, except for the size inside the LZMA block.
 */
#include "Tools/DataBuilder/WebStreamWriter.h"

#include <cstdlib>

extern "C"
{
#include <lzma/LzmaEnc.h>
}

namespace
{
// Appends the highest byte first: 0x01020304 becomes 01 02 03 04.
void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

// The zero byte ends the text for the reader, so a text must not contain one itself.
void PutText(std::vector<uint8_t>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// Overwrites four bytes that must already exist; the vector does not grow here.
void SetU32(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + size_t(i)] = uint8_t(value >> (24 - 8 * i));
}

void* EncoderAlloc(void*, size_t size)
{
    return std::malloc(size);
}

void EncoderFree(void*, void* address)
{
    std::free(address);
}

ISzAlloc s_EncoderAllocator = {&EncoderAlloc, &EncoderFree};
} // namespace

// Offsets count from the start of the content. A single entry named "a" makes a directory of 4 + 2
// + 4 + 4 = 14 bytes, so its data starts at 16, and 16 is patched in at byte 6.
std::vector<uint8_t> BuildStreamContent(const std::vector<WebStreamEntry>& entries, uint32_t* directorySize)
{
    std::vector<uint8_t> directory;
    PutU32(directory, uint32_t(entries.size()));
    std::vector<size_t> offsetFields;
    for (const WebStreamEntry& entry : entries)
    {
        PutText(directory, entry.name);
        // The content begins as a copy of the directory, so this position is valid there too.
        offsetFields.push_back(directory.size());
        PutU32(directory, 0);
        PutU32(directory, uint32_t(entry.bytes.size()));
    }
    if (directorySize)
        *directorySize = uint32_t(directory.size());
    // Serialised files align their fields to their own start, and the
    // reader keeps positions absolute: every entry starts on a 16-byte
    // boundary of the content (and the header is padded to one as well), so
    // that an entry read in place from a bundle file is aligned as written.
    std::vector<uint8_t> content = directory;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        // Rounds up to a multiple of 16: 37 becomes 48, and 48 stays 48.
        content.resize((content.size() + 15) & ~size_t(15), 0);
        SetU32(content, offsetFields[i], uint32_t(content.size()));
        content.insert(content.end(), entries[i].bytes.begin(), entries[i].bytes.end());
    }
    return content;
}

bool CompressLzma(const std::vector<uint8_t>& input, uint32_t dictionarySize, std::vector<uint8_t>& output)
{
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.dictSize = dictionarySize;
    // Data that does not compress can grow, so the buffer is larger than the input: 300 bytes get
    // 300 + 100 + 128 = 528.
    SizeT destLength = input.size() + input.size() / 3 + 128;
    output.assign(13 + destLength, 0);
    SizeT propsSize = 5;
    // The encoder writes its data after the 13 header bytes and its properties at the start. No
    // end mark is asked for, so a decoder needs the size field to know where to stop.
    SRes result = LzmaEncode(output.data() + 13, &destLength, input.data(), input.size(), &props, output.data(),
                             &propsSize, 0, nullptr, &s_EncoderAllocator, &s_EncoderAllocator);
    if (result != SZ_OK || propsSize != 5)
        return false;
    uint64_t size = input.size();
    // Lowest byte first: 300 is stored as 2C 01 and six zeros.
    for (int i = 0; i < 8; ++i)
        output[5 + size_t(i)] = uint8_t(size >> (8 * i));
    // The encoder has set destLength to the bytes it really wrote, so the spare room is cut off.
    output.resize(13 + destLength);
    return true;
}

bool WriteWebStream(const std::vector<WebStreamEntry>& entries, const WebStreamWriteOptions& options,
                    std::vector<uint8_t>& stream, std::string& error)
{
    if (options.version < 1 || options.version > 3)
    {
        error = "stream version " + std::to_string(options.version) + " is not 1, 2 or 3";
        return false;
    }
    uint32_t directorySize = 0;
    std::vector<uint8_t> content = BuildStreamContent(entries, &directorySize);
    std::vector<uint8_t> body;
    if (options.compressed)
    {
        if (!CompressLzma(content, options.dictionarySize, body))
        {
            error = "the LZMA encoder failed";
            return false;
        }
    }
    else
        body = content;

    std::vector<uint8_t> header;
    PutText(header, options.compressed ? "KorvaWeb" : "KorvaRaw");
    PutU32(header, options.version);
    PutText(header, options.firstVersion);
    PutText(header, options.secondVersion);
    PutU32(header, 0);
    size_t headerSizeField = header.size();
    PutU32(header, 0);
    PutU32(header, 1); // levels required
    PutU32(header, 1); // level count
    PutU32(header, uint32_t(body.size()));
    PutU32(header, uint32_t(content.size()));
    // In version 1 no field follows here; the patch below is under the same condition and then
    // leaves the header alone.
    size_t completeSizeField = header.size();
    if (options.version >= 2)
        PutU32(header, 0);
    if (options.version >= 3)
        PutU32(header, directorySize);
    // Padding comes before the patches because both sizes include it. With the default options the
    // fields take 53 bytes, so the header becomes 64 and the body starts there.
    header.resize((header.size() + 15) & ~size_t(15), 0);
    SetU32(header, headerSizeField, uint32_t(header.size()));
    if (options.version >= 2)
        SetU32(header, completeSizeField, uint32_t(header.size() + body.size()));
    stream = header;
    stream.insert(stream.end(), body.begin(), body.end());
    return true;
}
