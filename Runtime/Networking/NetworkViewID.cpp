/*
 * Packs a view id into 16 or 32 bits and unpacks it again. The leading bits tell the reader the
 * size and then the kind, so Read has to test them in the order Write emits them. Write asks
 * IsEncodable first, because the fixed field widths could not hold a larger number.
 */
#include "Runtime/Networking/NetworkViewID.h"

#include <cstdio>

#include "Platform/Network/NetBitStream.h"

bool NetworkViewID::IsEncodable() const
{
    // The limits follow from the widest fields in Write: 14 bits hold a scene number up to 16383,
    // 15 bits a prefix up to 32767. An allocated id travels without a prefix, so a nonzero one is
    // refused rather than lost.
    if (m_Type == 1)
        return m_ID <= 16383 && m_LevelPrefix <= 32767;
    return m_LevelPrefix == 0 && m_ID <= 536870911u;
}

bool NetworkViewID::Write(NetKit::BitStream& stream) const
{
    if (!IsEncodable())
        return false;
    if (m_Type == 1)
    {
        // Scene 1023 with prefix 15 still fits 2 + 4 + 10 bits; scene 1024 or prefix 16 needs 3 +
        // 15 + 14.
        if (m_ID < 1024 && m_LevelPrefix <= 15)
        {
            stream.Write0();
            stream.Write0();
            stream.WriteField(m_LevelPrefix, 4);
            stream.WriteField(m_ID, 10);
        }
        else
        {
            stream.Write1();
            stream.Write0();
            stream.Write0();
            stream.WriteField(m_LevelPrefix, 15);
            stream.WriteField(m_ID, 14);
        }
    }
    else if (m_ID <= 16383)
    {
        stream.Write0();
        stream.Write1();
        stream.WriteField(m_ID, 14);
    }
    else
    {
        stream.Write1();
        stream.Write0();
        stream.Write1();
        stream.WriteField(m_ID, 29);
    }
    return true;
}

bool NetworkViewID::Read(NetKit::BitStream& stream)
{
    *this = NetworkViewID();
    if (stream.GetNumberOfUnreadBits() < 16)
        return false;
    bool bit = false;
    stream.ReadBit(bit);
    int form = 16;
    if (bit)
    {
        stream.ReadBit(bit);
        form = bit ? 64 : 32;
        if (stream.GetNumberOfUnreadBits() < (size_t)form - 2)
            return false;
    }
    bool allocated = false;
    stream.ReadBit(allocated);
    m_Type = allocated ? 0 : 1;
    if (form == 64)
        return true;
    if (allocated)
        stream.ReadField(m_ID, form == 32 ? 29 : 14);
    else
    {
        stream.ReadField(m_LevelPrefix, form == 32 ? 15 : 4);
        stream.ReadField(m_ID, form == 32 ? 14 : 10);
    }
    return true;
}

std::string NetworkViewID::ToString() const
{
    char text[80];
    if (m_Type == 1)
        std::snprintf(text, sizeof text, "SceneID: %lu Level Prefix: %lu", (unsigned long)m_ID,
                      (unsigned long)m_LevelPrefix);
    else
        std::snprintf(text, sizeof text, "AllocatedID: %ld", (long)m_ID);
    return text;
}
