#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Serialize/SerializedFile.h"

// Lays out a serialised file of the newest format: the 20-byte big-endian
// header, the metadata in the chosen byte order, then the objects' bytes,
// each starting on an 8-byte boundary of the data (which itself starts on a
// 16-byte boundary), so that the 4-byte padding inside objects lands where
// it did when the bytes were written.
class SerializedFileWriter
{
public:
    explicit SerializedFileWriter(bool bigEndian = false) : m_BigEndian(bigEndian) {}

    void SetEngineVersion(const std::string& text) { m_EngineVersion = text; }
    void SetBuildTarget(int32_t target) { m_BuildTarget = target; }
    void SetLongIDs(bool longIDs) { m_LongIDs = longIDs; }
    // Objects may be added in any order; the table is written by path id.
    void AddObject(int32_t pathID, int32_t classID, const uint8_t* data, size_t size, int32_t typeID = -1);
    void AddExternal(const FileIdentifier& identifier) { m_Externals.push_back(identifier); }
    void AddTypeTree(int32_t classID, const TypeTree& tree);

    void WriteToBuffer(std::vector<uint8_t>& out) const;
    // Writes to a temporary file beside `path` and renames it over, so a
    // failed write never leaves a half file under the real name.
    bool WriteToFile(const std::string& path) const;

private:
    struct PendingObject
    {
        int32_t pathID;
        int32_t classID;
        int32_t typeID;
        std::vector<uint8_t> bytes;
    };
    bool m_BigEndian;
    bool m_LongIDs = false;
    std::string m_EngineVersion = kSerializedFileEngineVersion;
    int32_t m_BuildTarget = kSerializedFileBuildTarget;
    std::vector<PendingObject> m_Objects;
    std::vector<FileIdentifier> m_Externals;
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> m_TypeTrees; // class id, stored tree
};
