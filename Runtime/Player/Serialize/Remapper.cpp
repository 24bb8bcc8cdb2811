/*
 * Hands out instance ids in steps of two for (file index, path id) pairs and finds the pair behind
 * an id. Two maps, one for each direction, change together; a single preallocated range is
 * computed instead and has no map entries. Lookups try the range before the maps, while removing
 * and listing work on the maps alone.
 */
#include "Runtime/Player/Serialize/Remapper.h"

#include <cstdint>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"

int32_t Remapper::GetOrCreateInstanceID(int32_t fileIndex, int32_t pathID)
{
    if (fileIndex == -1)
        return 0;
    if (m_RangeFile != -1 && fileIndex == m_RangeFile)
    {
        // Only path ids inside the range get its ids: any other would land
        // below it or on ids handed out after it, which belong to other
        // files. Those get ids of their own from the map.
        int64_t id = int64_t(m_RangeStart) + 2 * int64_t(pathID);
        // With a range of 1000 to 1100, path id 3 becomes 1006, while path id 51 would be 1102 and
        // goes to the map. The 64-bit sum cannot overflow before this test.
        if (pathID > 0 && id <= m_RangeEnd)
            return int32_t(id);
    }
    auto key = std::make_pair(fileIndex, pathID);
    auto it = m_ToInstanceID.find(key);
    if (it != m_ToInstanceID.end())
        return it->second;
    if (m_Highest > INT32_MAX - 2)
    {
        ErrorString("No instance id is left for path id " + std::to_string(pathID) + " of file " +
                    std::to_string(fileIndex));
        return 0;
    }
    m_Highest += 2;
    m_ToInstanceID.emplace(key, m_Highest);
    m_ToFileAndPath.emplace(m_Highest, key);
    return m_Highest;
}

bool Remapper::Lookup(int32_t instanceID, int32_t& fileIndex, int32_t& pathID) const
{
    if (IsInPreallocatedRange(instanceID))
    {
        fileIndex = m_RangeFile;
        // Undoes start + 2 * path id: with start 1000, id 1006 gives path id 3.
        pathID = (instanceID - m_RangeStart) / 2;
        return true;
    }
    auto it = m_ToFileAndPath.find(instanceID);
    if (it == m_ToFileAndPath.end())
    {
        fileIndex = -1;
        pathID = 0;
        return false;
    }
    fileIndex = it->second.first;
    pathID = it->second.second;
    return true;
}

bool Remapper::IsMapped(int32_t instanceID) const
{
    return IsInPreallocatedRange(instanceID) || m_ToFileAndPath.count(instanceID) != 0;
}

void Remapper::Remove(int32_t instanceID)
{
    auto it = m_ToFileAndPath.find(instanceID);
    if (it == m_ToFileAndPath.end())
        return;
    // This entry must go first, because its key is read from the entry erased next.
    m_ToInstanceID.erase(it->second);
    m_ToFileAndPath.erase(it);
}

void Remapper::RemoveFile(int32_t fileIndex, std::vector<int32_t>& removedIDs)
{
    // Keys sort by file index first, so a file's entries are adjacent, and INT32_MIN starts before
    // its lowest path id.
    auto it = m_ToInstanceID.lower_bound(std::make_pair(fileIndex, INT32_MIN));
    while (it != m_ToInstanceID.end() && it->first.first == fileIndex)
    {
        removedIDs.push_back(it->second);
        m_ToFileAndPath.erase(it->second);
        it = m_ToInstanceID.erase(it);
    }
}

void Remapper::GetInstanceIDsOfFile(int32_t fileIndex, std::vector<int32_t>& ids) const
{
    for (auto it = m_ToInstanceID.lower_bound(std::make_pair(fileIndex, INT32_MIN));
         it != m_ToInstanceID.end() && it->first.first == fileIndex; ++it)
        ids.push_back(it->second);
}
