#pragma once
// The name of one network view on every peer: a scene id (numbered in the
// level data, stamped with the level prefix) or an allocated id (handed out
// at run time from batches). (0, 0, 0) is the unassigned id.
#include <cstdint>
#include <string>

namespace NetKit
{
class BitStream;
}

struct NetworkViewID
{
    uint32_t m_LevelPrefix = 0;
    uint32_t m_ID = 0;
    uint32_t m_Type = 0; // 1 scene id, 0 allocated id

    static NetworkViewID Scene(uint32_t number)
    {
        NetworkViewID id;
        id.m_ID = number;
        id.m_Type = 1;
        return id;
    }
    static NetworkViewID Allocated(uint32_t number)
    {
        NetworkViewID id;
        id.m_ID = number;
        return id;
    }
    static NetworkViewID Unassigned() { return NetworkViewID(); }

    bool IsScene() const { return m_Type == 1; }
    // Whether the id has one of the 16- or 32-bit encodings.
    bool IsEncodable() const;

    // Appends the prefix-coded 16- or 32-bit form; an id outside the
    // encodable ranges is refused (false, nothing written).
    bool Write(NetKit::BitStream& stream) const;
    // Replaces the id with the decoded one; false (and the unassigned id)
    // when too few bits are left.
    bool Read(NetKit::BitStream& stream);

    std::string ToString() const;

    bool operator==(const NetworkViewID& o) const
    {
        return m_LevelPrefix == o.m_LevelPrefix && m_ID == o.m_ID && m_Type == o.m_Type;
    }
    bool operator!=(const NetworkViewID& o) const { return !(*this == o); }
};
static_assert(sizeof(NetworkViewID) == 12, "a view id crosses to scripts as 12 bytes");
