#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One file of a stream's directory and its bytes.
struct WebStreamEntry
{
    std::string name;
    std::vector<uint8_t> bytes;
};

struct WebStreamWriteOptions
{
    // "KorvaWeb" (LZMA body) when true, "KorvaRaw" otherwise.
    bool compressed = false;
    // 1: no complete size; 2: with the complete size; 3: also the directory
    // block size (the layout bundle files are opened in place with).
    uint32_t version = 3;
    // Kept, not read, by the player. Bundle files are opened in place from
    // their first 43 bytes, which must reach the level count: the two texts
    // together take at most 14 bytes with their zero bytes.
    std::string firstVersion = "1";
    std::string secondVersion = "korva";
    uint32_t dictionarySize = 1u << 23;
};

// The uncompressed content: the directory (count, then name, offset, size
// per entry, big-endian) followed by every entry's bytes.
std::vector<uint8_t> BuildStreamContent(const std::vector<WebStreamEntry>& entries, uint32_t* directorySize);

// LZMA-compresses with the LZMA SDK's encoder: 5 property bytes, the true
// uncompressed size as 8 bytes little-endian, the data. False on failure.
bool CompressLzma(const std::vector<uint8_t>& input, uint32_t dictionarySize, std::vector<uint8_t>& output);

// A whole web stream (header and body) with one level that needs every byte.
bool WriteWebStream(const std::vector<WebStreamEntry>& entries, const WebStreamWriteOptions& options,
                    std::vector<uint8_t>& stream, std::string& error);
