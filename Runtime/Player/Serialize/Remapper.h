#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

// The two-way map between (file index, path id) pairs and the positive, even
// instance ids handed out for them. A preallocated range serves a whole file
// without map entries: id = start + 2 * path id.
class Remapper
{
public:
    int32_t GetOrCreateInstanceID(int32_t fileIndex, int32_t pathID);
    // (file index, path id) of an id; false (and (-1, 0)) when unknown.
    bool Lookup(int32_t instanceID, int32_t& fileIndex, int32_t& pathID) const;
    bool IsMapped(int32_t instanceID) const;
    void Remove(int32_t instanceID);
    void RemoveFile(int32_t fileIndex, std::vector<int32_t>& removedIDs);
    void GetInstanceIDsOfFile(int32_t fileIndex, std::vector<int32_t>& ids) const;

    int32_t GetHighestInstanceID() const { return m_Highest; }
    void SetHighestInstanceID(int32_t id) { m_Highest = id; }
    void SetPreallocatedRange(int32_t start, int32_t end, int32_t fileIndex)
    {
        m_RangeStart = start;
        m_RangeEnd = end;
        m_RangeFile = fileIndex;
    }
    void ClearPreallocatedRange() { m_RangeFile = -1; }
    bool IsInPreallocatedRange(int32_t id) const { return m_RangeFile != -1 && id >= m_RangeStart && id <= m_RangeEnd; }

private:
    std::map<std::pair<int32_t, int32_t>, int32_t> m_ToInstanceID;
    std::map<int32_t, std::pair<int32_t, int32_t>> m_ToFileAndPath;
    int32_t m_Highest = 0;
    int32_t m_RangeStart = 0;
    int32_t m_RangeEnd = 0;
    int32_t m_RangeFile = -1;
};
