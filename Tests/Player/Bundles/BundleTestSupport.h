#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Player/Streams/FileStream.h"
#include "Runtime/Player/Streams/KorvaWebStream.h"
#include "Tests/Player/PlayerObjectTest.h"

// A bundle whose first file holds the AssetBundle object listing "Stone" (a
// game object with a transform, preloaded with it) and "Pebble"; the second
// file holds a plain game object. Packed by the data builder as `name`,
// "raw" or "lzma", with the stream version given.
std::string StoneBundle(const std::string& name, const char* kind = "raw", int version = 3);

// The player's objects, a fresh persistent manager, and the application's
// home (so the bundle cache) in a fresh folder; the cache and the preload
// manager are taken down after each test.
class BundleTest : public PlayerObjectTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the description into the test's data folder; fails the test
    // on a builder error.
    void Build(const std::string& description);
    std::vector<uint8_t> Read(const std::string& name) const;
    std::string DataPath(const std::string& name) const { return m_Data + "/" + name; }

    // A stream fed `bytes` from another thread in pieces of random size (at
    // most `maxPiece`), waited for and its levels updated. Released by the
    // caller.
    KorvaWebStream* FeedFromThread(const std::vector<uint8_t>& bytes, const std::string& cacheUrl = "",
                                   int version = 0, uint32_t crc = 0, size_t maxPiece = 70000);
    // Waits (bounded) for the stream's thread to end and updates its levels.
    static void Finish(KorvaWebStream* stream);

    std::string m_Root;
    std::string m_Data;
};

// Byte offsets inside a built stream, for corrupting fixtures.
uint32_t HeaderSizeOf(const std::vector<uint8_t>& stream);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
void PutBigEndian(std::vector<uint8_t>& bytes, size_t at, uint32_t value);
// The files below a folder, recursively, relative to it.
std::vector<std::string> FilesBelow(const std::string& folder);
